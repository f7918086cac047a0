// The real player's command line and its refusals, which all come before any window: run with no
// display at all, each must still answer with its text and status.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Result {
    // Stays -1 when the run did not end by a normal exit, so it cannot match an expected status of
    // 0, 1 or 2.
    int status = -1;
    std::string out, err;
};

// Makes one shell word of s: within single quotes only the quote itself is special, so each one
// closes the string, adds an escaped quote and reopens it. For example, it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
    std::string q(1, '\'');
    for (char c : s) {
        if (c == '\'')
            q.append("'\\''");
        else
            q.push_back(c);
    }
    q.push_back('\'');
    return q;
}

// A file that cannot be opened reads as an empty string.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the built player from the root folder without any display; env is "NAME=value ..." to add.
Result RunPlayer(const std::vector<std::string>& args, const std::string& env = "") {
    // The process id keeps test programs running at the same time apart; calls within one process
    // reuse the path, so each removes it when done.
    const fs::path dir = fs::temp_directory_path() / ("orv-cmdline-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The display variables are unset first and env's assignments applied after, so a case can set
    // one of them again. env goes in unquoted so that the shell splits it into separate
    // assignments. A player still running after 30 seconds is stopped, and timeout then reports
    // 124.
    std::string cmd = "cd / && timeout 30 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + env + " " +
                      Quoted(std::string(ORV_RUN_DIR) + "/orvantis");
    for (const std::string& a : args) cmd.append(" ").append(Quoted(a));
    cmd += " >" + Quoted((dir / "out").string()) + " 2>" + Quoted((dir / "err").string());
    const int raw = std::system(cmd.c_str());
    Result r;
    // std::system returns a wait status, not an exit code, so it has to be unpacked.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Slurp(dir / "out");
    r.err = Slurp(dir / "err");
    fs::remove_all(dir);
    return r;
}

// A display number no X server listens on.
std::string UnusedDisplay() {
    // Counts up from 250 until /tmp/.X11-unix has no socket of that number: if X250 exists and
    // X251 does not, the result is ":251".
    for (int n = 250;; ++n) {
        const std::string number = std::to_string(n);
        if (!fs::exists(fs::path("/tmp/.X11-unix") / ("X" + number))) return std::string(":").append(number);
    }
}

}  // namespace

TEST(PlayerCommandLine, AnswersWithoutAWindow) {
    // Must differ from RunPlayer's own folder, which is deleted after every run while these
    // arguments are still needed.
    const fs::path dir = fs::temp_directory_path() / ("orv-cmdline-args-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // player sees it.
    std::ofstream(dir / "file") << "x";
    const std::string file = (dir / "file").string(), missing = (dir / "missing").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string outStart;  // stdout begins with it
        std::string err;       // stderr, exactly
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: orvantis [OPTION]... [TITLE [SUBFOLDER]]\n", ""},
        {{"-h"}, 0, "Usage: orvantis [OPTION]... [TITLE [SUBFOLDER]]\n", ""},
        {{"--version"}, 0, "orvantis 0.", ""},
        {{"--bogus"}, 2, "", "orvantis: unknown option \"--bogus\" (see orvantis --help)\n"},
        {{file}, 2, "", "orvantis: \"" + file + "\" is not a folder, disc image or archive\n"},
        {{missing}, 2, "", "orvantis: no folder \"" + missing + "\"\n"},
        {{"/", "/", "/"},
         2,
         "",
         "orvantis: one title and one sub-folder at most, but \"/\", \"/\" and \"/\" given (see orvantis --help)\n"},
        {{dir.string(), "nothing"}, 2, "", "orvantis: no folder \"" + dir.string() + "/nothing\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Result r = RunPlayer(c.args);
        EXPECT_EQ(r.status, c.status);
        // Searching backwards from position 0 can match only at the start; an empty outStart
        // matches any output.
        EXPECT_EQ(r.out.rfind(c.outStart, 0), 0u) << r.out;
        EXPECT_EQ(r.err, c.err);
    }
    fs::remove_all(dir);
}

TEST(PlayerCommandLine, NoDisplayIsOneLineAndStatusOne) {
    const std::string line = "orvantis: cannot open a display (DISPLAY / WAYLAND_DISPLAY unset or unreachable)\n";
    struct Case {
        const char* what;
        std::string env;
    };
    const Case cases[] = {
        {"nothing set", ""},
        {"an X display nobody serves", "DISPLAY=" + UnusedDisplay()},
        {"a Wayland display nobody serves", "WAYLAND_DISPLAY=orv-no-such-wayland"},
        {"the X plugin asked for, no display", "QT_QPA_PLATFORM=xcb"},
    };
    // The window library's own lines about the failed connection are not passed on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = RunPlayer({}, c.env);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, line);
        EXPECT_EQ(r.out, "");
    }
}
