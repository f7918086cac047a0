/*
 * Checks what a GIF control shows and when: where the picture lands in the control, how frames
 * build up on its screen buffer, and how its timer moves from frame to frame. Pictures are encoded
 * in memory from strings with one letter per pixel, and screens are read back as such strings. The
 * plain tests call the drawing methods on an in-memory target. The form tests paint into a
 * headless window and step a manual clock, so their times are exact to the millisecond. The thread
 * tests reuse that form with a real worker and real time, and therefore check counts, not times.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GifFixtures.h"
#include "components/TimerEx.h"
#include "gif/GIFImage.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"
#include "support/HeadlessApp.h"

using namespace giftest;
using content::Disposal;
using gif::TGIFImage;
using platform::TBitmap;
using platform::TRect;

namespace {

std::vector<std::uint8_t> SolidPicture(int w, int h, char letter) {
    return Encode(w, h, {Frame(0, 0, w, h, std::string(static_cast<std::size_t>(w * h), letter))});
}

// The wanted rectangle is left, top, right, bottom, so {100, 0, 200, 100} is a square of 100 that
// starts at x = 100.
struct DestCase {
    const char* name;
    int controlW, controlH, pictureW, pictureH;
    bool stretch, ratio, tile, center;
    TRect want;
};

// With ratio, a picture 100 wide in a control of 300 gets a margin of (300 - 100) / 2 = 100. Half
// margins go to the even neighbour: 0.5 becomes 0 and 1.5 becomes 2. Plain centring truncates
// instead: (95 - 100) / 2 = -2.5 becomes -2, which puts the right edge at 98. The two kinds of
// rounding must stay apart.
TEST(TGIFImageControl, DestRectPlacesThePicture) {
    // clang-format off
    const DestCase cases[] = {
        {"plain: top left", 300, 100, 100, 100, false, false, false, false, {0, 0, 100, 100}},
        {"ratio in a wide control: centred horizontally",
         300, 100, 100, 100, false, true, false, false, {100, 0, 200, 100}},
        {"ratio in a tall control: centred vertically",
         100, 300, 100, 100, false, true, false, false, {0, 100, 100, 200}},
        {"stretch and ratio: the whole control", 300, 100, 100, 100, true, true, false, false, {0, 0, 300, 100}},
        {"stretch: the whole control", 300, 100, 100, 100, true, false, false, false, {0, 0, 300, 100}},
        {"ratio margin 0.5 rounds to even", 101, 100, 100, 100, false, true, false, false, {0, 0, 100, 100}},
        {"ratio margin 1.5 rounds to even", 103, 100, 100, 100, false, true, false, false, {2, 0, 102, 100}},
        {"ratio at the picture's own size: no stretch",
         100, 100, 100, 100, false, true, false, false, {0, 0, 100, 100}},
        {"tile: the whole control", 100, 60, 40, 30, false, false, true, false, {0, 0, 100, 60}},
        {"centre", 100, 60, 40, 30, false, false, false, true, {30, 15, 70, 45}},
        {"centre of a larger picture truncates toward zero",
         95, 100, 100, 100, false, false, false, true, {-2, 0, 98, 100}},
        {"stretch wins over tile and centre", 50, 50, 40, 30, true, false, true, true, {0, 0, 50, 50}},
    };
    // clang-format on
    for (const DestCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestGIF g(nullptr);
        ASSERT_TRUE(Load(g, SolidPicture(c.pictureW, c.pictureH, 'R')));
        g.SetBounds(0, 0, c.controlW, c.controlH);
        g.SetStretch(c.stretch);
        g.SetStretchRatio(c.ratio);
        g.SetTile(c.tile);
        g.SetCenter(c.center);
        g.UpdateOpacity();
        EXPECT_EQ(g.DestRect(), c.want);
    }
}

// Tiles are drawn whole and may pass the control's edge. Three columns of 40 end at x = 120 for a
// width of 100, and three rows of 30 end at y = 90, although two rows would already fill the
// height of 60.
TEST(TGIFImageControl, TileDrawsWholeRowsAndColumnsFromTheTopLeft) {
    // 40 x 30 with a white corner pixel, in a 100 x 60 control drawn onto a larger target so that
    // the tiles beyond the control's edge are visible.
    std::string pixels(40 * 30, 'R');
    // One white pixel marks where a tile begins. Together with the red pixel checked at the
    // opposite corner it shows that a tile is complete and not cut off.
    pixels[0] = 'W';
    TTestGIF g(nullptr);
    ASSERT_TRUE(Load(g, Encode(40, 30, {Frame(0, 0, 40, 30, pixels)})));
    g.SetBounds(0, 0, 100, 60);
    g.SetTile(true);
    g.UpdateOpacity();
    auto t = Target(200, 200, platform::clBlack);
    g.DrawImage(t->Canvas()->Handle());
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
            EXPECT_EQ(t->Canvas()->Pixel(column * 40, row * 30), platform::clWhite);
            EXPECT_EQ(t->Canvas()->Pixel(column * 40 + 39, row * 30 + 29), platform::RGB(255, 0, 0));
        }
    EXPECT_EQ(t->Canvas()->Pixel(120, 0), platform::clBlack);  // no fourth column
    EXPECT_EQ(t->Canvas()->Pixel(0, 90), platform::clBlack);   // no fourth row
}

// The control has no picture loaded. The target is larger than the control, so pixel (4, 3), just
// past its corner, shows that the fill stays inside the bounds.
TEST(TGIFImageControl, EmptyControlPaintsItsColourOnlyWhenOpaque) {
    TTestGIF g(nullptr);
    g.SetBounds(0, 0, 4, 3);
    g.SetColor(platform::RGB(0, 255, 0));
    auto t = Target(6, 4, platform::clBlack);
    g.DrawImage(t->Canvas()->Handle());
    EXPECT_EQ(t->Canvas()->Pixel(1, 1), platform::clBlack);
    g.SetOpaque(true);
    g.DrawImage(t->Canvas()->Handle());
    EXPECT_EQ(t->Canvas()->Pixel(0, 0), platform::RGB(0, 255, 0));
    EXPECT_EQ(t->Canvas()->Pixel(3, 2), platform::RGB(0, 255, 0));
    EXPECT_EQ(t->Canvas()->Pixel(4, 3), platform::clBlack);
}

// While designing, a hidden control is still drawn, with an outline on top of the picture: the
// corner has the outline's colour and the pixel inside it is the picture's red.
TEST(TGIFImageControl, InvisibleControlPaintsNothingUnlessDesigning) {
    TTestGIF g(nullptr);
    ASSERT_TRUE(Load(g, SolidPicture(2, 2, 'R')));
    g.SetBounds(0, 0, 2, 2);
    g.SetGIFVisible(false);
    auto t = Target(2, 2, platform::clBlack);
    g.DrawImage(t->Canvas()->Handle());
    EXPECT_EQ(t->Canvas()->Pixel(1, 1), platform::clBlack);
    g.SetDesigning(true);
    g.DrawImage(t->Canvas()->Handle());
    EXPECT_EQ(t->Canvas()->Pixel(0, 0), platform::clBtnShadow);  // the dotted outline's corner
    EXPECT_EQ(t->Canvas()->Pixel(1, 1), platform::RGB(255, 0, 0));
}

// The opaque style holds only while the visible picture covers the whole control. A paint that
// finds the style out of date corrects it and draws nothing, so it takes a second paint to bring
// the picture up.
TEST(TGIFImageControl, OpaqueStyleFollowsCoverageAndTheFirstPaintAfterAFlipOnlyInvalidates) {
    TTestGIF g(nullptr);
    ASSERT_TRUE(Load(g, SolidPicture(10, 10, 'R')));
    g.SetBounds(0, 0, 10, 10);
    g.UpdateOpacity();
    EXPECT_TRUE(g.ControlStyle().Contains(platform::csOpaque));

    g.SetBounds(0, 0, 20, 20);  // the picture no longer covers the control
    auto t = Target(20, 20, platform::clBlack);
    g.PaintMessage(t->Canvas()->Handle());
    EXPECT_FALSE(g.ControlStyle().Contains(platform::csOpaque));
    EXPECT_EQ(t->Canvas()->Pixel(0, 0), platform::clBlack);  // nothing drawn by the flipping paint
    g.PaintMessage(t->Canvas()->Handle());
    EXPECT_EQ(t->Canvas()->Pixel(0, 0), platform::RGB(255, 0, 0));

    g.SetStretch(true);  // stretched, it covers again
    g.UpdateOpacity();
    EXPECT_TRUE(g.ControlStyle().Contains(platform::csOpaque));
    g.SetGIFVisible(false);
    g.UpdateOpacity();
    EXPECT_FALSE(g.ControlStyle().Contains(platform::csOpaque));
}

// The frame has four solid pixels and covers the control exactly. Only its transparency flag is
// left to keep the control from becoming opaque.
TEST(TGIFImageControl, TransparentFrameOneNeverMakesTheControlOpaque) {
    TTestGIF g(nullptr);
    ASSERT_TRUE(Load(g, Encode(2, 2, {Frame(0, 0, 2, 2, "RR|RR", true)})));
    g.SetBounds(0, 0, 2, 2);
    g.UpdateOpacity();
    EXPECT_FALSE(g.ControlStyle().Contains(platform::csOpaque));
}

// The palette is a handle borrowed from the frame's bitmap, not a copy, which is why the test can
// compare it by identity. Without a picture, or while hidden, there is none.
TEST(TGIFImageControl, GetPaletteIsTheCurrentFramesColourTable) {
    TTestGIF g(nullptr);
    EXPECT_EQ(g.GetPalette(), nullptr);
    ASSERT_TRUE(Load(g, Encode(1, 1, {Frame(0, 0, 1, 1, "R"), Frame(0, 0, 1, 1, "G")})));
    ASSERT_NE(g.GetPalette(), nullptr);
    EXPECT_EQ(g.GetPalette(), g.Frames(1)->Bitmap->Palette());
    g.SetGIFVisible(false);
    EXPECT_EQ(g.GetPalette(), nullptr);
}

// The first block pins the values of a new control, before any setter has run. Code that relies on
// these defaults breaks if they change.
TEST(TGIFImageControl, SettersStoreAndClampAsSpecified) {
    TTestGIF g(nullptr);
    EXPECT_EQ(g.Width(), 105);
    EXPECT_EQ(g.Height(), 105);
    EXPECT_TRUE(g.DoubleBuffered());
    EXPECT_EQ(g.Speed(), 100);
    EXPECT_TRUE(g.GIFVisible());
    EXPECT_EQ(g.CurrentFrame(), 0);
    EXPECT_FALSE(g.ControlStyle().Contains(platform::csOpaque));
    EXPECT_TRUE(g.ControlStyle().Contains(platform::csReplicatable));
    EXPECT_FALSE(g.Timer()->Enabled());
    EXPECT_TRUE(g.Threaded());

    // Zero and negative speeds end up at 1, the slowest, where a frame of 50 ms lasts 5000 ms.
    for (int speed : {0, -5}) {
        g.SetSpeed(speed);
        EXPECT_EQ(g.Speed(), 1);
    }
    // The thread settings are passed on to the timer, so the test reads them back from there as
    // well.
    g.SetThreaded(false);
    EXPECT_FALSE(g.Timer()->Threaded());
    g.SetThreadPriority(platform::tpHigher);
    EXPECT_EQ(g.Timer()->ThreadPriority(), platform::tpHigher);
    EXPECT_EQ(g.ThreadPriority(), platform::tpHigher);

    ASSERT_TRUE(Load(g, SolidPicture(7, 5, 'R')));
    // Switching AutoSize on after the load resizes at once, from the default 105 x 105 to the
    // picture's 7 x 5.
    g.SetAutoSize(true);
    EXPECT_EQ(g.Width(), 7);
    EXPECT_EQ(g.Height(), 5);
}

// Delays are given in hundredths of a second, so 10 means 100 ms. The floor of 50 ms is applied
// before the speed: frame 1 with delay 0 counts as 50 ms and at speed 200 lasts 25 ms, below the
// floor. At speed 10000 the same 50 ms would be 0.5 ms and comes out as 1, so an interval does not
// reach 0.
TEST(TGIFImageControl, FrameIntervalHasA50MsFloorAndScalesWithSpeed) {
    TTestGIF g(nullptr);
    ASSERT_TRUE(Load(
        g, Encode(1, 1,
                  {Frame(0, 0, 1, 1, "R", false, Disposal::None, 0), Frame(0, 0, 1, 1, "G", false, Disposal::None, 10),
                   Frame(0, 0, 1, 1, "B", false, Disposal::None, 5)})));
    struct Case {
        int speed, frame, want;
    };
    const Case cases[] = {{100, 1, 50},  {100, 2, 100}, {100, 3, 50}, {200, 2, 50}, {200, 1, 25},
                          {10000, 3, 1}, {10000, 2, 1}, {50, 2, 200}, {1, 1, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.speed) + " " + std::to_string(c.frame));
        g.SetSpeed(c.speed);
        EXPECT_EQ(g.FrameInterval(c.frame), c.want);
    }
}

// An empty want means that no screen buffer may be left. In the other cases K stands for black, a
// pixel that no frame has drawn.
struct FirstLookCase {
    const char* name;
    std::function<void(TGIFImage&)> between;  // what happens after the load, before the screen is read
    std::string want;
};

// Frame 1 is two pixels wide and starts at x = 1 on a screen of four, which gives KRGK. The screen
// must show the frame as it was when loaded, even if the frame object is changed before anybody
// looks.
TEST(TGIFImageScreen, ScreenShowsFrameOneAsLoadedWhateverHappensBeforeItIsRead) {
    const std::vector<std::uint8_t> bytes = Encode(4, 1, {Frame(1, 0, 2, 1, "RG"), Frame(0, 0, 1, 1, "B")});
    const FirstLookCase cases[] = {
        {"nothing", [](TGIFImage&) {}, "KRGK"},
        {"frame 1 moved and repainted",
         [](TGIFImage& g) {
             // Were the screen composed late from the changed frame, pixel 0 would turn yellow.
             g.Frames(1)->Left = 0;
             g.Frames(1)->Bitmap->Canvas()->SetPixel(0, 0, platform::RGB(255, 255, 0));
         },
         "KRGK"},
        {"Clear keeps the screen", [](TGIFImage& g) { g.Clear(); }, "KRGK"},
        {"a load of the same size replaces it",
         [](TGIFImage& g) { ASSERT_TRUE(Load(g, Encode(4, 1, {Frame(2, 0, 1, 1, "W")}))); }, "KKWK"},
        {"a load covering it replaces it",
         [](TGIFImage& g) { ASSERT_TRUE(Load(g, Encode(4, 1, {Frame(0, 0, 4, 1, "YBYB")}))); }, "YBYB"},
        {"a transparent load of the same size replaces it",
         [](TGIFImage& g) { ASSERT_TRUE(Load(g, Encode(4, 1, {Frame(0, 0, 4, 1, ".W..", true)}))); }, ".W.."},
        {"a failed load empties it",
         [](TGIFImage& g) {
             EXPECT_FALSE(Load(g, {'G', 'I', 'F'}));
         },
         ""},
    };
    for (const FirstLookCase& c : cases) {
        SCOPED_TRACE(c.name);
        TGIFImage g(nullptr);
        ASSERT_TRUE(Load(g, bytes));
        // An ASSERT that fails inside the case's function leaves only that function; the checks
        // below still run.
        c.between(g);
        if (c.want.empty()) {
            EXPECT_EQ(g.ScreenBuffer(), nullptr);
            continue;
        }
        EXPECT_EQ(Screen(g), c.want);
        // The later loads have a single frame, so the step applies where the first file is still
        // loaded. Frame 2 puts B at x = 0 over the untouched KRGK, even when frame 1 was moved.
        if (g.FrameCount() > 1) {
            Step(g);
            EXPECT_EQ(Screen(g), "BRGK");
        }
    }
}

// The screen buffer has to exist, and be blank, before OnChanging is raised, and frame 1 has to be
// drawn before OnChange. Blank means black for an opaque picture and fully transparent for one
// with transparency.
TEST(TGIFImageScreen, LoadEventsSeeTheBlankScreenThenFrameOne) {
    struct Case {
        const char* name;
        content::GifFrame frame;
        std::string changing, change;
    };
    const Case cases[] = {
        {"opaque", Frame(0, 0, 3, 1, "RGB"), "KKK", "RGB"},
        {"transparent", Frame(0, 0, 3, 1, "R.B", true), "...", "R.B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGIFImage g(nullptr);
        std::string changing, change;
        // Both handlers read the screen from inside Load, so they see the state at that moment and
        // not the final one.
        g.OnChanging = platform::TNotifyEvent([&](platform::TObject*) { changing = Screen(g); });
        g.OnChange = platform::TNotifyEvent([&](platform::TObject*) { change = Screen(g); });
        ASSERT_TRUE(Load(g, Encode(3, 1, {c.frame})));
        EXPECT_EQ(changing, c.changing);
        EXPECT_EQ(change, c.change);
        EXPECT_EQ(Screen(g), c.change);
    }
}

// Frame numbers start at 1. The only frame restores the background when it is disposed of, so a
// bad number that got through would wipe RG and be noticed.
TEST(TGIFImageScreen, FrameNumbersOutOfRangeSetFrameRangeAndChangeNothing) {
    TTestGIF g(nullptr);
    ASSERT_TRUE(Load(g, Encode(2, 1, {Frame(0, 0, 2, 1, "RG", false, Disposal::RestoreBackground)})));
    for (int index : {0, -1, 2, 300}) {
        SCOPED_TRACE(index);
        g.DisposeFrame(index);
        EXPECT_EQ(g.LastError(), gif::geFrameRange);
        EXPECT_EQ(Screen(g), "RG");
    }
    // With nothing loaded even frame 1 is out of range, and DrawFrame reports the same error as
    // DisposeFrame.
    TTestGIF empty(nullptr);
    empty.DrawFrame();
    EXPECT_EQ(empty.LastError(), gif::geFrameRange);
    empty.DisposeFrame(1);
    EXPECT_EQ(empty.LastError(), gif::geFrameRange);
}

// ---- on a form: painting, repaint and the animation clock (window timers, manual clock) ----

class GifFormTest : public testsupport::HeadlessAppTest {
protected:
    // The control is 4 x 1 at (10, 10) on a yellow form, so window pixels 10 to 13 of row 10 are
    // its whole area. A yellow pixel there means that the form shows through.
    void SetUp() override {
        ShowForm(60, 40, platform::RGB(255, 255, 0));
        // The form owns the control; g is only a borrowed pointer and is not deleted by the
        // fixture.
        g = platform::TComponent::Make<TTestGIF>(*form);
        g->SetThreaded(false);  // ticks from window timers on the manual clock
        g->SetParent(form);
        g->SetBounds(10, 10, 4, 1);
        // An entry is the time since start, a colon and CurrentFrame. On a timer tick CurrentFrame
        // has already moved on, so "51:3" is logged when frame 2 appears.
        g->OnChange = platform::TNotifyEvent([this](platform::TObject*) {
            changes.push_back(std::to_string(backend.NowMs() - start) + ":" + std::to_string(g->CurrentFrame()));
        });
        g->OnWrapAnimation = platform::TNotifyEvent([this](platform::TObject* s) {
            EXPECT_EQ(s, g);
            ++wraps;
        });
        // Handles the messages left from building the form before a test begins.
        backend.ProcessMessages();
    }
    // Loads, then paints once (which enables the timer) and starts the log.
    void LoadAndPaint(const std::vector<std::uint8_t>& bytes) {
        // A failing ASSERT here returns from this helper only, and the calling test goes on.
        ASSERT_TRUE(Load(*g, bytes));
        // The load raises OnChange too; that entry is dropped so the log holds only what follows.
        changes.clear();
        backend.ProcessMessages();
        start = backend.NowMs();
    }
    // Reads the window's pixels, while Screen reads the control's own buffer. The two differ when
    // a frame has been composed but not painted yet.
    std::string Shown(int y = 10) {
        std::string s;
        for (int x = 10; x < 14; ++x) s += Letter(window->Pixel(x, y));
        return s;
    }

    // Set to null by a test that destroys the control itself.
    TTestGIF* g = nullptr;
    std::vector<std::string> changes;
    int wraps = 0;
    std::int64_t start = 0;
};

// Three 4 x 1 frames R, G, B with delays 0, 100 and 30 ms.
std::vector<std::uint8_t> ThreeFrames(int loopCount = -1) {
    return Encode(
        4, 1,
        {Frame(0, 0, 4, 1, "RRRR", false, Disposal::None, 0), Frame(0, 0, 4, 1, "GGGG", false, Disposal::None, 10),
         Frame(0, 0, 4, 1, "BBBB", false, Disposal::None, 3)},
        loopCount);
}

// With Animate already on, the first paint starts the timer with an interval of 1 ms. That first
// tick keeps frame 1 and moves CurrentFrame to 2. At speed 100, frame 1 then lasts the minimum of
// 50 ms, giving 51, and frame 2 its 100 ms, giving 151. At speed 200 the waits are 25 and 50 ms,
// hence 26 and 76.
TEST_F(GifFormTest, FirstPaintStartsTheAnimationAndEachFrameKeepsItsDelay) {
    struct Case {
        int speed;
        std::vector<std::string> want;  // elapsed ms : CurrentFrame after each tick
    };
    const Case cases[] = {
        {100, {"1:2", "51:3", "151:4"}},
        {200, {"1:2", "26:3", "76:4"}},
        {10000, {"1:2", "2:3", "3:4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        wraps = 0;
        // Animate goes off between cases so that each one starts from a stopped clock, and on
        // again before the load, since the first paint starts the timer only if it is set.
        g->SetAnimate(false);
        g->SetSpeed(c.speed);
        g->SetAnimate(true);
        LoadAndPaint(ThreeFrames());
        EXPECT_TRUE(g->Timer()->Enabled());
        EXPECT_EQ(Shown(), "RRRR");
        // Stepping by single milliseconds makes the logged times exact.
        for (int ms = 0; ms < 400; ++ms) backend.Advance(1);
        EXPECT_EQ(changes, c.want);
        EXPECT_EQ(wraps, 1);
        EXPECT_FALSE(g->Timer()->Enabled());
        EXPECT_EQ(g->CurrentFrame(), 4);  // FrameCount + 1 after a finished pass
        EXPECT_EQ(Shown(), "BBBB");       // the last frame stays on screen
    }
}

// At this speed a tick comes every millisecond, so 60 ms hold 60 / 3 = 20 passes when nothing ends
// the animation. A file with loop count 3 stops after 9 ticks and 3 wraps. Loop on the control
// overrides a file that has no loop count.
TEST_F(GifFormTest, LoopCountGivesThePassesAndLoopOrZeroPlaysForever) {
    struct Case {
        int loopCount;  // in the file; -1 none
        bool loop;
        int wantWraps;
        bool wantRunning;
    };
    const Case cases[] = {{-1, false, 1, false}, {3, false, 3, false}, {0, false, 20, true}, {-1, true, 20, true}};
    g->SetSpeed(10000);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.loopCount) + (c.loop ? " loop" : ""));
        wraps = 0;
        g->SetAnimate(false);
        g->SetLoop(c.loop);
        g->SetAnimate(true);
        LoadAndPaint(ThreeFrames(c.loopCount));
        for (int ms = 0; ms < 60; ++ms) backend.Advance(1);  // 3 ticks a pass, the first one drawing nothing
        EXPECT_EQ(wraps, c.wantWraps);
        EXPECT_EQ(g->Timer()->Enabled(), c.wantRunning);
    }
}

// After the last pass CurrentFrame stays at FrameCount + 1, and that state must survive a repaint,
// or each paint of the form would start the animation again. Only switching Loop on goes back to
// frame 1. The count of finished passes is kept.
TEST_F(GifFormTest, FinishedAnimationRestartsOnLoopButNotOnPaint) {
    g->SetSpeed(10000);
    g->SetAnimate(true);
    LoadAndPaint(ThreeFrames());
    for (int ms = 0; ms < 10; ++ms) backend.Advance(1);
    ASSERT_EQ(wraps, 1);
    g->Invalidate();
    backend.ProcessMessages();
    EXPECT_FALSE(g->Timer()->Enabled());
    g->SetLoop(true);
    EXPECT_EQ(g->CurrentFrame(), 1);
    EXPECT_EQ(g->LoopsDone(), 1);
    EXPECT_TRUE(g->Timer()->Enabled());
    // Frame 1 is not drawn by SetLoop but by the tick that follows it.
    backend.Advance(1);
    EXPECT_EQ(Shown(), "RRRR");  // last frame disposed, frame 1 drawn
    EXPECT_EQ(g->CurrentFrame(), 2);
}

// Animate is off during the load, so here the paint does not start the clock. Switching it on
// later must wait the full interval of the frame on show, not the 1 ms used after a first paint.
// After a finished pass, that is frame 1's 200 ms and not the last frame's 100.
TEST_F(GifFormTest, ClockStartedAfterTheLoadWaitsTheRightFramesInterval) {
    // Delays 200, 0 and 100 ms: intervals 200, 50 and 100 at the normal speed.
    const std::vector<std::uint8_t> picture = Encode(
        4, 1,
        {Frame(0, 0, 4, 1, "RRRR", false, Disposal::None, 20), Frame(0, 0, 4, 1, "GGGG", false, Disposal::None, 0),
         Frame(0, 0, 4, 1, "BBBB", false, Disposal::None, 10)});
    struct Case {
        const char* name;
        std::function<void()> start;
        int want;  // ms until the next tick
    };
    const Case cases[] = {
        {"Animate on at frame 1", [&] { g->SetAnimate(true); }, 200},
        {"Animate on at frame 2",
         [&] {
             g->SetCurrentFrame(2);
             g->SetAnimate(true);
         },
         50},
        {"Loop on after a finished pass",
         [&] {
             g->SetAnimate(true);
             // The limit of 500 ms makes a pass that does not end fail the assertion below instead
             // of looping without end.
             for (int ms = 0; ms < 500 && g->Timer()->Enabled(); ++ms) backend.Advance(1);
             ASSERT_EQ(wraps, 1);
             ASSERT_FALSE(g->Timer()->Enabled());
             g->SetLoop(true);
         },
         200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g->SetAnimate(false);
        g->SetLoop(false);
        wraps = 0;
        LoadAndPaint(picture);
        c.start();
        EXPECT_TRUE(g->Timer()->Enabled());
        EXPECT_EQ(g->Timer()->Interval(), static_cast<std::uint32_t>(c.want));
        const std::size_t before = changes.size();
        // One millisecond short of the interval nothing may have changed; the next one must bring
        // exactly one change.
        for (int ms = 1; ms < c.want; ++ms) backend.Advance(1);
        EXPECT_EQ(changes.size(), before);
        backend.Advance(1);
        EXPECT_EQ(changes.size(), before + 1);
    }
}

// Two ticks bring up frame 2, whose disposal method would restore what was there before it.
// Switching Animate off has to give a clean frame 1 again, without remains of frame 2.
TEST_F(GifFormTest, AnimateOffReturnsToFrameOne) {
    g->SetSpeed(10000);
    g->SetAnimate(true);
    LoadAndPaint(Encode(
        4, 1,
        {Frame(0, 0, 4, 1, "RRRR"), Frame(1, 0, 2, 1, "GG", false, Disposal::RestorePrevious), Frame(0, 0, 1, 1, "B")},
        0));
    backend.Advance(1);
    backend.Advance(1);
    EXPECT_EQ(Shown(), "RGGR");
    g->SetAnimate(false);
    EXPECT_EQ(g->CurrentFrame(), 1);
    EXPECT_FALSE(g->Timer()->Enabled());
    // The buffer is right at once, while the window is read only after its messages have been
    // handled.
    EXPECT_EQ(Screen(*g), "RRRR");
    backend.ProcessMessages();
    EXPECT_EQ(Shown(), "RRRR");
    for (int ms = 0; ms < 10; ++ms) backend.Advance(1);
    EXPECT_EQ(g->CurrentFrame(), 1);
}

// A refused number must change neither the frame nor the screen and raise no event. The numbers
// just outside the range of 1 to 3 are tried on both sides.
TEST_F(GifFormTest, CurrentFrameOutOfRangeIsRefused) {
    LoadAndPaint(ThreeFrames());
    for (int value : {0, 4, -1}) {
        SCOPED_TRACE(value);
        g->SetCurrentFrame(value);
        EXPECT_EQ(g->LastError(), gif::geFrameRange);
        EXPECT_EQ(g->CurrentFrame(), 1);
        EXPECT_EQ(Screen(*g), "RRRR");
    }
    EXPECT_TRUE(changes.empty());
    g->SetCurrentFrame(3);
    // Set by hand, CurrentFrame is the frame on show, not the next one as after a tick.
    EXPECT_EQ(changes, std::vector<std::string>{"0:3"});
    EXPECT_EQ(Shown(), "BBBB");  // repainted at once, without the message loop
}

// Hiding the control stops the painting but not the clock: 7 ms give 7 ticks, which is two passes
// of three and one tick more.
TEST_F(GifFormTest, InvisibleAnimationKeepsAdvancingWithoutPainting) {
    g->SetSpeed(10000);
    g->SetAnimate(true);
    g->SetLoop(true);
    LoadAndPaint(ThreeFrames());
    g->SetGIFVisible(false);
    backend.ProcessMessages();
    EXPECT_EQ(Shown(), "YYYY");  // the form's colour
    for (int ms = 0; ms < 7; ++ms) backend.Advance(1);
    EXPECT_EQ(changes.size(), 7u);
    EXPECT_EQ(wraps, 2);
    EXPECT_EQ(Shown(), "YYYY");
    EXPECT_FALSE(g->Repainting());
}

TEST_F(GifFormTest, RepaintDrawsTheParentAndOverlappingControlsWithinThePictureOnly) {
    // A transparent picture: the form's colour shows through its holes after a repaint.
    LoadAndPaint(Encode(4, 1, {Frame(0, 0, 4, 1, "R.G.", true), Frame(0, 0, 4, 1, "...B", true)}));
    EXPECT_EQ(Shown(), "RYGY");
    // Forgets what was presented so far, so that the rectangle checked below comes from the change
    // of frame alone.
    window->ResetPresented();
    g->SetCurrentFrame(2);
    EXPECT_EQ(Screen(*g), "R.GB");
    EXPECT_EQ(Shown(), "RYGB");  // on screen before the message loop runs
    EXPECT_EQ(window->PresentedRect(), platform::Rect(10, 10, 14, 11));
    // With double buffering a repaint starts from the parent's colour. Without it the frame goes
    // straight over the pixels already in the window.
    g->SetDoubleBuffered(false);
    g->SetCurrentFrame(1);
    EXPECT_EQ(Shown(), "RYGB");  // frame 1 drawn over frame 2: B stays
    EXPECT_FALSE(g->Repainting());
}

// Animate and Loop are both on, yet a picture with one frame has nothing to move to, so the paint
// must leave the timer off.
TEST_F(GifFormTest, SingleFrameNeverTicks) {
    g->SetAnimate(true);
    g->SetLoop(true);
    LoadAndPaint(SolidPicture(4, 1, 'R'));
    EXPECT_FALSE(g->Timer()->Enabled());
    for (int ms = 0; ms < 100; ++ms) backend.Advance(1);
    EXPECT_TRUE(changes.empty());
}

// A new speed does not rescale the wait already running. It shortens that wait to 1 ms, and the
// tick that follows computes the next interval with the new speed. That is why frame 2 appears at
// 2 ms instead of 51.
TEST_F(GifFormTest, SpeedChangeRetimesAtTheNextTick) {
    g->SetAnimate(true);
    LoadAndPaint(ThreeFrames(0));
    backend.Advance(1);  // the first tick: frame 1 stays for 50 ms
    EXPECT_EQ(g->Timer()->Interval(), 50u);
    g->SetSpeed(200);
    EXPECT_EQ(g->Timer()->Interval(), 1u);
    backend.Advance(1);
    EXPECT_EQ(changes.back(), "2:3");
    EXPECT_EQ(g->Timer()->Interval(), 50u);  // frame 2: 100 ms at twice the speed
}

// The default thread mode: the worker sleeps and hands each tick to the UI thread.
class GifThreadTest : public GifFormTest {};

TEST_F(GifThreadTest, ThreadedTimerAnimatesOnTheUiThread) {
    // The fixture's SetUp turned threading off, so a thread test has to turn it on again.
    g->SetThreaded(true);
    g->SetSpeed(10000);
    g->SetLoop(false);
    const std::thread::id ui = std::this_thread::get_id();
    // Once true it stays true because of |=, so a single event on the wrong thread is enough to
    // fail the test.
    bool elsewhere = false;
    g->OnChanging = platform::TNotifyEvent([&](platform::TObject*) { elsewhere |= std::this_thread::get_id() != ui; });
    g->SetAnimate(true);
    LoadAndPaint(ThreeFrames(3));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Ticks are handed to this thread and run only while messages are processed, so sleeping alone
    // would bring no progress. The deadline turns a stalled timer into a failure instead of a
    // hang.
    while (wraps < 3 && std::chrono::steady_clock::now() < deadline) {
        backend.ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(wraps, 3);
    EXPECT_FALSE(elsewhere);
    // Three passes of three frames, one event per tick.
    EXPECT_EQ(changes.size(), 9u);
    backend.ProcessMessages();
    EXPECT_FALSE(g->Timer()->Enabled());
    EXPECT_EQ(Shown(), "BBBB");
}

// The control is destroyed while its timer is running, with Loop on so that the animation cannot
// finish by itself first. Destroying it must not deadlock with a worker that is handing a tick to
// this thread.
TEST_F(GifThreadTest, ControlWithARunningTimerIsDestroyedWithoutWaiting) {
    g->SetThreaded(true);
    g->SetSpeed(10000);
    g->SetLoop(true);
    g->SetAnimate(true);
    LoadAndPaint(ThreeFrames());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (changes.size() < 5 && std::chrono::steady_clock::now() < deadline) {
        backend.ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(changes.size(), 0u);
    form->FreeComponent(g);
    g = nullptr;
    // Handles whatever was still queued when the control went; none of it may touch the destroyed
    // object.
    backend.ProcessMessages();
}

}  // namespace
