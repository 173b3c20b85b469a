// The engine's access to files: a regular file opened once and nothing else,
// its state, a read-only view of it, and the guard around a check over the
// view.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "file_map.h"
#include "file_map_seam.h"
#include "open_descriptors.h"
#include "skip.h"
#include "temp_dir.h"

#ifndef _WIN32
#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "waiting_fifo_writer.h"
#endif

namespace {

constexpr size_t kMiB = 1048576;

// Deterministic bytes that cover every value.
std::string patterned(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(x >> 24);
    }
    return bytes;
}

// The whole content of an open file, read from its current position.
std::string readAll(platform::InputFile& file) {
    std::string content;
    unsigned char piece[65536];
    for (;;) {
        const long long n = file.readPiece(piece, sizeof piece);
        EXPECT_GE(n, 0);
        if (n <= 0) break;
        content.append(reinterpret_cast<const char*>(piece), static_cast<size_t>(n));
    }
    return content;
}

// Compared in place: a copy of a large view would weigh on the process's
// resident memory, which some tests measure.
bool viewHolds(const platform::ReadOnlyMap& view, const std::string& content) {
    return view.length() == content.size() && std::memcmp(view.data(), content.data(), content.size()) == 0;
}

// ---------------------------------------------------------------------------
// The state of an open file

TEST(InputFileState, SameUntilTheFileIsWritten) {
    TempDir dir;
    const std::string path = dir.write("data", patterned(5000, 1));
    platform::InputFile file;
    ASSERT_TRUE(file.open(path));
    platform::FileState before, untouched, written;
    ASSERT_TRUE(file.state(before));
    EXPECT_EQ(before.size, 5000u);
    EXPECT_EQ(readAll(file), patterned(5000, 1));
    ASSERT_TRUE(file.state(untouched));
    EXPECT_EQ(untouched, before) << "reading changed the state";

    // One byte overwritten, the size unchanged: the times tell.
    {
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(10);
        out.put('!');
    }
    ASSERT_TRUE(file.state(written));
    EXPECT_EQ(written.size, before.size);
    EXPECT_NE(written, before);
}

uint64_t reportTen(uint64_t) { return 10; }

TEST(InputFileSize, TheSeamReportsAShorterSize) {
    TempDir dir;
    platform::InputFile file;
    ASSERT_TRUE(file.open(dir.write("data", std::string(100, 'x'))));
    uint64_t size = 0;
    ASSERT_TRUE(file.size(size));
    EXPECT_EQ(size, 100u);
    platform::TestSeam::setSizeHook(reportTen);
    ASSERT_TRUE(file.size(size));
    platform::TestSeam::setSizeHook(nullptr);
    EXPECT_EQ(size, 10u);
    // What is there is still read.
    EXPECT_EQ(readAll(file).size(), 100u);
}

#ifdef _WIN32
// Windows refuses to shrink a file while a view of it is mapped, which is why
// its build needs no fault guard: the refusal is checked here.
TEST(ReadOnlyMap, MappedFileCannotShrink) {
    TempDir dir;
    const std::string content = patterned(3 * kMiB, 5);
    const std::string path = dir.write("data", content);
    platform::InputFile file;
    ASSERT_TRUE(file.open(path));
    platform::ReadOnlyMap view;
    ASSERT_TRUE(view.map(file, content.size()));
    std::error_code ec;
    std::filesystem::resize_file(path, 0, ec);
    EXPECT_TRUE(ec) << "the mapped file was shrunk";
    EXPECT_EQ(std::filesystem::file_size(path), 3 * kMiB);
    EXPECT_TRUE(viewHolds(view, content));
}
#else

// ---------------------------------------------------------------------------
// Opening: a regular file and nothing else

