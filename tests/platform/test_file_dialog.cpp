// The open-file dialog: stand-in dialog programs first on PATH for every
// outcome, then the real zenity on its own X server, driven by xdotool.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "file_dialog.h"
#include "scoped_env.h"
#include "skip.h"
#include "stand_in_dialog.h"
#include "temp_dir.h"
#include "x_session.h"

namespace {

const FileFilter kAllFiles{"All Files", "*.*"};
const FileFilter kPemFiles{"PEM Files", "*.pem"};
const FileFilter kSigFiles{"Signature Files", "*.sig"};

// Debian's interpreter, which has the toolkit's X library (python3-xlib);
// another python3 first on PATH may not.
const char* const kPython = "/usr/bin/python3";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// The toolkit's stand-in dialog programs, alone on PATH, and a folder for
// the files they choose.
class StandInDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dialogs_.program("zenity").empty());
        ASSERT_FALSE(files_.path().empty());
    }

    void install(const std::string& name, const std::string& action) { dialogs_.answer(name, action); }

    std::string argsFile(const std::string& name) const { return dialogs_.argumentsFile(name); }
    std::vector<std::string> args(const std::string& name) const {
        return lines(readFile(argsFile(name)));
    }
    bool ran(const std::string& name) const {
        return std::filesystem::exists(argsFile(name));
    }

    DialogStandIn dialogs_;
    TempDir files_;
};

