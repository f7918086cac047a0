// The real player on the sample title, clicked through every screen with xdotool under Xvfb:
// each screen is checked by its pixels against the title's own pictures at the layout's places,
// and the click sound is checked in what SDL's disk audio sink wrote.
#include "e2e/Desktop.h"

#include <cstdint>
#include <fstream>
#include <iterator>

#include "support/TitleScreens.h"

using namespace e2e;
using namespace titlescreens;

namespace {

class PlayerFlowTest : public DesktopTest {
protected:
    // Waits until the window shows want (the player repaints after the click's handler);
    // the last screenshot is kept as work_/name.png.
    void ExpectScreen(const std::string& name, const Screen& want) {
        std::string first;
        int bad = -1;
        WaitFor(
            [&] {
                bad = Mismatches(ScreenPixels(main_, name), want, &first);
                return bad == 0;
            },
            5s);
        EXPECT_EQ(bad, 0) << name << ": " << first;
    }
    void MoveTo(int x, int y) {
        Shell("xdotool mousemove --window " + main_ + " " + std::to_string(x) + " " + std::to_string(y));
        std::this_thread::sleep_for(100ms);
    }
    void ClickAt(int x, int y) {
        MoveTo(x, y);
        Shell("xdotool click 1");
        std::this_thread::sleep_for(100ms);
    }

    std::string main_;
};

// 16-bit samples of the disk sink's file that are not silence.
std::size_t LoudSamples(const fs::path& file) {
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

constexpr int kLineUpX = 270, kLineUpY = 140;
constexpr int kBHSViewX = 118, kBHSViewY = 369;
constexpr int kBHSCommentX = 397, kBHSCommentY = 369;
constexpr int kBBackX = 550, kBBackY = 311;
constexpr int kQuitX = 551, kQuitY = 379;

}  // namespace

TEST_F(PlayerFlowTest, ClickThroughEveryScreenAndQuit) {
    const fs::path sound = work_ / "click.raw";
    fs::remove(sound);
    const std::string run = ORV_RUN_DIR;
    player_ = Spawn({run + "/orvantis"}, (work_ / "flow-player.log").string(), -1, "/",
                    {"QT_QPA_PLATFORM=xcb", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound.string(),
                     "ORVANTIS_SYSTEM_DIR=" + run + "/System", "ORVANTIS_WINDOWS_DIR=" + run + "/Windows"});
    std::vector<std::string> windows;
    ASSERT_TRUE(WaitFor([&] { return !(windows = Windows()).empty(); }, 10s)) << "no window titled ORVANTIS";
    main_ = windows[0];
    Shell("xdotool windowactivate --sync " + main_);
    MoveTo(300, 200);

    ExpectScreen("1-opening", OpeningScreen());
    ClickAt(300, 200);
    MoveTo(20, 20);
    ExpectScreen("2-lineup", LineUpScreen(0));
    MoveTo(kLineUpX, kLineUpY);
    ExpectScreen("3-lineup-hover", LineUpScreen(2));
    ClickAt(kLineUpX, kLineUpY);
    ExpectScreen("4-show-top", ShowTopScreen());

    ClickAt(kBHSViewX, kBHSViewY);
    MoveTo(200, 200);
    ExpectScreen("5-page-1", PageScreen(1));
    for (int n = 2; n <= 12; ++n) {
        ClickAt(200, 200);
        ExpectScreen("5-page-" + std::to_string(n), PageScreen(n));
    }
    ClickAt(200, 200);  // the last page is disabled: nothing changes
    ExpectScreen("5-page-12-again", PageScreen(12));

    ClickAt(kBBackX, kBBackY);
    ExpectScreen("6-back-to-top", ShowTopScreen());
    ClickAt(kBHSCommentX, kBHSCommentY);
    ExpectScreen("7-comment", CommentScreen());
    ClickAt(kBBackX, kBBackY);
    ExpectScreen("8-top-again", ShowTopScreen());
    ClickAt(kBBackX, kBBackY);
    MoveTo(20, 20);
    ExpectScreen("9-lineup-again", LineUpScreen(0));

    // Quit, answered Yes (Tab moves from the default No).
    ClickAt(kQuitX, kQuitY);
    const std::string dialog = WaitForDialog(main_);
    ASSERT_FALSE(dialog.empty()) << "no confirmation box";
    Shell("import -window root " + (work_ / "10-quit-box.png").string());
    Shell("xdotool windowactivate --sync " + dialog + " key Tab Return");
    ASSERT_TRUE(WaitFor([&] { return !PlayerRunning(); }, 10s)) << "the player did not end";
    ASSERT_TRUE(WIFEXITED(exitStatus_));
    EXPECT_EQ(WEXITSTATUS(exitStatus_), 0);

    // 20 clicked presses; each plays (or is ignored while the last one still plays). The sink
    // wrote silence between them and the 70 ms click at every start.
    EXPECT_GT(LoudSamples(sound), 1000u) << "no click was heard";
}
