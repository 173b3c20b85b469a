// The main window: header, file selection panel, tab switch, tab panel,
// result line and File Information, rebuilt every frame.
#include "gui.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "check_runner.h"
#include "file_dialog.h"
#include "globals.h"
#include "digests.h"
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
const float kDashLength = 10.0f;
const float kDashStep = 15.0f;

const ImVec4 kExitColours[3] = {
    ImVec4(0.8f, 0.2f, 0.2f, 1.0f), ImVec4(0.9f, 0.3f, 0.3f, 1.0f), ImVec4(0.7f, 0.1f, 0.1f, 1.0f)};
const ImVec4 kBrowseColours[3] = {
    ImVec4(0.2f, 0.8f, 0.2f, 1.0f), ImVec4(0.3f, 0.9f, 0.3f, 1.0f), ImVec4(0.1f, 0.7f, 0.1f, 1.0f)};

// What publishers name their keys and signatures; the dialogs offer every
// file too, since the engine reads the files' content, not their names.
const FileFilter kKeyFiles = {"Public keys", "*.pem *.pub *.asc *.gpg *.key"};
const FileFilter kSignatureFiles = {"Signatures", "*.sig *.asc *.gpg *.minisig"};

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
    if (tab == 0) return std::string(expectedHash) + '\0' + std::to_string(selectedAlgorithm);
    return std::string(pubKeyPath) + '\0' + sigPath;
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

void drawHashTab() {
    ImGui::Spacing();
    ImGui::Text("Hash Algorithms");
    ImGui::Spacing();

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
    if (ImGui::InputTextWithHint("##hash", "Enter expected hash...", expectedHash, sizeof expectedHash,
                                 ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackEdit,
                                 keepDigestTextInField, &cut)) {
        userOverrodeAlgorithm = false;
        digestTextWasCut = cut;
    } else if (cut) {
        digestTextWasCut = true;  // a paste into a full field, cut back to what it held
    }

    // The same reading of the text as Verify Hash's: what the field says
    // about it is what the engine will answer.
    const PastedDigest pasted = readPastedDigest(expectedHash);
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
    if (!pasted.fileName.empty() && fileMeta.valid) {
        const std::string named = lastPathComponent(pasted.fileName);
        if (named != fileMeta.name) {
            ImGui::TextColored(kFieldWarningColour, "This line is for %s, not for the selected file.", named.c_str());
        }
    }
    if (digestTextWasCut) {
        ImGui::TextColored(kFieldWarningColour, "The text was cut to the %d characters the field holds.",
                           static_cast<int>(sizeof expectedHash) - 1);
    }
    ImGui::PopStyleVar(1);
    ImGui::PopItemWidth();

    ImGui::SetCursorPosY(ImGui::GetWindowHeight() - 50);
    if (ImGui::Button("Verify Hash", ImVec2(150, 35))) {
        // Run by the frame loop after this frame, with the inputs as they are now.
        const std::string path = filePath, expected = expectedHash, digestName = chosen.opensslName;
        requestCheck({[path, expected, digestName](Verifier::Progress* progress) {
                          return Verifier::verifyHash(path, expected, digestName, progress);
                      },
                      applyVerification});
    }
    exitButton("Exit##hash");
}

// Replaces a path field's text with a dialog's choice. A path that does not
// fit the field is refused whole: a cut path would name another file.
void browseIntoField(const FileFilter& filter, char (&field)[512]) {
    const std::string chosen = openFileDialog(filter);
    if (chosen.empty() || chosen.size() >= sizeof field) return;
    std::memcpy(field, chosen.c_str(), chosen.size() + 1);
}

// A label with its Browse button beside it, and the path field across the
// panel under them. id tells the field and its button from the other pair's.
void pathField(const char* label, const char* id, const FileFilter& filter, char (&field)[512]) {
    ImGui::PushID(id);
    ImGui::TextUnformatted(label);
    ImGui::SameLine(0, -1);
    if (ImGui::Button("Browse", ImVec2(0, 0))) browseIntoField(filter, field);
    ImGui::PushItemWidth(-1);
    ImGui::InputText("##path", field, sizeof field, 0);
    ImGui::PopItemWidth();
    ImGui::PopID();
}