TEST(InputFileOpen, OnlyARegularFileOpens) {
    TempDir dir;
    const std::string data = dir.write("data", "content");
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir.file("to-zero").c_str()), 0);
    ASSERT_EQ(::symlink(data.c_str(), dir.file("to-data").c_str()), 0);
    const struct {
        std::string path;
        bool opens;
    } cases[] = {
        {data, true},
        {dir.file("to-data"), true},  // a link to a regular file is that file
        {"", false},
        {dir.path(), false},
        {dir.file("missing"), false},
        {dir.file("fifo"), false},  // would block if it were opened
        {"/dev/null", false},
        {dir.file("to-zero"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const size_t descriptors = openDescriptors();
        {
            platform::InputFile file;
            EXPECT_EQ(file.open(c.path), c.opens);
            if (c.opens) {
                EXPECT_EQ(readAll(file), "content");
            }
            EXPECT_EQ(openDescriptors(), descriptors + (c.opens ? 1 : 0)) << "a refused descriptor was left open";
        }
        EXPECT_EQ(openDescriptors(), descriptors);
    }
}

// The moment between the look at a name and the opening for reading.
std::string gSwapped;
std::string gSwapIn;
int gSwaps = 0;
void swapNameAfterLook(const std::string& path) {
    if (path != gSwapped) return;
    ++gSwaps;
    ASSERT_EQ(::rename(gSwapIn.c_str(), path.c_str()), 0);
}

// Reopened through /proc/self/fd, the file opened is the one looked at,
// whatever the name leads to by then. Where /proc is missing the name is
// opened again, and another file under it is refused.
TEST(InputFileOpen, NameSwappedAfterTheLook) {
    TempDir dir;
    for (const bool withProc : {true, false}) {
        SCOPED_TRACE(withProc ? "through /proc" : "no /proc");
        platform::TestSeam::setDescriptorFolder(withProc ? "" : dir.file("no-proc"));
        const std::string path = dir.write("data", "looked at");
        gSwapIn = dir.write("other", "swapped in");
        gSwapped = path;
        gSwaps = 0;
        const size_t descriptors = openDescriptors();
        {
            platform::InputFile file;
            platform::TestSeam::setLookedHook(swapNameAfterLook);
            const bool opened = file.open(path);
            platform::TestSeam::setLookedHook(nullptr);
            EXPECT_EQ(gSwaps, 1);
            EXPECT_EQ(opened, withProc);
            if (opened) {
                EXPECT_EQ(readAll(file), "looked at");
            }
        }
        EXPECT_EQ(openDescriptors(), descriptors) << "a descriptor was left open";
    }
    platform::TestSeam::setDescriptorFolder("");
}

// Opening a FIFO for reading releases a writer blocked in its own open, which
// then dies of SIGPIPE. A FIFO renamed over the name between the look and the
// open must not be opened either.
TEST(InputFileOpen, FifoSwappedInAfterTheLookIsNeverOpened) {
    TempDir dir;
    const std::string path = dir.write("data", "looked at");
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    WaitingFifoWriter writer;
    ASSERT_TRUE(writer.start(fifo)) << "the writer never reached its open";

    // The writer's open holds the FIFO's inode, not its name: renamed over the
    // data file's name, it is still the FIFO the writer waits on.
    gSwapped = path;
    gSwapIn = fifo;
    gSwaps = 0;
    {
        platform::InputFile file;
        platform::TestSeam::setLookedHook(swapNameAfterLook);
        const bool opened = file.open(path);
        platform::TestSeam::setLookedHook(nullptr);
        EXPECT_EQ(gSwaps, 1);
        // The file looked at, read as it was, whatever the name leads to now.
        EXPECT_TRUE(opened);
        if (opened) {
            EXPECT_EQ(readAll(file), "looked at");
        }
    }

    writer.expectStillWaitingThenHeard(path);
}

// ---------------------------------------------------------------------------
// The view

// The mappings of this process that lie in [begin, begin + length).
int mappingsWithin(const void* begin, size_t length) {
    const auto from = reinterpret_cast<uintptr_t>(begin);
    const uintptr_t to = from + length;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    int count = 0;
    while (std::getline(maps, line)) {
        const uintptr_t start = std::stoull(line.substr(0, line.find('-')), nullptr, 16);
        if (start >= from && start < to) ++count;
    }
    return count;
}

int allMappings() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    int count = 0;
    while (std::getline(maps, line)) ++count;
    return count;
}

