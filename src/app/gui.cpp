// The main window: header, file selection panel, tab switch, tab panel,
// result line and File Information, rebuilt every frame.
#include "gui.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "check_runner.h"
#include "field_text.h"
#include "fonts.h"
#include "file_dialog.h"
#include "globals.h"
#include "digests.h"
#include "checksum_list.h"
#include "hash_text.h"
#include "verifier.h"

namespace {

const ImVec4 kTabActive(0.4f, 0.5f, 0.7f, 1.0f);
const ImVec4 kTabInactive(0.3f, 0.35f, 0.45f, 1.0f);
const ImU32 kTabPanelFill = 0xFF413228;
const ImVec4 kResultGreen(0.2f, 0.85f, 0.2f, 1.0f);
const ImVec4 kResultRed(0.9f, 0.2f, 0.2f, 1.0f);
const ImVec4 kResultAmber(0.9f, 0.7f, 0.2f, 1.0f);

const ImU32 kZoneFill = 0xFF503C32;
const ImU32 kZoneBorder = 0xFF967864;
const float kZoneHeight = 200.0f;
// The turning icon stands in the drop zone's right end, where nothing is
// written at any width the window allows: the caption and Browse are
// centred, and at the narrowest they still end well left of it.
const float kIconSide = kZoneHeight;
const float kDashLength = 10.0f;
const float kDashStep = 15.0f;

const ImVec4 kExitColours[3] = {
    ImVec4(0.8f, 0.2f, 0.2f, 1.0f), ImVec4(0.9f, 0.3f, 0.3f, 1.0f), ImVec4(0.7f, 0.1f, 0.1f, 1.0f)};
const ImVec4 kBrowseColours[3] = {
    ImVec4(0.2f, 0.8f, 0.2f, 1.0f), ImVec4(0.3f, 0.9f, 0.3f, 1.0f), ImVec4(0.1f, 0.7f, 0.1f, 1.0f)};

// What publishers name their keys and signatures; the dialogs offer every
// file too, since the engine reads the files' content, not their names.
const FileFilter kKeyFiles = {"Public keys", "*.pem *.pub *.asc *.gpg *.key"};
const FileFilter kSignatureFiles = {"Signatures", "*.sig *.sign *.asc *.gpg *.minisig"};
const FileFilter kListFiles = {"Checksum lists", "*SUMS* *.sha256 *.sha512 *.sha1 *.md5 *CHECKSUM* *.txt *.asc"};

// The digest field's messages: text that is not hexadecimal, and every other
// warning about what it holds.
const ImVec4 kNotHexColour(1.0f, 0.4f, 0.4f, 1.0f);
const ImVec4 kFieldWarningColour(1.0f, 0.6f, 0.2f, 1.0f);

int activeTab = 0;
int32_t selectedAlgorithm = 0;  // an index into the digest table
// Whether the digest field's last edit was cut to fit it; its message stays
// until the next edit.
bool digestTextWasCut = false;
char pubKeyPath[512] = {};
char sigPath[512] = {};

// Where the Hash tab's expected digest comes from: the pasted text, or a
// checksum list with its key and signature. One at a time, as the person
// chose it, so that it is plain which one Verify Hash compares with.
enum DigestSource : int { kFromPastedText = 0, kFromList = 1 };
int digestSource = kFromPastedText;
char listPath[512] = {};
char listKeyPath[512] = {};
char listSignaturePath[512] = {};

// The line the list gives the selected file, as the engine finds it: looked
// for between frames whenever the file or the list changed, never while a
// frame is drawn. forInputs is what it was found for.
struct ListLine {
    std::string forInputs;
    VerificationOutput found{VerificationStatus::Success, "", ""};
};
ListLine gListLine;
// The signature that lies beside the list, looked for when the list's path
// changes: the file system is not asked every frame.
std::string gBesideFor = "\n", gBeside;

// This frame's fields that take a dropped file, where they were drawn: the
// next frame's drops land on what the person saw.
struct DropField {
    ImVec2 min, max;
    char* text;
    size_t size;
    ImGuiID id;
};
std::vector<DropField> gDropFields;

// The item just drawn, a path field, takes a file dropped onto it.
template <size_t N>
void takesDrops(char (&field)[N]) {
    if (!ImGui::IsItemVisible()) return;
    gDropFields.push_back({ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), field, N, ImGui::GetItemID()});
}

