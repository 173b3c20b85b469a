#pragma once
// A fresh folder under the system's temporary directory, removed with its
// content when the test ends.

#include <filesystem>
#include <fstream>
#include <string>
#ifdef _WIN32
#include <random>
#else
#include <unistd.h>
#endif

class TempDir {
public:
    TempDir() : TempDir(std::filesystem::temp_directory_path().string()) {}
    // A fresh folder in parent instead of the temporary directory.
    explicit TempDir(const std::string& parent) {
#ifdef _WIN32
        // No mkdtemp: a random name, taken only if this call created it.
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::string candidate =
                (std::filesystem::path(parent) / ("quorvanta-test-" + std::to_string(random()))).string();
            std::error_code ec;
            if (std::filesystem::create_directory(candidate, ec)) path_ = candidate;
        }
#else
        std::string pattern = (std::filesystem::path(parent) / "quorvanta-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
#endif
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Writes bytes to name and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string p = file(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

private:
    std::string path_;
};
