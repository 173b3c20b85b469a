#pragma once
// The platform's modal open-file dialog.

#include <string>

// One file-type filter: a label shown to the user and one wildcard pattern
// or several separated by spaces ("*.*" means every file).
struct FileFilter {
    const char* label;
    const char* pattern;
};

// Every file. A dialog given a narrower filter offers this one after it, so
// that a file named otherwise can still be chosen.
constexpr FileFilter kAllFilesFilter{"All files", "*.*"};

// Shows the dialog and returns the chosen file's full path, or "" when the
// user cancels or the dialog cannot be shown. Returns only once it closed.
// The path is not promised to name a regular file, or anything, by the time
// the caller gets it: the file may have gone or been replaced meanwhile.
std::string openFileDialog(const FileFilter& filter);
