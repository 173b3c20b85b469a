#pragma once
// A stand-in for the desktop's file dialog: a folder that is the whole PATH
// while it lives, holding a "zenity" script that answers as the test says.

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "temp_dir.h"

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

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
