// The presentation layer the backends share: the scale chosen for a screen, the zoom and
// fullscreen keys, the nearest-neighbour copy and the mapping of device pixels back to logical
// ones.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/backend/Presentation.h"
#include "platform/graphics/Bitmap.h"
#include "support/FillReference.h"
#include "tests/platform/GraphicsTestUtil.h"

using namespace platform;
using Command = Presentation::Command;

namespace {

// The first rectangle is the whole screen, the second the part left free by panels; here they are
// equal.
ScreenArea Screen(int w, int h) { return {Rect(0, 0, w, h), Rect(0, 0, w, h)}; }
// A frame as openbox draws it: a thin border and a title bar.
constexpr FrameMargins kFrame{1, 23, 1, 4};

// The logical size is set before ChooseScale, which needs it to tell what fits. The tests that use
// this helper therefore work with a 600 x 420 picture.
Presentation Chosen(DisplayOptions options, const ScreenArea& screen, const FrameMargins& frame) {
    Presentation p(options);
    p.SetLogicalSize(600, 420);
    p.ChooseScale(screen, frame);
    return p;
}

}  // namespace

// The picture times the scale plus the frame margins must fit the available area in both
// directions. On 3840 x 2160 scale 5 needs 5 * 420 + 23 + 4 = 2127 rows and fits, but with margins
// of 60 and 4 it needs 2164, which leaves scale 4.
TEST(Presentation, StartScaleIsTheLargestThatFitsTheAvailableAreaWithTheFrame) {
    struct Case {
        const char* name;
        ScreenArea screen;
        FrameMargins frame;
        int asked;
        int want;
    };
    // An asked scale of 0 leaves the choice to the presentation; another value is an upper limit,
    // lowered to what fits. The result does not drop below 1, even on a screen smaller than the
    // picture. With a panel, 840 + 27 = 867 rows miss the 860 available, so the scale is 1.
    const Case cases[] = {
        {"1920 x 1080", Screen(1920, 1080), kFrame, 0, 2},
        {"1280 x 800: 840 rows do not fit", Screen(1280, 800), kFrame, 0, 1},
        {"1024 x 768", Screen(1024, 768), kFrame, 0, 1},
        {"smaller than the window", Screen(320, 240), kFrame, 0, 1},
        {"2560 x 1440", Screen(2560, 1440), kFrame, 0, 3},
        {"3840 x 2160", Screen(3840, 2160), kFrame, 0, 5},
        {"3840 x 2160, a tall frame", Screen(3840, 2160), {4, 60, 4, 4}, 0, 4},
        {"exactly 1200 x 840 with no frame", Screen(1200, 840), {}, 0, 2},
        {"one row short", Screen(1200, 839), {}, 0, 1},
        {"a panel takes rows", {Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 860)}, kFrame, 0, 1},
        {"asked 1", Screen(1920, 1080), kFrame, 1, 1},
        {"asked more than fits", Screen(1920, 1080), kFrame, 3, 2},
        {"asked on a small screen", Screen(1024, 768), kFrame, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Presentation p = Chosen({c.asked, false}, c.screen, c.frame);
        // The window size is that of the scaled picture alone; the frame counts for fitting but is
        // not included.
        EXPECT_EQ(p.WindowScale(), c.want);
        EXPECT_EQ(p.WindowWidth(), 600 * c.want);
        EXPECT_EQ(p.WindowHeight(), 420 * c.want);
    }
}

