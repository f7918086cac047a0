#pragma once
// A real X server (Xvfb, on a display number it picks itself) with a window manager (openbox)
// for the player under test, and the shell tools that drive and watch it (xdotool, xwininfo,
// xprop, ImageMagick).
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
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "support/TitleScreens.h"

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline bool OnPath(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; returns its standard output.
inline std::string Shell(const std::string& command) {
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
inline pid_t Spawn(const std::vector<std::string>& args, const std::string& log, int fd3 = -1,
                   const std::string& cwd = {}, const std::vector<std::string>& extraEnv = {}) {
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

// How long a wait may take before the test gives up on it. Every wait ends as soon as its
// condition holds (a window, a pixel, an exit), so this only bounds a failing test: it is
// generous because the desktop and the player may share a machine with a parallel build.
inline constexpr std::chrono::milliseconds kPatience = 90s;

inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = kPatience) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

inline std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

inline int InfoValue(const std::string& info, const std::string& key) {
    const std::size_t at = info.find(key);
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + key.size());
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        for (const char* tool : {"openbox", "xdotool", "xwininfo", "xprop", "import", "convert"})
            ASSERT_TRUE(OnPath(tool)) << tool << " is missing (scripts/install-deps.sh)";
        work_ = fs::path(ORV_BINARY_DIR) / "e2e";
        fs::create_directories(work_);
        // The player remembers its window per user: every test starts with nothing remembered.
        config_ = work_ / "config" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(config_);
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);

        // Xvfb picks a free display number itself and writes it to descriptor 3.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        xvfb_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen_, "-nolisten", "tcp"},
                      (work_ / "xvfb.log").string(), fds[1]);
        close(fds[1]);
        std::string number;
        pollfd pfd{fds[0], POLLIN, 0};
        while (number.find('\n') == std::string::npos && poll(&pfd, 1, static_cast<int>(kPatience.count())) > 0) {
            char c[16];
            const ssize_t n = read(fds[0], c, sizeof c);
            if (n <= 0) break;
            number.append(c, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        display_ = ":" + Words(number).at(0);
        setenv("DISPLAY", display_.c_str(), 1);

        // The server may announce its number a moment before it takes connections, and a window
        // manager that found no display exits: wait for the server, and start openbox again if
        // it went away.
        ASSERT_TRUE(WaitFor([] { return !Shell("xprop -root").empty(); })) << "Xvfb takes no connections";
        bool managed = false;
        for (int attempt = 0; attempt < 3 && !managed; ++attempt) {
            if (openbox_ > 0) {
                kill(openbox_, SIGTERM);
                waitpid(openbox_, nullptr, 0);
            }
            openbox_ = Spawn({"openbox"}, (work_ / "openbox.log").string());
            bool exited = false;
            managed = WaitFor([&] {
                          exited = waitpid(openbox_, nullptr, WNOHANG) == openbox_;
                          return exited ||
                                 Shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
                      }) &&
                      !exited;
            if (exited) openbox_ = -1;
        }
        ASSERT_TRUE(managed) << "openbox did not start";
    }

    void TearDown() override {
        for (pid_t* pid : {&player_, &openbox_, &xvfb_}) {
            if (*pid <= 0) continue;
            kill(*pid, pid == &player_ ? SIGKILL : SIGTERM);
            waitpid(*pid, nullptr, 0);
            *pid = -1;
        }
    }

    // A screenshot of the window's client area (saved as work_/name.png), as a pixel getter.
    std::function<std::uint32_t(int, int)> ScreenPixels(const std::string& window, const std::string& name) {
        const fs::path png = work_ / (name + ".png"), bmp = work_ / (name + ".bmp");
        Shell("import -window " + window + " " + png.string());
        Shell("convert " + png.string() + " -type TrueColor BMP3:" + bmp.string());
        auto shot = std::make_shared<titlescreens::Pixels>();
        if (fs::exists(bmp)) *shot = titlescreens::BmpPixels(bmp);
        return [shot](int x, int y) -> std::uint32_t {
            return x < shot->width && y < shot->height ? shot->At(x, y) : 0xFFFFFFFFu;
        };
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
        WaitFor([&] {
            for (const std::string& w : Windows())
                if (w != main) dialog = w;
            return !dialog.empty() || !PlayerRunning();
        });
        return dialog;
    }

    fs::path work_;
    fs::path config_;                     // the player's settings folder (XDG_CONFIG_HOME) for this test
    std::string screen_ = "1024x768x24";  // a fixture may set another before SetUp
    std::string display_;
    pid_t xvfb_ = -1, openbox_ = -1, player_ = -1;
    int exitStatus_ = -1;
};

