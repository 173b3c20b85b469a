/*
 * Creates the scratch folder lazily on the first call, remembers its path and removes it
 * recursively at exit; writeWholeFile writes inputs into it.
 */
#include "fuzz_temp_dir.h"
#include "owned.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

std::string gDir;

void removeDir() {
    std::error_code ec;
    std::filesystem::remove_all(gDir, ec);
}

}  // namespace

const std::string& fuzzTempDir() {
    if (gDir.empty()) {
        std::error_code ec;
        const std::string base = std::filesystem::temp_directory_path(ec).string();
        std::string pattern = (ec ? std::string("/tmp") : base) + "/qv-fuzz-XXXXXX";
        // mkdtemp rewrites the trailing XXXXXX in place, so pattern then holds the created
        // folder's path.
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        gDir = pattern;
        std::atexit(removeDir);
    }
    return gDir;
}

void writeWholeFile(const std::string& path, const uint8_t* data, size_t size) {
    CFile f(std::fopen(path.c_str(), "wb"));
    // Flushing here reports buffered write errors before the file closes.
    if (!f || (size > 0 && std::fwrite(data, 1, size, f.get()) != size) || std::fflush(f.get()) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}
