// The real player on today's screens (Xvfb with openbox, driven by xdotool): the scale it
// chooses, its place, fullscreen, the keyboard, and a high device pixel ratio. Screens are
// checked by their pixels against the title's own pictures, each logical pixel at every device
// pixel of its square.
#include <cstdint>
#include <fstream>
#include <sstream>

#include "e2e/Desktop.h"
#include "support/FillReference.h"
#include "support/TitleScreens.h"

using namespace e2e;
using namespace titlescreens;

namespace {

struct Geometry {
    int x = -1, y = -1, width = -1, height = -1;   // the client area on the root window
    int left = 0, right = 0, top = 0, bottom = 0;  // the frame
};

class ScaledDesktopTest : public DesktopTest {
protected:
    void StartPlayer(const std::vector<std::string>& env, const std::vector<std::string>& args = {}) {
        const std::string run = ORV_RUN_DIR;
        std::vector<std::string> all = {"QT_QPA_PLATFORM=xcb", "SDL_AUDIODRIVER=dummy",
                                        "ORVANTIS_SYSTEM_DIR=" + run + "/System"};
        all.insert(all.end(), env.begin(), env.end());
        std::vector<std::string> line = {run + "/orvantis"};
        line.insert(line.end(), args.begin(), args.end());
        player_ = Spawn(line, (work_ / "scaled-player.log").string(), -1, "/", all);
        std::vector<std::string> windows;
        ASSERT_TRUE(WaitFor([&] { return !(windows = Windows()).empty(); })) << "no window titled ORVANTIS";
        main_ = windows[0];
        Shell("xdotool windowactivate --sync " + main_);
    }
    Geometry Where() {
        Geometry g;
        const std::string info = Shell("xwininfo -id " + main_);
        g.x = InfoValue(info, "Absolute upper-left X:");
        g.y = InfoValue(info, "Absolute upper-left Y:");
        g.width = InfoValue(info, "Width:");
        g.height = InfoValue(info, "Height:");
        const std::vector<std::string> ext = Words(Shell("xprop -id " + main_ + " _NET_FRAME_EXTENTS | tr -d ,"));
        if (ext.size() >= 6) {
            g.left = std::atoi(ext[2].c_str());
            g.right = std::atoi(ext[3].c_str());
            g.top = std::atoi(ext[4].c_str());
            g.bottom = std::atoi(ext[5].c_str());
        }
        return g;
    }
    // Waits until the client area is width x height (and placed by the window manager).
    Geometry WaitForSize(int width, int height) {
        Geometry g;
        WaitFor([&] {
            g = Where();
            return g.width == width && g.height == height;
        });
        return g;
    }
    // Waits until the screen shows want at scale with its top-left at (x, y) of the root window;
    // every device pixel of a logical pixel's square is checked. The last screenshot is kept as
    // work_/name.png.
    void ExpectScaled(const std::string& name, const Screen& want, int x, int y, int scale) {
        std::string first;
        int bad = -1;
        WaitFor([&] {
            const auto shot = ScreenPixels("root", name);
            bad = 0;
            for (int j = 0; j < scale; ++j)
                for (int i = 0; i < scale; ++i)
                    bad += Mismatches([&](int lx, int ly) { return shot(x + lx * scale + i, y + ly * scale + j); },
                                      want, &first);
            return bad == 0;
        });
        EXPECT_EQ(bad, 0) << name << ": " << first;
    }
    // What a key does is waited for by what follows it (a size, a screen).
    void Key(const std::string& keys) { Shell("xdotool key " + keys); }
    // Alt+F4 answered Yes (Tab moves from the default No); the player ends with 0.
    void QuitWithYes() {
        Shell("xdotool windowactivate --sync " + main_ + " key alt+F4");
        const std::string dialog = WaitForDialog(main_);
        ASSERT_FALSE(dialog.empty()) << "no confirmation box";
        Shell("xdotool windowactivate --sync " + dialog + " key Tab Return");
        ASSERT_TRUE(WaitFor([&] { return !PlayerRunning(); })) << "the player did not end";
        EXPECT_TRUE(WIFEXITED(exitStatus_) && WEXITSTATUS(exitStatus_) == 0);
    }
    // Waits until the 1920 x 1080 screen shows want filled: the whole-pixel picture at scale 2
    // resized smoothly to 1543 x 1080 at (188, 0), made here by those two steps; black beside.
    void ExpectFilled(const std::string& name, const Screen& want) {
        const fillref::Picture ref = fillref::Bilinear(
            fillref::WholePixels([&](int x, int y) { return want.p.At(x, y); }, 600, 420, 2), 1543, 1080);
        int bad = -1;
        std::string first;
        WaitFor([&] {
            const auto shot = ScreenPixels("root", name);
            bad = 0;
            for (int y = 0; y < 1080; y += 3)
                for (int x = 0; x < 1920; x += 3) {
                    const std::uint32_t got = shot(x, y);
                    const bool beside = x < 188 || x >= 188 + 1543;
                    if (beside ? got == 0 : fillref::ChannelDistance(got, ref.At(x - 188, y)) <= 1) continue;
                    if (!bad++) first = std::to_string(x) + "," + std::to_string(y);
                }
            return bad == 0;
        });
        EXPECT_EQ(bad, 0) << name << ": first at " << first;
    }
    std::string Settings() {
        std::ifstream in(config_ / "orvantis" / "player.conf");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string main_;
};

class FullHdTest : public ScaledDesktopTest {
protected:
    FullHdTest() { screen_ = "1920x1080x24"; }
};

class QuadHdTest : public ScaledDesktopTest {
protected:
    QuadHdTest() { screen_ = "2560x1600x24"; }
};

class HighDpiTest : public ScaledDesktopTest {
protected:
    HighDpiTest() { screen_ = "1280x800x24"; }
};

}  // namespace

TEST_F(FullHdTest, ScaleTwoCentredThenFullscreenKeysAndQuitAnsweredNo) {
    StartPlayer({});
    // Scale 2 chosen: a 1200 x 840 client area, the whole window centred and on the screen.
    const Geometry g = WaitForSize(1200, 840);
    ASSERT_EQ(g.width, 1200);
    ASSERT_EQ(g.height, 840);
    EXPECT_TRUE(WaitFor([&] {
        const Geometry n = Where();
        const int outerW = n.width + n.left + n.right, outerH = n.height + n.top + n.bottom;
        return std::abs(2 * (n.x - n.left) + outerW - 1920) <= 2 && std::abs(2 * (n.y - n.top) + outerH - 1080) <= 2;
    }));
    const Geometry windowed = Where();
    EXPECT_GE(windowed.x - windowed.left, 0);
    EXPECT_GE(windowed.y - windowed.top, 0) << "the title bar is on the screen";
    EXPECT_LE(windowed.x + windowed.width + windowed.right, 1920);
    EXPECT_LE(windowed.y + windowed.height + windowed.bottom, 1080);
    ExpectScaled("fullhd-1-opening", OpeningScreen(), windowed.x, windowed.y, 2);

    // F11: the picture centred on black at the largest scale that fits, and clicks still land.
    Key("F11");
    const Geometry full = WaitForSize(1920, 1080);
    ASSERT_EQ(full.width, 1920);
    EXPECT_EQ(full.x, 0);
    EXPECT_EQ(full.y, 0);
    ExpectScaled("fullhd-2-fullscreen", OpeningScreen(), 360, 120, 2);
    const auto shot = ScreenPixels("root", "fullhd-2-fullscreen");
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{0, 0}, {359, 500}, {1560, 500}, {1919, 1079}, {900, 119}, {900, 960}})
        EXPECT_EQ(shot(x, y), 0u) << "black at " << x << "," << y;
    Shell("xdotool mousemove 960 520 click 1");  // logical (300, 200): the opening picture
    Shell("xdotool mousemove 400 160");          // logical (20, 20): the line-up background
    ExpectScaled("fullhd-3-fullscreen-lineup", LineUpScreen(0), 360, 120, 2);

    // Escape: the window again, where it was. The window manager may give the size before the
    // place: both are waited for.
    Key("Escape");
    Geometry back;
    WaitFor([&] {
        back = Where();
        return back.width == 1200 && back.height == 840 && back.x == windowed.x && back.y == windowed.y;
    });
    EXPECT_EQ(back.x, windowed.x);
    EXPECT_EQ(back.y, windowed.y);
    ExpectScaled("fullhd-4-lineup", LineUpScreen(0), back.x, back.y, 2);

    // Right through the line-up, the top picture and three pages.
    Key("Right");
    ExpectScaled("fullhd-5-top", ShowTopScreen(), back.x, back.y, 2);
    for (int page = 1; page <= 3; ++page) {
        Key("Right");
        ExpectScaled("fullhd-6-page-" + std::to_string(page), PageScreen(page), back.x, back.y, 2);
    }

    // The wheel turned down over the page turns it.
    Shell("xdotool mousemove " + std::to_string(back.x + 400) + " " + std::to_string(back.y + 400) + " click 5");
    ExpectScaled("fullhd-7-page-4", PageScreen(4), back.x, back.y, 2);

    // Ctrl+Minus: scale 1 around the same centre; Ctrl+0: back to scale 2 where it was.
    Key("ctrl+minus");
    const Geometry small = WaitForSize(600, 420);
    EXPECT_EQ(small.width, 600);
    EXPECT_NEAR(small.x + 300, back.x + 600, 1);
    EXPECT_NEAR(small.y + 210, back.y + 420, 1);
    ExpectScaled("fullhd-8-scale-1", PageScreen(4), small.x, small.y, 1);
    Key("ctrl+0");
    const Geometry again = WaitForSize(1200, 840);
    EXPECT_EQ(again.x, back.x);
    EXPECT_EQ(again.y, back.y);

    // Ctrl+Q asks; Return answers No: the player keeps running on the same page.
    Key("ctrl+q");
    const std::string dialog = WaitForDialog(main_);
    ASSERT_FALSE(dialog.empty()) << "no confirmation box";
    Shell("import -window root " + (work_ / "fullhd-9-quit-box.png").string());
    Shell("xdotool windowactivate --sync " + dialog + " key Return");
    EXPECT_TRUE(WaitFor([&] { return Windows().size() == 1; }));
    ExpectScaled("fullhd-10-still-page-4", PageScreen(4), back.x, back.y, 2);
    // The page is still shown after the box went: the player kept running.
    EXPECT_TRUE(PlayerRunning());
}

