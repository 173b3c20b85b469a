// The hash and signature tabs driven with synthetic mouse and keyboard input
// against real files, keys and signatures.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "check_runner.h"
#include "digests.h"
#include "file_map_seam.h"
#include "globals.h"
#include "gui.h"
#include "gui_harness.h"
#include "stand_in_dialog.h"

namespace {

const ImU32 kTabPanelFill = 0xFF413228;
const char* const kNextAfterSelecting =
    "Now paste its expected digest, or name its signature and the signer's key, and verify.";
// SHA-256 of "abc", the published test vector.
const char* kAbcSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class Tabs : public ApplicationStateTest {
protected:
    void SetUp() override {
        ApplicationStateTest::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        ui.frame();
    }
    void TearDown() override { SDL_Quit(); }

    void select(const std::string& path) {
        filePath = path;
        captureFileMetadata(path);
    }
    // The digest field, found as the frame drawn around its hint or text.
    ImVec2 hashFieldEnd() {
        const DrawnText* label = ui.findText(std::string("Expected ") + shownAlgorithm() + " Hash");
        const float y = label->pos.y + ImGui::GetTextLineHeightWithSpacing() + 8.0f;
        return ImVec2(900.0f, y);  // right of any text: the caret lands at the end
    }
    std::string shownAlgorithm() {
        for (const char* name : {"MD5", "SHA-1", "SHA-256", "SHA-512"}) {
            if (ui.shows(std::string("Expected ") + name + " Hash")) return name;
        }
        return "";
    }
    bool shownIn(const std::string& text, const ImVec4& colour) {
        const DrawnText* t = ui.findText(text);
        return t != nullptr && t->colour == packed(colour);
    }
    // Where text is drawn under the tab panel (the result line and the line
    // under it), top to bottom; -1 when it is not drawn there.
    float yBelowPanel(const std::string& text, const ImVec4& colour) {
        Box panel{};
        if (!ui.boundsOfColour(kTabPanelFill, panel)) return -1;
        for (const DrawnText& t : ui.texts()) {
            if (t.text == text && t.colour == packed(colour) && t.pos.y > panel.max.y) return t.pos.y;
        }
        return -1;
    }
    // What the frame loop does after a frame: the check asked for in it,
    // if any, runs (keys do not go through the harness's click).
    static void runCheckAskedFor() {
        if (!checkRequested()) return;
        struct NoFrames : ProgressFrames {
            void drawProgressFrame() override {}
            void takeEvents() override {}
        } frames;
        runRequestedCheck(frames);
    }
    bool quitQueued() {
        SDL_PumpEvents();
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
    }

    TempDir dir;
    GuiHarness ui;
};

TEST_F(Tabs, HashTabStartsOnMd5InAutomaticMode) {
    EXPECT_EQ(shownAlgorithm(), "MD5");
    EXPECT_TRUE(ui.shows("(auto)")) << ui.dump();
    EXPECT_FALSE(ui.shows("Unknown hash length"));
    EXPECT_TRUE(ui.shows("Enter expected hash..."));

    // The ticked box clicked again changes nothing.
    ui.clickText("MD5");
    ui.frame();
    EXPECT_EQ(shownAlgorithm(), "MD5");
    EXPECT_TRUE(ui.shows("(auto)"));
}

TEST_F(Tabs, AlgorithmFollowsTheLengthUntilChosenByHand) {
    ui.click(hashFieldEnd());
    ui.type(std::string(64, 'a'));
    // Recognised in this frame; the label was drawn before it.
    EXPECT_EQ(shownAlgorithm(), "MD5");
    ui.frame();
    EXPECT_EQ(shownAlgorithm(), "SHA-256");
    EXPECT_TRUE(ui.shows("(auto)"));
    EXPECT_FALSE(ui.shows("Length does not match selected algorithm"));

    ui.clickText("MD5");
    ui.frame();
    EXPECT_EQ(shownAlgorithm(), "MD5");
    EXPECT_TRUE(ui.shows("(manual)"));
    EXPECT_TRUE(shownIn("Length does not match selected algorithm", ImVec4(1.0f, 0.6f, 0.2f, 1.0f)));

    // Any edit returns to automatic; 63 characters match nothing, so MD5 stays.
    ui.click(hashFieldEnd());
    ui.pressKey(ImGuiKey_Backspace);
    ui.frame();
    EXPECT_EQ(std::strlen(expectedHash), 63u);
    EXPECT_TRUE(ui.shows("(auto)"));
    EXPECT_EQ(shownAlgorithm(), "MD5");
    EXPECT_TRUE(shownIn("Unknown hash length", ImVec4(1.0f, 0.6f, 0.2f, 1.0f)));

    ui.type("a");
    ui.frame();
    EXPECT_EQ(shownAlgorithm(), "SHA-256");
}

// Typed, not copied into the field: the field must hold the longest digest
// whole, or the last digit is cut and the length is no longer known.
TEST_F(Tabs, TypedDigestOfEveryLengthIsKeptWholeAndRecognised) {
    const struct {
        size_t digits;
        const char* algorithm;
    } cases[] = {{32, "MD5"}, {40, "SHA-1"}, {64, "SHA-256"}, {128, "SHA-512"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.algorithm);
        std::memset(expectedHash, 0, sizeof expectedHash);
        ui.frame();
        std::string digits;
        for (size_t i = 0; i < c.digits; ++i) digits += "0123456789abcdef"[(i * 7) % 16];
        ui.click(hashFieldEnd());
        ui.type(digits);
        ui.frame();
        EXPECT_EQ(std::string(expectedHash), digits);
        EXPECT_EQ(shownAlgorithm(), c.algorithm) << ui.dump();
        EXPECT_TRUE(ui.shows("(auto)"));
        EXPECT_FALSE(ui.shows("Unknown hash length"));
    }
}

TEST_F(Tabs, TextThatIsNotHexadecimalIsFlaggedWhateverItsLength) {
    const ImVec4 pink(1.0f, 0.4f, 0.4f, 1.0f);
    const std::string cases[] = {
        std::string(31, 'a') + "g", std::string(31, '0') + " " + std::string(32, '0'), "0x" + std::string(62, 'f'),
        std::string(126, 'A') + "\xc3\xa9", "g",
    };
    for (const std::string& text : cases) {
        std::strcpy(expectedHash, text.c_str());
        ui.frame();
        EXPECT_TRUE(shownIn("Hash must be hexadecimal", pink)) << text;
        EXPECT_FALSE(ui.shows("Unknown hash length"));
    }
    std::strcpy(expectedHash, std::string(40, 'B').c_str());
    ui.frame();
    ui.frame();
    EXPECT_FALSE(ui.shows("Hash must be hexadecimal"));
    EXPECT_EQ(shownAlgorithm(), "SHA-1");
}

TEST_F(Tabs, ButtonRowStands250PixelsBelowThePanelTop) {
    Box panel{}, verify{};
    ASSERT_TRUE(ui.boundsOfColour(kTabPanelFill, panel));
    ASSERT_TRUE(ui.boundsOfColour(packed(ImGui::GetStyle().Colors[ImGuiCol_Button]), verify));
    EXPECT_FLOAT_EQ(verify.min.y - panel.min.y, 250.0f);
    EXPECT_FLOAT_EQ(verify.max.x - verify.min.x, 150.0f);
    EXPECT_FLOAT_EQ(verify.max.y - verify.min.y, 35.0f);
}

TEST_F(Tabs, VerifyHashShowsTheEnginesVerdict) {
    const std::string abc = dir.write("abc.txt", "abc");
    const struct {
        std::string file;
        std::string typed;
        const char* message;
        ImVec4 colour;
        VerificationStatus status;
    } cases[] = {
        {abc, upper(kAbcSha256), "Hash matches. File integrity verified.", kResultGreen,
         VerificationStatus::Success},
        {abc, std::string(kAbcSha256).replace(0, 1, "c"), "Hash mismatch. File may have been modified.", kResultRed,
         VerificationStatus::HashMismatch},
        {abc, "", "Enter the expected hash first.", kResultAmber, VerificationStatus::HashTextInvalid},
        {"", kAbcSha256, "No file selected.", kResultAmber, VerificationStatus::NoFileChosen},
        {dir.file("gone.txt"), kAbcSha256, "Failed to read file.", kResultAmber, VerificationStatus::FileError},
    };
    for (const auto& c : cases) {
        select(c.file);
        std::strcpy(expectedHash, c.typed.c_str());
        ui.frame();
        ui.clickText("Verify Hash");
        EXPECT_EQ(outputMessage, c.message) << c.typed;
        EXPECT_EQ(lastResult, resultCode(c.status));
        ui.frame();
        EXPECT_TRUE(shownIn(c.message, c.colour)) << c.message;
    }
}

int gLooks = 0;
void countLook(const std::string&) { ++gLooks; }

// Text as people paste it, through the clipboard into the field: what the
// field holds, what it says under it, which algorithm it chooses, and the
// verdict with the computed digest under it. Text that is no digest of the
// algorithm in use gets an amber sentence, and no file is opened for it.
TEST_F(Tabs, PastedTextIsReadAsTheDigestItHolds) {
    const std::string abc = dir.write("abc.txt", "abc");
    const std::string md5 = "900150983cd24fb0d6963f7d28e17f72";
    const std::string sha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
    const std::string sha256 = kAbcSha256;
    const std::string sha512 =
        "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
        "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f";
    // A checksum line of exactly 4096 bytes, for a file deep in a tree.
    const std::string deepLine = sha256 + "  /" + std::string(4096 - 64 - 3 - 8, 'p') + "/abc.txt";
    const std::string tooLong = sha256 + std::string(5000 - 64, ' ');
    const ImVec4 pink(1.0f, 0.4f, 0.4f, 1.0f), orange(1.0f, 0.6f, 0.2f, 1.0f);
    const char* const kMatch = "Hash matches. File integrity verified.";
    const char* const kLengthMismatch = "Length does not match selected algorithm";
    const struct {
        const char* what;
        std::string pasted;
        const char* tick;        // a box ticked by hand after the paste, or nullptr
        std::string fieldHolds;  // what the field keeps of the paste
        const char* message;     // under the field, or nullptr
        std::string nameWarning; // or ""
        const char* algorithm;   // chosen, as the label shows it
        const char* result;
        VerificationStatus status;
    } cases[] = {
        {"trailing space", sha256 + " ", nullptr, sha256 + " ", nullptr, "", "SHA-256", kMatch,
         VerificationStatus::Success},
        {"leading spaces", "  " + upper(sha256), nullptr, "  " + upper(sha256), nullptr, "", "SHA-256", kMatch,
         VerificationStatus::Success},
        // A single-line field drops tabs and line breaks from a paste.
        {"tab and CRLF", "\t" + sha1 + "\r\n", nullptr, sha1, nullptr, "", "SHA-1", kMatch, VerificationStatus::Success},
        {"sha256sum line", sha256 + "  abc.txt\n", nullptr, sha256 + "  abc.txt", nullptr, "", "SHA-256", kMatch,
         VerificationStatus::Success},
        {"binary mode, a path", md5 + " *dl/abc.txt", nullptr, md5 + " *dl/abc.txt", nullptr, "", "MD5", kMatch,
         VerificationStatus::Success},
        {"text mode, ./ before the name", md5 + "  ./abc.txt", nullptr, md5 + "  ./abc.txt", nullptr, "", "MD5",
         kMatch, VerificationStatus::Success},
        {"line for another file", sha256 + "  ubuntu.iso", nullptr, sha256 + "  ubuntu.iso", nullptr,
         "This line is for ubuntu.iso, not for the selected file.", "SHA-256", kMatch, VerificationStatus::Success},
        {"escaped name", "\\" + sha256 + "  a\\\\b.txt", nullptr, "\\" + sha256 + "  a\\\\b.txt", nullptr,
         "This line is for a\\b.txt, not for the selected file.", "SHA-256", kMatch, VerificationStatus::Success},
        {"BSD MD5", "MD5 (abc.txt) = " + md5, nullptr, "MD5 (abc.txt) = " + md5, nullptr, "", "MD5", kMatch,
         VerificationStatus::Success},
        {"BSD SHA1", "SHA1 (abc.txt) = " + sha1, nullptr, "SHA1 (abc.txt) = " + sha1, nullptr, "", "SHA-1", kMatch,
         VerificationStatus::Success},
        {"BSD SHA256", "SHA256 (abc.txt) = " + sha256, nullptr, "SHA256 (abc.txt) = " + sha256, nullptr, "",
         "SHA-256", kMatch, VerificationStatus::Success},
        {"BSD SHA512", "SHA512 (abc.txt) = " + sha512, nullptr, "SHA512 (abc.txt) = " + sha512, nullptr, "",
         "SHA-512", kMatch, VerificationStatus::Success},
        {"openssl dgst line", "SHA2-256(abc.txt)= " + sha256, nullptr, "SHA2-256(abc.txt)= " + sha256, nullptr, "",
         "SHA-256", kMatch, VerificationStatus::Success},
        {"129 bytes", sha512 + " ", nullptr, sha512 + " ", nullptr, "", "SHA-512", kMatch, VerificationStatus::Success},
        {"4 KiB line", deepLine, nullptr, deepLine, nullptr, "", "SHA-256", kMatch, VerificationStatus::Success},
        {"over 4 KiB", tooLong, nullptr, tooLong.substr(0, 4096), nullptr, "", "SHA-256", kMatch,
         VerificationStatus::Success},
        {"another digest", md5.substr(1) + "0", nullptr, md5.substr(1) + "0", nullptr, "", "MD5",
         "Hash mismatch. File may have been modified.", VerificationStatus::HashMismatch},
        {"empty", "", nullptr, "", nullptr, "", "MD5", "Enter the expected hash first.",
         VerificationStatus::HashTextInvalid},
        {"0x prefix", "0x" + sha256, nullptr, "0x" + sha256, "Hash must be hexadecimal", "", "MD5",
         "Hash must be hexadecimal", VerificationStatus::HashTextInvalid},
        {"33 digits", md5 + "0", nullptr, md5 + "0", "Unknown hash length", "", "MD5", "Unknown hash length",
         VerificationStatus::HashTextInvalid},
        {"SHA-512 while SHA-1 is ticked", sha512, "SHA-1", sha512, kLengthMismatch, "", "SHA-1", kLengthMismatch,
         VerificationStatus::HashTextInvalid},
        {"SHA-1 while SHA-256 is ticked", sha1, "SHA-256", sha1, kLengthMismatch, "", "SHA-256", kLengthMismatch,
         VerificationStatus::HashTextInvalid},
    };
    select(abc);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts in the automatic mode on MD5, with the field empty.
        std::memset(expectedHash, 0, sizeof expectedHash);
        ui.clickText("MD5");
        userOverrodeAlgorithm = false;
        ui.frame();

        ImGui::SetClipboardText(c.pasted.c_str());
        ui.click(hashFieldEnd());
        ui.pressKey(ImGuiKey_V, true);
        ui.click(ImVec2(1100, 780));  // elsewhere, so the field lets go of its text
        if (c.tick != nullptr) ui.clickText(c.tick);
        ui.frame();
        EXPECT_EQ(std::string(expectedHash), c.fieldHolds);
        EXPECT_EQ(shownAlgorithm(), c.algorithm) << ui.dump();
        EXPECT_TRUE(ui.shows(c.tick != nullptr ? "(manual)" : "(auto)"));
        for (const char* message : {"Hash must be hexadecimal", "Unknown hash length", kLengthMismatch}) {
            const bool wanted = c.message != nullptr && std::strcmp(message, c.message) == 0;
            const ImVec4& colour = message == std::string("Hash must be hexadecimal") ? pink : orange;
            EXPECT_EQ(shownIn(message, colour), wanted) << message << "\n" << ui.dump();
        }
        // The line's warning when it names another file, and no other: a
        // name with folders before abc.txt is still abc.txt's line.
        std::vector<std::string> nameWarnings;
        for (const DrawnText& text : ui.texts()) {
            if (text.text.rfind("This line is for ", 0) == 0) nameWarnings.push_back(text.text);
        }
        const std::vector<std::string> wanted = c.nameWarning.empty() ? std::vector<std::string>{}
                                                                      : std::vector<std::string>{c.nameWarning};
        EXPECT_EQ(nameWarnings, wanted);
        if (!c.nameWarning.empty()) {
            EXPECT_TRUE(shownIn(c.nameWarning, orange)) << ui.dump();
        }
        EXPECT_EQ(ui.shows("The text was cut to the 4096 characters the field holds."), c.pasted.size() > 4096)
            << ui.dump();

        gLooks = 0;
        platform::TestSeam::setLookedHook(countLook);
        ui.clickText("Verify Hash");
        platform::TestSeam::setLookedHook(nullptr);
        ui.frame();
        const bool compared = c.status != VerificationStatus::HashTextInvalid;
        EXPECT_EQ(gLooks, compared ? 1 : 0);
        EXPECT_EQ(lastResult, resultCode(c.status));
        const ImVec4& colour = c.status == VerificationStatus::Success        ? kResultGreen
                               : c.status == VerificationStatus::HashMismatch ? kResultRed
                                                                              : kResultAmber;
        const float line = yBelowPanel(c.result, colour);
        ASSERT_GE(line, 0.0f) << ui.dump();
        // The computed digest stands under the result line after a comparison.
        std::string computed;
        for (const Digest& d : kDigests) {
            if (compared && c.algorithm == std::string(d.label)) computed = Verifier::computeHash(abc, d.opensslName);
        }
        // Or, for text that is no digest, what to do about it.
        if (compared) {
            EXPECT_EQ(outputDetail, computed);
        } else {
            EXPECT_FALSE(outputDetail.empty());
        }
        const float under = yBelowPanel(outputDetail, ImGui::GetStyle().Colors[ImGuiCol_Text]);
        EXPECT_GT(under, line) << ui.dump();
        EXPECT_LT(under - line, 2 * ImGui::GetTextLineHeightWithSpacing());
    }
}

