// Linux: descriptors, mmap, and a SIGBUS guard around checks over a mapping.
#include "file_map.h"
#include "file_map_seam.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>

#include <pthread.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform {

namespace {
int descriptorOf(intptr_t native) { return static_cast<int>(native); }
TestSeam::LookedHook gLookedHook = nullptr;
TestSeam::ReadHook gReadHook = nullptr;
TestSeam::SizeHook gSizeHook = nullptr;
const char* const kDescriptorFolder = "/proc/self/fd";
std::string gDescriptorFolder = kDescriptorFolder;
volatile sig_atomic_t gGuardMappings = 0;
}  // namespace

namespace TestSeam {
void setLookedHook(LookedHook hook) { gLookedHook = hook; }
void setReadHook(ReadHook hook) { gReadHook = hook; }
void setSizeHook(SizeHook hook) { gSizeHook = hook; }
void setDescriptorFolder(const std::string& folder) { gDescriptorFolder = folder.empty() ? kDescriptorFolder : folder; }
unsigned guardMappings() { return static_cast<unsigned>(gGuardMappings); }
}  // namespace TestSeam

namespace {
void endWatch(int descriptor);
}  // namespace

InputFile::~InputFile() {
    if (watching_) endWatch(descriptorOf(native_));
    if (native_ >= 0) ::close(descriptorOf(native_));
}

namespace {

// The system's error in the kinds the program tells apart.
FileFailure failureOf(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:  // a folder on the way is not one
            return {FileFault::NoSuchFile, ""};
        case EACCES:
        case EPERM:
            return {FileFault::PermissionDenied, ""};
        case EISDIR:
            return {FileFault::IsFolder, ""};
        case EAGAIN:
            return {FileFault::WouldWait, ""};
        default:
            return {FileFault::Other, std::strerror(error)};
    }
}

// Opens path, again after a signal that interrupted the open. With wait
// given (timer is the place of its stall timer), an open that waits on its
// server gets the caller's turns as a read does; defined with the timer below.
int openWaiting(const char* path, int flags, ReadWait* wait, StallTimer** timer);

int openForReading(const char* path, ReadWait* wait, StallTimer** timer) {
    // O_NONBLOCK stays on for good: a regular file whose reads would wait
    // (a tracing pipe, a stalled network or FUSE file) fails instead of
    // freezing the window. O_NOCTTY in case the name leads to a terminal.
    return openWaiting(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, wait, timer);
}

// Opens for reading the very inode that looking refers to, through its entry
// in the descriptor folder; a name swapped meanwhile leads nowhere. Where the
// folder is missing (no /proc), the name is opened again instead, and the
// caller's same-file check refuses a swapped one.
int reopen(int looking, const std::string& path, ReadWait* wait, StallTimer** timer) {
    const std::string entry = gDescriptorFolder + "/" + std::to_string(looking);
    const int fd = openForReading(entry.c_str(), wait, timer);
    if (fd >= 0 || errno != ENOENT) return fd;
    struct stat folder;
    if (::stat(gDescriptorFolder.c_str(), &folder) == 0) return -1;  // the folder is there: a real failure
    return openForReading(path.c_str(), wait, timer);
}

}  // namespace