IconSquare gIconSquare;

const char* const kPathTooLong = "That path is too long for the field.";

// Resting, hovered and pressed colours of the next button, in that order.
void pushButtonColours(const ImVec4 (&colours)[3]) {
    ImGui::PushStyleColor(ImGuiCol_Button, colours[0]);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, colours[1]);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, colours[2]);
}

void exitButton(const char* label) {
    ImGui::SameLine(0, 15);
    pushButtonColours(kExitColours);
    if (ImGui::Button(label, ImVec2(150, 35))) {
        // Read by the next frame's event drain, like the window's close request.
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    ImGui::PopStyleColor(3);
}

// Everything a verdict of the tab depends on besides the selected file, as
// one text. The fields are C strings, so the NUL between them cannot occur
// inside one.
std::string inputsOfTab(int tab) {
    if (tab == 0) {
        return exactText(expectedHash) + '\0' + std::to_string(selectedAlgorithm) + '\0' +
               std::to_string(digestSource) + '\0' + exactText(listPath) + '\0' + exactText(listKeyPath) + '\0' +
               exactText(listSignaturePath);
    }
    return exactText(pubKeyPath) + '\0' + exactText(sigPath);
}

// The inputs' check asked of the frame loop: the file's information is read
// again first, so that what the block shows is the file as it is checked.
void requestVerification(CheckRequest request) {
    if (!filePath.empty()) captureFileMetadata(filePath);
    requestCheck(std::move(request));
}

// Enter in the field just drawn: ImGui lets go of a field when Enter is
// pressed in it.
bool enterPressedIn() {
    return ImGui::IsItemDeactivated() && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                                          ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false));
}

// A path that does not fit a field is refused whole, since a cut path
// would name another file; the result line says so.
void refusePathTooLong(size_t room) {
    outputMessage = kPathTooLong;
    outputDetail = "It holds " + std::to_string(room - 1) + " bytes at most: move the file to a shorter path.";
    lastResult = kNoVerdict;
    judgedInputs = JudgedInputs();
}

void applyVerification(const VerificationOutput& result) {
    outputMessage = result.message;
    outputDetail = result.detail;
    lastResult = static_cast<int32_t>(result.status);
    judgedInputs = {activeTab, inputsOfTab(activeTab)};
}

// The one place that takes a verdict away from inputs it did not judge,
// however they changed (typed, pasted, ticked or chosen with Browse): the
// result line goes back to its start state. A new selection replaces the
// line itself.
void withdrawVerdictIfInputsChanged() {
    if (judgedInputs.tab < 0 || inputsOfTab(judgedInputs.tab) == judgedInputs.inputs) return;
    outputMessage.clear();
    outputDetail.clear();
    lastResult = kNoVerdict;
    judgedInputs = JudgedInputs();
}

void browseForFile() {
    const std::string chosen = openFileDialog(kAllFilesFilter);
    if (!chosen.empty()) selectFile(chosen, SelectedBy::Browse);
}

void drawFileSelectionPanel() {
    const float w = ImGui::GetContentRegionAvail().x;
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const ImVec2 p0 = ImGui::GetCursorScreenPos();
    const ImVec2 p1(p0.x + w, p0.y + kZoneHeight);

    drawList->AddRectFilled(p0, p1, kZoneFill, 4.0f, 0);
    // Every edge starts a dash at p0's corner; the last one is cut at the far
    // corner rather than drawn past it.
    for (float x = p0.x; x < p1.x; x += kDashStep) {
        const float end = std::min(x + kDashLength, p1.x);
        drawList->AddLine(ImVec2(x, p0.y), ImVec2(end, p0.y), kZoneBorder, 2.0f);
        drawList->AddLine(ImVec2(x, p1.y), ImVec2(end, p1.y), kZoneBorder, 2.0f);
    }
    for (float y = p0.y; y < p1.y; y += kDashStep) {
        const float end = std::min(y + kDashLength, p1.y);
        drawList->AddLine(ImVec2(p0.x, y), ImVec2(p0.x, end), kZoneBorder, 2.0f);
        drawList->AddLine(ImVec2(p1.x, y), ImVec2(p1.x, end), kZoneBorder, 2.0f);
    }

    const ImVec2 caption = ImGui::CalcTextSize("DROP FILE");
    ImGui::SetCursorScreenPos(ImVec2(p0.x + 0.5f * (w - caption.x), p0.y + 0.4f * (kZoneHeight - caption.y)));
    ImGui::TextColored(ImVec4(0.7f, 0.7f, 0.7f, 1.0f), "DROP FILE");

    ImGui::SetCursorScreenPos(ImVec2(p0.x + 0.5f * (w - 80.0f), p0.y + 0.65f * kZoneHeight));
    pushButtonColours(kBrowseColours);
    if (ImGui::Button("Browse", ImVec2(80, 30))) browseForFile();
    ImGui::PopStyleColor(3);

    // The window's own coordinates: the frame loop draws the icon there.
    const ImVec2 origin = ImGui::GetMainViewport()->Pos;
    gIconSquare = {p1.x - kIconSide - origin.x, p0.y - origin.y, kIconSide};

    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, p1.y + 20.0f));
}