// The frame's real size may differ from the one assumed at the start, so the scale is checked
// again. The result tells whether the scale changed: the same frame gives false, the taller one
// needs 2164 of 2160 rows and gives true.
TEST(Presentation, FitScaleLowersTheScaleOnceTheRealFrameIsKnown) {
    Presentation p = Chosen({}, Screen(3840, 2160), kFrame);
    ASSERT_EQ(p.WindowScale(), 5);
    EXPECT_FALSE(p.FitScale(Screen(3840, 2160), kFrame));
    EXPECT_TRUE(p.FitScale(Screen(3840, 2160), {4, 60, 4, 4}));
    EXPECT_EQ(p.WindowScale(), 4);
    // Ctrl+0 no longer goes back beyond what fits.
    p.Zoom(Command::ZoomOut, Screen(3840, 2160), {4, 60, 4, 4});
    // The zoom out before this went from 4 to 3, so the reset has something to change and returns
    // true, yet it stops at 4 instead of the 5 chosen at first.
    EXPECT_TRUE(p.Zoom(Command::ZoomReset, Screen(3840, 2160), {4, 60, 4, 4}));
    EXPECT_EQ(p.WindowScale(), 4);
}

// The limits on this screen are 1 and 2, since scale 3 would need 1260 rows of 1080. A key that
// would pass a limit leaves the scale alone and returns false.
TEST(Presentation, ZoomKeysStayWithinOneAndWhatFitsAndDoNothingFullscreen) {
    const ScreenArea screen = Screen(1920, 1080);
    Presentation p = Chosen({}, screen, kFrame);
    p.SetDeviceSize(p.WindowWidth(), p.WindowHeight(), false);
    struct Step {
        Command command;
        bool changed;
        int scale;
    };
    // The steps run on one presentation, so each starts from the scale the previous one left; the
    // first starts at 2.
    const Step steps[] = {
        {Command::ZoomIn, false, 2},    {Command::ZoomOut, true, 1}, {Command::ZoomOut, false, 1},
        {Command::ZoomIn, true, 2},     {Command::ZoomOut, true, 1}, {Command::ZoomReset, true, 2},
        {Command::ZoomReset, false, 2},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(p.Zoom(s.command, screen, kFrame), s.changed);
        EXPECT_EQ(p.WindowScale(), s.scale);
    }
    // In fullscreen the zoom is refused and the window scale is kept, so the window can come back
    // at the size it had.
    p.SetDeviceSize(1920, 1080, true);
    EXPECT_FALSE(p.Zoom(Command::ZoomOut, screen, kFrame));
    EXPECT_EQ(p.WindowScale(), 2);
}

// A key yields a command here or None, in which case it is left to the form. Besides the key and
// the modifiers, the fullscreen state matters: Escape leaves fullscreen but is not taken in a
// window.
TEST(Presentation, KeysThatBelongToThePresentation) {
    struct Case {
        KeyCode key;
        unsigned shift;
        bool fullScreen;
        Command want;
    };
    const Case cases[] = {
        {FunctionKey(11), 0, false, Command::ToggleFullScreen},
        {FunctionKey(11), 0, true, Command::ToggleFullScreen},
        {FunctionKey(11), kAlt, false, Command::None},
        {FunctionKey(11), kShift, false, Command::ToggleFill},
        {FunctionKey(11), kShift, true, Command::ToggleFill},
        {KeyCode::Escape, 0, true, Command::LeaveFullScreen},
        {KeyCode::Escape, 0, false, Command::None},  // windowed, Escape is the form's
        {KeyCode::Plus, kCtrl, false, Command::ZoomIn},
        {KeyCode::Plus, kCtrl | kShift, false, Command::ZoomIn},  // Ctrl+Shift+= is Ctrl++ on many layouts
        {KeyCode::KeypadAdd, kCtrl, false, Command::ZoomIn},
        {KeyCode::Minus, kCtrl, false, Command::ZoomOut},
        {KeyCode::KeypadSubtract, kCtrl, false, Command::ZoomOut},
        {KeyCode::Digit0, kCtrl, false, Command::ZoomReset},
        {KeyCode::Keypad0, kCtrl, false, Command::ZoomReset},
        {KeyCode::Plus, 0, false, Command::None},
        {KeyCode::Digit0, 0, false, Command::None},
        {LetterKey('Q'), kCtrl, false, Command::None},
        {KeyCode::Right, 0, true, Command::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.key)) + " shift " + std::to_string(c.shift) +
                     (c.fullScreen ? " fullscreen" : ""));
        Presentation p({});
        p.SetLogicalSize(600, 420);
        // The device size is passed for the fullscreen flag that comes with it; the table has no
        // case that depends on the size.
        p.SetDeviceSize(600, 420, c.fullScreen);
        EXPECT_EQ(p.KeyCommand(c.key, c.shift), c.want);
    }
}