bool InputFile::open(const std::string& path, ReadWait* wait) {
    StallTimer** timer = wait != nullptr ? &wait->timer_ : nullptr;
    // Looked at before it is opened for reading: O_PATH gives a handle to the
    // inode without opening it, so a FIFO's writer is not released and a
    // device's driver is not called, and a FIFO or a device is refused here.
    // Looking a name up can wait on a server as well.
    const int looking = openWaiting(path.c_str(), O_PATH | O_CLOEXEC, wait, timer);
    if (looking < 0) {
        failure_ = failureOf(errno);
        return false;
    }
    struct stat looked;
    if (::fstat(looking, &looked) != 0) {
        failure_ = failureOf(errno);
        ::close(looking);
        return false;
    }
    if (!S_ISREG(looked.st_mode)) {
        failure_ = {S_ISDIR(looked.st_mode) ? FileFault::IsFolder : FileFault::NotAFile, ""};
        ::close(looking);
        return false;
    }
    if (gLookedHook != nullptr) gLookedHook(path);

    const int fd = reopen(looking, path, wait, timer);
    const int reopenError = errno;
    ::close(looking);
    if (fd < 0) {
        failure_ = failureOf(reopenError);
        return false;
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != looked.st_dev ||
        opened.st_ino != looked.st_ino) {
        failure_ = {FileFault::Replaced, ""};
        ::close(fd);
        return false;
    }
    failure_ = FileFailure();
    native_ = fd;
    // Only advice for the read-ahead; a refusal changes nothing we rely on.
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

bool InputFile::size(uint64_t& bytes) const {
    struct stat st;
    if (::fstat(descriptorOf(native_), &st) != 0 || st.st_size < 0) return false;
    bytes = static_cast<uint64_t>(st.st_size);
    if (gSizeHook != nullptr) bytes = gSizeHook(bytes);
    return true;
}

bool InputFile::state(FileState& now) const {
    struct stat st;
    if (::fstat(descriptorOf(native_), &st) != 0 || st.st_size < 0) return false;
    now.size = static_cast<uint64_t>(st.st_size);
    now.modifiedSeconds = st.st_mtim.tv_sec;
    now.modifiedFraction = st.st_mtim.tv_nsec;
    now.changedSeconds = st.st_ctim.tv_sec;
    now.changedFraction = st.st_ctim.tv_nsec;
    return true;
}

// Writers are watched through a read lease (F_SETLEASE, F_RDLCK). The
// kernel grants one only while nobody holds the file open for writing, and
// only to the file's owner or a process with CAP_LEASE, on a file system that
// offers leases (not NFS, nor /proc); once granted, any open for writing or
// truncation of the file first breaks it: the kernel signals the holder and
// holds the writer back until the holder lets go, or for lease-break-time
// (45 s by default). The handler lets go at once, from inside the signal, so
// that a writer waits no longer than the signal takes, even while the
// check is inside a long OpenSSL call, and records that a writer came.
//
// The signal is SIGIO, whose default action ends a process: the handler is
// installed at the first watch and stays for the life of the process, so
// that a late signal (see below) never meets the default. A process that
// handles or ignores SIGIO itself keeps its own, and gets no watch. The
// handler is installed with SA_RESTART: the calls of the thread it lands on
// go on (a writer in this same thread, whose open is what broke the lease,
// included). Taking the lease addresses the signal to the whole process, to
// be taken by the watching thread unless that thread cannot take it then;
// the very next call makes it that thread's alone (F_SETOWN_EX), and the
// thread has it unblocked until the watch ends. Only a break between those
// two calls can reach another thread, which then runs the same handler.
namespace {

constexpr int kLeaseSignal = SIGIO;

volatile sig_atomic_t gWatched = -1;  // the descriptor whose lease is held, or -1
volatile sig_atomic_t gWriterCame = 0;
sigset_t gMaskBeforeWatch;

void onLeaseBreak(int, siginfo_t* info, void*) {
    const int savedErrno = errno;
    const int watched = gWatched;
    if (watched >= 0 && info->si_fd == watched) {
        gWriterCame = 1;
        (void)::fcntl(watched, F_SETLEASE, F_UNLCK);
    }
    errno = savedErrno;
}

// True once the handler is SIGIO's: installed now, or by an earlier watch.
bool leaseSignalHandled() {
    struct sigaction current;
    if (::sigaction(kLeaseSignal, nullptr, &current) != 0) return false;
    if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == onLeaseBreak) return true;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return false;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = onLeaseBreak;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    return ::sigaction(kLeaseSignal, &action, nullptr) == 0;
}

void endWatch(int descriptor) {
    if (!gWriterCame) (void)::fcntl(descriptor, F_SETLEASE, F_UNLCK);
    gWatched = -1;
    // Unblocked until now: a signal sent to this thread before the lease
    // ended has been taken already.
    ::pthread_sigmask(SIG_SETMASK, &gMaskBeforeWatch, nullptr);
}

}  // namespace

