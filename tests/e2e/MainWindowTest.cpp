// The real player under a real X server (Xvfb) with a window manager (openbox), driven by
// xdotool: window geometry and style, the opening picture, and the quit confirmation.
#include "e2e/Desktop.h"
#include "support/TitleScreens.h"

using namespace e2e;

namespace {
class MainWindowTest : public DesktopTest {};
}  // namespace

TEST_F(MainWindowTest, FixedCentredWindowShowsTheOpeningAndAsksBeforeQuitting) {
    // Started from another working directory, with the real X backend.
    player_ = Spawn({std::string(ORV_RUN_DIR) + "/orvantis"}, (work_ / "player.log").string(), -1, "/",
                    {"QT_QPA_PLATFORM=xcb"});
    std::vector<std::string> windows;
    ASSERT_TRUE(WaitFor([&] { return !(windows = Windows()).empty(); })) << "no window titled ORVANTIS";
    ASSERT_EQ(windows.size(), 1u);
    const std::string main = windows[0];

    // Client area 600 x 420; the whole window (frame included) centred on the 1024 x 768 screen.
    std::string info;
    const bool centred = WaitFor([&] {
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
    });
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
    // The window manager takes requests in order: once the move that follows the resize shows,
    // the resize has been answered.
    const int centredX = InfoValue(info, "Absolute upper-left X:");
    Shell("xdotool windowsize " + main + " 800 600 windowmove " + main + " 100 50");
    EXPECT_TRUE(
        WaitFor([&] { return InfoValue(Shell("xwininfo -id " + main), "Absolute upper-left X:") != centredX; }));
    EXPECT_EQ(InfoValue(Shell("xwininfo -id " + main), "Width:"), 600);

    // The client area on screen is the opening picture, pixel for pixel.
    std::string first;
    EXPECT_EQ(titlescreens::Mismatches(ScreenPixels(main, "main-window"), titlescreens::OpeningScreen(), &first), 0)
        << first;

    // Alt+F4 asks; Return answers the default button, No: the player keeps running.
    Shell("xdotool windowactivate --sync " + main + " key alt+F4");
    std::string dialog = WaitForDialog(main);
    ASSERT_FALSE(dialog.empty()) << "no confirmation box";
    EXPECT_NE(Shell("xprop -id " + dialog + " WM_TRANSIENT_FOR").find("window id"), std::string::npos);
    Shell("import -window root " + (work_ / "quit-box.png").string());
    Shell("xdotool windowactivate --sync " + dialog + " key Return");
    EXPECT_TRUE(WaitFor([&] { return Windows().size() == 1; }));
    EXPECT_TRUE(PlayerRunning());
    EXPECT_EQ(Windows(), std::vector<std::string>{main});

    // A second Alt+F4 asks again (so No left the player running) and, answered Yes (Tab moves
    // from the default No to Yes), ends it with status 0.
    Shell("xdotool windowactivate --sync " + main + " key alt+F4");
    dialog = WaitForDialog(main);
    ASSERT_FALSE(dialog.empty()) << "no confirmation box the second time";
    Shell("xdotool windowactivate --sync " + dialog + " key Tab Return");
    ASSERT_TRUE(WaitFor([&] { return !PlayerRunning(); })) << "the player did not end";
    ASSERT_TRUE(WIFEXITED(exitStatus_));
    EXPECT_EQ(WEXITSTATUS(exitStatus_), 0);
}