// The placement follows the device size, not the window scale chosen earlier. On 1920 x 1080 scale
// 2 gives 1200 x 840, and half of the remaining 720 and 240 pixels gives the offset (360, 120). A
// 700 x 500 window falls back to scale 1 at (50, 40), although scale 2 was chosen.
TEST(Presentation, FullscreenCentresTheLargestScaleThatFitsOnBlack) {
    struct Case {
        int deviceWidth, deviceHeight;
        bool fullScreen;
        Placement want;
    };
    const Case cases[] = {
        {1920, 1080, true, {2, {360, 120}, 600, 420}},
        {1280, 800, true, {1, {340, 190}, 600, 420}},
        {2560, 1440, true, {3, {380, 90}, 600, 420}},
        {1200, 840, false, {2, {0, 0}, 600, 420}},
        // A window the window system made smaller than asked shows a smaller picture.
        {700, 500, false, {1, {50, 40}, 600, 420}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.deviceWidth) + " x " + std::to_string(c.deviceHeight));
        Presentation p = Chosen({}, Screen(1920, 1080), kFrame);
        EXPECT_TRUE(p.SetDeviceSize(c.deviceWidth, c.deviceHeight, c.fullScreen));
        EXPECT_EQ(p.CurrentPlacement(), c.want);
        // The result reports a change, so a repeated identical size must give false.
        EXPECT_FALSE(p.SetDeviceSize(c.deviceWidth, c.deviceHeight, c.fullScreen)) << "nothing changed";
    }
}

// Checks that ToLogical and ToDevice agree at the edges of a pixel's square. With scale 5 and
// offset 360, logical column 73 covers device columns 725 to 729, and both ends must map back to
// 73.
TEST(Presentation, EveryDevicePixelOfALogicalPixelMapsBackToIt) {
    for (int scale : {1, 2, 3, 5}) {
        for (const TPoint offset : {TPoint{0, 0}, TPoint{360, 120}}) {
            SCOPED_TRACE("scale " + std::to_string(scale) + " offset " + std::to_string(offset.X));
            const Placement place{scale, offset, 600, 420};
            for (int logical : {0, 1, 73, 74, 599}) {
                const int first = offset.X + logical * scale, last = first + scale - 1;
                EXPECT_EQ(place.ToLogical(first, offset.Y).X, logical);
                EXPECT_EQ(place.ToLogical(last, offset.Y).X, logical) << "the last device pixel of " << logical;
                EXPECT_EQ(place.ToDevice(Bounds(logical, 0, 1, 1)), Rect(first, offset.Y, last + 1, offset.Y + scale));
            }
            // Beside the picture: one device pixel left is -1 (not 0), one past the end is 600.
            EXPECT_EQ(place.ToLogical(offset.X - 1, offset.Y - 1), (TPoint{-1, -1}));
            EXPECT_EQ(place.ToLogical(offset.X + 600 * scale, offset.Y + 420 * scale), (TPoint{600, 420}));
            // The division has to round down, also below zero: with scale 2 this is -3 device
            // pixels from the picture, which gives -2, where rounding towards zero would give -1.
            EXPECT_EQ(place.ToLogical(offset.X - scale - 1, offset.Y).X, -2);
            EXPECT_FALSE(place.ShowsPicture(offset.X - 1, offset.Y));
            EXPECT_TRUE(place.ShowsPicture(offset.X + 600 * scale - 1, offset.Y + 420 * scale - 1));
            EXPECT_FALSE(place.ShowsPicture(offset.X + 600 * scale, offset.Y));
        }
    }
    // A device rect covers every logical pixel it touches, clipped to the picture.
    const Placement place{2, {360, 120}, 600, 420};
    // Relative to the picture the columns are 1 to 3, which at scale 2 touch logical columns 0 and
    // 1. The right edge is exclusive, so it becomes 2.
    EXPECT_EQ(place.ToLogical(Rect(361, 121, 364, 122)), Rect(0, 0, 2, 1));
    EXPECT_EQ(place.ToLogical(Rect(0, 0, 1920, 1080)), Rect(0, 0, 600, 420));
    // A rect that misses the picture gives an empty rect, not one with negative coordinates.
    EXPECT_EQ(place.ToLogical(Rect(0, 0, 300, 100)), TRect{});
}

