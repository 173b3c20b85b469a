// Linux: the running executable's path comes from /proc/self/exe; path texts
// go to the file system unchanged.
#include "executable_path.h"

#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include <vector>

char directorySeparator() { return '/'; }

std::string homeFolder() {
    // As a shell reads "~": HOME first, the password database without it.
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return home;
    const struct passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

std::filesystem::path fileSystemPath(const std::string& text) { return std::filesystem::path(text); }

std::string pathText(const std::filesystem::path& path) { return path.string(); }

std::string GetExecutableDir() {
    // PATH_MAX is only a hint for /proc links; grow until the whole path fits
    // so that a long path is never cut.
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return ".";  // no path: fall back to the working directory
        if (static_cast<size_t>(n) < buffer.size()) return directoryOfPath(std::string(buffer.data(), static_cast<size_t>(n)));
        buffer.resize(buffer.size() * 2);
    }
}