void drawTabSwitch() {
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
    ImGui::PushStyleColor(ImGuiCol_Button, activeTab == 0 ? kTabActive : kTabInactive);
    if (ImGui::Button("Hash Verification", ImVec2(200, 40))) activeTab = 0;
    ImGui::PopStyleColor(1);
    ImGui::SameLine(0, -1);
    ImGui::PushStyleColor(ImGuiCol_Button, activeTab == 1 ? kTabActive : kTabInactive);
    if (ImGui::Button("Signature Verification", ImVec2(200, 40))) activeTab = 1;
    ImGui::PopStyleColor(1);
    ImGui::PopStyleVar(1);
}

// ImGui refuses a paste that does not fit the field whole, without a word.
// Declared resizable, the field takes any paste into ImGui's own copy; the
// edit callback then cuts that copy to what expectedHash holds, on a
// character boundary, before it is written back, so the field shows exactly
// what is kept. The buffer itself never grows.
int keepDigestTextInField(ImGuiInputTextCallbackData* data) {
    const int room = static_cast<int>(sizeof expectedHash) - 1;
    if (data->EventFlag == ImGuiInputTextFlags_CallbackEdit && data->BufTextLen > room) {
        int cut = room;
        // Not inside a UTF-8 sequence: back up over its continuation bytes.
        while (cut > 0 && (static_cast<unsigned char>(data->Buf[cut]) & 0xC0) == 0x80) --cut;
        data->DeleteChars(cut, data->BufTextLen - cut);
        *static_cast<bool*>(data->UserData) = true;
    } else if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        data->BufSize = static_cast<int>(sizeof expectedHash);
        data->BufTextLen = std::min(data->BufTextLen, room);
    }
    return 0;
}

// Replaces a path field's whole text with a path given for it.
bool putPathInField(const std::string& path, char* field, size_t size) {
    if (path.size() >= size) {
        refusePathTooLong(size);
        return false;
    }
    std::memcpy(field, path.c_str(), path.size() + 1);
    return true;
}

void browseIntoField(const FileFilter& filter, char (&field)[512]) {
    const std::string chosen = openFileDialog(filter);
    if (!chosen.empty()) putPathInField(chosen, field, sizeof field);
}

// A label with its Browse button beside it, and the path field across the
// panel under them; or, given where the Browse buttons of a group of rows
// start, the three on one row, the field to the panel's right edge. id
// tells the field and its button from the other pairs'. True when Enter was
// pressed in the field.
bool pathField(const char* label, const char* id, const FileFilter& filter, char (&field)[512], float browseAt = 0) {
    const bool oneRow = browseAt > 0;
    ImGui::PushID(id);
    if (oneRow) ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::SameLine(browseAt, -1);
    if (ImGui::Button("Browse", ImVec2(0, 0))) browseIntoField(filter, field);
    if (oneRow) ImGui::SameLine(0, -1);
    ImGui::PushItemWidth(-1);
    exactInputText("##path", nullptr, field, sizeof field);
    takesDrops(field);
    const bool enter = enterPressedIn();
    ImGui::PopItemWidth();
    ImGui::PopID();
    return enter;
}