// The computed digest can be selected and copied, and not edited.
TEST_F(Tabs, ComputedDigestCanBeCopiedNotEdited) {
    select(dir.write("abc.txt", "abc"));
    std::strcpy(expectedHash, std::string(kAbcSha256).replace(0, 1, "c").c_str());
    ui.frame();
    ui.clickText("Verify Hash");
    ui.frame();
    ASSERT_EQ(outputDetail, kAbcSha256);
    const std::vector<DrawnText> texts = ui.texts();
    const DrawnText* shown = nullptr;
    for (const DrawnText& t : texts) {
        if (t.text == kAbcSha256) shown = &t;
    }
    ASSERT_NE(shown, nullptr) << ui.dump();
    const ImVec2 onIt(shown->pos.x + 20, shown->pos.y + 5);
    ImGui::SetClipboardText("");
    ui.click(onIt);
    ui.pressKey(ImGuiKey_A, true);
    ui.pressKey(ImGuiKey_C, true);
    EXPECT_STREQ(ImGui::GetClipboardText(), kAbcSha256);
    ui.type("0");
    ui.pressKey(ImGuiKey_Backspace);
    ui.frame();
    EXPECT_EQ(outputDetail, kAbcSha256);
    EXPECT_TRUE(ui.shows(kAbcSha256));
    EXPECT_TRUE(shownIn("Hash mismatch. File may have been modified.", kResultRed));
}