// 16-bit samples of SDL's disk audio file that are not silence.
inline std::size_t LoudSamples(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t loud = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto v = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                 static_cast<std::uint8_t>(bytes[i + 1]) << 8);
        if (v > 1000 || v < -1000) ++loud;
    }
    return loud;
}

// The player's main window under the desktop: started, watched by its pixels, clicked.
class PlayerDesktopTest : public DesktopTest {
protected:
    // Starts args from the root folder on the X server (extraEnv as for Spawn) and waits for its
    // window; false when none came.
    bool StartPlayer(const std::vector<std::string>& args, const std::string& log,
                     std::vector<std::string> extraEnv = {}) {
        extraEnv.push_back("QT_QPA_PLATFORM=xcb");
        player_ = Spawn(args, (work_ / log).string(), -1, "/", extraEnv);
        std::vector<std::string> windows;
        if (!WaitFor([&] { return !(windows = Windows()).empty() || !PlayerRunning(); }) || windows.empty())
            return false;
        main_ = windows[0];
        Shell("xdotool windowactivate --sync " + main_);
        return true;
    }
    // Waits until the window shows want (the player repaints after the click's handler);
    // the last screenshot is kept as work_/name.png.
    void ExpectScreen(const std::string& name, const titlescreens::Screen& want) {
        std::string first;
        int bad = -1;
        WaitFor([&] {
            bad = titlescreens::Mismatches(ScreenPixels(main_, name), want, &first);
            return bad == 0 || !PlayerRunning();
        });
        EXPECT_EQ(bad, 0) << name << ": " << first;
    }
    // xdotool ends with a round trip to the server, so each call's input is handled there before
    // the next one's and reaches the player in that order; what it does is waited for by what the
    // player shows (ExpectScreen).
    void MoveTo(int x, int y) {
        Shell("xdotool mousemove --window " + main_ + " " + std::to_string(x) + " " + std::to_string(y));
    }
    void ClickAt(int x, int y) {
        MoveTo(x, y);
        Shell("xdotool click 1");
    }
    // Alt+F4 answered Yes (Tab moves from the default No); expects the player to end with 0.
    void QuitWithYes() {
        Shell("xdotool windowactivate --sync " + main_ + " key alt+F4");
        const std::string dialog = WaitForDialog(main_);
        ASSERT_FALSE(dialog.empty()) << "no confirmation box";
        Shell("xdotool windowactivate --sync " + dialog + " key Tab Return");
        ASSERT_TRUE(WaitFor([&] { return !PlayerRunning(); })) << "the player did not end";
        ASSERT_TRUE(WIFEXITED(exitStatus_));
        EXPECT_EQ(WEXITSTATUS(exitStatus_), 0);
    }

    std::string main_;
};

// The screen's places the tests click.
inline constexpr int kLineUpX = 270, kLineUpY = 140;
inline constexpr int kBHSViewX = 118, kBHSViewY = 369;
inline constexpr int kBHSCommentX = 397, kBHSCommentY = 369;
inline constexpr int kBBackX = 550, kBBackY = 311;
inline constexpr int kQuitX = 551, kQuitY = 379;

}  // namespace e2e