// The pasted text as the source: the algorithm boxes, the field, and what
// the field says about its text. The check Verify Hash asks for, clicked
// (with the algorithm the label showed) or with Enter in the field (with the
// one the text as it is now gives), goes into request.
void drawPastedDigest(bool& enter, std::function<VerificationOutput(Verifier::Progress*)>& onClick,
                      std::function<VerificationOutput(Verifier::Progress*)>& onEnter) {
    ImGui::Columns(2, nullptr, false);
    for (int32_t k = 0; k < kDigestCount; ++k) {
        bool ticked = selectedAlgorithm == k;
        // Clicking the ticked box clears the local copy only: one box stays ticked.
        if (ImGui::Checkbox(kDigests[k].label, &ticked) && ticked) {
            selectedAlgorithm = k;
            userOverrodeAlgorithm = true;
        }
        if (k != kDigestCount - 1) ImGui::NextColumn();
    }
    ImGui::Columns(1);
    ImGui::Spacing();
    ImGui::Spacing();

    // Looked up before the field: this frame's label and Verify use the choice
    // as it stood before the text was recognised.
    const Digest& chosen = digestAt(selectedAlgorithm);

    ImGui::Text("Expected %s Hash", chosen.label);
    // The field leaves room on its right for the mode marker that follows it
    // on the same line; spanning the whole width would push the marker out of
    // the panel whenever no message is shown.
    const float markerRoom = ImGui::CalcTextSize("(manual)").x + ImGui::GetStyle().ItemSpacing.x;
    ImGui::PushItemWidth(-markerRoom);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8, 8));
    bool cut = false;
    if (exactInputText("##hash", "Enter expected hash...", expectedHash, sizeof expectedHash,
                       ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackEdit, keepDigestTextInField,
                       &cut)) {
        userOverrodeAlgorithm = false;
        digestTextWasCut = cut;
    } else if (cut) {
        digestTextWasCut = true;  // a paste into a full field, cut back to what it held
    }
    enter = enterPressedIn();

    // The same reading of the text as Verify Hash's: what the field says
    // about it is what the engine will answer.
    const std::string digestText = exactText(expectedHash);
    const PastedDigest pasted = readPastedDigest(digestText);
    if (!userOverrodeAlgorithm && pasted.algorithm != -1) selectedAlgorithm = pasted.algorithm;

    // Nothing is said about an empty field until Verify Hash is pressed.
    if (pasted.problem != HashTextProblem::Empty) {
        if (const char* wrong = hashTextProblem(pasted, selectedAlgorithm)) {
            const bool notHex = pasted.problem == HashTextProblem::NotHexadecimal;
            ImGui::TextColored(notHex ? kNotHexColour : kFieldWarningColour, "%s", wrong);
        }
    }
    ImGui::SameLine(0, -1);
    ImGui::TextDisabled(userOverrodeAlgorithm ? "(manual)" : "(auto)");
    // A line for another file may still match a renamed copy, so this only warns.
    if (fileMeta.valid) {
        const std::string named = lineForAnotherFile(pasted, filePath);
        if (!named.empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, kFieldWarningColour);
            ImGui::TextWrapped("This line is for %s, not for the selected file.", named.c_str());
            ImGui::PopStyleColor(1);
        }
    }
    if (digestTextWasCut) {
        ImGui::TextColored(kFieldWarningColour, "The text was cut to the %d characters the field holds.",
                           static_cast<int>(sizeof expectedHash) - 1);
    }
    ImGui::PopStyleVar(1);
    ImGui::PopItemWidth();

    // Run by the frame loop after this frame, with the inputs as they are now.
    const std::string path = filePath;
    const auto verifyWith = [path, digestText](const Digest& used) {
        const std::string digestName = used.opensslName;
        return [path, digestText, digestName](Verifier::Progress* progress) {
            return Verifier::verifyHash(path, digestText, digestName, progress);
        };
    };
    onClick = verifyWith(chosen);
    onEnter = verifyWith(digestAt(selectedAlgorithm));
}

