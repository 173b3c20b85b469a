#pragma once
// The descriptors the process holds: a call, above all a refused one, must
// hand back every descriptor it opened. Windows has no /proc; there the
// count is not taken.

#ifndef _WIN32
#include <cstddef>
#include <filesystem>

inline std::size_t openDescriptors() {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}
#endif
