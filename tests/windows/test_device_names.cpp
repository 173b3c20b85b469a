// Windows device names: a reserved name (NUL, CON, COM1 ...) or a path in the
// device namespace is refused on its text, before it is looked at or opened,
// whatever it is meant as (the file to check, its signature, the key). Wine
// gives NUL, CON and COM1 the attributes of an ordinary file, so only the
// refusal on the text keeps them from being opened; the seam's hook, which
// runs between the look and the open, shows whether one got that far.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_map.h"
#include "file_map_seam.h"
#include "temp_dir.h"
#include "verifier.h"

namespace {

std::vector<std::string> gLooked;  // every path that passed the look, in order
void recordLook(const std::string& path) { gLooked.push_back(path); }

std::string joined(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& p : paths) text += "\n  " + p;
    return text;
}

class DeviceNames : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        gLooked.clear();
        platform::TestSeam::setLookedHook(recordLook);
    }
    void TearDown() override { platform::TestSeam::setLookedHook(nullptr); }

    TempDir dir_;
};

TEST_F(DeviceNames, RefusedBeforeTheyAreLookedAtOrOpened) {
    const std::string in = dir_.path();
    const std::string plain = dir_.write("plain.txt", "x");
    const std::string names[] = {
        // Each reserved name, in any letter case.
        "NUL", "nul", "Con", "PRN", "aux", "CONIN$", "conout$",
        "COM1", "com9", "LPT1", "Lpt9", "COM0", "LPT0",
        // The superscript digits Windows counts as digits, in UTF-8.
        "COM\xC2\xB9", "LPT\xC2\xB3",
        // With an extension, trailing dots or spaces, or a stream.
        "NUL.txt", "con.tar.gz", "AUX.", "NUL...", "PRN ", "NUL .txt", "COM1 . .", "CON:", "com2:stream",
        // As the last part of a path, in a folder that exists or not, with
        // either kind of slash, or on a drive's current folder.
        in + "\\NUL", in + "/nul.txt", in + "\\no such folder\\COM3.log", "C:NUL", "C:\\com4",
        // The device namespace, and paths handed to the kernel as they are
        // (even one that names a regular file).
        "\\\\.\\NUL", "\\\\.\\COM1", "//./nul", "\\\\.\\C:", "\\\\.\\PhysicalDrive0",
        "\\\\?\\" + plain, "//?/" + plain, "\\??\\" + plain,
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        platform::InputFile file;
        EXPECT_FALSE(file.open(name));
        EXPECT_EQ(file.native(), -1);
    }
    EXPECT_TRUE(gLooked.empty()) << "looked at, to be opened next:" << joined(gLooked);
}

// Names that only look like devices are ordinary files.
TEST_F(DeviceNames, FilesNamedLikeThemStillOpen) {
    const char* const names[] = {"CONSOLE.txt", "NULL", "nul_file.txt", "xNUL.txt", "COM10.txt", "LPT.txt",
                                 "COMA.log",    "AUXILIARY.dat", "report.nul", "beacon.txt"};
    std::vector<std::string> opened;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string path = dir_.write(name, "x");
        platform::InputFile file;
        EXPECT_TRUE(file.open(path));
        if (file.native() != -1) opened.push_back(path);
    }
    EXPECT_EQ(gLooked, opened);
}

// Every role a path plays in a check meets the same refusal, each with its
// own sentence.
TEST_F(DeviceNames, RefusedInEveryRole) {
    const std::string data = dir_.write("data.bin", "data");
    const std::string signature = dir_.write("data.sig", "signature");
    const std::string emptySha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    const struct {
        const char* role;
        VerificationOutput output;
        const char* message;
    } cases[] = {
        {"digest's data file", Verifier::verifyHash("NUL", emptySha256, "SHA256"), "Failed to read file."},
        {"signature's data file", Verifier::verifySignature("COM1", signature, signature), "Failed to read file."},
        {"signature file", Verifier::verifySignature(data, "con.sig", signature), "Failed to read signature file."},
        {"public key file", Verifier::verifySignature(data, signature, "lpt1.pem"),
         "Failed to open public key file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        EXPECT_EQ(c.output.status, VerificationStatus::FileError);
        EXPECT_EQ(c.output.message, c.message);
    }
    for (const std::string& path : gLooked) {
        EXPECT_TRUE(path == data || path == signature) << "looked at, to be opened next: " << path;
    }
}

}  // namespace
