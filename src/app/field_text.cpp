#include "field_text.h"

#include <imgui_internal.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// One character of a text as ImGui reads it: the 16-bit character it keeps
// (U+FFFD for one beyond U+FFFF or for bytes that are not UTF-8) and the
// bytes it was read from.
struct Char {
    unsigned int shown;
    size_t begin, end;
};

std::vector<Char> charsOf(const std::string& text) {
    std::vector<Char> chars;
    const char* start = text.c_str();
    const char* end = start + text.size();
    for (const char* s = start; s < end;) {
        unsigned int c = 0;
        const int n = ImTextCharFromUtf8(&c, s, end);
        if (c == 0) break;
        chars.push_back({c, static_cast<size_t>(s - start), static_cast<size_t>(s - start + n)});
        s += n;
    }
    return chars;
}

// What ImGui writes back to a field that held text.
std::string shownForm(const std::string& text) {
    std::string shown;
    for (const Char& c : charsOf(text)) {
        char utf8[5];
        shown += ImTextCharToUtf8(utf8, c.shown);
    }
    return shown;
}

std::map<const char*, std::string> kept;  // a field's buffer, its exact text
const char* (*readClipboard)(void*) = nullptr;
std::string pasted;  // what the last paste read, while the field that took it is drawn
bool havePaste = false;

const char* readClipboardKeepingText(void* userData) {
    const char* text = readClipboard != nullptr ? readClipboard(userData) : nullptr;
    havePaste = text != nullptr;
    pasted = havePaste ? text : "";
    return text;
}

// The pasted characters ImGui inserted as shown[from, to): in order, each
// the next of the paste's characters that ImGui keeps as the same
// character; those it left out (line breaks, control characters) are passed.
bool fromPaste(const std::vector<Char>& shown, size_t from, size_t to, std::string& out) {
    const std::vector<Char> source = charsOf(pasted);
    size_t j = 0;
    for (size_t i = from; i < to; ++i, ++j) {
        while (j < source.size() && source[j].shown != shown[i].shown) ++j;
        if (j == source.size()) return false;
        out.append(pasted, source[j].begin, source[j].end - source[j].begin);
    }
    return true;
}

// The exact text after an edit that turned the field's text `before` into
// `now` (ImGui's form), the cursor at byte `cursor` of `now`. An edit changes
// one run of characters ending at the cursor: the rest keeps its exact
// bytes, and the run comes from the paste when it was one.
std::string afterEdit(const std::string& before, const std::string& now, int cursor) {
    const std::vector<Char> old = charsOf(before);
    const std::vector<Char> cur = charsOf(now);
    size_t atCursor = 0;
    while (atCursor < cur.size() && cur[atCursor].begin < static_cast<size_t>(cursor)) ++atCursor;
    const size_t tail = cur.size() - atCursor;
    if (tail > old.size()) return now;
    for (size_t i = 0; i < tail; ++i) {
        if (cur[atCursor + i].shown != old[old.size() - tail + i].shown) return now;
    }
    const size_t limit = std::min(atCursor, old.size() - tail);
    size_t head = 0;
    while (head < limit && cur[head].shown == old[head].shown) ++head;

    std::string exact = before.substr(0, head == 0 ? 0 : old[head - 1].end);
    if (head < atCursor) {
        std::string run;
        if (!havePaste || !fromPaste(cur, head, atCursor, run)) {
            run = now.substr(cur[head].begin, cur[atCursor - 1].end - cur[head].begin);
        }
        exact += run;
    }
    if (tail > 0) exact += before.substr(old[old.size() - tail].begin);
    return exact;
}

struct Edit {
    char* field;
    std::string before;
    ImGuiInputTextFlags flags;  // the caller's
    ImGuiInputTextCallback callback;
    void* userData;
};

int onEdit(ImGuiInputTextCallbackData* data) {
    Edit* edit = static_cast<Edit*>(data->UserData);
    int result = 0;
    const bool isEdit = data->EventFlag == ImGuiInputTextFlags_CallbackEdit;
    // The caller's callback first: what it makes of the text (a cut to fit)
    // is what the field keeps.
    if (edit->callback != nullptr && (!isEdit || (edit->flags & ImGuiInputTextFlags_CallbackEdit) != 0)) {
        data->UserData = edit->userData;
        result = edit->callback(data);
        data->UserData = edit;
    }
    if (isEdit) kept[edit->field] = afterEdit(edit->before, std::string(data->Buf, data->BufTextLen), data->CursorPos);
    return result;
}

}  // namespace

void keepPastedText() {
    ImGuiIO& io = ImGui::GetIO();
    if (io.GetClipboardTextFn == readClipboardKeepingText) return;
    readClipboard = io.GetClipboardTextFn;
    io.GetClipboardTextFn = readClipboardKeepingText;
    kept.clear();
}

bool exactInputText(const char* label, const char* hint, char* buf, size_t size, ImGuiInputTextFlags flags,
                    ImGuiInputTextCallback callback, void* userData) {
    Edit edit{buf, exactText(buf), flags, callback, userData};
    const bool changed = ImGui::InputTextWithHint(label, hint, buf, size, flags | ImGuiInputTextFlags_CallbackEdit,
                                                  onEdit, &edit);
    // A paste is read and inserted within the one field's call.
    havePaste = false;
    pasted.clear();
    return changed;
}

std::string exactText(const char* buf) {
    const auto it = kept.find(buf);
    // Kept only while the field still shows it: anything the program wrote
    // into the field since then is the field's own text.
    if (it != kept.end() && shownForm(it->second) == buf) return it->second;
    return buf;
}