TEST_F(HighDpiTest, DevicePixelRatioTwoIsNotScaledTwiceNorBlurred) {
    // Qt's units are 2 device pixels here; 1280 x 800 device pixels hold scale 1 only.
    StartPlayer({"QT_SCALE_FACTOR=2"});
    const Geometry g = WaitForSize(600, 420);
    ASSERT_EQ(g.width, 600) << "600 logical pixels are 600 device pixels";
    ASSERT_EQ(g.height, 420);
    EXPECT_GE(g.y - g.top, 0) << "the title bar is on the screen";
    EXPECT_LE(g.y + g.height + g.bottom, 800);
    ExpectScaled("dpr2-1-opening", OpeningScreen(), g.x, g.y, 1);
    // A click at device pixels lands on the logical pixel shown there.
    Shell("xdotool mousemove " + std::to_string(g.x + 300) + " " + std::to_string(g.y + 200) + " click 1");
    Shell("xdotool mousemove " + std::to_string(g.x + 20) + " " + std::to_string(g.y + 20));
    ExpectScaled("dpr2-2-lineup", LineUpScreen(0), g.x, g.y, 1);
}

// Shift+F11 fills the screen, sharp edges and all; the choice is the user's for the next runs,
// and --scale asks for a window for one run without changing it.
TEST_F(FullHdTest, FillModeFillsTheScreenAndIsRememberedAcrossRuns) {
    StartPlayer({});
    ASSERT_EQ(WaitForSize(1200, 840).width, 1200);
    Key("shift+F11");
    ASSERT_EQ(WaitForSize(1920, 1080).width, 1920);
    ExpectFilled("fill-1-opening", OpeningScreen());
    // A click under the centre of logical (300, 200) lands on the opening picture.
    Shell("xdotool mousemove " + std::to_string(188 + 601 * 1543 / 1200) + " " + std::to_string(401 * 1080 / 840) +
          " click 1");
    Shell("xdotool mousemove 200 20");
    ExpectFilled("fill-2-lineup", LineUpScreen(0));
    QuitWithYes();
    const std::string kept = Settings();
    EXPECT_NE(kept.find("scale=0\nfullscreen=true\nfill=true\n"), std::string::npos) << kept;

    StartPlayer({});
    ASSERT_EQ(WaitForSize(1920, 1080).width, 1920) << "started fullscreen, as left";
    ExpectFilled("fill-3-next-run", OpeningScreen());
    QuitWithYes();

    StartPlayer({}, {"--scale", "1"});
    ASSERT_EQ(WaitForSize(600, 420).width, 600) << "a window for this run";
    QuitWithYes();
    EXPECT_EQ(Settings(), kept) << "unchanged by the command line";
}

