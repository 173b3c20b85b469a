#include "file_utils.h"

#include "executable_path.h"
#include "file_map.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace FileUtils {

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    const fs::path p = fileSystemPath(path);
    if (!fs::exists(p, ec) || ec) return false;
    return fs::is_regular_file(p, ec) && !ec;
}

bool readFile(const std::string& path, std::vector<unsigned char>& bytes, uint64_t maxBytes,
              platform::ReadWait* wait) {
    platform::InputFile file;
    uint64_t size = 0;
    if (!file.open(path, wait) || !file.size(size)) return false;
    // Refused here, before any allocation: on Linux memory is promised before
    // it exists, so a huge reservation would not fail but end the process later.
    if (size > maxBytes) return false;
    return readToEnd(file, maxBytes, bytes, wait);
}

bool readToEnd(platform::InputFile& file, uint64_t maxBytes, std::vector<unsigned char>& bytes,
               platform::ReadWait* wait) {
    // The size the file reports is only a hint: /proc and /sys files report 0
    // or a page, and a file may grow while it is read.
    constexpr size_t kStep = 65536;
    std::vector<unsigned char> content;
    try {
        for (;;) {
            const size_t used = content.size();
            content.resize(used + kStep);
            const long long n = file.readPiece(content.data() + used, kStep, wait);
            if (n < 0) return false;
            content.resize(used + static_cast<size_t>(n));
            if (content.size() > maxBytes) return false;
            if (static_cast<size_t>(n) < kStep) break;
        }
    } catch (const std::exception&) {
        return false;
    }
    bytes.swap(content);
    return true;
}

}  // namespace FileUtils

FileIcon getFileIconForPath(const std::string& path) {
    std::string ext = pathText(fileSystemPath(path).filename().extension());
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    struct Entry {
        const char* ext;
        FileIcon icon;
    };
    // Order matters only in principle: no extension belongs to two kinds.
    static const Entry table[] = {
        {".mp4", FileIcon::Video}, {".mkv", FileIcon::Video}, {".avi", FileIcon::Video},
        {".mp3", FileIcon::Audio}, {".wav", FileIcon::Audio},
        {".png", FileIcon::Image}, {".jpg", FileIcon::Image}, {".jpeg", FileIcon::Image},
        {".pdf", FileIcon::Document}, {".txt", FileIcon::Document},
    };
    for (const Entry& e : table) {
        if (ext == e.ext) return e.icon;
    }
    return FileIcon::Unknown;
}

std::string fileNameOfPath(const std::string& path) {
    return pathText(fileSystemPath(path).filename());
}

namespace {

// Last-write time as local calendar text. The file clock is translated to the
// wall clock through "now" on both clocks. The two readings are a few
// nanoseconds apart, which would put a file written on a whole second into the
// second before; both clocks' epochs differ by whole seconds, so the offset is
// rounded to the nearest second before it is applied.
bool formatLastWriteTime(fs::file_time_type written, std::string& text) {
    using namespace std::chrono;
    const auto wallNow = system_clock::now();
    const auto fileNow = fs::file_time_type::clock::now();
    const nanoseconds gap = duration_cast<nanoseconds>(wallNow.time_since_epoch()) -
                            duration_cast<nanoseconds>(fileNow.time_since_epoch());
    const nanoseconds offset = round<std::chrono::seconds>(gap);
    const nanoseconds sinceEpoch = duration_cast<nanoseconds>(written.time_since_epoch()) + offset;
    // Whole seconds, cut toward zero.
    const std::time_t seconds = static_cast<std::time_t>(duration_cast<std::chrono::seconds>(sinceEpoch).count());

    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return false;
    char buffer[64];
    const size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    if (n == 0) return false;
    text.assign(buffer, n);
    return true;
}

}  // namespace

FileMetadata readFileMetadata(const std::string& path) {
    FileMetadata meta;
    meta.name = fileNameOfPath(path);
    meta.path = path;
    if (!FileUtils::isRegularFile(path)) return meta;

    // The file can vanish or change between these queries; a failure of the
    // size keeps the record in its "not valid" form rather than half filled.
    std::error_code ec;
    const uintmax_t size = fs::file_size(fileSystemPath(path), ec);
    if (ec) return meta;
    meta.size = static_cast<uint64_t>(size);
    meta.valid = true;
    // A time the clock cannot hold (from year 2262 on) or the calendar cannot
    // show leaves the time unknown; it is still a file to check.
    const fs::file_time_type written = fs::last_write_time(fileSystemPath(path), ec);
    std::string modified;
    if (!ec && formatLastWriteTime(written, modified)) meta.modified = modified;
    return meta;
}
