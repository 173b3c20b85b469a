// Windows: file handles, a file-mapping view, and a guard against a device
// that fails to deliver a page of such a view.
#include "file_map.h"
#include "file_map_seam.h"

#include <windows.h>

#include <climits>

namespace platform {

namespace {
HANDLE handleOf(intptr_t native) { return reinterpret_cast<HANDLE>(native); }
// INVALID_HANDLE_VALUE is the handle whose value is -1, our "nothing open".
static_assert(sizeof(HANDLE) == sizeof(intptr_t), "a handle must fit the native slot");
TestSeam::LookedHook gLookedHook = nullptr;
TestSeam::ReadHook gReadHook = nullptr;
TestSeam::SizeHook gSizeHook = nullptr;

// Windows' reserved device names: in any folder, with any extension, in any
// letter case, and with trailing dots or spaces, they name the device and not
// a file. The digits include the superscripts one to three, in the UTF-8 code
// page the program runs in and in Windows-1252 alike.
bool isDeviceName(const std::string& path) {
    size_t start = path.find_last_of("\\/");
    if (start == std::string::npos) {
        start = path.size() >= 2 && path[1] == ':' ? 2 : 0;  // "C:NUL" is on the drive's current folder
    } else {
        ++start;
    }
    std::string name = path.substr(start);
    // As Windows reads the last part: trailing dots and spaces go, then what
    // follows the first dot (an extension) or colon (a stream), then the
    // spaces before it ("NUL .txt").
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    name = name.substr(0, name.find_first_of(".:"));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" || name == "CONOUT$")
        return true;
    if (name.size() < 4 || (name.compare(0, 3, "COM") != 0 && name.compare(0, 3, "LPT") != 0)) return false;
    const std::string digit = name.substr(3);
    return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" || digit == "\xC2\xB2" ||
           digit == "\xC2\xB3" || digit == "\xB9" || digit == "\xB2" || digit == "\xB3";
}

// Paths in the device namespace ("\\.\COM1", "\\.\PhysicalDrive0") or
// handed to the kernel without the file-name rules ("\\?\", "\??\"), with
// either kind of slash.
bool inDeviceNamespace(const std::string& path) {
    if (path.size() < 4) return false;
    auto slash = [&](size_t i) { return path[i] == '\\' || path[i] == '/'; };
    return (slash(0) && slash(1) && (path[2] == '.' || path[2] == '?') && slash(3)) ||
           (slash(0) && path[1] == '?' && path[2] == '?' && slash(3));
}

// True when opening path would reach a device rather than a file, judged on
// the text alone and then on the full path Windows makes of it (which names a
// device as "\\.\NAME"), so that both Windows' rules and ours refuse it.
bool namesDevice(const std::string& path) {
    if (isDeviceName(path) || inDeviceNamespace(path)) return true;
    const DWORD needed = ::GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return true;  // a path Windows cannot make whole is no file to open
    std::string full(needed, '\0');
    const DWORD length = ::GetFullPathNameA(path.c_str(), needed, &full[0], nullptr);
    if (length == 0 || length >= needed) return true;
    full.resize(length);
    return inDeviceNamespace(full);
}

// The system's error in the kinds the program tells apart; any other in
// Windows' own words.
FileFailure failureOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
            return {FileFault::NoSuchFile, ""};
        case ERROR_ACCESS_DENIED:
            return {FileFault::PermissionDenied, ""};
        default:
            break;
    }
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
        reinterpret_cast<char*>(&text), 0, nullptr);
    std::string words = length > 0 && text != nullptr ? std::string(text, length) : "Error " + std::to_string(error);
    if (text != nullptr) ::LocalFree(text);
    // Windows ends its sentences with a full stop and a line break.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.' || words.back() == ' '))
        words.pop_back();
    return {FileFault::Other, words};
}

}  // namespace

namespace TestSeam {
void setLookedHook(LookedHook hook) { gLookedHook = hook; }
void setReadHook(ReadHook hook) { gReadHook = hook; }
void setSizeHook(SizeHook hook) { gSizeHook = hook; }
// Files are opened by name here; there is no descriptor folder.
void setDescriptorFolder(const std::string&) {}
// The guard maps nothing: it leaves the view at the first fault.
unsigned guardMappings() { return 0; }
}  // namespace TestSeam

InputFile::~InputFile() {
    if (native_ != -1) ::CloseHandle(handleOf(native_));
}

