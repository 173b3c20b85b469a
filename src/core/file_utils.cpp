#include "file_utils.h"

#include "executable_path.h"
#include "file_map.h"

#include <chrono>
#include <cstdio>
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

bool readFile(const std::string& path, std::vector<unsigned char>& bytes, uint64_t maxBytes, std::string* why,
              platform::ReadWait* wait) {
    return readFileWithin(path, bytes, maxBytes, why, wait) == ReadResult::Done;
}

ReadResult readFileWithin(const std::string& path, std::vector<unsigned char>& bytes, uint64_t maxBytes,
                          std::string* why, platform::ReadWait* wait) {
    platform::InputFile file;
    if (!file.open(path, wait)) {
        if (why != nullptr) *why = faultText(file.failure());
        return ReadResult::Failed;
    }
    return readOpenFile(file, bytes, maxBytes, why, wait);
}

ReadResult readOpenFile(platform::InputFile& file, std::vector<unsigned char>& bytes, uint64_t maxBytes,
                        std::string* why, platform::ReadWait* wait) {
    const auto fail = [why](ReadResult result, const std::string& reason) {
        if (why != nullptr) *why = reason;
        return result;
    };
    uint64_t size = 0;
    if (!file.size(size)) return fail(ReadResult::Failed, faultText(file.failure()));
    // Refused here, before any allocation: on Linux memory is promised before
    // it exists, so a huge reservation would not fail but end the process later.
    const std::string tooLarge = "Larger than " + sizeText(maxBytes);
    if (size > maxBytes) return fail(ReadResult::TooLarge, tooLarge);
    if (!readToEnd(file, maxBytes, bytes, wait)) {
        // No read failed: it was given up, or more bytes came than the limit,
        // a file that grew. A caller that gave it up knows that already.
        return fail(ReadResult::Failed,
                    file.failure().fault == platform::FileFault::None ? tooLarge : faultText(file.failure()));
    }
    return ReadResult::Done;
}

bool readToEnd(platform::InputFile& file, uint64_t maxBytes, std::vector<unsigned char>& bytes,
               platform::ReadWait* wait) {
    // The size the file reports is only a hint: /proc and /sys files report 0
    // or a page, and a file may grow while it is read. Room for it is made at
    // once, so that a file that tells the truth is not copied as it grows.
    constexpr size_t kStep = 65536;
    std::vector<unsigned char> content;
    try {
        uint64_t reported = 0;
        if (file.size(reported) && reported <= maxBytes) content.reserve(static_cast<size_t>(reported) + kStep);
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

std::string faultText(const platform::FileFailure& failure) {
    switch (failure.fault) {
        case platform::FileFault::NoSuchFile:
            return "No such file";
        case platform::FileFault::PermissionDenied:
            return "Permission denied";
        case platform::FileFault::IsFolder:
            return "Is a folder";
        case platform::FileFault::NotAFile:
            return "Not a regular file";
        case platform::FileFault::WouldWait:
            return "Reading it would have to wait";
        case platform::FileFault::Replaced:
            return "Another file took its name as it was opened";
        case platform::FileFault::Other:
            if (!failure.systemText.empty()) return failure.systemText;
            break;
        case platform::FileFault::None:
            break;
    }
    return "Could not be read";
}

std::string whyUnreadable(const std::string& path) {
    platform::InputFile file;
    return file.open(path) ? "" : faultText(file.failure());
}

std::string asGiven(const std::string& path) {
    const char* const kWhitespace = " \t\r\n\v\f";
    const size_t first = path.find_first_not_of(kWhitespace);
    if (first == std::string::npos) return "";
    return path.substr(first, path.find_last_not_of(kWhitespace) - first + 1);
}

std::string resolveTypedPath(const std::string& text) {
    std::error_code ec;
    if (!text.empty() && fs::exists(fs::symlink_status(fileSystemPath(text), ec))) return text;
    std::string path = asGiven(text);
    if (path.empty()) return text;
    const bool tilde = path[0] == '~' && (path.size() == 1 || path[1] == '/' || path[1] == directorySeparator());
    if (tilde) {
        const std::string home = homeFolder();
        if (!home.empty()) path = home + path.substr(1);
    }
    return path;
}

std::string sizeText(uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    int unit = 0;
    uint64_t scale = 1024;
    while (unit + 1 < 6 && bytes / scale >= 1024) {
        scale *= 1024;
        ++unit;
    }
    // Whole units, then as many decimals as three significant digits leave,
    // each cut, never rounded up.
    const uint64_t whole = bytes / scale;
    const int decimals = whole < 10 ? 2 : whole < 100 ? 1 : 0;
    // The remainder in hundredths of the unit. Units from TiB on drop the
    // remainder's lowest bits first, so that a hundredfold of it fits in 64
    // bits; that can only cut more, never round up.
    uint64_t remainder = bytes % scale, unitBytes = scale;
    while (unitBytes > (uint64_t{1} << 40)) {
        remainder >>= 10;
        unitBytes >>= 10;
    }
    const uint64_t hundredths = remainder * 100 / unitBytes;
    std::string number = std::to_string(whole);
    if (decimals > 0) {
        char fraction[24];
        std::snprintf(fraction, sizeof fraction, "%0*llu", decimals,
                      static_cast<unsigned long long>(decimals == 2 ? hundredths : hundredths / 10));
        number += std::string(".") + fraction;
    }
    return number + " " + kUnits[unit];
}

std::string exactBytesText(uint64_t bytes) {
    std::string digits = std::to_string(bytes);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits + (bytes == 1 ? " byte" : " bytes");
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