// A checksum list as the source: the list, its key and its signature, the
// signature beside the list offered when none is named, and the line the
// list gives the selected file, or why it gives none.
bool drawListFields(std::function<VerificationOutput(Verifier::Progress*)>& request) {
    const float fieldStart = ImGui::CalcTextSize("List's signature").x + 2 * ImGui::GetStyle().ItemSpacing.x;
    bool enter = pathField("Checksum list", "list", kListFiles, listPath, fieldStart);
    enter = pathField("List's key", "listkey", kKeyFiles, listKeyPath, fieldStart) || enter;
    enter = pathField("List's signature", "listsig", kSignatureFiles, listSignaturePath, fieldStart) || enter;

    const std::string list = exactText(listPath);
    if (list != gBesideFor) {
        gBesideFor = list;
        gBeside = list.empty() ? "" : ChecksumList::signatureBeside(FileUtils::resolveTypedPath(list));
    }
    // Offered, never taken unasked: the field shows which file is used.
    if (!gBeside.empty() && exactText(listSignaturePath).empty()) {
        ImGui::AlignTextToFramePadding();
        ImGui::TextDisabled("%s lies beside the list.", fileNameOfPath(gBeside).c_str());
        ImGui::SameLine(0, -1);
        if (ImGui::Button("Use it")) putPathInField(gBeside, listSignaturePath, sizeof listSignaturePath);
    }

    ImGui::Spacing();
    ImGui::PushTextWrapPos(0.0f);
    if (filePath.empty()) {
        ImGui::TextDisabled("Choose the file to check: its line in the list is shown here.");
    } else if (!list.empty() && gListLine.forInputs == filePath + '\0' + list) {
        const VerificationOutput& found = gListLine.found;
        if (found.status == VerificationStatus::Success) {
            ImGui::TextUnformatted(found.message.c_str());
            ImGui::TextDisabled("%s", found.detail.c_str());
        } else {
            ImGui::TextColored(kFieldWarningColour, "%s", found.message.c_str());
            if (!found.detail.empty()) ImGui::TextDisabled("%s", found.detail.c_str());
        }
    }
    ImGui::PopTextWrapPos();

    const std::string path = filePath, key = exactText(listKeyPath), signature = exactText(listSignaturePath);
    request = [path, list, key, signature](Verifier::Progress* progress) {
        return Verifier::verifyList(path, list, key, signature, progress);
    };
    return enter;
}

// The list's line for the selected file, asked of the frame loop when the
// file or the list changed since it was last found, and shown when it comes.
void findListLineWhenChanged() {
    const std::string path = filePath, list = exactText(listPath);
    const std::string inputs = path + '\0' + list;
    if (path.empty() || list.empty() || inputs == gListLine.forInputs || checkRequested()) return;
    requestCheck({[path, list](Verifier::Progress* progress) { return Verifier::findListLine(path, list, progress); },
                  [inputs](const VerificationOutput& found) { gListLine = {inputs, found}; }});
}

// The source's choice at the right end of the tab's first line, as high as
// the title's text, so that what stands under it keeps its place.
void drawDigestSourceChoice() {
    const char* const kFrom = "Expected digest from";
    const ImGuiStyle& style = ImGui::GetStyle();
    const float box = ImGui::GetTextLineHeight() + style.ItemInnerSpacing.x;
    const float width = ImGui::CalcTextSize(kFrom).x + 2 * box + ImGui::CalcTextSize("Pasted text").x +
                        ImGui::CalcTextSize("Checksum list").x + 3 * style.ItemSpacing.x;
    ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - width), -1);
    ImGui::TextDisabled("%s", kFrom);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(style.FramePadding.x, 0));
    ImGui::SameLine(0, -1);
    ImGui::RadioButton("Pasted text", &digestSource, kFromPastedText);
    ImGui::SameLine(0, -1);
    ImGui::RadioButton("Checksum list", &digestSource, kFromList);
    ImGui::PopStyleVar(1);
}

void drawHashTab() {
    ImGui::Spacing();
    ImGui::TextUnformatted(digestSource == kFromList ? "Checksum List" : "Hash Algorithms");
    drawDigestSourceChoice();
    ImGui::Spacing();

    bool enter = false;
    std::function<VerificationOutput(Verifier::Progress*)> onClick, onEnter;
    if (digestSource == kFromList) {
        enter = drawListFields(onClick);
        onEnter = onClick;
    } else {
        drawPastedDigest(enter, onClick, onEnter);
    }

    ImGui::SetCursorPosY(ImGui::GetWindowHeight() - 50);
    const bool clicked = ImGui::Button("Verify Hash", ImVec2(150, 35));
    if (clicked || enter) requestVerification({clicked ? onClick : onEnter, applyVerification});
    exitButton("Exit##hash");
    // Looked for once a path stands, not at every key of one being typed:
    // each look is a check between frames, which takes the keys meanwhile.
    if (digestSource == kFromList && !ImGui::IsAnyItemActive()) findListLineWhenChanged();
}

