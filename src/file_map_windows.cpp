// Windows: file handles, a file-mapping view, and no fault guard (see below).
#include "file_map.h"

#include <windows.h>

#include <climits>

namespace platform {

namespace {
HANDLE handleOf(intptr_t native) { return reinterpret_cast<HANDLE>(native); }
// INVALID_HANDLE_VALUE is the handle whose value is -1, our "nothing open".
static_assert(sizeof(HANDLE) == sizeof(intptr_t), "a handle must fit the native slot");
}  // namespace

InputFile::~InputFile() {
    if (native_ != -1) ::CloseHandle(handleOf(native_));
}

bool InputFile::open(const std::string& path) {
    // Others may go on reading, writing or renaming the file meanwhile, as they
    // may on Linux; a folder does not open without backup semantics.
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    if (::GetFileType(h) != FILE_TYPE_DISK) {  // a pipe or a device is not a file to verify
        ::CloseHandle(h);
        return false;
    }
    native_ = reinterpret_cast<intptr_t>(h);
    return true;
}

bool InputFile::size(uint64_t& bytes) const {
    LARGE_INTEGER value;
    if (!::GetFileSizeEx(handleOf(native_), &value) || value.QuadPart < 0) return false;
    bytes = static_cast<uint64_t>(value.QuadPart);
    return true;
}

long long InputFile::readPiece(unsigned char* buffer, size_t length) {
    size_t filled = 0;
    while (filled < length) {
        const size_t left = length - filled;
        const DWORD request = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD got = 0;
        if (!::ReadFile(handleOf(native_), buffer + filled, request, &got, nullptr)) return -1;
        if (got == 0) break;
        filled += got;
    }
    return static_cast<long long>(filled);
}

long long InputFile::readAt(unsigned char* buffer, size_t length, uint64_t offset) {
    size_t filled = 0;
    while (filled < length) {
        const size_t left = length - filled;
        const DWORD request = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        const uint64_t at = offset + filled;
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD got = 0;
        if (!::ReadFile(handleOf(native_), buffer + filled, request, &got, &where)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) break;
            return -1;
        }
        if (got == 0) break;
        filled += got;
    }
    return static_cast<long long>(filled);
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
// fails with ERROR_USER_MAPPED_FILE), so the fault that the Linux build guards
// against, a page past the file's new end, cannot happen here: the SIGBUS
// guard has no counterpart and the check simply runs. A device that fails to
// deliver a page of the view would still raise EXCEPTION_IN_PAGE_ERROR, which
// is left to end the process.
GuardOutcome runGuarded(const unsigned char*, size_t, int (*check)(void*), void* context, int* result) {
    *result = check(context);
    return GuardOutcome::Completed;
}

}  // namespace platform