// The process's resident memory, from /proc/self/statm.
uint64_t residentBytes() {
    std::ifstream in("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    in >> size >> resident;
    return resident * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

// A file of size bytes, holes but for the pieces (offset, bytes).
void writeSparse(const std::string& path, uint64_t size, const std::vector<std::pair<uint64_t, std::string>>& pieces) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    for (const auto& piece : pieces) {
        ASSERT_EQ(::pwrite(fd, piece.second.data(), piece.second.size(), static_cast<off_t>(piece.first)),
                  static_cast<ssize_t>(piece.second.size()));
    }
    ::close(fd);
}

bool onTmpfs(const std::string& path) {
    struct statfs fs;
    return ::statfs(path.c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

// A sparse file in memory-backed storage (/dev/shm, /run, often /tmp): its
// holes read as zeros and must stay holes, or a check of a 10 GiB sparse file
// would pin 10 GiB of memory that nothing can reclaim.
TEST(ReadOnlyMap, SparseFileInMemoryKeepsItsHoles) {
    if (!onTmpfs("/dev/shm")) QV_SKIP() << "no tmpfs at /dev/shm";
    TempDir shm("/dev/shm");
    ASSERT_FALSE(shm.path().empty());
    constexpr uint64_t kSize = 24 * kMiB;
    const std::string head = patterned(kMiB + 5, 3), middle = patterned(7000, 4), tail = patterned(kMiB / 2, 5);
    const struct {
        const char* what;
        std::vector<std::pair<uint64_t, std::string>> pieces;  // offset, bytes; holes between
    } layouts[] = {
        {"data at both ends", {{0, head}, {kSize - tail.size(), tail}}},
        {"data in the middle only", {{10 * kMiB + 123, middle}}},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.what);
        std::string content(kSize, '\0');
        for (const auto& piece : layout.pieces) content.replace(piece.first, piece.second.size(), piece.second);
        const std::string path = shm.file("sparse");
        writeSparse(path, kSize, layout.pieces);
        struct stat before, after;
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        ASSERT_LT(static_cast<uint64_t>(before.st_blocks) * 512, 4 * kMiB);  // really sparse
        const uint64_t residentBefore = residentBytes();
        {
            platform::InputFile file;
            ASSERT_TRUE(file.open(path));
            platform::ReadOnlyMap view;
            ASSERT_TRUE(view.map(file, kSize));
            EXPECT_TRUE(viewHolds(view, content)) << "the view does not hold the file's bytes";
            // Only the data is mapped from the file, over anonymous memory.
            EXPECT_GE(mappingsWithin(view.data(), view.length()), 2);
        }
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_blocks, before.st_blocks) << "reading the view allocated memory in the file";
        // Nothing of the file stays with the process either.
        EXPECT_LT(residentBytes(), residentBefore + 4 * kMiB);
    }
}

// Elsewhere a hole read through the file's mapping costs only cache that the
// system can reclaim, and the file is one mapping.
TEST(ReadOnlyMap, FileOnDiskIsOneMapping) {
    TempDir dir(QV_BINARY_DIR);
    ASSERT_FALSE(dir.path().empty());
    if (onTmpfs(dir.path())) QV_SKIP() << "the build tree is on tmpfs";
    constexpr uint64_t kSize = 24 * kMiB;
    const std::string head = patterned(kMiB + 5, 6), tail = patterned(kMiB / 2, 7);
    std::string content(kSize, '\0');
    content.replace(0, head.size(), head);
    content.replace(kSize - tail.size(), tail.size(), tail);
    const std::string path = dir.file("sparse");
    writeSparse(path, kSize, {{0, head}, {kSize - tail.size(), tail}});
    platform::InputFile file;
    ASSERT_TRUE(file.open(path));
    platform::ReadOnlyMap view;
    ASSERT_TRUE(view.map(file, kSize));
    EXPECT_EQ(mappingsWithin(view.data(), view.length()), 1);
    EXPECT_TRUE(viewHolds(view, content)) << "the view does not hold the file's bytes";
}

// ---------------------------------------------------------------------------
// The guard

struct ShrinkingCheck {
    std::string path;
    const platform::ReadOnlyMap* view;
};

// Empties the file under the view, then reads every page of it, as a check
// over a file that shrank would.
int emptyThenReadAll(void* context) {
    const auto* check = static_cast<const ShrinkingCheck*>(context);
    if (::truncate(check->path.c_str(), 0) != 0) return -2;
    unsigned sum = 0;
    for (size_t i = 0; i < check->view->length(); i += 4096) sum += check->view->data()[i];
    return static_cast<int>(sum & 0xff);
}

int sumOfView(void* context) {
    const auto* view = static_cast<const platform::ReadOnlyMap*>(context);
    unsigned sum = 0;
    for (size_t i = 0; i < view->length(); ++i) sum += view->data()[i];
    return static_cast<int>(sum);
}

// A file that shrinks under the check: the first fault ends the cost of the
// rest. One mapping, whatever the number of vanished pages, and no mapping
// more than the view had; then a view of an intact file is read again.
TEST(FaultGuard, OneMappingPerFaultAndNothingLeftBehind) {
    TempDir dir(QV_BINARY_DIR);
    TempDir shm("/dev/shm");
    ASSERT_FALSE(dir.path().empty());
    for (const std::string& folder : {dir.path(), shm.path()}) {
        if (folder.empty()) QV_SKIP() << "no folder in /dev/shm: only a file on disk was checked";
        SCOPED_TRACE(folder);
        constexpr size_t kSize = 64 * kMiB;  // 16384 pages
        const std::string path = folder + "/shrinking";
        writeSparse(path, kSize, {{0, patterned(kMiB, 8)}, {kSize - kMiB, patterned(kMiB, 9)}});
        platform::InputFile file;
        ASSERT_TRUE(file.open(path));
        platform::ReadOnlyMap view;
        ASSERT_TRUE(view.map(file, kSize));
        ShrinkingCheck check{path, &view};
        const int mappingsBefore = allMappings();
        int result = -1;
        EXPECT_EQ(platform::runGuarded(view.data(), view.length(), emptyThenReadAll, &check, &result),
                  platform::GuardOutcome::Faulted);
        EXPECT_EQ(platform::TestSeam::guardMappings(), 1u);
        EXPECT_LE(allMappings(), mappingsBefore);

        const std::string intact = patterned(2 * kMiB + 3, 10);
        platform::InputFile again;
        ASSERT_TRUE(again.open(dir.write("intact", intact)));
        platform::ReadOnlyMap intactView;
        ASSERT_TRUE(intactView.map(again, intact.size()));
        unsigned expected = 0;
        for (char c : intact) expected += static_cast<unsigned char>(c);
        EXPECT_EQ(platform::runGuarded(intactView.data(), intactView.length(), sumOfView, &intactView, &result),
                  platform::GuardOutcome::Completed);
        EXPECT_EQ(result, static_cast<int>(expected));
        EXPECT_EQ(platform::TestSeam::guardMappings(), 0u);
    }
}

// Empties the file and reads one byte of the view in its middle: the first
// fault, and nothing more.
int emptyThenReadOneByte(void* context) {
    const auto* check = static_cast<const ShrinkingCheck*>(context);
    if (::truncate(check->path.c_str(), 0) != 0) return -2;
    return check->view->data()[check->view->length() / 2];
}

// The pages of the view that the process has mapped now.
size_t mappedPages(const platform::ReadOnlyMap& view) {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((view.length() + page - 1) / page);
    if (::mincore(const_cast<unsigned char*>(view.data()), view.length(), resident.data()) != 0) return 0;
    size_t mapped = 0;
    for (unsigned char r : resident) mapped += r & 1;
    return mapped;
}

// After the first fault the rest of the view is read at memory's speed: it
// is all mapped to the page of zeros in that moment, not one page at a time
// as the check reads on (each a trip into the kernel, which under load made a
// shrunk 1 GiB file's answer wait for many seconds).
TEST(FaultGuard, TheWholeViewIsMappedAtTheFirstFault) {
    TempDir dir(QV_BINARY_DIR);
    ASSERT_FALSE(dir.path().empty());
    constexpr size_t kSize = 64 * kMiB;
    const std::string path = dir.write("shrinking", patterned(kSize, 13));
    platform::InputFile file;
    ASSERT_TRUE(file.open(path));
    platform::ReadOnlyMap view;
    ASSERT_TRUE(view.map(file, kSize));
    ShrinkingCheck check{path, &view};
    int result = -1;
    ASSERT_EQ(platform::runGuarded(view.data(), view.length(), emptyThenReadOneByte, &check, &result),
              platform::GuardOutcome::Faulted);
    EXPECT_EQ(mappedPages(view), kSize / static_cast<size_t>(::sysconf(_SC_PAGESIZE)));
}

// Maps the file, takes every mapping the system still allows, and empties
// the file under a guarded check; exits 0 when the guard caught the fault.
[[noreturn]] void faultAtTheLimitOfMappings(const std::string& path, size_t length, long limit) {
    platform::InputFile file;
    platform::ReadOnlyMap view;
    if (!file.open(path) || !view.map(file, length)) _exit(2);
    ShrinkingCheck check{path, &view};
    // Pages of alternating protection never merge: one mapping each, until
    // the system refuses another.
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<void*> filler;
    filler.reserve(static_cast<size_t>(limit));
    for (int protection = PROT_READ;; protection = protection == PROT_READ ? PROT_NONE : PROT_READ) {
        void* one = ::mmap(nullptr, page, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (one == MAP_FAILED) break;
        filler.push_back(one);
    }
    int result = -1;
    const platform::GuardOutcome outcome =
        platform::runGuarded(view.data(), view.length(), emptyThenReadAll, &check, &result);
    for (void* one : filler) ::munmap(one, page);
    _exit(outcome == platform::GuardOutcome::Faulted ? 0 : 3);
}

// A process at its limit of mappings (a file of some 32,000 data extents
// mapped piece by piece takes that many) must still get its answer: mapping
// anything that splits a mapping fails there, and a guard that could not map
// would hand the fault back, which kills the process. Run in a child.
TEST(FaultGuard, AFaultAtTheLimitOfMappingsIsStillCaught) {
    long limit = 0;
    std::ifstream("/proc/sys/vm/max_map_count") >> limit;
    if (limit <= 0 || limit > 1000000) QV_SKIP() << "no usable limit of mappings: " << limit;
    TempDir dir(QV_BINARY_DIR);
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.write("shrinking", patterned(8 * kMiB, 12));
    EXPECT_EXIT(faultAtTheLimitOfMappings(path, 8 * kMiB, limit), ::testing::ExitedWithCode(0), "");
}

int gCallerBusSignals = 0;
void callerBusHandler(int) { ++gCallerBusSignals; }

// The caller's own SIGBUS action and mask are back in place after each call;
// a caller with SIGBUS blocked still gets an outcome, not a kill; a SIGBUS the
// caller holds blocked and pending is the caller's own, and the guard is then
// not set up at all.
TEST(FaultGuard, TheCallersSignalStateIsPutBack) {
    TempDir dir(QV_BINARY_DIR);
    ASSERT_FALSE(dir.path().empty());
    struct sigaction caller;
    std::memset(&caller, 0, sizeof caller);
    caller.sa_handler = callerBusHandler;
    sigemptyset(&caller.sa_mask);
    struct sigaction original;
    ASSERT_EQ(::sigaction(SIGBUS, &caller, &original), 0);
    sigset_t originalMask;
    ASSERT_EQ(::sigprocmask(SIG_SETMASK, nullptr, &originalMask), 0);
    const struct {
        bool busBlocked, busPending;
        platform::GuardOutcome outcome;
    } cases[] = {
        {false, false, platform::GuardOutcome::Faulted},
        {true, false, platform::GuardOutcome::Faulted},
        {true, true, platform::GuardOutcome::NotInstalled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.busBlocked ? "SIGBUS blocked" : "SIGBUS open") + (c.busPending ? " and pending" : ""));
        const std::string path = dir.write("shrinking", patterned(3 * kMiB + 100, 11));
        platform::InputFile file;
        ASSERT_TRUE(file.open(path));
        platform::ReadOnlyMap view;
        ASSERT_TRUE(view.map(file, 3 * kMiB + 100));
        ShrinkingCheck check{path, &view};
        sigset_t mask = originalMask;
        if (c.busBlocked) sigaddset(&mask, SIGBUS);
        ASSERT_EQ(::sigprocmask(SIG_SETMASK, &mask, nullptr), 0);
        gCallerBusSignals = 0;
        if (c.busPending) {
            ASSERT_EQ(::raise(SIGBUS), 0);
        }
        int result = -1;
        EXPECT_EQ(platform::runGuarded(view.data(), view.length(), emptyThenReadAll, &check, &result), c.outcome);
        sigset_t pending;
        ASSERT_EQ(::sigpending(&pending), 0);
        EXPECT_EQ(sigismember(&pending, SIGBUS), c.busPending ? 1 : 0) << "the caller's signal was taken";
        EXPECT_EQ(gCallerBusSignals, 0);
        sigset_t after;
        ASSERT_EQ(::sigprocmask(SIG_SETMASK, nullptr, &after), 0);
        EXPECT_EQ(sigismember(&after, SIGBUS), c.busBlocked ? 1 : 0);
        // The pending signal reaches the caller's handler once it unblocks.
        ASSERT_EQ(::sigprocmask(SIG_SETMASK, &originalMask, nullptr), 0);
        EXPECT_EQ(gCallerBusSignals, c.busPending ? 1 : 0);
        struct sigaction afterAction;
        ASSERT_EQ(::sigaction(SIGBUS, nullptr, &afterAction), 0);
        EXPECT_EQ(afterAction.sa_handler, callerBusHandler);
        EXPECT_EQ(afterAction.sa_flags & SA_SIGINFO, 0);
    }
    ::sigaction(SIGBUS, &original, nullptr);
}
#endif

#ifndef _WIN32
// ---------------------------------------------------------------------------
// Writers watched through a read lease

// A process that opens the file for writing, at once or after a tenth of a
// second; what it reports is how long its open waited, in milliseconds.
class Opener {
public:
    explicit Opener(const std::string& path, bool later = false) {
        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            if (later) ::usleep(100000);
            struct timespec before, after;
            ::clock_gettime(CLOCK_MONOTONIC, &before);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            ::clock_gettime(CLOCK_MONOTONIC, &after);
            const long waited = (after.tv_sec - before.tv_sec) * 1000 + (after.tv_nsec - before.tv_nsec) / 1000000;
            (void)!::write(report[1], &waited, sizeof waited);
            ::_exit(fd >= 0 ? 0 : 1);
        }
        ::close(report[1]);
        report_ = report[0];
    }
    // How long the open waited; -1 when it failed.
    long waited() {
        long ms = -1;
        if (report_ < 0 || ::read(report_, &ms, sizeof ms) != sizeof ms) ms = -1;
        int status = -1;
        if (child_ > 0 && ::waitpid(child_, &status, 0) == child_ && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            ms = -1;
        }
        child_ = -1;
        return ms;
    }
    ~Opener() {
        if (child_ > 0) waited();
        if (report_ >= 0) ::close(report_);
    }

private:
    pid_t child_ = -1;
    int report_ = -1;
};