void drawSignatureTab() {
    ImGui::Spacing();
    pathField("Public Key File", "pubkey", kKeyFiles, pubKeyPath);
    ImGui::Spacing();
    pathField("Signature File", "sigfile", kSignatureFiles, sigPath);

    ImGui::Spacing();
    ImGui::Spacing();
    if (ImGui::Button("Verify Signature", ImVec2(180, 35))) {
        const std::string path = filePath, signature = sigPath, publicKey = pubKeyPath;
        requestCheck({[path, signature, publicKey](Verifier::Progress* progress) {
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
            return kResultRed;
        default:
            return kResultAmber;
    }
}

// The verdict's second line, as text that can be selected and copied: a
// read-only field drawn without its frame, as wide as the text, and a pixel
// taller above and below than the font, which would clip the foot of a "y".
void drawResultDetail() {
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 1));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
    ImGui::PushItemWidth(ImGui::CalcTextSize(outputDetail.c_str()).x + 2.0f);
    ImGui::InputText("##detail", outputDetail.data(), outputDetail.size() + 1, ImGuiInputTextFlags_ReadOnly);
    ImGui::PopItemWidth();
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
// OpenSSL's one call over the whole file, which cannot report, its state;
// or the OpenPGP helper's work on keys and signatures, which Cancel ends.
// Sizes in the File Information block's unit.
void drawCheckProgress(const CheckActivity& check) {
    constexpr double kMB = 1048576.0;
    if (check.verifying) {
        ImGui::TextColored(kResultAmber, "Verifying...");
    } else if (check.checking) {
        ImGui::TextColored(kResultAmber, "Checking the signatures...");
    } else {
        const float fraction =
            check.total > 0 ? static_cast<float>(static_cast<double>(check.done) / static_cast<double>(check.total))
                            : 0.0f;
        char overlay[64];
        std::snprintf(overlay, sizeof overlay, "%.1f MB of %.1f MB", static_cast<double>(check.done) / kMB,
                      static_cast<double>(check.total) / kMB);
        ImGui::ProgressBar(std::min(fraction, 1.0f), ImVec2(420, 0), overlay);
        ImGui::SameLine(0, -1);
        const double rate = check.seconds > 0 ? static_cast<double>(check.done) / check.seconds : 0.0;
        if (check.done == 0 || rate <= 0) {
            ImGui::TextUnformatted("waiting for the file");
        } else {
            const double left = check.total > check.done ? static_cast<double>(check.total - check.done) / rate : 0;
            ImGui::Text("%.1f MB/s, %s left", rate / kMB, durationText(left).c_str());
        }
    }
    ImGui::SameLine(0, -1);
    if (ImGui::Button("Cancel", ImVec2(100, 0))) cancelCheck();
}

void drawFileInformation() {
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Text("File Information");
    ImGui::Spacing();
    ImGui::Text("Name: %s", fileMeta.name.empty() ? "<unknown>" : fileMeta.name.c_str());
    const float size = static_cast<float>(fileMeta.size);
    if (fileMeta.size <= 1048575) {
        ImGui::Text("Size: %.2f KB", size / 1024.0f);
    } else {
        ImGui::Text("Size: %.2f MB", size / 1048576.0f);
    }
    ImGui::Text("Modified: %s", fileMeta.modified.empty() ? "<unknown>" : fileMeta.modified.c_str());
    ImGui::Spacing();
}

}  // namespace

void showQuorvantaGUI() {
    ImGui::SetNextWindowPos(ImVec2(0, 0), 0, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize, 0);
    ImGui::Begin("Quorvanta", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse);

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
        ImGui::TextColored(resultColour(lastResult), "%s", outputMessage.c_str());
        if (!outputDetail.empty()) drawResultDetail();
    }
    if (fileMeta.valid) drawFileInformation();

    ImGui::End();
}
