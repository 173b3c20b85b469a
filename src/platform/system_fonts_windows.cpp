// Fonts from the registry's list of installed fonts (the machine's, then the
// user's own), each asked through GDI which characters it draws.
#include "system_fonts.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <set>

namespace {

struct ListedFace {
    std::wstring face;  // the face name GDI knows it by
    std::wstring file;  // full path
    int index = 0;      // its place in a collection
    int rank = 0;       // lower is better
};

// The faces Windows itself draws its interface with, for the scripts they
// serve; any other installed font comes after them.
const wchar_t* const kPreferred[] = {L"Segoe UI",     L"Microsoft YaHei", L"Yu Gothic UI", L"Meiryo UI",
                                     L"Malgun Gothic", L"Nirmala UI",      L"Leelawadee UI", L"Segoe UI Symbol",
                                     L"Tahoma",       L"Arial"};

int rankOf(const std::wstring& face) {
    const int count = static_cast<int>(sizeof kPreferred / sizeof kPreferred[0]);
    for (int i = 0; i < count; ++i) {
        if (_wcsicmp(face.c_str(), kPreferred[i]) == 0) return i;
    }
    return count;
}

std::string utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size, nullptr, nullptr);
    return out;
}

std::wstring fontsFolder() {
    wchar_t windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return L"C:\\Windows\\Fonts\\";
    return std::wstring(windows, n) + L"\\Fonts\\";
}

// "Segoe UI (TrueType)" = "segoeui.ttf", or "Microsoft YaHei & Microsoft
// YaHei UI (TrueType)" = "msyh.ttc" for a collection: the faces in their
// order in the file. Bitmap fonts ("Courier 10,12,15") are left out.
void addListedFaces(const std::wstring& name, const std::wstring& file, const std::wstring& folder,
                    std::vector<ListedFace>& list) {
    std::wstring faces;
    for (const wchar_t* suffix : {L" (TrueType)", L" (OpenType)"}) {
        const size_t n = std::wcslen(suffix);
        if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0) faces = name.substr(0, name.size() - n);
    }
    if (faces.empty() || file.empty()) return;
    // A bare file name lies in the fonts folder; a user's own font is listed
    // with its full path.
    const bool full = file.find(L':') != std::wstring::npos || file.compare(0, 2, L"\\\\") == 0;
    const std::wstring path = full ? file : folder + file;
    int index = 0;
    size_t start = 0;
    for (;;) {
        const size_t end = faces.find(L" & ", start);
        const std::wstring face = faces.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        // "@Name" is GDI's vertical-writing form of the face "Name", whose
        // file is listed for the face itself too.
        if (!face.empty() && face[0] != L'@') list.push_back({face, path, index, rankOf(face)});
        ++index;
        if (end == std::wstring::npos) break;
        start = end + 3;
    }
}

void readFontList(HKEY root, const std::wstring& folder, std::vector<ListedFace>& list) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return;
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[512];
        wchar_t data[MAX_PATH * 2];
        DWORD nameLength = 512, dataBytes = sizeof data - sizeof(wchar_t), type = 0;
        const LONG status = RegEnumValueW(key, i, name, &nameLength, nullptr, &type,
                                          reinterpret_cast<BYTE*>(data), &dataBytes);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
        data[dataBytes / sizeof(wchar_t)] = L'\0';
        addListedFaces(std::wstring(name, nameLength), data, folder, list);
    }
    RegCloseKey(key);
}

// The characters of the face that GDI says it draws; empty when GDI gives
// another face in its place (a name it does not know).
std::vector<char32_t> faceCovers(HDC dc, const ListedFace& listed, const std::vector<char32_t>& characters) {
    std::vector<char32_t> covers;
    LOGFONTW wanted = {};
    wanted.lfHeight = -16;
    wanted.lfCharSet = DEFAULT_CHARSET;
    wanted.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    if (listed.face.size() >= LF_FACESIZE) return covers;
    std::wcscpy(wanted.lfFaceName, listed.face.c_str());
    HFONT font = CreateFontIndirectW(&wanted);
    if (font == nullptr) return covers;
    HGDIOBJ before = SelectObject(dc, font);
    wchar_t actual[LF_FACESIZE] = {};
    if (GetTextFaceW(dc, LF_FACESIZE, actual) > 0 && _wcsicmp(actual, listed.face.c_str()) == 0) {
        const DWORD size = GetFontUnicodeRanges(dc, nullptr);
        if (size >= sizeof(GLYPHSET)) {
            std::vector<unsigned char> bytes(size);
            GLYPHSET* set = reinterpret_cast<GLYPHSET*>(bytes.data());
            if (GetFontUnicodeRanges(dc, set) == size) {
                // GDI speaks of UTF-16 units: only characters up to U+FFFF.
                for (char32_t c : characters) {
                    for (DWORD r = 0; r < set->cRanges && c <= 0xFFFF; ++r) {
                        const char32_t low = set->ranges[r].wcLow;
                        if (c >= low && c < low + set->ranges[r].cGlyphs) {
                            covers.push_back(c);
                            break;
                        }
                    }
                }
            }
        }
    }
    SelectObject(dc, before);
    DeleteObject(font);
    return covers;
}

}  // namespace

std::vector<SystemFont> systemFontsFor(const std::vector<char32_t>& characters) {
    std::vector<SystemFont> found;
    if (characters.empty()) return found;
    const std::wstring folder = fontsFolder();
    std::vector<ListedFace> list;
    readFontList(HKEY_LOCAL_MACHINE, folder, list);
    readFontList(HKEY_CURRENT_USER, folder, list);
    std::stable_sort(list.begin(), list.end(),
                     [](const ListedFace& a, const ListedFace& b) { return a.rank < b.rank; });

    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) return found;
    std::set<char32_t> drawn;
    for (const ListedFace& listed : list) {
        if (drawn.size() >= characters.size()) break;
        std::vector<char32_t> covers = faceCovers(dc, listed, characters);
        const bool addsOne =
            std::any_of(covers.begin(), covers.end(), [&](char32_t c) { return drawn.count(c) == 0; });
        if (!addsOne) continue;
        drawn.insert(covers.begin(), covers.end());
        SystemFont entry;
        entry.path = utf8(listed.file);
        entry.faceIndex = listed.index;
        entry.covers = std::move(covers);
        found.push_back(std::move(entry));
    }
    DeleteDC(dc);
    return found;
}
