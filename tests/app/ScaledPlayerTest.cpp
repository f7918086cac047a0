// The player shown at an integer scale and fullscreen (headless backend): every device pixel is
// the logical pixel it belongs to, the black around a fullscreen picture stays black, and clicks
// at device pixels land where the same logical clicks land.
#include <string>

#include "platform/backend/BoxLayout.h"
#include "support/FillReference.h"

#include "tests/app/PlayerFixture.h"

using namespace apptest;
using namespace platform;

namespace {

// Device pixels that differ from what they must show: the form's surface pixel they belong to
// (nearest neighbour, no blending) over the picture, black beside it.
int DeviceMismatches(const HeadlessWindow& w, const TForm& form, std::string* first) {
    const Placement& p = w.CurrentPlacement();
    const TBitmap& surface = form.Surface();
    int bad = 0;
    for (int y = 0; y < w.DeviceHeight(); ++y)
        for (int x = 0; x < w.DeviceWidth(); ++x) {
            TColor want = clBlack;
            if (p.ShowsPicture(x, y)) {
                const TPoint l = p.ToLogical(x, y);
                const std::uint8_t* px = surface.ScanLine(l.Y) + 4 * l.X;
                want = RGB(px[2], px[1], px[0]);
            }
            const TColor got = w.DevicePixel(x, y);
            if (got == want) continue;
            if (!bad++ && first) *first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got);
        }
    return bad;
}

#define EXPECT_DEVICE_PIXELS(window, form)                               \
    do {                                                                 \
        std::string first_;                                              \
        EXPECT_EQ(DeviceMismatches(window, form, &first_), 0) << first_; \
    } while (0)

class ScaledPlayerTest : public PlayerTest {
protected:
    // A click at logical (x, y), given at the first device pixel of its square.
    bool ClickAt(int x, int y) {
        const Placement& p = W().CurrentPlacement();
        return Click(p.offset.X + x * p.scale, p.offset.Y + y * p.scale);
    }
};

}  // namespace

TEST_F(ScaledPlayerTest, AtScaleTwoEachLogicalPixelIsATwoByTwoSquareOfTheSameColour) {
    backend.SetDisplayOptions({2, false});
    Start();
    ASSERT_EQ(W().Scale(), 2);
    EXPECT_EQ(W().DeviceWidth(), 1200);
    EXPECT_EQ(W().DeviceHeight(), 840);
    EXPECT_EQ(W().ClientWidth(), 600) << "the form stays 600 x 420";
    EXPECT_EQ(F().ClientWidth(), 600);
    EXPECT_SCREEN(W(), OpeningScreen());
    EXPECT_DEVICE_PIXELS(W(), F());

    // Clicks at device pixels, through every screen to a page.
    EXPECT_TRUE(ClickAt(300, 200));
    EXPECT_TRUE(ClickAt(kLineUpX, kLineUpY));
    EXPECT_TRUE(ClickAt(kBHSViewX, kBHSViewY));
    EXPECT_TRUE(ClickAt(kPageX, kPageY));
    EXPECT_EQ(F().PageNo, 2);
    EXPECT_SCREEN(W(), PageScreen(2));
    EXPECT_DEVICE_PIXELS(W(), F());
    // The last device pixel of a logical pixel belongs to it: the release on the second device
    // column of logical 587 is BBack's inclusive right edge (587 = 513 + 74).
    W().Press(2 * kBBackX, 2 * kBBackY);
    W().Release(2 * 587 + 1, 2 * kBBackY + 1);
    EXPECT_EQ(F().ShowMode, app::smTop);
    EXPECT_DEVICE_PIXELS(W(), F());
}