// A waiting CreateFile is no more interruptible than a waiting read (see
// readPiece), so the wait is not used.
bool InputFile::open(const std::string& path, ReadWait*) {
    // Looked at first: a folder or a device is refused without being
    // opened, as opening a serial port or a console can act on it. A device
    // name is refused on its text, since the attributes of one (NUL, CON,
    // COM1) can read as an ordinary file's. Windows has no FIFOs among files,
    // and a name swapped after this look still meets the handle's own check
    // below; the handle cannot be compared with the look, which yields no
    // file identity.
    // Nothing named names no file (Windows would call it a path it cannot
    // make whole, below).
    if (path.empty()) {
        failure_ = {FileFault::NoSuchFile, ""};
        return false;
    }
    if (namesDevice(path)) {
        failure_ = {FileFault::NotAFile, ""};
        return false;
    }
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        failure_ = failureOf(::GetLastError());
        return false;
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        failure_ = {(attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileFault::IsFolder : FileFault::NotAFile, ""};
        return false;
    }
    if (gLookedHook != nullptr) gLookedHook(path);
    // Others may go on reading, writing or renaming the file meanwhile, as they
    // may on Linux; a folder does not open without backup semantics.
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        failure_ = failureOf(::GetLastError());
        return false;
    }
    if (::GetFileType(h) != FILE_TYPE_DISK) {  // a pipe or a device is not a file to verify
        failure_ = {FileFault::NotAFile, ""};
        ::CloseHandle(h);
        return false;
    }
    failure_ = FileFailure();
    native_ = reinterpret_cast<intptr_t>(h);
    return true;
}

bool InputFile::size(uint64_t& bytes) const {
    LARGE_INTEGER value;
    if (!::GetFileSizeEx(handleOf(native_), &value) || value.QuadPart < 0) return false;
    bytes = static_cast<uint64_t>(value.QuadPart);
    if (gSizeHook != nullptr) bytes = gSizeHook(bytes);
    return true;
}

bool InputFile::state(FileState& now) const {
    // The handle's information has no time of the last change of metadata;
    // the size and the last write, in 100-nanosecond units, stand for it.
    BY_HANDLE_FILE_INFORMATION information;
    if (!::GetFileInformationByHandle(handleOf(native_), &information)) return false;
    now.size = (static_cast<uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    const uint64_t written = (static_cast<uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32) |
                             information.ftLastWriteTime.dwLowDateTime;
    now.modifiedSeconds = static_cast<int64_t>(written / 10000000);
    now.modifiedFraction = static_cast<int64_t>(written % 10000000);
    now.changedSeconds = 0;
    now.changedFraction = 0;
    return true;
}

// No watch for writers here. Windows' nearest thing, an opportunistic lock
// requested on an overlapped handle, is left out: the file is opened sharing
// writes, as on Linux, and a writer is seen only when it changes the size or
// the time of the last write, which state() compares.
WriterWatch InputFile::watchWriters() { return WriterWatch::Unwatched; }
bool InputFile::writerSeen() const { return false; }

namespace {

// Fills buffer in requests of at most 1 GiB (a DWORD's worth); where is null
// for the handle's own position, or the offset of the first byte to read.
long long fill(HANDLE file, unsigned char* buffer, size_t length, const uint64_t* where) {
    size_t filled = 0;
    while (filled < length) {
        const size_t left = length - filled;
        const DWORD request = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        OVERLAPPED at{};
        if (where != nullptr) {
            const uint64_t offset = *where + filled;
            at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
            at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        }
        DWORD got = 0;
        if (gReadHook != nullptr && gReadHook(reinterpret_cast<intptr_t>(file)) != 0) {
            ::SetLastError(ERROR_READ_FAULT);
            return -1;
        }
        if (!::ReadFile(file, buffer + filled, request, &got, where != nullptr ? &at : nullptr)) {
            // A read at an offset past the end fails with this instead of giving 0.
            if (where != nullptr && ::GetLastError() == ERROR_HANDLE_EOF) break;
            return -1;
        }
        if (got == 0) break;
        filled += got;
    }
    return static_cast<long long>(filled);
}

}  // namespace

// Nothing to set up: see readPiece.
class StallTimer {};
ReadWait::~ReadWait() { delete timer_; }

// A synchronous ReadFile cannot be interrupted from its own thread (only
// CancelSynchronousIo from another one, and the program has one thread), so
// a stalled read here waits for its device; the caller still gets its turns
// between pieces.
long long InputFile::readPiece(unsigned char* buffer, size_t length, ReadWait*) {
    const long long got = fill(handleOf(native_), buffer, length, nullptr);
    if (got == -1) failure_ = failureOf(::GetLastError());
    return got;
}

long long InputFile::readAt(unsigned char* buffer, size_t length, uint64_t offset) {
    const long long got = fill(handleOf(native_), buffer, length, &offset);
    if (got == -1) failure_ = failureOf(::GetLastError());
    return got;
}

bool InputFile::sameFileAs(const InputFile& other) const {
    BY_HANDLE_FILE_INFORMATION mine, theirs;
    return native_ != -1 && other.native_ != -1 && ::GetFileInformationByHandle(handleOf(native_), &mine) &&
           ::GetFileInformationByHandle(handleOf(other.native_), &theirs) &&
           mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
           mine.nFileIndexHigh == theirs.nFileIndexHigh && mine.nFileIndexLow == theirs.nFileIndexLow;
}

ReadOnlyMap::~ReadOnlyMap() {
    if (data_ != nullptr) ::UnmapViewOfFile(data_);
}

bool ReadOnlyMap::map(const InputFile& file, uint64_t length) {
    if (length == 0 || length > SIZE_MAX) return false;
    HANDLE mapping = ::CreateFileMappingA(handleOf(file.native()), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) return false;
    void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(length));
    // The view keeps the section alive on its own.
    ::CloseHandle(mapping);
    if (view == nullptr) return false;
    data_ = view;
    length_ = static_cast<size_t>(length);
    return true;
}