// Enter in the digest field presses Verify Hash, with the algorithm the
// text as it stands gives; Enter anywhere else does nothing.
TEST_F(Tabs, EnterInTheDigestFieldVerifies) {
    select(dir.write("abc.txt", "abc"));
    ui.frame();
    const struct {
        const char* what;
        bool inField;
        const char* message;
    } cases[] = {
        {"in the field", true, "Hash matches. File integrity verified."},
        {"after the field let go", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        outputMessage.clear();
        std::memset(expectedHash, 0, sizeof expectedHash);
        ui.frame();
        ui.clickText("MD5");  // on the label until the digest is recognised
        ui.click(hashFieldEnd());
        // The whole digest and Enter in one frame: MD5 was on the label.
        ImGui::GetIO().AddInputCharactersUTF8(kAbcSha256);
        if (!c.inField) {
            ui.frame();
            ui.click(ImVec2(1100, 780));
        }
        ui.pressKey(ImGuiKey_Enter);
        runCheckAskedFor();
        EXPECT_EQ(outputMessage, c.message);
    }
}

// The File Information block is the file as it is checked, not as it was
// when chosen.
TEST_F(Tabs, FileInformationIsReadAgainWhenACheckStarts) {
    const std::string path = dir.write("growing.log", "abc");
    select(path);
    ui.frame();
    ASSERT_TRUE(ui.shows("Size: 3 bytes")) << ui.dump();
    dir.write("growing.log", std::string(2000, 'x'));
    ui.frame();
    EXPECT_TRUE(ui.shows("Size: 3 bytes"));
    std::strcpy(expectedHash, kAbcSha256);
    ui.frame();
    ui.clickText("Verify Hash");
    ui.frame();
    EXPECT_TRUE(ui.shows("Size: 1.95 KiB (2,000 bytes)")) << ui.dump();
}

TEST_F(Tabs, ExitOnTheHashTabQueuesAQuitRequest) {
    ASSERT_FALSE(quitQueued());
    ui.clickText("Exit");
    EXPECT_TRUE(quitQueued());
}

// Keys and signatures made here with the openssl tool.
class SignatureTab : public Tabs {
protected:
    void SetUp() override {
        Tabs::SetUp();
        data = dir.write("release.tar", "the release's bytes\n");
        const std::string key = dir.file("key.pem");
        pub = dir.file("pub.pem");
        sig = dir.file("release.sig");
        ASSERT_EQ(run("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out '" + key + "'"), 0);
        ASSERT_EQ(run("openssl pkey -in '" + key + "' -pubout -out '" + pub + "'"), 0);
        ASSERT_EQ(run("openssl dgst -sha256 -sign '" + key + "' -out '" + sig + "' '" + data + "'"), 0);
        ui.clickText("Signature Verification");
        ASSERT_TRUE(ui.shows("Public Key File"));
        findFields();
    }
    static int run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }

    // The two path fields are the frames drawn in the field colour, key first.
    void findFields() {
        std::vector<Box> frames = ui.quadsOfColour(packed(ImGui::GetStyle().Colors[ImGuiCol_FrameBg]));
        ASSERT_EQ(frames.size(), 2u);
        if (frames[0].min.y > frames[1].min.y) std::swap(frames[0], frames[1]);
        keyField = ImVec2(frames[0].max.x - 20, (frames[0].min.y + frames[0].max.y) * 0.5f);
        sigField = ImVec2(frames[1].max.x - 20, (frames[1].min.y + frames[1].max.y) * 0.5f);
    }
    // The fields keep their text for the whole run, across tests too: what
    // is typed replaces all of it.
    void typeInto(ImVec2 field, const std::string& text) {
        ui.click(field);
        ui.pressKey(ImGuiKey_A, true);
        ui.type(text);
        ui.click(ImVec2(1100, 780));  // elsewhere, so the field lets go of its text
    }

    std::string data, pub, sig;
    ImVec2 keyField, sigField;
};

