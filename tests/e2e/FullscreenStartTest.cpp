// The real player started with --fullscreen under a real X server (Xvfb with openbox): the
// window covers the screen from its first showing, the opening picture centred on black.
#include <string>

#include "e2e/Desktop.h"
#include "support/TitleScreens.h"

using namespace e2e;
using namespace titlescreens;

namespace {
class FullscreenStartTest : public PlayerDesktopTest {};
}  // namespace

TEST_F(FullscreenStartTest, TheOptionReachesTheWindow) {
    const std::string run = ORV_RUN_DIR;
    ASSERT_TRUE(StartPlayer({run + "/orvantis", "--fullscreen"}, "fullscreen-player.log",
                            {"SDL_AUDIODRIVER=dummy", "ORVANTIS_SYSTEM_DIR=" + run + "/System"}))
        << "no window titled ORVANTIS";
    // 1024 x 768 holds scale 1 only: the 600 x 420 picture at (212, 174).
    std::string info;
    EXPECT_TRUE(WaitFor([&] {
        info = Shell("xwininfo -id " + main_);
        return InfoValue(info, "Width:") == 1024 && InfoValue(info, "Height:") == 768 &&
               InfoValue(info, "Absolute upper-left X:") == 0 && InfoValue(info, "Absolute upper-left Y:") == 0;
    })) << info;
    std::string first;
    int bad = -1;
    std::function<std::uint32_t(int, int)> shot;
    WaitFor([&] {
        shot = ScreenPixels("root", "fullscreen-start");
        bad = Mismatches([&](int x, int y) { return shot(212 + x, 174 + y); }, OpeningScreen(), &first);
        return bad == 0 || !PlayerRunning();
    });
    EXPECT_EQ(bad, 0) << first;
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{211, 400}, std::pair{812, 400}, std::pair{1023, 767}})
        EXPECT_EQ(shot(x, y), 0u) << "black at " << x << "," << y;
}