void drawSignatureTab() {
    ImGui::Spacing();
    const bool keyEnter = pathField("Public Key File", "pubkey", kKeyFiles, pubKeyPath);
    ImGui::Spacing();
    const bool signatureEnter = pathField("Signature File", "sigfile", kSignatureFiles, sigPath);

    ImGui::Spacing();
    ImGui::Spacing();
    if (ImGui::Button("Verify Signature", ImVec2(180, 35)) || keyEnter || signatureEnter) {
        const std::string path = filePath, signature = exactText(sigPath), publicKey = exactText(pubKeyPath);
        requestVerification({[path, signature, publicKey](Verifier::Progress* progress) {
                                 return Verifier::verifySignature(path, signature, publicKey, progress);
                             },
                             applyVerification});
    }
    exitButton("Exit##sig");
}

const ImVec4& resultColour(int32_t result) {
    switch (static_cast<VerificationStatus>(result)) {
        case VerificationStatus::Success:
            return kResultGreen;
        case VerificationStatus::HashMismatch:
        case VerificationStatus::SignatureInvalid:
        case VerificationStatus::ListSignatureInvalid:
            return kResultRed;
        default:
            return kResultAmber;
    }
}

// The verdict's lines under it (a digest, one line for each signer, or why
// there is no verdict and what to do next), as text that can be selected and
// copied: a read-only field drawn without its frame, as wide as the longest
// line but no wider than the window, and a pixel taller above and below than
// the font, which would clip the foot of a "y". A longer line (a signer with
// a long user ID, a long path) scrolls inside the field, where the caret or a
// selection takes it, and is copied whole. Several lines take a field of as
// many lines, which never scrolls up or down.
void drawResultDetail() {
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 1));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
    const ImVec2 text = ImGui::CalcTextSize(outputDetail.c_str());
    if (outputDetail.find('\n') == std::string::npos) {
        ImGui::PushItemWidth(std::min(text.x + 2.0f, ImGui::GetContentRegionAvail().x));
        ImGui::InputText("##detail", outputDetail.data(), outputDetail.size() + 1, ImGuiInputTextFlags_ReadOnly);
        ImGui::PopItemWidth();
    } else {
        const float width = std::min(text.x + 2.0f + ImGui::GetStyle().ScrollbarSize, ImGui::GetContentRegionAvail().x);
        ImGui::InputTextMultiline("##detail", outputDetail.data(), outputDetail.size() + 1, ImVec2(width, text.y + 2.0f),
                                  ImGuiInputTextFlags_ReadOnly);
    }
    ImGui::PopStyleColor(1);
    ImGui::PopStyleVar(1);
}

// "12 s" or "3 min 05 s".
std::string durationText(double seconds) {
    const long whole = static_cast<long>(seconds + 0.5);
    char text[32];
    if (whole < 60) {
        std::snprintf(text, sizeof text, "%ld s", whole);
    } else {
        std::snprintf(text, sizeof text, "%ld min %02ld s", whole / 60, whole % 60);
    }
    return text;
}

// Where the result line stands while a check runs: the bar with the bytes
// read of the file's size, the rate and the time left, and Cancel; or, for
// OpenSSL's one call over the whole file, which cannot report and cannot be
// stopped, "Verifying..." alone: a Cancel there would do nothing; or the
// OpenPGP checker's work on keys and signatures, which Cancel ends. Sizes as
// the File Information block gives them.
void drawCheckProgress(const CheckActivity& check) {
    if (check.verifying) {
        ImGui::TextColored(kResultAmber, "Verifying...");
        return;
    }
    if (check.checking) {
        ImGui::TextColored(kResultAmber, "Checking the signatures...");
        ImGui::SameLine(0, -1);
        if (ImGui::Button("Cancel", ImVec2(100, 0))) cancelCheck();
        return;
    }
    const float fraction =
        check.total > 0 ? static_cast<float>(static_cast<double>(check.done) / static_cast<double>(check.total))
                        : 0.0f;
    const std::string overlay = FileUtils::sizeText(check.done) + " of " + FileUtils::sizeText(check.total);
    const double rate = check.seconds > 0 ? static_cast<double>(check.done) / check.seconds : 0.0;
    std::string state = "waiting for the file";
    if (check.done > 0 && rate > 0) {
        const double left = check.total > check.done ? static_cast<double>(check.total - check.done) / rate : 0;
        state = FileUtils::sizeText(static_cast<uint64_t>(rate)) + "/s, " + durationText(left) + " left";
    }
    // The bar gives way to the rate and Cancel in a narrow window.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float cancelWidth = 100.0f;
    const float room = ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(state.c_str()).x - cancelWidth -
                       2 * style.ItemSpacing.x;
    ImGui::ProgressBar(std::min(fraction, 1.0f), ImVec2(std::max(120.0f, std::min(420.0f, room)), 0), overlay.c_str());
    ImGui::SameLine(0, -1);
    ImGui::TextUnformatted(state.c_str());
    ImGui::SameLine(0, -1);
    if (ImGui::Button("Cancel", ImVec2(cancelWidth, 0))) cancelCheck();
}