TEST_F(SignatureTab, VerifySignatureShowsTheEnginesVerdict) {
    select(data);
    // Both empty: the signature file is the first one missing.
    ui.clickText("Verify Signature");
    EXPECT_EQ(outputMessage, "Failed to read signature file.");
    ui.frame();
    EXPECT_TRUE(shownIn("Failed to read signature file.", kResultAmber));

    typeInto(keyField, pub);
    typeInto(sigField, sig);
    EXPECT_TRUE(ui.shows(pub)) << ui.dump();
    ui.clickText("Verify Signature");
    ui.frame();
    EXPECT_TRUE(shownIn("Signature valid. File is authentic.", kResultGreen)) << ui.dump();
    EXPECT_EQ(lastResult, resultCode(VerificationStatus::Success));

    const std::string forged = dir.write("forged.tar", "the release's bytes!\n");
    select(forged);
    ui.clickText("Verify Signature");
    ui.frame();
    EXPECT_TRUE(shownIn("Signature invalid. File may have been tampered with.", kResultRed));
    EXPECT_EQ(lastResult, resultCode(VerificationStatus::SignatureInvalid));
}

// A minisign signature: its verdict, with the signer line under it; a
// signature by another key is no verdict, and has none.
TEST_F(SignatureTab, MinisignVerdictShowsTheSignerLine) {
    const std::string fixtures = QV_TESTS_DIR "/fixtures/known_answers/";
    select(fixtures + "data.txt");
    typeInto(keyField, fixtures + "minisign/public.pub");
    typeInto(sigField, fixtures + "minisign/data.sig");
    ui.clickText("Verify Signature");
    ui.frame();
    EXPECT_TRUE(shownIn("Signature valid. File is authentic.", kResultGreen)) << ui.dump();
    EXPECT_EQ(outputDetail.rfind("Public key RW", 0), 0u) << outputDetail;
    EXPECT_NE(outputDetail.find(", key number "), std::string::npos) << outputDetail;
    EXPECT_NE(outputDetail.find(", trusted comment: file:data.txt"), std::string::npos) << outputDetail;
    EXPECT_TRUE(ui.shows(outputDetail)) << ui.dump();

    typeInto(sigField, fixtures + "minisign/other-key.sig");
    ui.clickText("Verify Signature");
    ui.frame();
    EXPECT_EQ(lastResult, resultCode(VerificationStatus::SignedByAnotherKey));
    EXPECT_EQ(outputMessage.rfind("Signed by another key (key number ", 0), 0u) << outputMessage;
    EXPECT_TRUE(shownIn(outputMessage, kResultAmber)) << ui.dump();
    EXPECT_TRUE(ui.shows("The chosen key file does not hold the key that made this signature.")) << ui.dump();
}

