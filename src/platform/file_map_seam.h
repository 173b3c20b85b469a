#pragma once
// For tests only, never for the program: hooks at the moments of reading a
// file where the world outside can interfere.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
namespace TestSeam {

// Runs in InputFile::open after the path was looked at and before it is
// opened: the moment a name can be swapped for another file.
using LookedHook = void (*)(const std::string& path);
void setLookedHook(LookedHook hook);  // nullptr removes it

// Runs before each system read of an open file, which it is given: 0 lets
// the read happen, any other value is the error the read fails with instead.
using ReadHook = int (*)(intptr_t native);
void setReadHook(ReadHook hook);  // nullptr removes it

}  // namespace TestSeam
}  // namespace platform