WriterWatch InputFile::watchWriters() {
    if (watching_ || gWatched >= 0 || !leaseSignalHandled()) return WriterWatch::Unwatched;
    const int fd = descriptorOf(native_);
    sigset_t leaseOnly;
    sigemptyset(&leaseOnly);
    sigaddset(&leaseOnly, kLeaseSignal);
    if (::pthread_sigmask(SIG_UNBLOCK, &leaseOnly, &gMaskBeforeWatch) != 0) return WriterWatch::Unwatched;
    // The signal carries the descriptor (si_fd) only when set explicitly.
    gWriterCame = 0;
    gWatched = fd;
    if (::fcntl(fd, F_SETSIG, kLeaseSignal) != 0 || ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
        const bool writing = errno == EAGAIN;
        gWatched = -1;
        ::pthread_sigmask(SIG_SETMASK, &gMaskBeforeWatch, nullptr);
        return writing ? WriterWatch::OpenForWriting : WriterWatch::Unwatched;
    }
    struct f_owner_ex thisThread;
    thisThread.type = F_OWNER_TID;
    thisThread.pid = ::gettid();
    (void)::fcntl(fd, F_SETOWN_EX, &thisThread);
    watching_ = true;
    return WriterWatch::Watching;
}

bool InputFile::writerSeen() const { return watching_ && gWriterCame != 0; }

// O_NONBLOCK does not stop a read of a network or FUSE file from waiting on
// its server. While a caller that wants turns reads, a timer sends this
// thread SIGALRM every tenth of a second; the handler does nothing and is
// installed without SA_RESTART, so a read asleep in an interruptible wait
// returns EINTR and the caller gets its turn; so does an open asleep on its
// server. The timer runs only inside the read and open calls, never during
// the caller's turn, which draws the window and must not see its own calls
// interrupted. A read in an uninterruptible wait (a
// hard NFS mount, a FUSE server that ignores interrupts) is not reached.
namespace {
constexpr int kStallSignal = SIGALRM;
constexpr long kStallTickNanoseconds = 100000000;  // a tenth of a second

// Ticks since the timer was last started: a read that returns some bytes
// after a long wait, rather than EINTR, still gives the caller its turn.
volatile sig_atomic_t gStallTicks = 0;

void onStallTick(int) { gStallTicks = 1; }
}  // namespace

class StallTimer {
public:
    StallTimer() {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = onStallTick;
        action.sa_flags = 0;  // no SA_RESTART: that is the whole point
        sigemptyset(&action.sa_mask);
        if (::sigaction(kStallSignal, &action, &previousAction_) != 0) return;
        handlerInstalled_ = true;
        sigset_t tickOnly;
        sigemptyset(&tickOnly);
        sigaddset(&tickOnly, kStallSignal);
        maskChanged_ = ::pthread_sigmask(SIG_UNBLOCK, &tickOnly, &previousMask_) == 0;
        // To this thread only: another thread (a GL driver's) would take the
        // signal and leave the read asleep.
        struct sigevent event;
        std::memset(&event, 0, sizeof event);
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = kStallSignal;
        event._sigev_un._tid = ::gettid();
        timerCreated_ = ::timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
    }
    ~StallTimer() {
        if (timerCreated_) ::timer_delete(timer_);
        if (maskChanged_) ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        if (handlerInstalled_) ::sigaction(kStallSignal, &previousAction_, nullptr);
    }
    StallTimer(const StallTimer&) = delete;
    StallTimer& operator=(const StallTimer&) = delete;