void drawFileInformation() {
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Text("File Information");
    ImGui::Spacing();
    // A long name wraps inside the window rather than running off it.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::Text("Name: %s", fileMeta.name.empty() ? "<unknown>" : fileMeta.name.c_str());
    ImGui::PopTextWrapPos();
    // Bytes below 1 KiB; above, the unit people read, and the exact count.
    if (fileMeta.size < 1024) {
        ImGui::Text("Size: %s", FileUtils::sizeText(fileMeta.size).c_str());
    } else {
        ImGui::Text("Size: %s (%s)", FileUtils::sizeText(fileMeta.size).c_str(),
                    FileUtils::exactBytesText(fileMeta.size).c_str());
    }
    ImGui::Text("Modified: %s", fileMeta.modified.empty() ? "<unknown>" : fileMeta.modified.c_str());
    ImGui::Spacing();
}

}  // namespace

IconSquare iconSquare() { return gIconSquare; }

bool dropIntoField(float x, float y, const std::string& path) {
    for (const DropField& field : gDropFields) {
        if (x < field.min.x || x >= field.max.x || y < field.min.y || y >= field.max.y) continue;
        // A field being edited keeps ImGui's own copy of its text, which
        // would be written back over the drop: it lets go first.
        if (ImGui::GetActiveID() == field.id) ImGui::ClearActiveID();
        putPathInField(path, field.text, field.size);
        return true;
    }
    return false;
}

void showQuorvantaGUI() {
    gDropFields.clear();
    ImGui::SetNextWindowPos(ImVec2(0, 0), 0, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize, 0);
    ImGui::Begin("Quorvanta", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse);
    // Names in any script: the glyphs they need are added between frames.
    beginTextCapture();

    // While a check runs, only its Cancel button answers: nothing else the
    // user does can change what is being checked or ask for another check.
    const CheckActivity& check = checkActivity();
    ImGui::BeginDisabled(check.running);

    ImGui::PushFont(ImGui::GetIO().Fonts->Fonts[0]);
    ImGui::Text("Quorvanta - File Integrity & Authenticity Verifier");
    ImGui::PopFont();
    ImGui::Spacing();

    drawFileSelectionPanel();
    ImGui::Spacing();
    ImGui::Spacing();

    drawTabSwitch();
    ImGui::Spacing();
    ImGui::Spacing();

    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    ImGui::GetWindowDrawList()->AddRectFilled(p, ImVec2(p.x + w, p.y + 300), kTabPanelFill, 4.0f, 0);
    ImGui::BeginChild("TabContent", ImVec2(0, 300), false, 0);
    if (activeTab == 0) {
        drawHashTab();
    } else if (activeTab == 1) {
        drawSignatureTab();
    }
    ImGui::EndChild();
    ImGui::Spacing();
    ImGui::Spacing();

    ImGui::EndDisabled();

    withdrawVerdictIfInputsChanged();
    if (check.running) {
        if (check.shown) drawCheckProgress(check);
    } else if (!outputMessage.empty()) {
        // A long sentence (a long path after "File selected: ") wraps inside
        // the window.
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextColored(resultColour(lastResult), "%s", outputMessage.c_str());
        ImGui::PopTextWrapPos();
        if (!outputDetail.empty()) drawResultDetail();
    }
    if (fileMeta.valid) drawFileInformation();

    endTextCapture();
    ImGui::End();
}
