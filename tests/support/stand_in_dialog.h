#pragma once
// The desktop-test toolkit's stand-in for the desktop's file dialogs
// (tests/program/stand_in_dialog.sh): a folder that is the whole PATH while it
// lives, holding copies of the script named after the dialog programs, each
// answering as the test says.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "scoped_env.h"
#include "temp_dir.h"

class DialogStandIn {
public:
    DialogStandIn() : path_("PATH", bin_.path()) {}

    // Installs the stand-in as `name` (again, if it is there), running the
    // shell text `action` when started: what the dialog does.
    void answer(const std::string& name, const std::string& action) {
        const std::string copy = program(name);
        std::filesystem::copy_file(QV_TESTS_DIR "/program/stand_in_dialog.sh", copy,
                                   std::filesystem::copy_options::overwrite_existing);
        chmod(copy.c_str(), 0755);
        std::ofstream(copy + ".answer") << action << "\n";
    }
    // The next dialogs print path and succeed, as a confirmed choice does.
    void chooses(const std::string& path) { answer("zenity", "printf '%s\\n' '" + path + "'\nexit 0"); }
    // The next dialogs print nothing and fail, as a cancel does.
    void cancels() { answer("zenity", "exit 1"); }

    // Where the stand-in named `name` is installed.
    std::string program(const std::string& name) const { return bin_.file(name); }
    // The file in which it records its arguments, one a line; there once it ran.
    std::string argumentsFile(const std::string& name) const { return program(name) + ".args"; }
    // The arguments the last zenity was given, one a line.
    std::string lastArguments() const {
        std::ifstream in(argumentsFile("zenity"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    TempDir bin_;
    ScopedEnv path_;
};
