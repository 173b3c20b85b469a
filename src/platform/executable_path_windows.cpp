// Windows: the running executable's path comes from GetModuleFileNameA; path
// texts reach std::filesystem through the ANSI code page.
#include "executable_path.h"

#include <windows.h>

#include <cstdlib>

char directorySeparator() { return '\\'; }

std::string homeFolder() {
    // The profile folder, in the ANSI code page like every path text here.
    const char* profile = std::getenv("USERPROFILE");
    if (profile != nullptr && profile[0] != '\0') return profile;
    const char* drive = std::getenv("HOMEDRIVE");
    const char* path = std::getenv("HOMEPATH");
    return drive != nullptr && path != nullptr ? std::string(drive) + path : "";
}

std::filesystem::path fileSystemPath(const std::string& text) {
    // libstdc++ on mingw converts narrow paths through the C library's "C"
    // locale, not through the code page that CreateFileA, fopen and the
    // dialog use: a non-ASCII name would name another file.
    if (text.empty()) return std::filesystem::path();
    const int length = static_cast<int>(text.size());
    const int wide = ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    if (wide <= 0) return std::filesystem::path();
    std::wstring converted(static_cast<size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, &converted[0], wide);
    return std::filesystem::path(converted);
}

std::string pathText(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    if (wide.empty()) return std::string();
    const int length = static_cast<int>(wide.size());
    const int narrow = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (narrow <= 0) return std::string();
    std::string converted(static_cast<size_t>(narrow), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), length, &converted[0], narrow, nullptr, nullptr);
    return converted;
}

std::string GetExecutableDir() {
    // In the process's ANSI code page, which the program's manifest makes
    // UTF-8. A longer path is cut by the call; its result is not examined.
    char buffer[260] = {};
    ::GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return directoryOfPath(buffer);
}
