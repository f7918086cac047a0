// The real player on the sample title, clicked through every screen with xdotool under Xvfb:
// each screen is checked by its pixels against the title's own pictures at the layout's places,
// and the click sound is checked in what SDL's disk audio sink wrote.
#include "e2e/Desktop.h"

#include "support/TitleScreens.h"

using namespace e2e;
using namespace titlescreens;

namespace {
class PlayerFlowTest : public PlayerDesktopTest {};
}  // namespace

TEST_F(PlayerFlowTest, ClickThroughEveryScreenAndQuit) {
    const fs::path sound = work_ / "click.raw";
    fs::remove(sound);
    const std::string run = ORV_RUN_DIR;
    // The system folder has no click: the sample's own System folder beside the player serves.
    const fs::path noSystem = work_ / "no-system";
    fs::create_directories(noSystem);
    ASSERT_TRUE(StartPlayer({run + "/orvantis"}, "flow-player.log",
                            {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound.string(),
                             "ORVANTIS_SYSTEM_DIR=" + noSystem.string(), "ORVANTIS_WINDOWS_DIR=" + run + "/Windows"}))
        << "no window titled ORVANTIS";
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
    ASSERT_TRUE(WaitFor([&] { return !PlayerRunning(); })) << "the player did not end";
    ASSERT_TRUE(WIFEXITED(exitStatus_));
    EXPECT_EQ(WEXITSTATUS(exitStatus_), 0);

    // 20 clicked presses; each plays (or is ignored while the last one still plays). The sink
    // wrote silence between them and the 70 ms click at every start.
    EXPECT_GT(LoudSamples(sound), 1000u) << "no click was heard";
}