TEST_F(StandInDialog, ZenityOutcomes) {
    const std::string chosen = files_.write("report final \xc3\xa4.pdf", "x");
    const std::string readme = files_.write("README", "x");
    const std::string missing = files_.file("gone.txt");
    ASSERT_EQ(mkdir(files_.file("folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink(chosen.c_str(), files_.file("link").c_str()), 0);
    ASSERT_EQ(symlink(missing.c_str(), files_.file("dangling").c_str()), 0);
    ASSERT_EQ(mkfifo(files_.file("pipe").c_str(), 0644), 0);

    const struct {
        const char* what;
        std::string action;
        std::string expected;
    } cases[] = {
        {"chosen path, newline removed", "printf '%s\\n' '" + chosen + "'", chosen},
        {"no trailing newline", "printf '%s' '" + readme + "'", readme},
        {"link to a file", "printf '%s\\n' '" + files_.file("link") + "'", files_.file("link")},
        {"stderr output is not the result",
         "echo noise >&2; printf '%s\\n' '" + chosen + "'", chosen},
        {"cancel: nothing, exit 1", "exit 1", ""},
        {"path printed, exit 1", "printf '%s\\n' '" + chosen + "'; exit 1", ""},
        {"exit 0, nothing printed", "exit 0", ""},
        // What a full path names is found out where it is used, not here:
        // these reach the caller as they were answered.
        {"missing file", "printf '%s\\n' '" + missing + "'", missing},
        {"dangling link", "printf '%s\\n' '" + files_.file("dangling") + "'", files_.file("dangling")},
        {"folder", "printf '%s\\n' '" + files_.file("folder") + "'", files_.file("folder")},
        {"FIFO", "printf '%s\\n' '" + files_.file("pipe") + "'", files_.file("pipe")},
        {"relative path", "printf 'README\\n'", ""},
        {"two lines", "printf '%s\\n%s\\n' '" + chosen + "' '" + readme + "'", ""},
        {"killed after printing", "printf '%s\\n' '" + chosen + "'; kill -9 $$", ""},
    };
    // From the files' folder, so that the relative name would name a file.
    const std::filesystem::path workingDir = std::filesystem::current_path();
    std::filesystem::current_path(files_.path());
    for (const auto& c : cases) {
        install("zenity", c.action);
        EXPECT_EQ(openFileDialog(kAllFiles), c.expected) << c.what;
    }
    std::filesystem::current_path(workingDir);
}

// A filter narrower than every file comes with "All files" after it; several
// patterns stay in one filter.
TEST_F(StandInDialog, ZenityFilterArguments) {
    const std::string chosen = files_.write("key.PEM", "x");
    const std::string allFiles = "--file-filter=All files | *";
    const struct {
        FileFilter filter;
        std::vector<std::string> filterArguments;
    } cases[] = {
        {kAllFiles, {"--file-filter=All Files | *"}},
        {kPemFiles, {"--file-filter=PEM Files | *.[pP][eE][mM]", allFiles}},
        {kSigFiles, {"--file-filter=Signature Files | *.[sS][iI][gG]", allFiles}},
        {{"Keys", "*.pem  *.pub"}, {"--file-filter=Keys | *.[pP][eE][mM] *.[pP][uU][bB]", allFiles}},
    };
    install("zenity", "printf '%s\\n' '" + chosen + "'");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filterArguments.front());
        EXPECT_EQ(openFileDialog(c.filter), chosen);
        std::vector<std::string> expected{"--file-selection"};
        expected.insert(expected.end(), c.filterArguments.begin(), c.filterArguments.end());
        EXPECT_EQ(args("zenity"), expected);
    }
}

// The dialog runs with the user's environment as it is, standard error on /dev/null, and
// none of the program's own descriptors.
TEST_F(StandInDialog, ChildSurroundings) {
    const std::string chosen = files_.write("a.txt", "x");
    // Inheritable on purpose, and above the descriptors the child sets up.
    const int opened = open(chosen.c_str(), O_RDONLY);
    ASSERT_GE(opened, 0);
    const int leaked = fcntl(opened, F_DUPFD, 50);
    close(opened);
    ASSERT_GE(leaked, 50);
    const std::string report = files_.file("report");
    install("zenity",
            "{ echo \"$GSETTINGS_BACKEND $NO_AT_BRIDGE\"\n"
            "  [ /proc/$$/fd/2 -ef /dev/null ] && echo stderr-null\n"
            "  [ /proc/$$/fd/0 -ef /dev/null ] && echo stdin-null\n"
            "  [ -e /proc/$$/fd/" + std::to_string(leaked) + " ] && echo leaked\n"
            "} > '" + report + "'\n"
            "printf '%s\\n' '" + chosen + "'");
    {
        // The user's settings reach the dialog as they are.
        ScopedEnv gsettings("GSETTINGS_BACKEND", "dconf");
        ScopedEnv bridge("NO_AT_BRIDGE", "0");
        EXPECT_EQ(openFileDialog(kAllFiles), chosen);
    }
    close(leaked);
    EXPECT_EQ(lines(readFile(report)),
              (std::vector<std::string>{"dconf 0", "stderr-null", "stdin-null"}));
}

// A signal the program blocks is not the dialog's to ignore: the dialog must
// run with none blocked, or a SIGTERM from the session would never end it.
// The shell stand-in cannot show its mask, so this dialog is a Python one
// that reports its own, as the kernel gives it (SigBlk, in hexadecimal).
TEST_F(StandInDialog, ChildRunsWithNoSignalBlocked) {
    if (access(kPython, X_OK) != 0) {
        QV_SKIP() << kPython << " is not installed (scripts/install-deps.sh installs it)";
    }
    const std::string chosen = files_.write("a.txt", "x");
    const std::string report = files_.file("mask");
    const std::string zenity = dialogs_.program("zenity");
    std::ofstream(zenity) << "#!" << kPython << "\n"
                          << "with open('/proc/self/status') as status, open('" << report << "', 'w') as report:\n"
                          << "    report.write(''.join(l.split()[1] for l in status if l.startswith('SigBlk:')))\n"
                          << "print('" << chosen << "')\n";
    ASSERT_EQ(chmod(zenity.c_str(), 0755), 0);

    sigset_t terminate, callers;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &terminate, &callers), 0);
    const std::string result = openFileDialog(kAllFiles);
    sigset_t after;
    pthread_sigmask(SIG_SETMASK, &callers, &after);
    EXPECT_EQ(sigismember(&after, SIGTERM), 1) << "the caller's own mask was changed";
    EXPECT_EQ(result, chosen);
    EXPECT_EQ(readFile(report), "0000000000000000");
}

// Started without standard descriptors, the program's pipes take 0 to 3;
// the child must still get the pipe as its output.
TEST_F(StandInDialog, ClosedStandardDescriptors) {
    const std::string chosen = files_.write("a.txt", "x");
    install("zenity", "printf '%s\\n' '" + chosen + "'");
    int saved[3];
    for (int fd = 0; fd < 3; ++fd) {
        saved[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 10);
        ASSERT_GE(saved[fd], 0);
    }
    for (int fd = 0; fd < 3; ++fd) {
        close(fd);
    }
    const std::string result = openFileDialog(kAllFiles);
    for (int fd = 0; fd < 3; ++fd) {
        dup2(saved[fd], fd);
        close(saved[fd]);
    }
    EXPECT_EQ(result, chosen);
}

TEST_F(StandInDialog, WholeLongPath) {
    std::string dir = files_.path();
    const std::string part(60, 'd');
    for (int i = 0; i < 6; ++i) {
        dir += "/" + part;
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    }
    const std::string chosen = dir + "/" + std::string(120, 'f') + ".txt";
    std::ofstream(chosen) << "x";
    ASSERT_GT(chosen.size(), 500u);
    install("zenity", "printf '%s\\n' '" + chosen + "'");
    EXPECT_EQ(openFileDialog(kAllFiles), chosen);
}

