// The real player under a real X server (Xvfb) with a window manager (openbox), driven by
// xdotool: window geometry and style, the black client area, and the quit confirmation.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Bitmap.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool OnPath(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; returns its standard output.
std::string Shell(const std::string& command) {
    std::string out;
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Starts a program in the background. fd3 (if >= 0) becomes its descriptor 3; its output goes
// to log. extraEnv entries are NAME=value.
pid_t Spawn(const std::vector<std::string>& args, const std::string& log, int fd3 = -1, const std::string& cwd = {},
            const std::vector<std::string>& extraEnv = {}) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (fd3 >= 0 && fd3 != 3) {
        dup2(fd3, 3);
        close(fd3);
    }
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    for (const std::string& e : extraEnv) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

int InfoValue(const std::string& info, const std::string& key) {
    const std::size_t at = info.find(key);
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + key.size());
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        for (const char* tool : {"openbox", "xdotool", "xwininfo", "xprop", "import", "convert"})
            ASSERT_TRUE(OnPath(tool)) << tool << " is missing (scripts/install-deps.sh)";
        work_ = fs::path(ORV_BINARY_DIR) / "e2e";
        fs::create_directories(work_);

        // Xvfb picks a free display number itself and writes it to descriptor 3.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        xvfb_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                      (work_ / "xvfb.log").string(), fds[1]);
        close(fds[1]);
        std::string number;
        pollfd pfd{fds[0], POLLIN, 0};
        while (number.find('\n') == std::string::npos && poll(&pfd, 1, 10000) > 0) {
            char c[16];
            const ssize_t n = read(fds[0], c, sizeof c);
            if (n <= 0) break;
            number.append(c, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        display_ = ":" + Words(number).at(0);
        setenv("DISPLAY", display_.c_str(), 1);

        openbox_ = Spawn({"openbox"}, (work_ / "openbox.log").string());
        ASSERT_TRUE(WaitFor([] { return Shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
                                         std::string::npos; },
                            10s))
            << "openbox did not start";
    }

    void TearDown() override {
        for (pid_t* pid : {&player_, &openbox_, &xvfb_}) {
            if (*pid <= 0) continue;
            kill(*pid, pid == &player_ ? SIGKILL : SIGTERM);
            waitpid(*pid, nullptr, 0);
            *pid = -1;
        }
    }

    std::vector<std::string> Windows() { return Words(Shell("xdotool search --onlyvisible --name '^ORVANTIS$'")); }

    bool PlayerRunning() {
        int status = 0;
        const pid_t r = waitpid(player_, &status, WNOHANG);
        if (r == player_) {
            exitStatus_ = status;
            player_ = -1;
        }
        return player_ > 0;
    }

    // The dialog: a visible "ORVANTIS" window other than the main one.
    std::string WaitForDialog(const std::string& main) {
        std::string dialog;
        WaitFor(
            [&] {
                for (const std::string& w : Windows())
                    if (w != main) dialog = w;
                return !dialog.empty();
            },
            5s);
        return dialog;
    }

    fs::path work_;
    std::string display_;
    pid_t xvfb_ = -1, openbox_ = -1, player_ = -1;
    int exitStatus_ = -1;
};

} // namespace

