#pragma once
// One private scratch folder per fuzzing process, removed at exit. The units
// under test take paths, so each input is written to a file in it first.

#include <cstddef>
#include <cstdint>
#include <string>

// Creates the folder on first use; a failure aborts the run, since no input
// could be tested without it.
const std::string& fuzzTempDir();

// Replaces the file's content with the bytes; aborts the run on failure.
void writeWholeFile(const std::string& path, const uint8_t* data, size_t size);