// The watch seen from the reader: another process's open for writing is
// seen, and that process is let through at once, never held for the
// kernel's lease-break-time. The break's signal goes to the watching thread
// alone: the main thread, asleep meanwhile, is never woken by it.
TEST(WriterWatch, AWriterIsSeenAndLetThroughAtOnce) {
    long breakSeconds = 0;
    std::ifstream("/proc/sys/fs/lease-break-time") >> breakSeconds;
    ASSERT_GT(breakSeconds, 0);
    TempDir dir;
    const std::string path = dir.write("data", patterned(5000, 2));
    bool seenBefore = true, seenAfter = false;
    platform::WriterWatch watch = platform::WriterWatch::Unwatched;
    long waited = -1;
    bool done = false;
    std::thread reader([&] {
        platform::InputFile file;
        if (file.open(path)) {
            watch = file.watchWriters();
            seenBefore = file.writerSeen();
            // The opener comes while this thread is elsewhere (in waitpid).
            Opener opener(path, true);
            waited = opener.waited();
            seenAfter = file.writerSeen();
        }
        __atomic_store_n(&done, true, __ATOMIC_SEQ_CST);
    });
    int woken = 0;
    while (!__atomic_load_n(&done, __ATOMIC_SEQ_CST)) {
        struct timespec nap = {0, 20000000};
        if (::nanosleep(&nap, nullptr) != 0 && errno == EINTR) ++woken;
    }
    reader.join();
    EXPECT_EQ(watch, platform::WriterWatch::Watching);
    EXPECT_FALSE(seenBefore);
    EXPECT_TRUE(seenAfter);
    ASSERT_GE(waited, 0) << "the writer's open failed";
    // Far below the kernel's hold: the watch let go as the signal came.
    EXPECT_LT(waited, breakSeconds * 1000 / 3);
    EXPECT_EQ(woken, 0) << "another thread was interrupted by the lease's signal";

    // Afterwards a new watch is granted, and the same file open for writing
    // by this process is seen by the kernel as a writer too.
    platform::InputFile again;
    ASSERT_TRUE(again.open(path));
    EXPECT_EQ(again.watchWriters(), platform::WriterWatch::Watching);
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        EXPECT_TRUE(out.good());
    }
    EXPECT_TRUE(again.writerSeen());
}