// Windows refuses to shrink a file while a view of it is mapped (the call
// fails with ERROR_USER_MAPPED_FILE), so the Linux build's fault of a page past
// the file's new end cannot happen here. A device that fails to deliver a page
// of the view (a USB stick pulled, a network share gone) still raises
// EXCEPTION_IN_PAGE_ERROR, and that must not end the program: the guard turns
// it into a result of the one call it wraps.
//
// Why a vectored handler that redirects the thread, and not longjmp from the
// handler: the handler runs inside the system's exception dispatcher, on top of
// the faulting frames. The C library's longjmp on x64 unwinds through the SEH
// tables from where it is called, which from a handler means through the
// dispatcher itself, and any jump out of a handler abandons the dispatcher with
// its bookkeeping for the handler still open. The documented way out of a
// vectored handler is EXCEPTION_CONTINUE_EXECUTION with the thread's registers
// edited, so the handler only points the faulting thread at landFromFault on a
// fresh, aligned part of its own stack and lets the system resume it. Once the
// thread runs there the dispatcher is gone, and GCC's __builtin_longjmp takes
// it back to runGuarded: that restores the frame and stack pointers and jumps,
// with no table-driven unwinding, and the compiler knows that
// __builtin_setjmp returns twice (every callee-saved register, XMM6-15
// included, is saved by runGuarded and reloaded at the receiver). The frames
// it drops are the check's and OpenSSL's C frames below it, which hold nothing
// to clean up, as with siglongjmp on Linux. Both jumps go where no return
// address leads, which hardware-enforced stack protection would refuse; the
// program is not marked compatible with it, so Windows does not enforce it.
//
// The guard's state is process-wide, so it serves one thread at a time (the
// program has one thread); a fault on any other thread is left alone.
namespace {

void* gRecovery[5];  // __builtin_setjmp's buffer: five words, by GCC's rule
volatile LONG gGuardArmed = 0;
volatile DWORD gGuardThread = 0;
const unsigned char* volatile gGuardBegin = nullptr;
const unsigned char* volatile gGuardEnd = nullptr;

[[noreturn]] __attribute__((noinline)) void landFromFault() { __builtin_longjmp(gRecovery, 1); }

LONG CALLBACK onException(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    if (!gGuardArmed || gGuardThread != ::GetCurrentThreadId()) return EXCEPTION_CONTINUE_SEARCH;
    // An access violation is a fault of the program, not of the device, and is
    // never swallowed, whatever its address.
    if (record->ExceptionCode != EXCEPTION_IN_PAGE_ERROR || record->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    const auto* address = reinterpret_cast<const unsigned char*>(record->ExceptionInformation[1]);
    if (address < gGuardBegin || address >= gGuardEnd) return EXCEPTION_CONTINUE_SEARCH;

    gGuardArmed = 0;
    CONTEXT* context = pointers->ContextRecord;
    // Below the faulting frame, which is dead from now on; nothing is written
    // here, as the dispatcher's own records still lie in that stretch. A
    // function is entered with the stack 8 bytes past a 16-byte boundary.
    context->Rsp = (context->Rsp & ~static_cast<DWORD64>(15)) - 8;
    context->Rip = reinterpret_cast<DWORD64>(&landFromFault);
    context->EFlags &= ~static_cast<DWORD>(0x400);  // the direction flag, clear on any call
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

// Nothing with a destructor may live in this frame: __builtin_longjmp skips
// the frames between the fault and here and runs no cleanup.
GuardOutcome runGuarded(const unsigned char* begin, size_t length, int (*check)(void*), void* context, int* result) {
    // First in line, so that no other handler sees the fault before us.
    void* handler = ::AddVectoredExceptionHandler(1, onException);
    if (handler == nullptr) return GuardOutcome::NotInstalled;

    gGuardBegin = begin;
    gGuardEnd = begin + length;
    gGuardThread = ::GetCurrentThreadId();
    volatile GuardOutcome outcome = GuardOutcome::Faulted;
    if (__builtin_setjmp(gRecovery) == 0) {
        gGuardArmed = 1;
        *result = check(context);
        gGuardArmed = 0;
        outcome = GuardOutcome::Completed;
    }
    gGuardArmed = 0;
    gGuardThread = 0;
    ::RemoveVectoredExceptionHandler(handler);
    return outcome;
}

}  // namespace platform
