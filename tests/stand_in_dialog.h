#pragma once
// A stand-in for the desktop's file dialog: a folder that is the whole PATH
// while it lives, holding a "zenity" script that answers as the test says.

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "scoped_env.h"
#include "temp_dir.h"

class StandInDialog {
public:
    StandInDialog() : path_("PATH", bin_.path()) { cancels(); }

    // The next dialogs print path and succeed, as a confirmed choice does.
    void chooses(const std::string& path) {
        write("printf '%s\\n' '" + path + "'\nexit 0\n");
    }
    // The next dialogs print nothing and fail, as a cancel does.
    void cancels() { write("exit 1\n"); }
    // The filters the last dialog was given, one argument a line.
    std::string lastArguments() const {
        std::ifstream in(bin_.file("args"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    void write(const std::string& body) {
        const std::string script = bin_.file("zenity");
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << bin_.file("args")
                              << "'\n"
                              << body;
        chmod(script.c_str(), 0755);
    }

    TempDir bin_;
    ScopedEnv path_;
};