// Where no watch can be had, the reader is told which way: a file someone
// holds open for writing, or no lease offered at all.
TEST(WriterWatch, RefusedOrNotOffered) {
    TempDir dir;
    const std::string path = dir.write("data", patterned(5000, 3));
    const std::string other = dir.write("other", patterned(100, 4));
    // Held open for writing by this process: a writer all the same.
    const int writer = ::open(other.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    platform::InputFile held;
    ASSERT_TRUE(held.open(other));
    EXPECT_EQ(held.watchWriters(), platform::WriterWatch::OpenForWriting);
    ::close(writer);

    // /proc offers no leases.
    platform::InputFile proc;
    ASSERT_TRUE(proc.open("/proc/version"));
    EXPECT_EQ(proc.watchWriters(), platform::WriterWatch::Unwatched);

    // One file at a time in a process: a second watch is not granted while
    // the first holds, and is once it has ended.
    {
        platform::InputFile first, second;
        ASSERT_TRUE(first.open(path));
        ASSERT_TRUE(second.open(path));
        EXPECT_EQ(first.watchWriters(), platform::WriterWatch::Watching);
        EXPECT_EQ(second.watchWriters(), platform::WriterWatch::Unwatched);
    }
    platform::InputFile third;
    ASSERT_TRUE(third.open(path));
    EXPECT_EQ(third.watchWriters(), platform::WriterWatch::Watching);
}
#endif

}  // namespace