TEST(Presentation, PaintedDevicePixelsRepeatEachLogicalPixelOnBlackWithinTheAreaOnly) {
    // A bottom-up bitmap seen through its top-down view.
    auto bitmap = testutil::Make32(3, 2, {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112});
    const TBitmap& b = *bitmap;
    // The view starts at the top row and moves by the bitmap's own step, so the painter needs no
    // knowledge of the order of the rows in memory.
    const SurfaceView view{b.ScanLine(0), b.ScanLineStep(), 3, 2};
    struct Case {
        const char* name;
        Placement place;
        int windowWidth, windowHeight;
        TRect area;
    };
    // The areas cut through the enlarged squares. In the third case the area starts at (2, 3), the
    // second column and row of the first square, and its last row, 6, lies below the picture and
    // is black. In the fourth the picture starts at -2, so a single device column of the first
    // square is visible.
    const Case cases[] = {
        {"scale 1", {1, {0, 0}, 3, 2}, 3, 2, Rect(0, 0, 3, 2)},
        {"scale 2 on black", {2, {1, 2}, 3, 2}, 9, 8, Rect(0, 0, 9, 8)},
        {"scale 2, an area starting inside a square", {2, {1, 2}, 3, 2}, 9, 8, Rect(2, 3, 6, 7)},
        {"scale 3, wider than the window", {3, {-2, -1}, 3, 2}, 7, 5, Rect(0, 0, 7, 5)},
        {"scale 5, one device pixel", {5, {0, 0}, 3, 2}, 15, 10, Rect(7, 6, 8, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The top byte differs from the 0xFF of painted pixels, so a pixel that was skipped or
        // wrongly written cannot pass for the other kind.
        constexpr std::uint32_t kUntouched = 0xDEADBEEF;
        std::vector<std::uint32_t> window(static_cast<std::size_t>(c.windowWidth * c.windowHeight), kUntouched);
        PaintWindow(view, c.place, c.area, reinterpret_cast<std::uint8_t*>(window.data()), 4 * c.windowWidth);
        for (int y = 0; y < c.windowHeight; ++y)
            for (int x = 0; x < c.windowWidth; ++x) {
                std::uint32_t want = kUntouched;
                if (x >= c.area.Left && x < c.area.Right && y >= c.area.Top && y < c.area.Bottom) {
                    const TPoint l = c.place.ToLogical(x, y);
                    // Painted pixels are opaque: the picture's colour where it shows, black beside
                    // it. Outside the area the window must keep its old contents.
                    want = 0xFF000000u | (c.place.ShowsPicture(x, y) ? testutil::Value(b, l.X, l.Y) : 0);
                }
                EXPECT_EQ(window[static_cast<std::size_t>(y * c.windowWidth + x)], want) << x << "," << y;
            }
    }
}

// Follows one pointer through a series of events. A press that starts on the picture is held until
// the last button is up, and meanwhile events are delivered with coordinates that may lie outside
// the picture. Without a hold, events over the black are dropped, except that a move off the
// picture becomes one Leave.
TEST(Presentation, APressBesideThePictureDoesNothingButAHeldPressFollowsThePointer) {
    Presentation p = Chosen({}, Screen(1920, 1080), kFrame);
    p.SetDeviceSize(1920, 1080, true);  // picture at (360, 120), scale 2
    using A = MouseAction;
    const MouseButton L = MouseButton::Left, R = MouseButton::Right;
    struct Step {
        A action;
        MouseButton button;
        unsigned held;
        int x, y;
        bool deliver;
        A as;
        int lx, ly;
    };
    // The order matters, because hover and hold carry over from step to step. At (1900, 10) the
    // logical point is (1540 / 2, -110 / 2) = (770, -55). Releasing the right button there does
    // not end the hold, since the left one is still down.
    const Step steps[] = {
        {A::Down, L, kLeft, 100, 100, false, A::Down, 0, 0},  // on the black
        {A::Up, L, 0, 400, 400, false, A::Up, 0, 0},          // its release, over the picture
        {A::Move, L, 0, 361, 121, true, A::Move, 0, 0},
        {A::Move, L, 0, 359, 121, true, A::Leave, 0, 0},  // off the picture: the form's leave
        {A::Move, L, 0, 300, 121, false, A::Move, 0, 0},
        {A::Down, L, kLeft, 1559, 959, true, A::Down, 599, 419},
        {A::Move, L, kLeft, 1561, 959, true, A::Move, 600, 419},  // held: followed beside the picture
        {A::Down, R, kLeft | kRight, 1900, 10, true, A::Down, 770, -55},
        {A::Up, R, kLeft, 1900, 10, true, A::Up, 770, -55},
        {A::Up, L, 0, 359, 119, true, A::Up, -1, -1},
        {A::Move, L, 0, 359, 119, false, A::Move, 0, 0},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        const Presentation::Route r = p.Mouse(s.action, s.button, s.held, s.x, s.y);
        ASSERT_EQ(r.deliver, s.deliver);
        if (!r.deliver) continue;
        EXPECT_EQ(r.action, s.as);
        // The coordinates of a Leave are not checked; the zeros in the table are fillers there, as
        // in the steps that deliver nothing.
        if (s.as != A::Leave) {
            EXPECT_EQ((TPoint{r.x, r.y}), (TPoint{s.lx, s.ly}));
        }
    }
    // A release the window never saw ends the hold at the next move without buttons.
    ASSERT_TRUE(p.Mouse(A::Down, L, kLeft, 400, 400).deliver);
    EXPECT_FALSE(p.Wheel(400, 400).deliver) << "no wheel while a press is held";
    // The move reports no held buttons, which ends the hold, and as it is over the black it is
    // dropped too. The press that follows is refused for the same reason: it starts a new press
    // beside the picture.
    EXPECT_FALSE(p.Mouse(A::Move, L, 0, 10, 10).deliver);
    EXPECT_FALSE(p.Mouse(A::Down, L, kLeft, 10, 10).deliver);
    const Presentation::Route wheel = p.Wheel(400, 401);
    EXPECT_TRUE(wheel.deliver);
    EXPECT_EQ((TPoint{wheel.x, wheel.y}), (TPoint{20, 140}));
    EXPECT_FALSE(p.Wheel(10, 10).deliver) << "the wheel over the black";
}

// The sizes are those of a window with its frame: 600 + 2 by 420 + 27. Centred, the left edge is
// 100 + (1280 - 602) / 2 = 439. Kept on the area, a window too far right moves to 1380 - 602 =
// 778. A window taller than the area is put at the top instead of at a negative row.
TEST(Presentation, WindowsAreCentredAndKeptOnTheAvailableArea) {
    const TRect screen = Rect(100, 0, 1380, 800);  // a second screen with a panel on its left
    EXPECT_EQ(CentreWithin(screen, 602, 447), Bounds(439, 176, 602, 447));
    EXPECT_EQ(CentreWithin(screen, 1202, 867), Bounds(139, 0, 1202, 867)) << "too tall: the title bar stays on";
    EXPECT_EQ(KeepWithin(Bounds(1000, 500, 602, 447), screen), Bounds(778, 353, 602, 447));
    EXPECT_EQ(KeepWithin(Bounds(-50, -20, 602, 447), screen), Bounds(100, 0, 602, 447));
    EXPECT_EQ(KeepWithin(Bounds(200, 100, 602, 447), screen), Bounds(200, 100, 602, 447));
}

// One direction fills the screen and the other follows from the aspect: 1080 rows give 1080 * 600
// / 420 = 1542.9, rounded to 1543 columns, with (1920 - 1543) / 2 = 188 on the left. The scale in
// the placement stays the whole one, 2, as the first of two steps.
TEST(Presentation, FillTakesTheLargestSizeOfThePicturesAspectAfterTheLargestWholeScale) {
    struct Case {
        int deviceWidth, deviceHeight;
        bool fullScreen;
        Placement want;
    };
    const Case cases[] = {
        {1920, 1080, true, {2, {188, 0}, 600, 420, 1543, 1080}},
        {1280, 1024, true, {2, {0, 64}, 600, 420, 1280, 896}},
        {2560, 1440, true, {3, {251, 0}, 600, 420, 2057, 1440}},
        // Exactly a whole scale, or as near as whole pixels go: no smooth step.
        {1200, 840, true, {2, {0, 0}, 600, 420}},
        {1201, 840, true, {2, {0, 0}, 600, 420}},
        // A screen smaller than the picture shows all of it, smaller.
        {320, 240, true, {1, {0, 8}, 600, 420, 320, 224}},
        // In a window the fill mode changes nothing.
        {1200, 840, false, {2, {0, 0}, 600, 420}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.deviceWidth) + " x " + std::to_string(c.deviceHeight));
        Presentation p = Chosen({0, false, true}, Screen(2560, 1440), kFrame);
        p.SetDeviceSize(c.deviceWidth, c.deviceHeight, c.fullScreen);
        EXPECT_EQ(p.CurrentPlacement(), c.want);
        // Switching the mode goes between the whole-pixel and the filled picture.
        const bool filled = c.want.Filled();
        // SetFill reports whether the placement changed, not the mode. On 1200 x 840 both modes
        // give the same placement, so both calls return false.
        EXPECT_EQ(p.SetFill(false), filled);
        EXPECT_FALSE(p.CurrentPlacement().Filled());
        EXPECT_EQ(p.SetFill(true), filled);
        EXPECT_EQ(p.CurrentPlacement(), c.want);
    }
}

namespace {

// Right and bottom are exclusive, as in the rects the placement returns.
bool Inside(const TRect& r, int x, int y) { return x >= r.Left && y >= r.Top && x < r.Right && y < r.Bottom; }

// A small picture of distinct colours, and its view.
struct Noise {
    std::unique_ptr<TBitmap> bitmap;
    // Points into the rows of the bitmap above, so it is usable while that bitmap lives and keeps
    // its size, and it shows later changes to the pixels.
    SurfaceView view;
    // The seed alone decides the colours, so a failing case can be repeated.
    Noise(int w, int h, unsigned seed) {
        std::mt19937 random(seed);
        std::vector<std::uint32_t> px(static_cast<std::size_t>(w * h));
        for (std::uint32_t& v : px) v = random() & 0xFFFFFF;
        bitmap = testutil::Make32(w, h, px);
        view = {bitmap->ScanLine(0), bitmap->ScanLineStep(), w, h};
    }
    // Drops the pad byte, so the value can be compared with the 24-bit colours of the reference.
    std::uint32_t At(int x, int y) const { return testutil::Value(*bitmap, x, y) & 0xFFFFFF; }
};

// The placement a fullscreen presentation in fill mode gives a w x h picture on a screen.
Placement FilledOn(int w, int h, int screenWidth, int screenHeight) {
    // No ChooseScale is needed: a fullscreen placement depends on the logical and device sizes
    // alone.
    Presentation p({0, true, true});
    p.SetLogicalSize(w, h);
    p.SetDeviceSize(screenWidth, screenHeight, true);
    return p.CurrentPlacement();
}

// Paints the area into a fresh window filled with a marker value and returns the whole window, so
// two calls can be compared pixel by pixel.
std::vector<std::uint32_t> Paint(const SurfaceView& view, const Placement& place, int w, int h, const TRect& area) {
    std::vector<std::uint32_t> window(static_cast<std::size_t>(w * h), 0xDEADBEEF);
    PaintWindow(view, place, area, reinterpret_cast<std::uint8_t*>(window.data()), 4 * w);
    return window;
}

}  // namespace

// Compares the painter with a separate reference that repeats whole pixels first and then blends
// to the final size. For 7 x 5 on 23 x 11 the whole scale is 2, so 14 x 10 is blended to 15 x 11.
TEST(Presentation, TheFilledPictureIsTheDocumentedTwoStepsOnBlack) {
    struct Case {
        int w, h, screenWidth, screenHeight;
    };
    // Up by less than one more whole scale, both ways; down, on a screen smaller than the picture.
    const Case cases[] = {{7, 5, 23, 11}, {7, 5, 18, 30}, {6, 4, 64, 37}, {5, 3, 41, 27}, {9, 7, 6, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " on " + std::to_string(c.screenWidth) +
                     " x " + std::to_string(c.screenHeight));
        // The seed differs between the cases, so they do not share a picture.
        const Noise picture(c.w, c.h, static_cast<unsigned>(c.w * 100 + c.screenWidth));
        const Placement place = FilledOn(c.w, c.h, c.screenWidth, c.screenHeight);
        ASSERT_TRUE(place.Filled());
        const fillref::Picture want = fillref::Bilinear(
            fillref::WholePixels([&](int x, int y) { return picture.At(x, y); }, c.w, c.h, place.scale),
            place.fillWidth, place.fillHeight);
        const std::vector<std::uint32_t> window =
            Paint(picture.view, place, c.screenWidth, c.screenHeight, Rect(0, 0, c.screenWidth, c.screenHeight));
        int exact = 0, worst = 0;
        for (int y = 0; y < c.screenHeight; ++y)
            for (int x = 0; x < c.screenWidth; ++x) {
                const std::uint32_t got = window[static_cast<std::size_t>(y * c.screenWidth + x)];
                ASSERT_EQ(got >> 24, 0xFFu) << "opaque";
                if (!place.ShowsPicture(x, y)) {
                    ASSERT_EQ(got, 0xFF000000u) << x << "," << y << " is black";
                    continue;
                }
                // The reference starts at the picture's own corner, so the offset on the screen is
                // taken off first.
                const std::uint32_t ref = want.At(x - place.offset.X, y - place.offset.Y);
                const int d = fillref::ChannelDistance(got & 0xFFFFFF, ref);
                worst = std::max(worst, d);
                exact += d == 0;
            }
        EXPECT_LE(worst, 1) << "rounding only";
        // A limit on the worst error alone would accept a picture that is off by one throughout,
        // so more than nine tenths must match exactly: at least 149 of the 165 pixels of 15 x 11.
        EXPECT_GT(exact, place.fillWidth * place.fillHeight * 9 / 10);
        // Any part painted alone is that part of the whole.
        for (const TRect area : {Rect(1, 2, 5, 4), Rect(c.screenWidth / 2, 0, c.screenWidth, c.screenHeight / 2 + 1)}) {
            // The blend must depend on a pixel's place in the picture and not on where the painted
            // area starts, or partial repaints would leave visible seams.
            const std::vector<std::uint32_t> part = Paint(picture.view, place, c.screenWidth, c.screenHeight, area);
            for (int y = area.Top; y < area.Bottom; ++y)
                for (int x = area.Left; x < area.Right; ++x)
                    ASSERT_EQ(part[static_cast<std::size_t>(y * c.screenWidth + x)],
                              window[static_cast<std::size_t>(y * c.screenWidth + x)])
                        << x << "," << y;
        }
    }
}

// What a changed logical pixel repaints, and what a repainted device rect asks the form for,
// must cover every device pixel the change shows in; input lands on the pixel under the pointer.
TEST(Presentation, FilledRectsCoverEveryPixelABlendTouches) {
    const int w = 7, h = 5, sw = 23, sh = 11;
    Noise picture(w, h, 7);
    // Gives a 15 x 11 picture at offset (4, 0), blended from 14 x 10, so a device pixel can mix
    // neighbouring logical pixels.
    const Placement place = FilledOn(w, h, sw, sh);
    const std::vector<std::uint32_t> before = Paint(picture.view, place, sw, sh, Rect(0, 0, sw, sh));
    for (int ly = 0; ly < h; ++ly)
        for (int lx = 0; lx < w; ++lx) {
            SCOPED_TRACE(std::to_string(lx) + "," + std::to_string(ly));
            std::uint8_t* px = picture.bitmap->ScanLine(ly) + 4 * lx;
            const std::uint8_t saved = px[1];
            // Flips the top bit of green, a change of 128, which is large enough to show through a
            // partial blend. Comparing with the unchanged window then reveals which device pixels
            // depend on this logical pixel.
            px[1] ^= 0x80;
            const std::vector<std::uint32_t> after = Paint(picture.view, place, sw, sh, Rect(0, 0, sw, sh));
            // Restored before the next round, because the window in before was painted from the
            // unchanged picture.
            px[1] = saved;
            const TRect repaint = place.ToDevice(Bounds(lx, ly, 1, 1));
            for (int y = 0; y < sh; ++y)
                for (int x = 0; x < sw; ++x) {
                    if (before[static_cast<std::size_t>(y * sw + x)] == after[static_cast<std::size_t>(y * sw + x)])
                        continue;
                    // A changed device pixel outside this rect would keep a stale colour after the
                    // form repaints the logical pixel.
                    EXPECT_TRUE(Inside(repaint, x, y)) << "device " << x << "," << y;
                    // The opposite direction: when this one device pixel has to be repainted, the
                    // rect requested from the form must include the logical pixel that contributes
                    // to it.
                    const TRect asked = place.ToLogical(Bounds(x, y, 1, 1));
                    EXPECT_TRUE(Inside(asked, lx, ly)) << "device " << x << "," << y;
                }
            // The device pixel under the logical pixel's centre maps back to it.
            const int cx = place.offset.X + (2 * lx + 1) * place.fillWidth / (2 * w);
            const int cy = place.offset.Y + (2 * ly + 1) * place.fillHeight / (2 * h);
            EXPECT_EQ(place.ToLogical(cx, cy), (TPoint{lx, ly}));
        }
    EXPECT_FALSE(place.ShowsPicture(place.offset.X - 1, 5));
    EXPECT_TRUE(place.ShowsPicture(place.offset.X, place.offset.Y));
    EXPECT_TRUE(place.ShowsPicture(place.offset.X + place.fillWidth - 1, place.offset.Y + place.fillHeight - 1));
    EXPECT_FALSE(place.ShowsPicture(place.offset.X + place.fillWidth, place.offset.Y));
    EXPECT_EQ(place.ToLogical(place.offset.X - 1, place.offset.Y).X, -1);
    // One device pixel past the right edge gives w, the first column outside, matching the
    // behaviour of whole scales.
    EXPECT_EQ(place.ToLogical(place.offset.X + place.fillWidth, place.offset.Y).X, w);
}
