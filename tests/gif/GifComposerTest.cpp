/*
 * Builds small GIFs from strings of letters, loads them and compares the composed screen, turned
 * back into letters, with strings written by hand. Letters stand for colours, with K for black, a
 * dot for a transparent pixel and a bar between rows. Load leaves frame 1 on the screen, and Step
 * disposes of the shown frame and draws the next, wrapping after the last. One table of cases
 * serves two tests, which differ in when they read the screen. The others call the composer
 * directly, where frame numbers count from 1, or draw to a target bitmap and inspect it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GifFixtures.h"
#include "gif/composer/GifComposer.h"
#include "gif/reader/GifReader.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"

using namespace giftest;
using content::Disposal;
using gif::GifComposer;
using platform::TBitmap;

namespace {

// One animation and its expected screens. There may be more screens than frames: the extra ones
// show what is left after the wrap to frame 1.
struct ComposeCase {
    const char* name;
    int width, height;
    std::vector<content::GifFrame> frames;
    // The screen after the load, then after each step.
    std::vector<std::string> screens;
};

// In the first disposal 2 case, GB turns R..R into RGBR. The next step clears those two pixels and
// draws Y, giving Y..R, and the wrap paints both R pixels again. Uncovered pixels are a dot only
// if some frame in the picture is transparent; otherwise they are K, as in RRKK.
const std::vector<ComposeCase>& ComposeCases() {
    static const std::vector<ComposeCase> cases = {
        {"transparent frame over black keeps black and the white mask",
         4,
         2,
         {Frame(0, 0, 4, 2, "R.G.|.B.W", true)},
         {"R.G.|.B.W"}},
        {"transparent frame over an earlier frame shows it through",
         4,
         2,
         {Frame(0, 0, 4, 2, "RRRR|RRRR"), Frame(1, 0, 2, 2, "G.|.B", true)},
         {"RRRR|RRRR", "RGRR|RRBR", "RRRR|RRRR"}},
        {"transparent frame over a transparent one keeps both holes and pictures",
         3,
         1,
         {Frame(0, 0, 3, 1, "R..", true), Frame(1, 0, 2, 1, ".G", true)},
         {"R..", "R.G"}},
        {"opaque frame in a transparent picture makes its whole rectangle opaque",
         4,
         2,
         {Frame(0, 0, 4, 2, "....|....", true), Frame(1, 1, 2, 1, "KB")},
         {"....|....", "....|.KB."}},
        {"disposal 2 leaves the rectangle transparent where the next frame does not cover it",
         4,
         1,
         {Frame(0, 0, 4, 1, "R..R", true), Frame(1, 0, 2, 1, "GB", false, Disposal::RestoreBackground),
          Frame(0, 0, 1, 1, "Y", true)},
         {"R..R", "RGBR", "Y..R", "R..R"}},
        {"disposal 2 in a picture without transparency gives black",
         3,
         1,
         {Frame(0, 0, 3, 1, "RRR"), Frame(1, 0, 2, 1, "GB", false, Disposal::RestoreBackground),
          Frame(0, 0, 1, 1, "W")},
         {"RRR", "RGB", "WKK", "RRR"}},
        {"disposal 3 restores colours and transparency exactly",
         4,
         2,
         {Frame(0, 0, 4, 2, "R.G.|.BW.", true), Frame(0, 0, 3, 2, "YYY|Y.Y", true, Disposal::RestorePrevious),
          Frame(3, 1, 1, 1, "G", true)},
         {"R.G.|.BW.", "YYY.|YBY.", "R.G.|.BWG", "R.G.|.BWG"}},
        {"disposal 3 of an opaque frame restores the mask it covered",
         3,
         1,
         {Frame(0, 0, 3, 1, "R.G", true), Frame(0, 0, 3, 1, "BBB", false, Disposal::RestorePrevious),
          Frame(0, 0, 1, 1, ".", true)},
         {"R.G", "BBB", "R.G", "R.G"}},
        {"disposal 2 of frame 1 clears it before frame 2",
         4,
         1,
         {Frame(0, 0, 2, 1, "RR", false, Disposal::RestoreBackground), Frame(3, 0, 1, 1, "G")},
         {"RRKK", "KKKG", "RRKG"}},
        {"disposal 3 of frame 1 gives back the transparent screen it covered",
         3,
         1,
         {Frame(0, 0, 2, 1, "RG", false, Disposal::RestorePrevious), Frame(2, 0, 1, 1, "B", true)},
         {"RG.", "..B", "RGB"}},
        {"disposal 0 leaves the frame in place",
         3,
         1,
         {Frame(0, 0, 3, 1, "RRR"), Frame(0, 0, 2, 1, "GG", false, Disposal::None), Frame(2, 0, 1, 1, "B")},
         {"RRR", "GGR", "GGB", "RRR"}},
        {"disposal 1 behaves as 0",
         3,
         1,
         {Frame(0, 0, 3, 1, "RRR"), Frame(0, 0, 2, 1, "GG", false, Disposal::Keep), Frame(2, 0, 1, 1, "B")},
         {"RRR", "GGR", "GGB", "RRR"}},
        {"wrapping draws frame 1 over what remains without clearing",
         2,
         1,
         {Frame(0, 0, 1, 1, "R", true), Frame(1, 0, 1, 1, "G", true)},
         {"R.", "RG", "RG"}},
    };
    return cases;
}

TEST(GifComposer, FramesComposeAsTheirTransparencyAndDisposalSay) {
    for (const ComposeCase& c : ComposeCases()) {
        SCOPED_TRACE(c.name);
        Composed g;
        ASSERT_TRUE(g.Load(Encode(c.width, c.height, c.frames)));
        for (std::size_t i = 0; i < c.screens.size(); ++i) {
            SCOPED_TRACE("screen " + std::to_string(i));
            // Screen 0 is what the load itself leaves, so it is read before any step.
            if (i > 0) g.Step();
            EXPECT_EQ(g.Screen(), c.screens[i]);
        }
    }
}

// Reads the screen once, after all the steps, so a composer that relied on being read in between
// would give a different result here.
TEST(GifComposer, StepsTakenBeforeTheScreenIsFirstReadComposeTheSame) {
    for (const ComposeCase& c : ComposeCases()) {
        SCOPED_TRACE(c.name);
        for (std::size_t steps = 1; steps < c.screens.size(); ++steps) {
            SCOPED_TRACE("steps " + std::to_string(steps));
            // A fresh load for each count keeps the read made for a shorter run from affecting a
            // longer one.
            Composed g;
            ASSERT_TRUE(g.Load(Encode(c.width, c.height, c.frames)));
            for (std::size_t i = 0; i < steps; ++i) g.Step();
            EXPECT_EQ(g.Screen(), c.screens[steps]);
        }
    }
}

TEST(GifComposer, PictureWithoutTransparencyHasNoMask) {
    Composed g;
    ASSERT_TRUE(
        g.Load(Encode(2, 1, {Frame(0, 0, 2, 1, "RG"), Frame(0, 0, 1, 1, "B", false, Disposal::RestorePrevious)})));
    EXPECT_EQ(g.composer.ScreenMask(), nullptr);
    // The first step gives BG. The second puts the saved R back and draws frame 1 again, so saving
    // and restoring must work without a mask.
    g.Step();
    g.Step();
    EXPECT_EQ(g.Screen(), "RG");
    EXPECT_EQ(g.composer.ScreenMask(), nullptr);
}

TEST(GifComposer, SaveBitmapsAreMadeWhenADisposalThreeFrameIsFirstDrawn) {
    // A picture shown still (frame 1 only) never pays for its later frames' save bitmaps.
    Composed g;
    ASSERT_TRUE(g.Load(Encode(4, 2,
                              {Frame(0, 0, 4, 2, "RRRR|RRRR", false, Disposal::RestorePrevious),
                               Frame(1, 0, 3, 2, "G.G|.G.", true, Disposal::RestorePrevious),
                               Frame(0, 0, 1, 1, "B", false, Disposal::RestoreBackground)})));
    // Takes a frame number counted from 1. The colour and mask copies must exist together and have
    // the size of the frame, not of the screen: frame 2 needs 3 x 2 on a screen of 4 x 2.
    const auto expectSaved = [&](int i, bool saved) {
        SCOPED_TRACE(i);
        const gif::TGIFFrame& f = *g.image.Frame(i);
        EXPECT_EQ(f.SaveBitmap != nullptr, saved);
        EXPECT_EQ(f.SaveMask != nullptr, saved);
        // EXPECT does not stop the test, so a missing bitmap has to end the check here before it
        // is dereferenced.
        if (!saved || !f.SaveBitmap || !f.SaveMask) return;
        EXPECT_EQ(f.SaveBitmap->Width(), f.Width);
        EXPECT_EQ(f.SaveBitmap->Height(), f.Height);
        EXPECT_EQ(f.SaveBitmap->BitsPerPixel(), 32);
        EXPECT_TRUE(f.SaveMask->Monochrome());
        EXPECT_EQ(f.SaveMask->Width(), f.Width);
        EXPECT_EQ(f.SaveMask->Height(), f.Height);
    };
    expectSaved(1, true);  // drawn by the load
    expectSaved(2, false);
    expectSaved(3, false);
    g.Step();
    EXPECT_EQ(g.Screen(), ".G.G|..G.");  // frame 1 gave back the transparent screen
    expectSaved(2, true);
    // Frame 2 gives back the transparent screen it had covered, so only the B of frame 3 is left.
    g.Step();
    EXPECT_EQ(g.Screen(), "B...|....");
    expectSaved(3, false);  // disposal 2 saves nothing
    // A new start forgets what the frames saved: they are made again when drawn.
    g.composer.Start(g.image);
    // Even frame 1, which the load had drawn, has no save bitmaps right after Start.
    expectSaved(1, false);
    expectSaved(2, false);
}

TEST(GifComposer, ADisposalThreeFrameDisposedBeforeItWasDrawnRestoresBlack) {
    // As save bitmaps made at the start would hold: black, and opaque in the mask.
    Composed g;
    ASSERT_TRUE(
        g.Load(Encode(4, 2,
                      {Frame(0, 0, 4, 2, "RRRR|RRRR"), Frame(1, 0, 2, 2, "GG|GG", true, Disposal::RestorePrevious),
                       Frame(0, 0, 1, 1, "B", false, Disposal::RestorePrevious)})));
    // Calling DisposeFrame directly skips the drawing that would have saved the area. Frame 2
    // covers columns 1 and 2 of both rows, and these turn black. They read K and not a dot
    // although the picture has a transparent frame, so the mask is opaque there.
    ASSERT_TRUE(g.composer.DisposeFrame(2));
    EXPECT_EQ(g.Screen(), "RKKR|RKKR");
    ASSERT_TRUE(g.composer.DisposeFrame(3));
    EXPECT_EQ(g.Screen(), "KKKR|RKKR");
    for (int y = 0; y < 2; ++y)
        for (int x = 1; x < 3; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            const std::uint8_t* p = g.composer.ScreenBuffer()->ScanLine(y) + 4 * x;
            // The OR is zero only if all four bytes are, so the fourth byte, which the letters do
            // not show, is checked as well.
            EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0);
        }
    // Disposing of an undrawn frame must not create its save bitmap either.
    EXPECT_EQ(g.image.Frame(2)->SaveBitmap, nullptr);
}

TEST(GifComposer, FrameNumbersOutOfRangeAreRefusedAndChangeNothing) {
    Composed g;
    // Disposal 2 makes a wrong acceptance visible: clearing the only frame would turn RG into KK.
    ASSERT_TRUE(g.Load(Encode(2, 1, {Frame(0, 0, 2, 1, "RG", false, Disposal::RestoreBackground)})));
    // With one frame only 1 is valid, so 0 and 2 are the nearest numbers on either side.
    for (int index : {0, -1, 2, 300}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(g.composer.DisposeFrame(index));
        EXPECT_FALSE(g.composer.DrawFrame(index));
        EXPECT_EQ(g.Screen(), "RG");
    }
    // A composer that was never started refuses even frame 1, and so does one that has been
    // released.
    GifComposer idle;
    EXPECT_FALSE(idle.DrawFrame(1));
    EXPECT_FALSE(idle.DisposeFrame(1));
    EXPECT_EQ(idle.ScreenBuffer(), nullptr);
    g.composer.Release();
    EXPECT_FALSE(g.composer.DrawFrame(1));
    EXPECT_EQ(g.composer.ScreenBuffer(), nullptr);
}

TEST(GifComposer, CopyOfTheScreenKeepsItsPixelsAcrossTheNextStart) {
    Composed g;
    ASSERT_TRUE(g.Load(Encode(2, 1, {Frame(0, 0, 2, 1, "RG")})));
    TBitmap copy;
    copy.Assign(g.composer.ScreenBuffer());
    // The second picture differs from the first in both pixels, so a copy that still shared the
    // buffer would show K and B.
    ASSERT_TRUE(g.Load(Encode(2, 1, {Frame(1, 0, 1, 1, "B")})));
    EXPECT_EQ(g.Screen(), "KB");
    EXPECT_EQ(Letter(copy.Canvas()->Pixel(0, 0)), 'R');
    EXPECT_EQ(Letter(copy.Canvas()->Pixel(1, 0)), 'G');
}

// Reads the target's own pixels, so the result shows what a drawing left there, background
// included.
std::string Row(TBitmap& b, int y) {
    std::string s;
    for (int x = 0; x < b.Width(); ++x) s += Letter(b.Canvas()->Pixel(x, y));
    return s;
}

TEST(GifComposer, DrawScreenAtUsesTheMaskOnlyWhenFrameOneIsTransparent) {
    {
        SCOPED_TRACE("transparent frame 1: the background shows through");
        Composed g;
        ASSERT_TRUE(g.Load(Encode(4, 1, {Frame(0, 0, 4, 1, "R.B.", true)})));
        // Yellow does not occur in the picture, so each Y in the result is background seen through
        // a hole.
        auto t = Target(4, 1, platform::RGB(255, 255, 0));
        g.composer.DrawScreenAt(t->Canvas()->Handle(), platform::Rect(0, 0, 4, 1));
        EXPECT_EQ(Row(*t, 0), "RYBY");
    }
    {
        SCOPED_TRACE("opaque frame 1: later holes show black");
        Composed g;
        ASSERT_TRUE(
            g.Load(Encode(4, 1,
                          {Frame(0, 0, 4, 1, "RRRR"), Frame(0, 0, 2, 1, "GG", true, Disposal::RestoreBackground),
                           Frame(3, 0, 1, 1, ".", true)})));
        // The first step gives GGRR. The second clears the two G pixels and draws a transparent
        // pixel over the last R, which stays. The holes come out as K and not as the yellow of the
        // target, because the mask is not used.
        g.Step();
        g.Step();
        auto t = Target(4, 1, platform::RGB(255, 255, 0));
        g.composer.DrawScreenAt(t->Canvas()->Handle(), platform::Rect(0, 0, 4, 1));
        EXPECT_EQ(Row(*t, 0), "KKRR");
    }
    {
        SCOPED_TRACE("scaled to twice the size");
        Composed g;
        ASSERT_TRUE(g.Load(Encode(2, 1, {Frame(0, 0, 2, 1, "R.", true)})));
        // Picture and mask must be stretched alike: each source pixel becomes a 2 x 2 block,
        // either red or the blue of the target.
        auto t = Target(4, 2, platform::RGB(0, 0, 255));
        g.composer.DrawScreenAt(t->Canvas()->Handle(), platform::Rect(0, 0, 4, 2));
        EXPECT_EQ(Row(*t, 0), "RRBB");
        EXPECT_EQ(Row(*t, 1), "RRBB");
    }
}

struct ModeCase {
    const char* name;
    int reportedDestBits;  // 0: the target's own
    int sourceBits;        // 1 (monochrome), 8 or 32
    int sourceWidth;       // the rect is 4 x 2
    int wantMode;
};

TEST(GifComposer, StretchDrawBitmapChoosesTheStretchModeAndLeavesItSet) {
    // A monochrome source gets WHITEONBLACK at either device depth. Otherwise halftone is chosen
    // only when the source is deeper than the device, as 32 bits on 8, and all of this applies
    // only when the size changes.
    const ModeCase cases[] = {
        {"same size: no scaling, mode untouched", 0, 32, 4, platform::BLACKONWHITE},
        {"equal depths: colour on colour", 0, 32, 2, platform::COLORONCOLOR},
        {"8-bit source on 32-bit: colour on colour", 0, 8, 2, platform::COLORONCOLOR},
        {"monochrome: white wins", 0, 1, 2, platform::WHITEONBLACK},
        {"deeper source on an 8-bit device: halftone", 8, 32, 2, platform::HALFTONE},
        {"equal 8-bit depths: colour on colour", 8, 8, 2, platform::COLORONCOLOR},
        {"monochrome on an 8-bit device: white wins", 8, 1, 2, platform::WHITEONBLACK},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto dest = Target(4, 2, platform::clBlack);
        platform::HDC dc = dest->Canvas()->Handle();
        // Lets the target pass for a device of another depth, so the 8-bit cases need no 8-bit
        // target.
        dc->ReportedBitsPerPixel = c.reportedDestBits;
        // An origin other than zero shows whether the call puts it back; halftone stretching
        // involves setting the brush origin.
        platform::SetBrushOrgEx(dc, 3, 5, nullptr);
        // No scaling case expects this mode, so finding it afterwards means that the call left the
        // mode alone.
        platform::SetStretchBltMode(dc, platform::BLACKONWHITE);
        TBitmap source;
        source.SetPixelFormat(c.sourceBits == 1   ? platform::pf1bit
                              : c.sourceBits == 8 ? platform::pf8bit
                                                  : platform::pf32bit);
        // The height always equals that of the rectangle, so the width alone decides: 4 is
        // unscaled, 2 is doubled.
        source.SetSize(c.sourceWidth, 2);
        GifComposer::StretchDrawBitmap(source, dc, platform::Rect(0, 0, 4, 2), platform::SRCCOPY);
        EXPECT_EQ(platform::GetStretchBltMode(dc), c.wantMode);
        platform::TPoint org;
        platform::GetBrushOrgEx(dc, &org);
        EXPECT_EQ(org, (platform::TPoint{3, 5}));
    }
}

TEST(GifComposer, StretchDrawBitmapSelectsThePaletteOnlyWhileDrawing) {
    auto dest = Target(2, 1, platform::clBlack);
    platform::HDC dc = dest->Canvas()->Handle();
    const platform::TLogPalette previous{{{1, 2, 3, 0}}};
    // Selected beforehand so that the test can tell a restored palette from one that was merely
    // removed.
    platform::SelectPalette(dc, &previous, false);
    TBitmap source;
    source.SetPixelFormat(platform::pf8bit);
    // Entries are in the order blue, green, red, so index 0 is red and index 1 is green.
    source.SetColorTable({{0, 0, 255, 0}, {0, 255, 0, 0}});
    source.SetSize(2, 1);
    source.ScanLine(0)[1] = 1;
    // Without a palette on the source there would be nothing to select, and the check after the
    // drawing would pass for no reason.
    ASSERT_NE(source.Palette(), nullptr);
    GifComposer::StretchDrawBitmap(source, dc, platform::Rect(0, 0, 2, 1), platform::SRCCOPY);
    // Compares the pointer and not the colours: the very palette selected before must be back.
    EXPECT_EQ(dc->Palette, &previous);
    EXPECT_EQ(Row(*dest, 0), "RG");
}

}  // namespace
