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

// Linux: the folder through which a looked-at file is reopened
// ("/proc/self/fd"); a folder that is not there stands for a system without
// /proc. An empty text puts the real one back.
void setDescriptorFolder(const std::string& folder);

// Runs before each system read of an open file, which it is given: 0 lets
// the read happen, any other value is the error the read fails with instead.
using ReadHook = int (*)(intptr_t native);
void setReadHook(ReadHook hook);  // nullptr removes it

// Runs in InputFile::size with the size the system reported, and gives the
// size to report instead: a file system whose size lags behind the bytes the
// file holds.
using SizeHook = uint64_t (*)(uint64_t reported);
void setSizeHook(SizeHook hook);  // nullptr removes it

// The number of mappings the fault guard made in its last call: what the
// rest of a check costs once the file has gone from under its view.
unsigned guardMappings();

}  // namespace TestSeam
}  // namespace platform
