// The open-file dialog on Windows: the common dialog of comdlg32.
#include "file_dialog.h"

#include <windows.h>

#include <commdlg.h>

std::string openFileDialog(const FileFilter& filter) try {
    // The filters in the Win32 form: label, NUL, patterns separated by ";",
    // NUL, for each, and the closing NUL that c_str() adds after the text's
    // own last one.
    std::string patterns = filter.pattern;
    for (char& c : patterns) {
        if (c == ' ') c = ';';
    }
    std::string filterText = filter.label;
    filterText += '\0';
    filterText += patterns;
    filterText += '\0';
    if (patterns != kAllFilesFilter.pattern) {
        filterText += kAllFilesFilter.label;
        filterText += '\0';
        filterText += kAllFilesFilter.pattern;
        filterText += '\0';
    }

    char path[260] = {};  // empty: the dialog opens with no file name
    OPENFILENAMEA record;
    ZeroMemory(&record, sizeof record);
    record.lStructSize = sizeof record;
    record.lpstrFilter = filterText.c_str();
    record.nFilterIndex = 1;
    record.lpstrFile = path;
    record.nMaxFile = sizeof path;
    record.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    // Cancelled, failed, or a path that does not fit: all the same to callers.
    if (!::GetOpenFileNameA(&record)) return "";
    return path;
} catch (...) {
    return "";
}