// OpenPGP verdicts in the window: green, red and the ambers, each with the
// signer lines (the signing key's fingerprint and its user ID, one line for
// each signer) drawn whole under the sentence, followed after an amber one
// by what to do; a signature by another key, and a file that is no detached
// signature, name no key, only what to do.
TEST_F(SignatureTab, OpenPgpVerdictsShowTheirColourAndSignerLine) {
    const std::string fixtures = QV_TESTS_DIR "/fixtures/known_answers/";
    const struct {
        const char* data;
        const char* signature;
        const char* key;
        VerificationStatus status;
        const ImVec4& colour;
        bool signerLine;
    } cases[] = {
        {"data.txt", "data-rsa.asc", "rsa.gpg", VerificationStatus::Success, kResultGreen, true},
        {"data-bitflip.txt", "data-rsa.sig", "rsa.asc", VerificationStatus::SignatureInvalid, kResultRed, true},
        {"data.txt", "data-expired-before.sig", "expired-before.asc", VerificationStatus::KeyExpired, kResultAmber,
         true},
        {"data.txt", "data-revoked.sig", "revoked.asc", VerificationStatus::KeyRevoked, kResultAmber, true},
        {"data.txt", "data-sha1.sig", "rsa.asc", VerificationStatus::HashRefused, kResultAmber, true},
        {"data.txt", "data-rsa.sig", "ed25519.asc", VerificationStatus::SignedByAnotherKey, kResultAmber, false},
        {"data.txt", "six-signers.asc", "KEYS", VerificationStatus::Success, kResultGreen, true},
        {"data.txt", "data-encsub.sig", "encsub.asc", VerificationStatus::KeyCannotSign, kResultAmber, true},
        {"data.txt", "future.sig", "ed25519.asc", VerificationStatus::SignatureFromFuture, kResultAmber, true},
        {"data.txt", "clearsigned.asc", "rsa.asc", VerificationStatus::ClearSignedGiven, kResultAmber, false},
        {"data.txt", "data-rsa.sig", "rsa-secret.asc", VerificationStatus::SecretKeyGiven, kResultAmber, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signature);
        select(fixtures + c.data);
        typeInto(keyField, fixtures + "openpgp/" + c.key);
        typeInto(sigField, fixtures + "openpgp/" + c.signature);
        ui.clickText("Verify Signature");
        ui.frame();
        EXPECT_EQ(lastResult, resultCode(c.status)) << outputMessage;
        EXPECT_TRUE(shownIn(outputMessage, c.colour)) << ui.dump();
        if (c.signerLine) {
            // Red names the key it was checked against, never a signer.
            const char* first = c.status == VerificationStatus::SignatureInvalid ? "Checked against key fingerprint "
                                                                                 : "Key fingerprint ";
            EXPECT_EQ(outputDetail.rfind(first, 0), 0u) << outputDetail;
            EXPECT_NE(outputDetail.find(", user ID: Quorvanta Test "), std::string::npos) << outputDetail;
            std::istringstream lines(outputDetail);
            // Each line drawn whole, none cut at the window's edge (the
            // harness reads a line's text without its indent).
            std::string last;
            for (std::string line; std::getline(lines, line);) {
                line.erase(0, line.find_first_not_of(' '));
                EXPECT_TRUE(ui.shows(line)) << line << "\n" << ui.dump();
                last = line;
            }
            // No verdict: what to do comes last, on a line of its own.
            if (c.status != VerificationStatus::Success && c.status != VerificationStatus::SignatureInvalid) {
                EXPECT_EQ(last.find("Key fingerprint"), std::string::npos) << outputDetail;
                EXPECT_EQ(last.find("signed by subkey"), std::string::npos) << outputDetail;
            }
        } else if (c.status == VerificationStatus::SignedByAnotherKey) {
            EXPECT_EQ(outputDetail, "The chosen key file does not hold the key that made this signature.");
        } else {
            EXPECT_FALSE(outputDetail.empty());
            EXPECT_EQ(outputDetail.find("Key fingerprint"), std::string::npos) << outputDetail;
        }
    }
}

// A blank typed or pasted around a path is no part of it.
TEST_F(SignatureTab, BlanksAroundATypedPathAreDropped) {
    select(data);
    typeInto(keyField, " " + pub + " ");
    typeInto(sigField, sig + "  ");
    ui.clickText("Verify Signature");
    EXPECT_EQ(outputMessage, "Signature valid. File is authentic.");
}

TEST_F(SignatureTab, FieldsKeepTheirTextAcrossTabSwitches) {
    typeInto(keyField, pub);
    typeInto(sigField, sig);
    ui.clickText("Hash Verification");
    EXPECT_FALSE(ui.shows(pub));
    ui.clickText("Signature Verification");
    ui.frame();
    EXPECT_TRUE(ui.shows(pub));
    EXPECT_TRUE(ui.shows(sig));
}

// The Browse button on the line of a label.
ImVec2 browseBeside(const GuiHarness& ui, const std::string& label) {
    const DrawnText* l = ui.findText(label);
    const float y = l->pos.y;
    for (const DrawnText& t : ui.texts()) {
        // The button's caption sits lower than the label by its frame padding.
        if (t.text == "Browse" && std::fabs(t.pos.y - y) < 5.0f) return ImVec2(t.pos.x + 5, t.pos.y + 5);
    }
    return ImVec2(-1, -1);
}