    // A tick a tenth of a second from now, and then every tenth: one that
    // lands just before the read starts to wait is followed by the next.
    void start() {
        gStallTicks = 0;
        set(kStallTickNanoseconds);
    }
    // True when the read it was started for waited a tick or more.
    bool stop() {
        set(0);
        return gStallTicks != 0;
    }

private:
    void set(long nanoseconds) {
        if (!timerCreated_) return;
        struct itimerspec when;
        std::memset(&when, 0, sizeof when);
        when.it_value.tv_nsec = nanoseconds;
        when.it_interval.tv_nsec = nanoseconds;
        (void)::timer_settime(timer_, 0, &when, nullptr);
    }

    struct sigaction previousAction_;
    sigset_t previousMask_;
    timer_t timer_{};
    bool handlerInstalled_ = false;
    bool maskChanged_ = false;
    bool timerCreated_ = false;
};

ReadWait::~ReadWait() { delete timer_; }

namespace {

// A wait's timer, set up at its first use and kept until the wait ends.
StallTimer* timerIn(StallTimer*& place) {
    if (place == nullptr) place = new StallTimer();
    return place;
}

int openWaiting(const char* path, int flags, ReadWait* wait, StallTimer** place) {
    StallTimer* timer = place != nullptr ? timerIn(*place) : nullptr;
    for (;;) {
        if (timer != nullptr) timer->start();
        const int fd = ::open(path, flags);
        const int error = errno;
        const bool waited = timer != nullptr && timer->stop();
        if (fd < 0 && error != EINTR) {
            errno = error;
            return -1;
        }
        // As after a read: an open that waited gives a turn, even when it
        // then succeeded, and the turn may give it up.
        if (waited && !wait->stillWanted()) {
            if (fd >= 0) ::close(fd);
            errno = EINTR;
            return -1;
        }
        if (fd >= 0) return fd;
    }
}

// Fills buffer through readSome(destination, count, done), which returns what
// one system call gave: more bytes, 0 at the end, or -1 with errno set. A read
// that would wait (EAGAIN) is a failure like any other. With wait given, a
// read that waited a tenth of a second or more, interrupted or not, gives the
// caller its turn (see StallTimer) before the next one.
template <typename ReadSome>
long long fill(int fd, unsigned char* buffer, size_t length, ReadWait* wait, StallTimer* timer, ReadSome readSome) {
    size_t filled = 0;
    while (filled < length) {
        if (timer != nullptr) timer->start();
        const int injected = gReadHook != nullptr ? gReadHook(fd) : 0;
        if (injected != 0) errno = injected;
        const ssize_t n = injected != 0 ? -1 : readSome(buffer + filled, length - filled, filled);
        const int error = errno;
        const bool waited = timer != nullptr && timer->stop();
        if (n == 0) break;
        if (n < 0 && error != EINTR) {
            errno = error;  // for the caller to tell why
            return -1;
        }
        if (n > 0) filled += static_cast<size_t>(n);
        if (waited && !wait->stillWanted()) return kReadGivenUp;
    }
    return static_cast<long long>(filled);
}

}  // namespace

long long InputFile::readPiece(unsigned char* buffer, size_t length, ReadWait* wait) {
    const int fd = descriptorOf(native_);
    const long long got = fill(fd, buffer, length, wait, wait != nullptr ? timerIn(wait->timer_) : nullptr,
                               [fd](unsigned char* to, size_t count, size_t) { return ::read(fd, to, count); });
    if (got == -1) failure_ = failureOf(errno);
    return got;
}

long long InputFile::readAt(unsigned char* buffer, size_t length, uint64_t offset) {
    if (offset > static_cast<uint64_t>(INT64_MAX) - length) return -1;
    const int fd = descriptorOf(native_);
    const long long got =
        fill(fd, buffer, length, nullptr, nullptr, [fd, offset](unsigned char* to, size_t count, size_t done) {
            return ::pread(fd, to, count, static_cast<off_t>(offset + done));
        });
    if (got == -1) failure_ = failureOf(errno);
    return got;
}

bool InputFile::sameFileAs(const InputFile& other) const {
    struct stat mine, theirs;
    return native_ >= 0 && other.native_ >= 0 && ::fstat(descriptorOf(native_), &mine) == 0 &&
           ::fstat(descriptorOf(other.native_), &theirs) == 0 && mine.st_dev == theirs.st_dev &&
           mine.st_ino == theirs.st_ino;
}

