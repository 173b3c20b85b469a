#pragma once
// Where the running program lives, and how path texts meet the file system:
// the parts of path handling that differ between Linux and Windows.

#include <filesystem>
#include <string>

// Everything before the last '/' or '\\' of a path; the whole path when it
// holds neither.
std::string directoryOfPath(const std::string& path);

// Directory that holds the running executable, without a trailing separator.
std::string GetExecutableDir();

// The user's home folder, where a typed "~" leads; empty when the system
// names none.
std::string homeFolder();

// The separator that joins a name to a directory on this platform.
char directorySeparator();

// The file system's form of an 8-bit path text. On Windows the text is in the
// process's ANSI code page (UTF-8 under the program's manifest), which
// std::filesystem's own narrow conversion does not follow.
std::filesystem::path fileSystemPath(const std::string& text);
// The 8-bit text of a path from the file system, its inverse.
std::string pathText(const std::filesystem::path& path);