TEST_F(ScaledPlayerTest, FullscreenCentresThePictureOnBlackAndClicksStillLand) {
    backend.SetScreen({Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1080)});
    backend.SetDisplayOptions({1, false});
    Start();
    W().Key(FunctionKey(11));
    ASSERT_TRUE(W().FullScreen());
    EXPECT_EQ(W().DeviceWidth(), 1920);
    EXPECT_EQ(W().DeviceHeight(), 1080);
    EXPECT_EQ(W().CurrentPlacement(), (Placement{2, {360, 120}, 600, 420}));
    EXPECT_EQ(W().DevicePixel(359, 500), clBlack);
    EXPECT_EQ(W().DevicePixel(1560, 500), clBlack);
    EXPECT_SCREEN(W(), OpeningScreen());
    EXPECT_DEVICE_PIXELS(W(), F());

    EXPECT_FALSE(Click(100, 100)) << "a click on the black is no click on the picture";
    EXPECT_TRUE(F().POpen->Visible());
    EXPECT_TRUE(ClickAt(300, 200));
    EXPECT_TRUE(ClickAt(kLineUpX, kLineUpY));
    EXPECT_TRUE(ClickAt(kBHSViewX, kBHSViewY));
    EXPECT_EQ(F().PageNo, 1);
    W().Key(KeyCode::Right);
    EXPECT_EQ(F().PageNo, 2);
    EXPECT_SCREEN(W(), PageScreen(2));
    EXPECT_DEVICE_PIXELS(W(), F());

    // Escape leaves fullscreen and does only that; the window is as it was.
    W().Key(KeyCode::Escape);
    EXPECT_FALSE(W().FullScreen());
    EXPECT_EQ(W().Scale(), 1);
    EXPECT_EQ(W().DeviceWidth(), 600);
    EXPECT_EQ(F().PageNo, 2);
    EXPECT_SCREEN(W(), PageScreen(2));
    W().Key(KeyCode::Escape);
    EXPECT_EQ(F().PageNo, 2);
    EXPECT_EQ(F().ShowMode, app::smView);

    // The window manager's own fullscreen request gives the same picture.
    W().WindowManagerFullScreen(true);
    EXPECT_EQ(W().CurrentPlacement(), (Placement{2, {360, 120}, 600, 420}));
    EXPECT_DEVICE_PIXELS(W(), F());
    W().WindowManagerFullScreen(false);
    EXPECT_EQ(W().Scale(), 1);
}

// The fill mode on a 1920 x 1080 screen: the picture is the whole-pixel picture at scale 2 resized
// smoothly to 1543 x 1080, made here by those two steps from the form's own surface.
TEST_F(ScaledPlayerTest, FillShowsTheTwoDocumentedStepsAndClicksStillLand) {
    backend.SetScreen({Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1080)});
    backend.SetDisplayOptions({0, true, true});
    Start();
    const Placement& p = W().CurrentPlacement();
    ASSERT_EQ(p, (Placement{2, {188, 0}, 600, 420, 1543, 1080}));
    // A click at the device pixel under the centre of logical (x, y).
    auto clickAt = [&](int x, int y) {
        return Click(p.offset.X + (2 * x + 1) * p.fillWidth / 1200, p.offset.Y + (2 * y + 1) * p.fillHeight / 840);
    };
    EXPECT_TRUE(clickAt(300, 200));
    EXPECT_TRUE(clickAt(kLineUpX, kLineUpY));
    EXPECT_TRUE(clickAt(kBHSViewX, kBHSViewY));
    EXPECT_TRUE(clickAt(kPageX, kPageY));
    ASSERT_EQ(F().PageNo, 2);
    EXPECT_FALSE(Click(100, 500)) << "the black beside the picture";

    const TBitmap& surface = F().Surface();
    const fillref::Picture want = fillref::Bilinear(fillref::WholePixels(
                                                        [&](int x, int y) {
                                                            const std::uint8_t* px = surface.ScanLine(y) + 4 * x;
                                                            return std::uint32_t(px[2]) << 16 | px[1] << 8 | px[0];
                                                        },
                                                        600, 420, 2),
                                                    1543, 1080);
    int worst = 0, exact = 0;
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) {
            const TColor got = W().DevicePixel(x, y);
            if (!p.ShowsPicture(x, y)) {
                ASSERT_EQ(got, clBlack) << x << "," << y;
                continue;
            }
            const std::uint32_t ref = want.At(x - 188, y);
            // DevicePixel gives 0x00BBGGRR.
            const std::uint32_t gotRgb = (got & 0xFF) << 16 | (got & 0xFF00) | (got >> 16 & 0xFF);
            const int d = fillref::ChannelDistance(gotRgb, ref);
            worst = std::max(worst, d);
            exact += d == 0;
        }
    EXPECT_LE(worst, 1);
    EXPECT_GT(exact, 1543 * 1080 * 9 / 10);
}