ReadOnlyMap::~ReadOnlyMap() {
    if (data_ != nullptr) ::munmap(data_, length_);
}

namespace {

// Reading anonymous memory maps the one page of zeros, unless the range may
// take transparent huge pages: with those always on and their zero page
// turned off (/sys/kernel/mm/transparent_hugepage/use_zero_page), every read
// would allocate 2 MiB, and so it does on some kernels with the zero page on
// (Linux 6.18, for one: a 1 GiB range marked for huge pages took 1 GiB when
// read).
// Only advice: a refusal leaves the system's default.
void readsAsSharedZeros(void* begin, size_t length) { (void)::madvise(begin, length, MADV_NOHUGEPAGE); }

// File systems that keep files in memory: reading a hole through a mapping of
// such a file fills the hole in, with memory nobody can reclaim while the
// file exists.
bool holesTakeMemory(int descriptor) {
    struct statfs where;
    // Unknown: the careful way costs only a few more mappings.
    if (::fstatfs(descriptor, &where) != 0) return true;
    return where.f_type == TMPFS_MAGIC || where.f_type == RAMFS_MAGIC;
}

}  // namespace

bool ReadOnlyMap::map(const InputFile& file, uint64_t length) {
    if (length == 0 || length > SIZE_MAX) return false;
    const size_t size = static_cast<size_t>(length);
    const int fd = descriptorOf(file.native());
    if (!holesTakeMemory(fd)) {
        // Elsewhere a hole read through the file's own mapping takes a page of
        // cache that the system can take back, and one mapping serves.
        void* whole = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (whole == MAP_FAILED) return false;
        data_ = whole;
        length_ = size;
        (void)::madvise(data_, length_, MADV_SEQUENTIAL);
        return true;
    }

    // In memory-backed storage the whole range starts as anonymous memory,
    // whose pages read as the system's one page of zeros; only the file's
    // data extents are mapped over it, so its holes stay holes.
    void* base = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return false;
    data_ = base;
    length_ = size;  // from here on the destructor unmaps every piece
    readsAsSharedZeros(base, size);

    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    uint64_t at = 0;
    while (at < length) {
        uint64_t dataAt, holeAt;
        const off_t data = ::lseek(fd, static_cast<off_t>(at), SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;  // only a hole from here to the end
        if (data < 0) {
            // A file system that cannot tell holes from data: map it all.
            dataAt = at;
            holeAt = length;
        } else {
            dataAt = static_cast<uint64_t>(data);
            const off_t hole = ::lseek(fd, data, SEEK_HOLE);
            holeAt = hole < 0 ? length : static_cast<uint64_t>(hole);
        }
        if (dataAt >= length) break;
        if (holeAt > length || holeAt <= dataAt) holeAt = length;
        const uint64_t begin = dataAt / page * page;
        const uint64_t end = holeAt >= length ? length : (holeAt + page - 1) / page * page;
        void* piece = ::mmap(static_cast<unsigned char*>(base) + begin, static_cast<size_t>(end - begin), PROT_READ,
                             MAP_SHARED | MAP_FIXED, fd, static_cast<off_t>(begin));
        if (piece == MAP_FAILED) return false;
        at = holeAt;
    }
    (void)::madvise(data_, length_, MADV_SEQUENTIAL);
    return true;
}

// A mapped file that shrinks, or whose pages cannot be read from the device,
// raises SIGBUS on access. The guard installs a handler for the one call it
// wraps (the previous one is put back afterwards). At the first fault the
// handler replaces the whole view with anonymous memory, mapped at once to
// the system's page of zeros, and lets the check run to its end over zeros,
// which fault no more; the outcome is then Faulted, whatever the check said.
// One mapping over exactly the view's range splits nothing, so the process
// ends up with no more mappings than the view had (at its limit of mappings,
// where the system refuses even that, the view is unmapped first), and the
// rest of the check reads the system's one page of zeros, at the speed of
// memory. Nothing jumps out of OpenSSL, so nothing it allocated is lost; the
// price is that its one call still hashes the rest of the view. A fault raised while SIGBUS is blocked is not
// delivered but kills the process, and the mask is inherited through exec:
// the guard unblocks it for the call and puts the caller's mask back after.
namespace {

volatile sig_atomic_t gGuardArmed = 0;
volatile sig_atomic_t gGuardFaulted = 0;
const unsigned char* volatile gGuardBegin = nullptr;
const unsigned char* volatile gGuardEnd = nullptr;
struct sigaction gPreviousBusAction;

void onBusError(int signalNumber, siginfo_t* info, void*) {
    const int savedErrno = errno;
    const auto* address = static_cast<const unsigned char*>(info->si_addr);
    if (gGuardArmed && info->si_code > 0 && address >= gGuardBegin && address < gGuardEnd) {
        void* view = const_cast<unsigned char*>(gGuardBegin);
        const size_t length = static_cast<size_t>(gGuardEnd - gGuardBegin);
        gGuardMappings = gGuardMappings + 1;
        void* zeros = ::mmap(view, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        // A process at its limit of mappings may map nothing more, even in
        // place of what it removes: the view goes first, which splits
        // nothing, and then takes its place again unless something else has.
        if (zeros == MAP_FAILED && errno == ENOMEM && ::munmap(view, length) == 0) {
            gGuardMappings = gGuardMappings + 1;
            zeros = ::mmap(view, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
            if (zeros != MAP_FAILED && zeros != view) {  // a kernel that does not know the flag put it elsewhere
                ::munmap(zeros, length);
                zeros = MAP_FAILED;
            }
        }
        if (zeros != MAP_FAILED) {
            readsAsSharedZeros(view, length);
            // Every page of zeros mapped in this one call, before the check
            // reads on: one fault per 4 KiB page, each a trip into the
            // kernel and back, made a shrunk 1 GiB file's answer wait for
            // seconds more under load. Only advice: where the kernel lacks
            // it (before 5.14), the pages are mapped as they are read.
            (void)::madvise(view, length, MADV_POPULATE_READ);
            gGuardFaulted = 1;
            errno = savedErrno;
            return;
        }
    }
    // Not a fault in the guarded view: give the signal back to its previous
    // owner. A hardware fault recurs when we return; a sent one is raised again.
    ::sigaction(SIGBUS, &gPreviousBusAction, nullptr);
    if (info->si_code <= 0) ::raise(signalNumber);
    errno = savedErrno;
}

}  // namespace

GuardOutcome runGuarded(const unsigned char* begin, size_t length, int (*check)(void*), void* context, int* result) {
    // A SIGBUS that the caller holds blocked and pending is the caller's: once
    // unblocked it would reach our handler (or the caller's, while it believes
    // it blocked). Such a call is not armed at all.
    sigset_t pending;
    if (::sigpending(&pending) != 0 || sigismember(&pending, SIGBUS) != 0) return GuardOutcome::NotInstalled;

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGBUS, &action, &gPreviousBusAction) != 0) return GuardOutcome::NotInstalled;
    sigset_t busOnly;
    sigemptyset(&busOnly);
    sigaddset(&busOnly, SIGBUS);
    sigset_t callerMask;
    if (::pthread_sigmask(SIG_UNBLOCK, &busOnly, &callerMask) != 0) {
        ::sigaction(SIGBUS, &gPreviousBusAction, nullptr);
        return GuardOutcome::NotInstalled;
    }

    gGuardBegin = begin;
    gGuardEnd = begin + length;
    gGuardFaulted = 0;
    gGuardMappings = 0;
    gGuardArmed = 1;
    *result = check(context);
    gGuardArmed = 0;
    ::sigaction(SIGBUS, &gPreviousBusAction, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &callerMask, nullptr);
    return gGuardFaulted ? GuardOutcome::Faulted : GuardOutcome::Completed;
}

}  // namespace platform