// The quit question at the window's scale, centred on it: at scale 2 and 3 the box is that many
// times the box at scale 1, text and buttons alike. Screenshots: quadhd-box-scale-N.png.
TEST_F(QuadHdTest, TheQuitBoxIsDrawnAtTheWindowsScaleOnItsCentre) {
    Geometry atOne;
    for (int scale = 1; scale <= 3; ++scale) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        StartPlayer({}, {"--scale", std::to_string(scale)});
        const Geometry w = WaitForSize(600 * scale, 420 * scale);
        ASSERT_EQ(w.width, 600 * scale);
        Shell("xdotool windowactivate --sync " + main_ + " key alt+F4");
        std::string dialog;
        ASSERT_TRUE(WaitFor([&] {
            for (const std::string& id : Windows())
                if (id != main_) dialog = id;
            return !dialog.empty();
        })) << "no confirmation box";
        const std::string saved = main_;
        main_ = dialog;
        Geometry box;
        // Placed by the player, then by the window manager: wait until it stays put.
        WaitFor([&] {
            const Geometry before = Where();
            box = Where();
            return box.width > 0 && box.x == before.x && box.y == before.y &&
                   std::abs(box.x + box.width / 2 - (w.x + w.width / 2)) <= box.left + box.right + 2;
        });
        main_ = saved;
        Shell("import -window root " + (work_ / ("quadhd-box-scale-" + std::to_string(scale) + ".png")).string());
        // Centred on the window, its frame taken into account.
        EXPECT_NEAR(box.x + box.width / 2, w.x + w.width / 2, box.left + box.right + 2);
        EXPECT_NEAR(box.y + box.height / 2, w.y + w.height / 2, box.top + box.bottom + 2);
        if (scale == 1) {
            atOne = box;
        } else {
            EXPECT_NEAR(box.width, atOne.width * scale, atOne.width * scale / 10);
            EXPECT_NEAR(box.height, atOne.height * scale, atOne.height * scale / 10);
        }
        Shell("xdotool windowactivate --sync " + dialog + " key Return");  // No
        ASSERT_TRUE(WaitFor([&] { return Windows().size() == 1; }));
        QuitWithYes();
    }
}
