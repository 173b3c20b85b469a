// Linux: descriptors, mmap, and a SIGBUS guard around checks over a mapping.
#include "file_map.h"

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>

#include <pthread.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
int descriptorOf(intptr_t native) { return static_cast<int>(native); }
}  // namespace

InputFile::~InputFile() {
    if (native_ >= 0) ::close(descriptorOf(native_));
}

bool InputFile::open(const std::string& path) {
    int fd;
    do {
        // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    native_ = fd;
    // Only advice for the read-ahead; a refusal changes nothing we rely on.
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

bool InputFile::size(uint64_t& bytes) const {
    struct stat st;
    if (::fstat(descriptorOf(native_), &st) != 0 || st.st_size < 0) return false;
    bytes = static_cast<uint64_t>(st.st_size);
    return true;
}

namespace {

// Fills buffer through readSome(destination, count, done), which returns what
// one system call gave: more bytes, 0 at the end, or -1 with errno set.
template <typename ReadSome>
long long fill(unsigned char* buffer, size_t length, ReadSome readSome) {
    size_t filled = 0;
    while (filled < length) {
        const ssize_t n = readSome(buffer + filled, length - filled, filled);
        if (n > 0) {
            filled += static_cast<size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            return -1;
        }
    }
    return static_cast<long long>(filled);
}

}  // namespace

long long InputFile::readPiece(unsigned char* buffer, size_t length) {
    const int fd = descriptorOf(native_);
    return fill(buffer, length, [fd](unsigned char* to, size_t count, size_t) { return ::read(fd, to, count); });
}

long long InputFile::readAt(unsigned char* buffer, size_t length, uint64_t offset) {
    if (offset > static_cast<uint64_t>(INT64_MAX) - length) return -1;
    const int fd = descriptorOf(native_);
    return fill(buffer, length, [fd, offset](unsigned char* to, size_t count, size_t done) {
        return ::pread(fd, to, count, static_cast<off_t>(offset + done));
    });
}

ReadOnlyMap::~ReadOnlyMap() {
    if (data_ != nullptr) ::munmap(data_, length_);
}

bool ReadOnlyMap::map(const InputFile& file, uint64_t length) {
    if (length == 0 || length > SIZE_MAX) return false;
    void* p = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_SHARED, descriptorOf(file.native()), 0);
    if (p == MAP_FAILED) return false;
    data_ = p;
    length_ = static_cast<size_t>(length);
    (void)::madvise(data_, length_, MADV_SEQUENTIAL);
    return true;
}

// A mapped file that shrinks, or whose pages cannot be read from the device,
// raises SIGBUS on access. The guard turns such a fault inside the mapping
// into a result of the one call it wraps; the handler is installed for that
// call only and the previous one is put back afterwards. A fault raised while
// SIGBUS is blocked is not delivered but kills the process, and the mask is
// inherited through exec: the guard unblocks it for the call and puts the
// caller's mask back after.
namespace {

sigjmp_buf gFaultJump;
volatile sig_atomic_t gGuardArmed = 0;
const unsigned char* volatile gGuardBegin = nullptr;
const unsigned char* volatile gGuardEnd = nullptr;
struct sigaction gPreviousBusAction;

void onBusError(int signalNumber, siginfo_t* info, void*) {
    const auto* address = static_cast<const unsigned char*>(info->si_addr);
    if (gGuardArmed && info->si_code > 0 && address >= gGuardBegin && address < gGuardEnd) {
        gGuardArmed = 0;
        siglongjmp(gFaultJump, 1);
    }
    // Not a fault in the guarded view: give the signal back to its previous
    // owner. A hardware fault recurs when we return; a sent one is raised again.
    ::sigaction(SIGBUS, &gPreviousBusAction, nullptr);
    if (info->si_code <= 0) ::raise(signalNumber);
}

}  // namespace

// Nothing with a destructor may live in this frame: siglongjmp skips them.
GuardOutcome runGuarded(const unsigned char* begin, size_t length, int (*check)(void*), void* context, int* result) {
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
    volatile GuardOutcome outcome = GuardOutcome::Faulted;
    if (sigsetjmp(gFaultJump, 1) == 0) {
        gGuardArmed = 1;
        *result = check(context);
        gGuardArmed = 0;
        outcome = GuardOutcome::Completed;
    }
    gGuardArmed = 0;
    ::sigaction(SIGBUS, &gPreviousBusAction, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &callerMask, nullptr);
    return outcome;
}

}  // namespace platform
