// Windows: the running executable's path comes from GetModuleFileNameA.
#include "file_utils.h"

#include <windows.h>

char directorySeparator() { return '\\'; }

std::string GetExecutableDir() {
    // In the process's ANSI code page, which the program's manifest makes
    // UTF-8. A longer path is cut by the call; its result is not examined.
    char buffer[260] = {};
    ::GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return directoryOfPath(buffer);
}