// An existing file whose path is exactly length bytes long, in folders named
// with the filler letter.
std::string fileWithPathLength(const TempDir& dir, size_t length, char filler, const std::string& content) {
    std::string path = dir.path();
    while (length - path.size() > 201) {
        path += "/" + std::string(150, filler);
        std::filesystem::create_directory(path);
    }
    path += "/" + std::string(length - path.size() - 1, 'f');
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

TEST_F(SignatureTab, BrowseFillsOnlyItsOwnField) {
    DialogStandIn dialog;
    // A verdict of the hash tab: the signature tab's fields are none of its inputs.
    const std::string abc = dir.write("abc.txt", "abc");
    select(abc);
    ui.clickText("Hash Verification");
    std::strcpy(expectedHash, std::string(kAbcSha256).replace(0, 1, "c").c_str());
    ui.frame();
    ui.clickText("Verify Hash");
    ASSERT_EQ(outputMessage, "Hash mismatch. File may have been modified.");
    ui.clickText("Signature Verification");
    ui.frame();
    findFields();
    typeInto(sigField, sig);

    dialog.chooses(pub);
    ui.click(browseBeside(ui, "Public Key File"));
    ui.frame();
    EXPECT_NE(dialog.lastArguments().find("Public keys"), std::string::npos) << dialog.lastArguments();
    EXPECT_TRUE(ui.shows(pub));
    EXPECT_TRUE(ui.shows(sig));
    EXPECT_EQ(filePath, abc);
    EXPECT_TRUE(shownIn("Hash mismatch. File may have been modified.", kResultRed)) << ui.dump();

    select(data);
    dialog.cancels();
    ui.click(browseBeside(ui, "Signature File"));
    ui.frame();
    EXPECT_NE(dialog.lastArguments().find("Signatures"), std::string::npos) << dialog.lastArguments();
    EXPECT_TRUE(ui.shows(sig));
    ui.clickText("Verify Signature");
    EXPECT_EQ(outputMessage, "Signature valid. File is authentic.");
}

// A verdict stands only beside the inputs it judged. Any change to one of
// them, however it is made, takes it away: the line returns to its start
// state, or for a new selection shows that selection. A change to what the
// verdict did not judge (the other tab's fields, the tab itself) keeps it.
TEST_F(SignatureTab, VerdictGivesWayWhenAnInputChanges) {
    DialogStandIn dialog;
    const std::string abc = dir.write("abc.txt", "abc");
    const std::string forged = dir.write("forged.tar", "the release's bytes!\n");
    const std::string otherFile = dir.write("other.txt", "other");
    const std::string otherKey = dir.write("other.pem", "not the key");
    enum Tab { Hash, Signature };
    const auto openTab = [&](Tab tab) {
        ui.clickText(tab == Hash ? "Hash Verification" : "Signature Verification");
        ui.frame();
        if (tab == Signature) findFields();
    };
    const auto pasteIntoDigest = [&](const std::string& text) {
        ImGui::SetClipboardText(text.c_str());
        ui.click(hashFieldEnd());
        ui.pressKey(ImGuiKey_A, true);
        ui.pressKey(ImGuiKey_V, true);
        ui.click(ImVec2(1100, 780));
    };
    const struct {
        const char* change;
        Tab tab;  // the tab whose verdict is on the line
        std::function<void()> make;
        std::string after;  // the line afterwards; "" for the start state
        bool kept;
    } cases[] = {
        {"file chosen with Browse", Hash,
         [&] {
             dialog.chooses(otherFile);
             ui.clickText("Browse");
         },
         "File selected: " + otherFile, false},
        {"file dropped", Signature, [&] { selectFile(otherFile, SelectedBy::Drop); }, "File selected: " + otherFile,
         false},
        {"digest typed", Hash,
         [&] {
             ui.click(hashFieldEnd());
             ui.pressKey(ImGuiKey_Backspace);
             ui.type("0");
         },
         "", false},
        {"digest pasted", Hash, [&] { pasteIntoDigest(upper(kAbcSha256).replace(1, 1, "1")); }, "", false},
        {"algorithm ticked", Hash, [&] { ui.clickText("SHA-512"); }, "", false},
        {"key typed", Signature, [&] { typeInto(keyField, otherKey); }, "", false},
        {"key chosen with Browse", Signature,
         [&] {
             dialog.chooses(otherKey);
             ui.click(browseBeside(ui, "Public Key File"));
         },
         "", false},
        {"signature typed", Signature, [&] { typeInto(sigField, sig + "x"); }, "", false},
        {"signature chosen with Browse", Signature,
         [&] {
             dialog.chooses(otherKey);
             ui.click(browseBeside(ui, "Signature File"));
         },
         "", false},
        {"tab switched", Hash, [&] { openTab(Signature); }, "kept", true},
        {"the other tab's key typed", Hash,
         [&] {
             openTab(Signature);
             typeInto(keyField, otherKey);
         },
         "kept", true},
        {"the other tab's digest typed", Signature,
         [&] {
             openTab(Hash);
             ui.click(hashFieldEnd());
             ui.type("0");
         },
         "kept", true},
    };
    for (const auto& c : cases) {
        for (const bool green : {true, false}) {
            SCOPED_TRACE(std::string(c.change) + (green ? " after a green verdict" : " after a red verdict"));
            // The inputs as a verdict needs them, then the verdict.
            openTab(c.tab);
            std::string verdict;
            if (c.tab == Hash) {
                select(abc);
                pasteIntoDigest(green ? kAbcSha256 : std::string(kAbcSha256).replace(0, 1, "c"));
                ui.frame();
                ui.clickText("Verify Hash");
                verdict = green ? "Hash matches. File integrity verified." : "Hash mismatch. File may have been modified.";
            } else {
                select(green ? data : forged);
                typeInto(keyField, pub);
                typeInto(sigField, sig);
                ui.clickText("Verify Signature");
                verdict = green ? "Signature valid. File is authentic."
                                : "Signature invalid. File may have been tampered with.";
            }
            ui.frame();
            ASSERT_TRUE(shownIn(verdict, green ? kResultGreen : kResultRed)) << ui.dump();

            c.make();
            ui.frame();
            if (c.kept) {
                EXPECT_TRUE(shownIn(verdict, green ? kResultGreen : kResultRed)) << ui.dump();
                EXPECT_EQ(outputDetail, c.tab == Hash ? kAbcSha256 : "");
                EXPECT_EQ(lastResult, static_cast<int32_t>(green ? VerificationStatus::Success
                                                                 : c.tab == Hash ? VerificationStatus::HashMismatch
                                                                                 : VerificationStatus::SignatureInvalid));
                continue;
            }
            EXPECT_FALSE(ui.shows(verdict)) << ui.dump();
            // The computed digest goes with the verdict it belonged to; a new
            // file's line has what to do next under it instead.
            EXPECT_EQ(outputDetail, c.after.empty() ? "" : kNextAfterSelecting);
            EXPECT_EQ(yBelowPanel(kAbcSha256, ImGui::GetStyle().Colors[ImGuiCol_Text]), -1) << ui.dump();
            EXPECT_EQ(outputMessage, c.after);
            EXPECT_EQ(lastResult, kNoVerdict);
            if (!c.after.empty()) {
                EXPECT_TRUE(shownIn(c.after, kResultAmber)) << ui.dump();
            }
        }
    }
}

// A path chosen with either Browse lands in that Browse's field and in no
// other. The key's dialog offers public keys, the signature's signatures,
// under the names publishers give them (a key named signer.pub among them),
// and each offers every file too.
TEST_F(SignatureTab, ChosenPathFillsTheFieldBesideItsBrowse) {
    DialogStandIn dialog;
    const struct {
        const char* label;
        const char* filter;
        bool keyField;  // the Browse's own field is the key's, else the signature's
    } cases[] = {
        {"Public Key File",
         "--file-filter=Public keys | *.[pP][eE][mM] *.[pP][uU][bB] *.[aA][sS][cC] *.[gG][pP][gG] *.[kK][eE][yY]\n"
         "--file-filter=All files | *\n",
         true},
        {"Signature File",
         "--file-filter=Signatures | *.[sS][iI][gG] *.[sS][iI][gG][nN] *.[aA][sS][cC] *.[gG][pP][gG] *.[mM][iI][nN][iI][sS][iI][gG]\n"
         "--file-filter=All files | *\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ImVec2 own = c.keyField ? keyField : sigField;
        const ImVec2 other = c.keyField ? sigField : keyField;
        typeInto(own, "typed before");
        typeInto(other, "left alone");
        const std::string chosen = dir.write(std::string("chosen for ") + c.label, "x");
        dialog.chooses(chosen);
        ui.click(browseBeside(ui, c.label));
        ui.frame();
        EXPECT_NE(dialog.lastArguments().find(c.filter), std::string::npos) << dialog.lastArguments();
        // Text drawn inside a field's frame is that field's text.
        const DrawnText* shown = ui.findText(chosen);
        ASSERT_NE(shown, nullptr) << ui.dump();
        EXPECT_NEAR(shown->pos.y, own.y, 12.0f);
        EXPECT_FALSE(ui.shows("typed before"));
        const DrawnText* kept = ui.findText("left alone");
        ASSERT_NE(kept, nullptr) << ui.dump();
        EXPECT_NEAR(kept->pos.y, other.y, 12.0f);
    }
}

TEST_F(SignatureTab, ChosenPathThatDoesNotFitTheFieldIsRefused) {
    DialogStandIn dialog;
    select(data);
    std::ifstream in(sig, std::ios::binary);
    const std::string signature((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    typeInto(keyField, pub);

    // 511 bytes and the terminating NUL fill the field exactly.
    dialog.chooses(fileWithPathLength(dir, 511, 'a', signature));
    ui.click(browseBeside(ui, "Signature File"));
    ui.clickText("Verify Signature");
    EXPECT_EQ(outputMessage, "Signature valid. File is authentic.");

    // One more byte is refused: the field keeps the path it had. Neither the
    // long path (no signature in it) nor that path cut short (no such file)
    // would verify.
    dialog.chooses(fileWithPathLength(dir, 512, 'b', "not a signature"));
    ui.click(browseBeside(ui, "Signature File"));
    EXPECT_EQ(outputMessage, "That path is too long for the field.");
    EXPECT_EQ(outputDetail, "It holds 511 bytes at most: move the file to a shorter path.");
    ui.clickText("Verify Signature");
    EXPECT_EQ(outputMessage, "Signature valid. File is authentic.");
}

// A file dropped onto a path field fills that field, as Browse beside it
// does, and takes the verdict away as typing does; dropped anywhere else it
// is not the field's (the frame loop then makes it the file to check).
TEST_F(SignatureTab, DropsFillTheFieldTheyLandOn) {
    select(data);
    const DrawnText* label = ui.findText("Public Key File");
    ASSERT_NE(label, nullptr);
    const ImVec2 onLabel(label->pos.x + 5, label->pos.y + 5);
    const DrawnText* verify = ui.findText("Verify Signature");
    ASSERT_NE(verify, nullptr);
    const ImVec2 onVerify(verify->pos.x + 5, verify->pos.y + 5);
    const struct {
        const char* where;
        ImVec2 at;
        bool takes;
        bool keyField;
    } cases[] = {
        {"key field", keyField, true, true},
        {"signature field", sigField, true, false},
        {"the key field's label", onLabel, false, false},
        {"Verify Signature", onVerify, false, false},
        {"below the panel", ImVec2(600, 700), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        typeInto(keyField, pub);
        typeInto(sigField, sig);
        ui.clickText("Verify Signature");
        ASSERT_EQ(outputMessage, "Signature valid. File is authentic.");
        const std::string dropped = dir.write("dropped.bin", "x");
        EXPECT_EQ(dropIntoField(c.at.x, c.at.y, dropped), c.takes);
        ui.frame();
        EXPECT_TRUE(ui.shows(c.takes && c.keyField ? dropped : pub)) << ui.dump();
        EXPECT_TRUE(ui.shows(c.takes && !c.keyField ? dropped : sig)) << ui.dump();
        // The verdict was about the fields as they were.
        EXPECT_EQ(outputMessage.empty(), c.takes);
    }
}

// A field being typed into keeps ImGui's own copy of its text: a drop onto it
// must still win, now and in the frames after.
TEST_F(SignatureTab, DropOntoTheFieldBeingEditedReplacesItsText) {
    select(data);
    typeInto(sigField, sig);
    ui.click(keyField);
    ui.pressKey(ImGuiKey_A, true);
    ui.type("half typed");
    ASSERT_TRUE(ui.shows("half typed"));
    ASSERT_TRUE(dropIntoField(keyField.x, keyField.y, pub));
    for (int frame = 0; frame < 3; ++frame) ui.frame();
    EXPECT_TRUE(ui.shows(pub)) << ui.dump();
    EXPECT_FALSE(ui.shows("half typed"));
    ui.clickText("Verify Signature");
    EXPECT_EQ(outputMessage, "Signature valid. File is authentic.");
}

// On the digest tab no field takes a dropped file: it is the file to check.
TEST_F(Tabs, NoFieldOfTheDigestTabTakesADrop) {
    ui.frame();
    for (const ImVec2 at : {hashFieldEnd(), ImVec2(600, 100), ImVec2(600, 700)}) {
        EXPECT_FALSE(dropIntoField(at.x, at.y, dir.write("x", "x"))) << at.x << ", " << at.y;
    }
}

// Enter in either path field presses Verify Signature.
TEST_F(SignatureTab, EnterInAPathFieldVerifies) {
    select(data);
    typeInto(keyField, pub);
    typeInto(sigField, sig);
    for (const ImVec2 field : {keyField, sigField}) {
        outputMessage.clear();
        ui.click(field);
        ui.pressKey(ImGuiKey_Enter);
        runCheckAskedFor();
        EXPECT_EQ(outputMessage, "Signature valid. File is authentic.") << field.y;
    }
}

TEST_F(SignatureTab, ExitQueuesAQuitRequest) {
    ASSERT_FALSE(quitQueued());
    ui.clickText("Exit");
    EXPECT_TRUE(quitQueued());
}

}  // namespace

// The Hash tab with a checksum list as the source of the expected digest:
// the list's line for the file shown before any check, the whole chain
// (the list's signature, then the file's digest) behind Verify Hash, and
// every change of an input taking the verdict away.
class ListSource : public Tabs {
protected:
    void SetUp() override {
        Tabs::SetUp();
        ui.clickText("Hash Verification");
        chooseSource(false);
        ASSERT_TRUE(ui.shows("List's key")) << ui.dump();
        // The three path fields are the widest frames in the field colour
        // (the source's two round buttons are drawn in it too), list first.
        std::vector<Box> frames;
        for (const Box& b : ui.quadsOfColour(packed(ImGui::GetStyle().Colors[ImGuiCol_FrameBg]))) {
            if (b.max.x - b.min.x > 200) frames.push_back(b);
        }
        ASSERT_EQ(frames.size(), 3u) << ui.dump();
        std::sort(frames.begin(), frames.end(), [](const Box& a, const Box& b) { return a.min.y < b.min.y; });
        for (int i = 0; i < 3; ++i) field[i] = ImVec2(frames[i].max.x - 20, (frames[i].min.y + frames[i].max.y) * 0.5f);
        for (int i = 0; i < 3; ++i) typeInto(i, "");
    }
    void TearDown() override {
        // The fields and the choice outlive a test: the next ones start from pasted text.
        for (int i = 0; i < 3; ++i) typeInto(i, "");
        chooseSource(true);
        Tabs::TearDown();
    }
    // The source's two round buttons share one line of text, "Pasted text"
    // first; the choice ends at the panel's right edge.
    void chooseSource(bool pasted) {
        ui.frame();
        const std::vector<DrawnText> texts = ui.texts();  // held: choice points into it
        const DrawnText* choice = nullptr;
        for (const DrawnText& t : texts) {
            if (t.text.rfind("Pasted text", 0) == 0) choice = &t;
        }
        ASSERT_NE(choice, nullptr) << ui.dump();
        const float y = choice->pos.y + ImGui::GetTextLineHeight() * 0.5f;
        if (pasted) {
            ui.click(ImVec2(choice->pos.x + ImGui::CalcTextSize("Pasted text").x * 0.5f, y));
        } else {
            Box panel{};
            ASSERT_TRUE(ui.boundsOfColour(kTabPanelFill, panel));
            const float right = panel.max.x - ImGui::GetStyle().WindowPadding.x;
            ui.click(ImVec2(right - ImGui::CalcTextSize("Checksum list").x * 0.5f, y));
        }
        ui.frame();
    }
    void typeInto(int which, const std::string& text) {
        ui.click(field[which]);
        ui.pressKey(ImGuiKey_A, true);
        if (text.empty()) {
            ui.pressKey(ImGuiKey_Delete);
        } else {
            ui.type(text);
        }
        ui.click(ImVec2(1100, 780));  // elsewhere: the field lets go, and the list's line is looked for
        ui.frame();
    }
    enum { kList = 0, kKey = 1, kSignature = 2 };
    ImVec2 field[3];
    const std::string signedLists = QV_TESTS_DIR "/fixtures/signed_lists/";
};

TEST_F(ListSource, TheLineIsShownThenTheChainIsVerified) {
    select(signedLists + "b.iso");
    typeInto(kList, signedLists + "SHA256SUMS");
    EXPECT_TRUE(ui.shows("Line 2 of SHA256SUMS: SHA-256")) << ui.dump();
    EXPECT_TRUE(ui.shows("98fbcf441ab6e05b6dc2b32a3b01953ac40e8eab913555aeb566b2ceaab892d5")) << ui.dump();
    // The detached signature beside the list is offered, not taken unasked.
    EXPECT_TRUE(ui.shows("SHA256SUMS.gpg lies beside the list.")) << ui.dump();

    // With no key, the digest is compared and the line under it says the
    // list's signature was not checked.
    ui.clickText("Verify Hash");
    ui.frame();
    EXPECT_TRUE(shownIn("Hash matches. File integrity verified.", kResultGreen)) << ui.dump();
    EXPECT_NE(outputDetail.find("The signature of SHA256SUMS was not checked"), std::string::npos) << outputDetail;

    // Naming the key takes the verdict away; with the offered signature the
    // whole chain holds, and the signer is named as on the Signature tab.
    typeInto(kKey, signedLists + "release.asc");
    EXPECT_EQ(lastResult, kNoVerdict);
    ui.clickText("Use it");
    ui.frame();
    EXPECT_NE(ui.dump().find(signedLists + "SHA256SUMS.gpg"), std::string::npos) << ui.dump();
    ui.clickText("Verify Hash");
    ui.frame();
    EXPECT_TRUE(shownIn("Hash matches. File integrity verified.", kResultGreen)) << ui.dump();
    EXPECT_NE(outputDetail.find("Key fingerprint 8072 EDEC 0CAC 36F5 ABD9  5102 980A 5F22 224B 0A34"),
              std::string::npos)
        << outputDetail;

    // A list changed after it was signed, in another file's line: red, and
    // no digest compared, though this file's own line is as signed.
    select(signedLists + "a.iso");
    typeInto(kList, signedLists + "SHA256SUMS-changed");
    ui.clickText("Verify Hash");
    ui.frame();
    EXPECT_EQ(lastResult, resultCode(VerificationStatus::ListSignatureInvalid)) << outputMessage;
    EXPECT_TRUE(shownIn(outputMessage, kResultRed)) << ui.dump();
}

TEST_F(ListSource, AListWithoutTheFilesLineSaysSo) {
    select(signedLists + "signers.txt");
    typeInto(kList, signedLists + "SHA256SUMS");
    EXPECT_TRUE(ui.shows("SHA256SUMS has no line for signers.txt.")) << ui.dump();
    ui.clickText("Verify Hash");
    ui.frame();
    EXPECT_EQ(lastResult, resultCode(VerificationStatus::ListHasNoLine));
    EXPECT_GT(yBelowPanel("SHA256SUMS has no line for signers.txt.", kResultAmber), 0) << ui.dump();
}

// The list's Browse offers what publishers name their lists, and fills the
// list's field alone.
TEST_F(ListSource, BrowseOffersChecksumLists) {
    DialogStandIn dialog;
    const std::string chosen = dir.write("SHA512SUMS", "x");
    dialog.chooses(chosen);
    ui.click(browseBeside(ui, "Checksum list"));
    ui.frame();
    EXPECT_NE(dialog.lastArguments().find("--file-filter=Checksum lists | *[sS][uU][mM][sS]* *.[sS][hH][aA]256 "
                                          "*.[sS][hH][aA]512 *.[sS][hH][aA]1 *.[mM][dD]5 *[cC][hH][eE][cC][kK][sS][uU][mM]* "
                                          "*.[tT][xX][tT] *.[aA][sS][cC]\n--file-filter=All files | *\n"),
              std::string::npos)
        << dialog.lastArguments();
    const std::string shown = ui.dump();
    EXPECT_NE(shown.find("Browse  " + chosen + "]"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[List's key]\n  [Browse]\n"), std::string::npos) << shown;  // its field still empty
}

