#pragma once
// The platform's modal open-file dialog.

#include <string>

// One file-type filter: a label shown to the user and a wildcard pattern
// ("*.*" means every file).
struct FileFilter {
    const char* label;
    const char* pattern;
};

// Shows the dialog and returns the chosen file's full path, or "" when the
// user cancels or the dialog cannot be shown. Returns only once it closed.
// The path is not promised to name a regular file, or anything, by the time
// the caller gets it: the file may have gone or been replaced meanwhile.
std::string openFileDialog(const FileFilter& filter);