TEST_F(MainWindowTest, FixedCentredBlackWindowAsksBeforeQuitting) {
    // Started from another working directory, with the real X backend.
    player_ = Spawn({std::string(ORV_RUN_DIR) + "/orvantis"}, (work_ / "player.log").string(), -1, "/",
                    {"QT_QPA_PLATFORM=xcb"});
    std::vector<std::string> windows;
    ASSERT_TRUE(WaitFor([&] { return !(windows = Windows()).empty(); }, 10s)) << "no window titled ORVANTIS";
    ASSERT_EQ(windows.size(), 1u);
    const std::string main = windows[0];

    // Client area 600 x 420; the whole window (frame included) centred on the 1024 x 768 screen.
    std::string info;
    const bool centred = WaitFor(
        [&] {
            info = Shell("xwininfo -id " + main);
            const std::vector<std::string> ext = Words(Shell("xprop -id " + main + " _NET_FRAME_EXTENTS | tr -d ,"));
            // "_NET_FRAME_EXTENTS(CARDINAL) = left right top bottom"
            if (ext.size() < 6) return false;
            const int l = std::atoi(ext[2].c_str()), r = std::atoi(ext[3].c_str());
            const int t = std::atoi(ext[4].c_str()), b = std::atoi(ext[5].c_str());
            const int x = InfoValue(info, "Absolute upper-left X:") - l;
            const int y = InfoValue(info, "Absolute upper-left Y:") - t;
            const int w = InfoValue(info, "Width:") + l + r, h = InfoValue(info, "Height:") + t + b;
            return std::abs(2 * x + w - 1024) <= 2 && std::abs(2 * y + h - 768) <= 2;
        },
        5s);
    EXPECT_EQ(InfoValue(info, "Width:"), 600);
    EXPECT_EQ(InfoValue(info, "Height:"), 420);
    EXPECT_TRUE(centred) << info;

    // Not resizable, minimise only.
    const std::string hints = Shell("xprop -id " + main + " WM_NORMAL_HINTS _NET_WM_ALLOWED_ACTIONS");
    EXPECT_NE(hints.find("minimum size: 600 by 420"), std::string::npos) << hints;
    EXPECT_NE(hints.find("maximum size: 600 by 420"), std::string::npos) << hints;
    EXPECT_NE(hints.find("_NET_WM_ACTION_MINIMIZE"), std::string::npos) << hints;
    EXPECT_EQ(hints.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << hints;
    EXPECT_EQ(hints.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << hints;
    Shell("xdotool windowsize " + main + " 800 600");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(InfoValue(Shell("xwininfo -id " + main), "Width:"), 600);

    // The client area on screen is black, pixel for pixel.
    const fs::path png = work_ / "main-window.png", bmp = work_ / "main-window.bmp";
    Shell("import -window " + main + " " + png.string());
    Shell("convert " + png.string() + " -type TrueColor BMP3:" + bmp.string());
    platform::TBitmap shot;
    shot.LoadFromFile(bmp.string());
    ASSERT_EQ(shot.Width(), 600);
    ASSERT_EQ(shot.Height(), 420);
    int nonBlack = 0;
    for (int y = 0; y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x)
            if (shot.Canvas()->Pixel(x, y) != platform::clBlack) ++nonBlack;
    EXPECT_EQ(nonBlack, 0);

    // Alt+F4 asks; Return answers the default button, No: the player keeps running.
    Shell("xdotool windowactivate --sync " + main + " key alt+F4");
    std::string dialog = WaitForDialog(main);
    ASSERT_FALSE(dialog.empty()) << "no confirmation box";
    EXPECT_NE(Shell("xprop -id " + dialog + " WM_TRANSIENT_FOR").find("window id"), std::string::npos);
    Shell("import -window root " + (work_ / "quit-box.png").string());
    Shell("xdotool windowactivate --sync " + dialog + " key Return");
    EXPECT_TRUE(WaitFor([&] { return Windows().size() == 1; }, 5s));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(PlayerRunning());
    EXPECT_EQ(Windows(), std::vector<std::string>{main});

    // A second Alt+F4 answered Yes (Tab moves from the default No to Yes) ends it with status 0.
    Shell("xdotool windowactivate --sync " + main + " key alt+F4");
    dialog = WaitForDialog(main);
    ASSERT_FALSE(dialog.empty()) << "no confirmation box the second time";
    Shell("xdotool windowactivate --sync " + dialog + " key Tab Return");
    ASSERT_TRUE(WaitFor([&] { return !PlayerRunning(); }, 10s)) << "the player did not end";
    ASSERT_TRUE(WIFEXITED(exitStatus_));
    EXPECT_EQ(WEXITSTATUS(exitStatus_), 0);
}
