// Path text handling that is the same on every platform.
#include "executable_path.h"

std::string directoryOfPath(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) return path;
    return path.substr(0, cut);
}