TEST_F(StandInDialog, NoDialogProgram) {
    EXPECT_EQ(openFileDialog(kAllFiles), "");
}

TEST_F(StandInDialog, KdialogOnlyWithoutZenity) {
    const std::string chosen = files_.write("sig file.sig", "x");
    install("kdialog", "printf '%s\\n' '" + chosen + "'");
    EXPECT_EQ(openFileDialog(kSigFiles), chosen);
    // kdialog's filters are one argument, a line each, which the stand-in
    // records as two.
    const std::vector<std::string> kdialogArgs = args("kdialog");
    ASSERT_EQ(kdialogArgs.size(), 4u);
    EXPECT_EQ(kdialogArgs[0], "--getopenfilename");
    EXPECT_EQ(kdialogArgs[1], std::filesystem::current_path().string());
    EXPECT_EQ(kdialogArgs[2], "*.[sS][iI][gG]|Signature Files");
    EXPECT_EQ(kdialogArgs[3], "*|All files");

    EXPECT_EQ(openFileDialog(kAllFiles), chosen);
    EXPECT_EQ(args("kdialog").back(), "*|All Files");

    install("kdialog", "exit 1");
    EXPECT_EQ(openFileDialog(kAllFiles), "");

    // A zenity that ran and was cancelled is the answer; kdialog stays shut.
    std::filesystem::remove(argsFile("kdialog"));
    install("kdialog", "printf '%s\\n' '" + chosen + "'");
    install("zenity", "exit 1");
    EXPECT_EQ(openFileDialog(kAllFiles), "");
    EXPECT_TRUE(ran("zenity"));
    EXPECT_FALSE(ran("kdialog"));

    // So is a zenity that is there but cannot be started.
    ASSERT_EQ(chmod(dialogs_.program("zenity").c_str(), 0644), 0);
    EXPECT_EQ(openFileDialog(kAllFiles), "");
    EXPECT_FALSE(ran("kdialog"));
}

// ---- The real zenity ------------------------------------------------------

bool onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// Runs a program to its end and gives its exit status, or -1 when it could
// not start. Only for a program that ends itself: the toolkit's drivers
// give up when what they drive stops making progress.
int runToEnd(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Opens the dialog on another thread while the toolkit's zenity driver
// (tests/program/zenity.py, given driverArgs) works it from this one, and
// gives what the dialog returned. If driving fails, the X server goes away,
// which closes zenity, so the call always comes back.
std::string dialogDrivenBy(XSession& x, const std::vector<std::string>& driverArgs) {
    auto result = std::async(std::launch::async, [] { return openFileDialog(kAllFiles); });
    std::vector<std::string> command = {kPython, QV_TESTS_DIR "/program/zenity.py"};
    command.insert(command.end(), driverArgs.begin(), driverArgs.end());
    if (runToEnd(command) != 0) {
        ADD_FAILURE() << "the dialog could not be driven or did not close";
        x.stop();
    }
    return result.get();
}

TEST(RealZenity, TypedPathAndEscape) {
    for (const char* program : {"zenity", "Xvfb", "xdotool"}) {
        if (!onPath(program)) {
            QV_SKIP() << program << " is not installed (scripts/install-deps.sh installs it)";
        }
    }
    if (access(kPython, X_OK) != 0) {
        QV_SKIP() << kPython << " is not installed (scripts/install-deps.sh installs it)";
    }
    TempDir files;
    TempDir home;  // GTK's recent-files list and caches land here
    ASSERT_FALSE(files.path().empty());
    ASSERT_FALSE(home.path().empty());
    // xdotool types upper-case letters outside ASCII in lower case, so the
    // name keeps to lower-case ones.
    const std::string chosen = files.write("gr\xc3\xbc\xc3\x9f" "e bilder \xc3\xa4.txt", "x");

    XSession x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    ScopedEnv display("DISPLAY", x.display());
    ScopedEnv dataHome("XDG_DATA_HOME", home.path());
    ScopedEnv cacheHome("XDG_CACHE_HOME", home.path());
    ScopedEnv configHome("XDG_CONFIG_HOME", home.path());
    // Quiet GTK for the test: settings in memory, no accessibility bus to wait for.
    ScopedEnv gsettings("GSETTINGS_BACKEND", "memory");
    ScopedEnv bridge("NO_AT_BRIDGE", "1");

    EXPECT_EQ(dialogDrivenBy(x, {"--type", chosen, "--close", "Return"}), chosen);
    EXPECT_EQ(dialogDrivenBy(x, {"--close", "Escape"}), "");
}

}  // namespace