// The quit question and the error boxes are drawn at the window's scale and centred on it, on a
// screen that holds scale 3; fullscreen, at the picture's scale over the screen.
TEST_F(ScaledPlayerTest, BoxesFollowTheWindowsScaleAndSitOnItsCentre) {
    const TRect screen = Rect(0, 0, 2560, 1600);
    struct Case {
        int scale;
        bool fullScreen;
    };
    const Case kCases[] = {{1, false}, {2, false}, {3, false}, {1, true}};
    TRect quitAtOne, errorAtOne;
    for (const Case& c : kCases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + (c.fullScreen ? ", fullscreen" : ""));
        backend.SetScreen({screen, screen});
        backend.SetDisplayOptions({c.scale, c.fullScreen});
        Damage("HS001.JDT");
        Start();
        const int scale = W().Scale();
        ASSERT_EQ(scale, c.fullScreen ? 3 : c.scale);
        const TRect window =
            c.fullScreen ? screen : Bounds(W().ScreenLeft(), W().ScreenTop(), 600 * scale, 420 * scale);

        const std::size_t before = Boxes();
        W().RequestClose();  // answered No, the default
        ClickAt(300, 200);
        ClickAt(kLineUpX, kLineUpY);
        ClickAt(kBHSViewX, kBHSViewY);  // page 1 is damaged
        ASSERT_EQ(Boxes(), before + 2) << "the quit question, then the page's error box";
        const HeadlessBackend::AskedBox quit = backend.AskedBoxes()[before];
        const HeadlessBackend::AskedBox error = backend.AskedBoxes()[before + 1];
        ASSERT_EQ(quit.icon, BoxIcon::Question);
        ASSERT_EQ(error.icon, BoxIcon::Error);

        for (const HeadlessBackend::AskedBox* box : {&quit, &error}) {
            EXPECT_EQ(box->placement, (BoxPlacement{scale, window}));
            EXPECT_EQ(box->rect.Left, window.Left + (window.Width() - box->rect.Width()) / 2);
            EXPECT_EQ(box->rect.Top, window.Top + (window.Height() - box->rect.Height()) / 2);
        }
        if (scale == 1) {
            quitAtOne = quit.rect;
            errorAtOne = error.rect;
        } else {
            // Text and buttons at the window's scale: the box at scale 1, that many times over.
            EXPECT_EQ(quit.rect.Width(), quitAtOne.Width() * scale);
            EXPECT_EQ(quit.rect.Height(), quitAtOne.Height() * scale);
            EXPECT_EQ(error.rect.Width(), errorAtOne.Width() * scale);
            EXPECT_EQ(error.rect.Height(), errorAtOne.Height() * scale);
        }
        Stop();
    }
}

// A box larger than the window (a long error beside a small window at the screen's edge) stays
// on the screen; one asked with no window on view goes to the screen's middle at scale 1.
TEST(BoxPlacement, KeptOnTheScreenAndCentredThereWithoutAWindow) {
    const TRect available = Rect(0, 0, 1280, 1024);
    EXPECT_EQ(PlaceBox({2, Bounds(0, 0, 600, 420)}, 800, 200, available), Bounds(0, 110, 800, 200));
    EXPECT_EQ(PlaceBox({1, Bounds(1000, 900, 200, 100)}, 400, 200, available), Bounds(880, 824, 400, 200));
    EXPECT_EQ(PlaceBox({}, 200, 100, available), Bounds(540, 462, 200, 100));
    EXPECT_EQ(BoxMetricsAt(3).fontPixels, 3 * BoxMetricsAt(1).fontPixels);
    EXPECT_EQ(BoxMetricsAt(0).buttonWidth, BoxMetricsAt(1).buttonWidth) << "no scale below 1";
}
