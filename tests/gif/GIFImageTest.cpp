/*
 * Checks what the GIF control holds after a load: frames, screen bitmaps, error code, still
 * bitmap, progress reports and the file's own bytes. Files are mostly built in memory by chained
 * builder calls, and pixels are compared as colour indexes. A load replaces everything from the
 * one before, so several tests load more than once into the same control. Data that cannot be read
 * empties the control, whereas a file that cannot be found leaves the old picture in place. Other
 * tests cover copying the control, stopping a load from its progress handler and storing the
 * control in a layout as text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "GifFixtures.h"
#include "gif/GIFImage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Stream.h"
#include "platform/core/Streaming.h"
#include "platform/graphics/Bitmap.h"
#include "support/GifBuilder.h"
#include "support/LzwReference.h"

using namespace testsupport;
using namespace gif;
using giftest::Load;
using giftest::Px;
using platform::TBitmap;
using platform::TBytesStream;

namespace {

// The names are fixed, so a test that writes a file uses a name of its own and removes the file at
// its end.
std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("orv-gif-") + name)).string();
}

// A named root with a class name, as the layout tests need an owner for the control that can be
// written out and read back.
class TTestRoot : public platform::TWinControl {
public:
    TTestRoot() : platform::TWinControl(nullptr) { SetName("Root"); }
    const char* ClassName() const override { return "TTestRoot"; }
};
// Making a component sets only its owner; the parent is a separate link.
void Adopt(TTestRoot& root, TGIFImage& g) { g.SetParent(&root); }

}  // namespace

// A file without images is still a valid picture. It has a black screen of the declared size and
// is not Empty, but there is no frame to take a still bitmap from. Code that tests Empty must not
// conclude that frame 1 exists.
TEST(TGIFImage, HeaderScreenAndTrailerLoadWithNoFrames) {
    TGIFImage g(nullptr);
    const Bytes file = Start("GIF89a", 30, 20).Trailer().Data();
    ASSERT_TRUE(Load(g, file));
    EXPECT_EQ(g.LastError(), geNone);
    EXPECT_EQ(g.FrameCount(), 0);
    EXPECT_FALSE(g.Empty());
    ASSERT_NE(g.ScreenBuffer(), nullptr);
    EXPECT_EQ(g.ScreenBuffer()->Width(), 30);
    EXPECT_EQ(g.ScreenBuffer()->Height(), 20);
    EXPECT_EQ(g.ScreenBuffer()->Canvas()->Pixel(29, 19), platform::clBlack);
    EXPECT_EQ(g.GetStillBitmap(), nullptr);
    EXPECT_EQ(g.Data().size(), file.size());
}

// Data takes over or shares the caller's bytes; assigning a control shares its Data too.
TEST(TGIFImage, DataTakesOverOrSharesTheBytesLoaded) {
    const Bytes file = Start().Image(Frame(3, 2, 2)).Trailer().Data();
    TGIFImage g(nullptr);
    std::vector<std::uint8_t> owned(file.begin(), file.end());
    // Moving a vector keeps its buffer, so finding the same address after the load proves that the
    // bytes were not copied.
    const std::uint8_t* at = owned.data();
    ASSERT_TRUE(g.LoadFromBytes(std::move(owned)));
    EXPECT_EQ(g.Data().data(), at);
    EXPECT_EQ(Px(*g.Frames(1)->Bitmap, 2, 1), 2);

    // Here the test keeps its own reference, and its use count shows at the end who still holds
    // the bytes.
    const auto shared = std::make_shared<const std::vector<std::uint8_t>>(file.begin(), file.end());
    ASSERT_TRUE(g.LoadFromShared(shared));
    EXPECT_EQ(g.Data().data(), shared->data());
    TGIFImage copy(nullptr);
    copy.Assign(&g);
    EXPECT_EQ(copy.Data().data(), shared->data());
    EXPECT_EQ(Px(*copy.Frames(1)->Bitmap, 2, 1), 2);
    // Loaded from itself (Assign of itself) keeps the same bytes.
    g.Assign(&g);
    EXPECT_EQ(g.Data().data(), shared->data());
    EXPECT_EQ(g.FrameCount(), 1);
    // A failed load and Clear let the bytes go.
    EXPECT_FALSE(copy.LoadFromShared(nullptr));
    EXPECT_EQ(copy.LastError(), geEmptyStream);
    g.Clear();
    EXPECT_TRUE(g.Data().empty());
    // Only the test's own pointer is left: the failed load released the copy's share and Clear
    // released the other.
    EXPECT_EQ(shared.use_count(), 1);
}

// Each defect has a status of its own in the reader; the control still records the code it
// always has for it.
TEST(TGIFImage, BadStreamsFailWithTheirStatus) {
    // The defects are checked at both levels: the reader gives the precise status, and the control
    // reduces it to its error code. The largest case rests on 8192 x 8192 x 4 bytes = 256 MiB for
    // the screen alone, so even one pixel more is refused.
    struct Case {
        const char* what;
        Bytes bytes;
        ReadStatus status;
        std::uint8_t want;
    };
    // 8192 x 8192 at 32 bits is the whole budget: a 1 x 1 frame more passes it.
    const Bytes overBudget = Start("GIF89a", 8192, 8192).Image(Frame(1, 1)).Trailer().Data();
    // clang-format off
    const Case cases[] = {
        {"empty", {}, ReadStatus::EmptyInput, geEmptyStream},
        {"not a GIF", {'P', 'N', 'G', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}, ReadStatus::NotGif, geInvalidData},
        {"header cut short", {'G', 'I', 'F', '8'}, ReadStatus::HeaderCutShort, geInvalidData},
        {"screen descriptor cut short", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1},
         ReadStatus::ScreenDescriptorCutShort, geInvalidData},
        {"global table cut short", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x81, 0, 0, 1, 2, 3},
         ReadStatus::GlobalTableCutShort, geInvalidData},
        {"image descriptor cut short", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x2C, 0, 0, 0},
         ReadStatus::ImageDescriptorCutShort, geInvalidData},
        {"zero-width image",
         {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0x3B},
         ReadStatus::ZeroSizedImage, geInvalidData},
        {"graphic control cut short", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x21, 0xF9, 4, 1},
         ReadStatus::GraphicControlCutShort, geInvalidData},
        {"frame over the limits",
         {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 0, 0x3B},
         ReadStatus::FrameTooLarge, geInvalidData},
        {"screen over the limits", Start("GIF89a", 65535, 65535).Trailer().Data(), ReadStatus::ScreenTooLarge,
         geInvalidData},
        {"bitmaps over the budget", overBudget, ReadStatus::OverBudget, geInvalidData},
    };
    // clang-format on
    static_assert(kShortGraphicControlFails);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GifReader reader;
        DecodedImage image;
        const ReadStatus status = reader.Read(c.bytes, image);
        EXPECT_EQ(status, c.status) << ToText(status);
        EXPECT_EQ(LastErrorOf(c.status), c.want);
        TGIFImage g(nullptr);
        // A good picture goes in first, so the checks below prove that the failed load emptied the
        // control and not merely that it was empty from the start.
        ASSERT_TRUE(Load(g, Start().Image(Frame(2, 2)).Trailer().Data()));
        EXPECT_FALSE(Load(g, c.bytes));
        EXPECT_EQ(g.LastError(), c.want);
        EXPECT_TRUE(g.Empty());
        EXPECT_EQ(g.FrameCount(), 0);
        EXPECT_EQ(g.ScreenBuffer(), nullptr);
        EXPECT_EQ(g.Data().size(), 0u);
        EXPECT_EQ(g.GetStillBitmap(), nullptr);
    }
}

// Covers the statuses that the bad files above do not produce as well: Ok, FramesTooLarge, Stopped
// and OutOfMemory. Stopped alone maps to geAborted. A shortage of memory counts as invalid data.
TEST(TGIFImage, EveryReaderStatusHasItsLastError) {
    struct Case {
        ReadStatus status;
        std::uint8_t want;
    };
    // clang-format off
    const Case cases[] = {
        {ReadStatus::Ok, geNone},
        {ReadStatus::EmptyInput, geEmptyStream},
        {ReadStatus::NotGif, geInvalidData},
        {ReadStatus::HeaderCutShort, geInvalidData},
        {ReadStatus::ScreenDescriptorCutShort, geInvalidData},
        {ReadStatus::GlobalTableCutShort, geInvalidData},
        {ReadStatus::GraphicControlCutShort, geInvalidData},
        {ReadStatus::ImageDescriptorCutShort, geInvalidData},
        {ReadStatus::ZeroSizedImage, geInvalidData},
        {ReadStatus::FrameTooLarge, geInvalidData},
        {ReadStatus::FramesTooLarge, geInvalidData},
        {ReadStatus::ScreenTooLarge, geInvalidData},
        {ReadStatus::OverBudget, geInvalidData},
        {ReadStatus::Stopped, geAborted},
        {ReadStatus::OutOfMemory, geInvalidData},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(ToText(c.status));
        EXPECT_EQ(LastErrorOf(c.status), c.want);
    }
}

// Frame numbers run from 1, and a number outside the range gives null. Delays are stored in
// milliseconds, so 7 hundredths become 70.
TEST(TGIFImage, FramesAreTheReadFramesWithTheControlAsTheirImage) {
    const Bytes file = Start("GIF89a", 4, 4)
                           .Control({.disposal = 3, .delay = 7, .transparent = true, .transparentIndex = 1})
                           .Image(Frame(3, 2))
                           .Control({.disposal = 1, .delay = 2})
                           .Image(Frame(1, 1))
                           .Image(Frame(1, 1))
                           .Trailer()
                           .Data();
    TGIFImage g(nullptr);
    ASSERT_TRUE(Load(g, file));
    ASSERT_EQ(g.FrameCount(), 3);
    const TGIFFrame& a = *g.Frames(1);
    EXPECT_EQ(a.Delay, 70);
    // The frame points back to the control it belongs to, which also matters after a reload or a
    // copy.
    EXPECT_EQ(a.Image, &g);
    // Frame 1, of disposal method 3, got its save bitmaps when the load drew it.
    EXPECT_NE(a.SaveBitmap, nullptr);
    ASSERT_NE(a.SaveMask, nullptr);
    EXPECT_TRUE(a.SaveMask->Monochrome());
    EXPECT_EQ(g.Frames(2)->Delay, 20);
    EXPECT_EQ(g.Frames(3)->Image, &g);
    EXPECT_TRUE(g.AnyTransparent());
    EXPECT_TRUE(g.MultiFrame());
    EXPECT_EQ(g.Frames(4), nullptr);
    EXPECT_EQ(g.Frames(0), nullptr);
}

// The screen grows to hold a frame that sticks out: left 10 plus width 100 gives 110, and top 20
// plus height 50 gives 70, although the file declares 64 x 64. A mask is made only when some frame
// is transparent, and a GIF87a file has none even if it carries a control block.
TEST(TGIFImage, ScreenBitmapsFollowTheLoadedPicture) {
    FrameSpec outside = Frame(100, 50);
    outside.left = 10;
    outside.top = 20;
    struct Case {
        const char* what;
        Bytes file;
        int width, height;
        bool mask;
    };
    const Case cases[] = {
        {"a transparent frame", Start().Control({.transparent = true}).Image(Frame(2, 2)).Trailer().Data(), 8, 8, true},
        {"GIF87a: no transparency",
         Start("GIF87a")
             .Control({.disposal = 2, .delay = 3, .transparent = true, .transparentIndex = 1})
             .Image(Frame(2, 2))
             .Trailer()
             .Data(),
         8, 8, false},
        {"a frame outside the screen", Start("GIF89a", 64, 64).Image(outside).Trailer().Data(), 110, 70, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TGIFImage g(nullptr);
        ASSERT_TRUE(Load(g, c.file));
        ASSERT_NE(g.ScreenBuffer(), nullptr);
        EXPECT_EQ(g.ScreenBuffer()->Width(), c.width);
        EXPECT_EQ(g.ScreenBuffer()->Height(), c.height);
        EXPECT_EQ(g.ScreenMask() != nullptr, c.mask);
        EXPECT_EQ(g.AnyTransparent(), c.mask);
    }
}

// One bad image fails the whole load; the good frame before it is not kept. Progress still ends at
// 100, so a display that waits for the end is not left hanging.
TEST(TGIFImage, ZeroSizedImageFailsAfterGoodFrames) {
    TGIFImage g(nullptr);
    std::vector<int> percents;
    g.OnProgress = TProgressEvent([&](platform::TObject*, int, int, int pct, bool&) { percents.push_back(pct); });
    const Bytes file =
        Start().Image(Frame(2, 2)).Raw({0x2C, 0, 0, 0, 0, 4, 0, 0, 0, 0, 2, 2, 0x4C, 0x01, 0}).Trailer().Data();
    EXPECT_FALSE(Load(g, file));
    EXPECT_EQ(g.LastError(), geInvalidData);
    EXPECT_TRUE(g.Empty());
    EXPECT_EQ(g.FrameCount(), 0);
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
}

// The option is set before the load, as it decides how many of the ten images are read in.
TEST(TGIFImage, FirstImageOnlyStopsAfterOneFrame) {
    GifBuilder b = Start();
    for (int i = 0; i < 10; ++i) b.Image(Frame(2, 2, static_cast<std::uint8_t>(i % 4)));
    TGIFImage g(nullptr);
    g.SetFirstImageOnly(true);
    ASSERT_TRUE(Load(g, b.Trailer().Data()));
    EXPECT_EQ(g.FrameCount(), 1);
    EXPECT_FALSE(g.MultiFrame());
}

// The first report comes after the 13 bytes of header and screen descriptor and a colour table of
// 8 entries of 3 bytes, at 13 + 24 = 37.
TEST(TGIFImage, ProgressReportsPositionsAndPercentages) {
    const Bytes file = Start("GIF89a", 8, 8, 3).Image(Frame(2, 2)).Trailer().Data();
    TGIFImage g(nullptr);
    std::vector<std::pair<int, int>> calls;
    g.OnProgress = TProgressEvent([&](platform::TObject* sender, int done, int total, int pct, bool&) {
        EXPECT_EQ(sender, &g);
        EXPECT_EQ(total, static_cast<int>(file.size()));
        calls.emplace_back(done, pct);
    });
    ASSERT_TRUE(Load(g, file));
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front().first, 13 + 3 * 8);
    EXPECT_EQ(calls.back().first, static_cast<int>(file.size()));
    EXPECT_EQ(calls.back().second, 100);
}

TEST(TGIFImage, ProgressReportsEveryBlockAndDecodedRowAtItsPosition) {
    // Each block start, the decoding of a 401 x 250 image (after rows 0, 32, ... 224, at the
    // sub-block the reading has reached), and the end; percentages rounded to the nearest.
    GifBuilder b = Start("GIF89a", 401, 250, 3);
    std::vector<int> want;
    // Records the size of the file built so far, which is where the next block will start. It must
    // therefore be called before that block is added.
    auto here = [&] { want.push_back(static_cast<int>(b.Data().size())); };
    here();  // the graphic control
    b.Control({.delay = 2});
    here();  // the image, whose code size byte follows its descriptor
    // The image separator and its descriptor take 1 + 9 = 10 bytes, so this is the position of the
    // code size byte.
    const std::size_t data = b.Data().size() + 10;
    FrameSpec big = Frame(401, 250);
    // An uneven pattern over the 8 colours compresses badly, so the data spans many sub-blocks and
    // the reports fall at different positions.
    for (std::size_t i = 0; i < big.pixels.size(); ++i) big.pixels[i] = static_cast<std::uint8_t>(i * i / 7 % 8);
    b.Image(big);
    const Bytes imageData(b.Data().begin() + static_cast<std::ptrdiff_t>(data), b.Data().end());
    // A separate decoder supplies the expected positions, so the control is not checked against
    // its own reader.
    const LzwReferenceResult decoded = ReferenceDecode(imageData, gif::LzwImage{401, 250, false, false, 0}, true);
    ASSERT_EQ(decoded.progress.size(), 8u);
    // The reference counts from the code size byte, so the start of the data is added to get
    // positions in the file.
    for (std::size_t at : decoded.progress) want.push_back(static_cast<int>(data + at));
    here();  // the comment
    b.Comment("note");
    here();  // the trailer
    b.Trailer();
    here();  // after the loop
    const int size = static_cast<int>(b.Data().size());

    TGIFImage g(nullptr);
    std::vector<int> positions, percents, wantPercents;
    g.OnProgress = TProgressEvent([&](platform::TObject*, int done, int total, int pct, bool&) {
        EXPECT_EQ(total, size);
        positions.push_back(done);
        percents.push_back(pct);
    });
    ASSERT_TRUE(Load(g, b.Data()));
    EXPECT_EQ(positions, want);
    // Integer rounding to the nearest percent: adding size before dividing by 2 * size adds one
    // half. For example, position 1 of 8 is 12.5 %, and (200 + 8) / 16 gives 13.
    for (int at : want) wantPercents.push_back((200 * at + size) / (2 * size));
    EXPECT_EQ(percents, wantPercents);
}

// Stopping is tried at a block start and inside the decoding of the image. No report may follow
// the one that stopped the load, not even a final one at 100, hence the exact count of calls.
TEST(TGIFImage, ProgressHandlerStopsTheLoad) {
    for (int stopAt : {1, 2}) {
        Bytes px(500 * 300, 1);
        FrameSpec f = Frame(500, 300);
        const Bytes file = Start("GIF89a", 500, 300).Image(f).Trailer().Data();
        TGIFImage g(nullptr);
        int calls = 0;
        g.OnProgress = TProgressEvent([&](platform::TObject*, int, int, int, bool& keep) {
            if (++calls == stopAt) keep = false;
        });
        EXPECT_FALSE(Load(g, file));
        EXPECT_EQ(g.LastError(), geAborted);
        EXPECT_TRUE(g.Empty());
        EXPECT_EQ(calls, stopAt);
        // The stop applies to that load only; the flag is set again afterwards, or the next load
        // would end at once.
        EXPECT_TRUE(g.KeepOnProcessing());
    }
}

// An exception in the middle of a load must not reach the caller. The load reports failure and
// leaves the control empty and ready for use, the same for a file as for a stream.
TEST(TGIFImage, OutOfMemoryDuringALoadFailsItAsInvalidData) {
    // Thrown from the progress handler at a block start (call 1) and inside the decoding (call 2).
    const std::string path = TempPath("big.gif");
    const Bytes file = Start("GIF89a", 500, 300).Image(Frame(500, 300)).Trailer().Data();
    {
        // The block closes the file, so its bytes are written out before a load opens it.
        platform::TFileStream f(path, platform::FileMode::Create);
        f.WriteBuffer(file.data(), file.size());
    }
    for (bool fromFile : {false, true}) {
        for (int throwAt : {1, 2}) {
            SCOPED_TRACE(std::string(fromFile ? "LoadFromFile" : "LoadFromStream") + " call " +
                         std::to_string(throwAt));
            TGIFImage g(nullptr);
            ASSERT_TRUE(Load(g, Start().Image(Frame(2, 2)).Trailer().Data()));
            int calls = 0;
            g.OnProgress = TProgressEvent([&](platform::TObject*, int, int, int, bool&) {
                if (++calls == throwAt) throw std::bad_alloc();
            });
            // Starts as true so that the check below cannot pass merely because the call never
            // assigned it.
            bool loaded = true;
            EXPECT_NO_THROW(loaded = fromFile ? g.LoadFromFile(path) : Load(g, file));
            EXPECT_FALSE(loaded);
            EXPECT_EQ(g.LastError(), geInvalidData);
            EXPECT_TRUE(g.Empty());
            EXPECT_EQ(g.FrameCount(), 0);
            EXPECT_EQ(g.ScreenBuffer(), nullptr);
            EXPECT_EQ(g.Data().size(), 0u);
            // The component loads again as usual.
            g.OnProgress = TProgressEvent();
            // The same file now loads, so the failure left no half-finished state behind.
            EXPECT_TRUE(Load(g, file));
            EXPECT_EQ(Px(*g.Frames(1)->Bitmap, 499, 299), 1);
        }
    }
    std::remove(path.c_str());
}

// A component reused for another file hands out frames exactly like a new component's, whatever
// the former frames were or what was done to them.
TEST(TGIFImage, ReloadGivesTheFramesANewComponentGives) {
    // The two files differ in interlacing, palettes, transparency, disposal and the number of
    // frames, so anything carried over from the first one shows up in the comparison.
    FrameSpec a1 = Frame(4, 4, 2);
    a1.localColorBits = 3;
    FrameSpec a2 = Frame(2, 2, 3);
    a2.interlaced = true;
    a2.left = 1;
    const Bytes first = Start("GIF89a", 4, 4)
                            .Control({.disposal = 3, .delay = 5, .transparent = true, .transparentIndex = 2})
                            .Image(a1)
                            .Control({.disposal = 2, .transparent = true, .transparentIndex = 3})
                            .Image(a2)
                            .Image(Frame(1, 1))
                            .Trailer()
                            .Data();
    FrameSpec b1 = Frame(4, 4, 1);  // same size as the former frame 1: its pixel block is reused
    b1.pixels[5] = 3;
    FrameSpec b2 = Frame(2, 2, 0);
    b2.localColorBits = 2;
    b2.top = 2;
    const Bytes second = Start("GIF89a", 4, 4)
                             .Image(b1)
                             .Control({.disposal = 3, .delay = 9, .transparent = true, .transparentIndex = 0})
                             .Image(b2)
                             .Trailer()
                             .Data();

    TGIFImage g(nullptr);
    ASSERT_TRUE(Load(g, first));
    // A failed load in between leaves nothing behind either.
    EXPECT_FALSE(
        Load(g, Start().Image(Frame(2, 2)).Raw({0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0x4C, 0x01, 0}).Data()));
    ASSERT_TRUE(Load(g, first));
    int changes = 0;
    // A handler and brush colours are set on the old bitmaps. The reload must neither call that
    // handler nor keep any of these settings.
    g.Frames(1)->Bitmap->OnChange = platform::TNotifyEvent([&](platform::TObject*) { ++changes; });
    g.Frames(1)->Bitmap->Canvas()->SetBrushColor(platform::clBlack);
    g.Frames(2)->Mask->Canvas()->SetBrushColor(platform::clBlack);
    // The reload may reuse a pixel block only if nobody else holds it. This second holder makes a
    // wrong reuse visible.
    TBitmap kept;
    kept.Assign(g.Frames(2)->Bitmap.get());  // shares frame 2's pixels
    // A real copy of the bytes, since kept itself shares them and would change along with them.
    const std::vector<std::uint8_t> keptBits(kept.Bits().begin(), kept.Bits().end());
    ASSERT_TRUE(Load(g, second));
    TGIFImage fresh(nullptr);
    ASSERT_TRUE(Load(fresh, second));

    ASSERT_EQ(g.FrameCount(), 2);
    EXPECT_EQ(g.Frames(3), nullptr);
    // Both pointers must be null or neither. A failing ASSERT leaves only this lambda, and the
    // next bitmap is still compared.
    auto sameBitmap = [](const TBitmap* x, const TBitmap* y) {
        ASSERT_EQ(x == nullptr, y == nullptr);
        if (!x) return;
        EXPECT_EQ(x->Width(), y->Width());
        EXPECT_EQ(x->Height(), y->Height());
        EXPECT_EQ(x->PixelFormat(), y->PixelFormat());
        EXPECT_EQ(x->ColorTable(), y->ColorTable());
        EXPECT_TRUE(std::ranges::equal(x->Bits(), y->Bits()));
        EXPECT_FALSE(x->OnChange);
    };
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        TGIFFrame& f = *g.Frames(i);
        const TGIFFrame& n = *fresh.Frames(i);
        EXPECT_EQ(std::tie(f.Left, f.Top, f.Width, f.Height, f.ColorBits, f.Delay, f.Disposal),
                  std::tie(n.Left, n.Top, n.Width, n.Height, n.ColorBits, n.Delay, n.Disposal));
        EXPECT_EQ(std::tie(f.OwnPalette, f.Interlaced, f.Transparent, f.TransparentIndex),
                  std::tie(n.OwnPalette, n.Interlaced, n.Transparent, n.TransparentIndex));
        EXPECT_EQ(f.Image, &g);
        // A frame without its own palette points into the control's global table, so the address
        // must be that of this control and not of the fresh one.
        EXPECT_EQ(f.Palette == g.GlobalPalette().data(), !f.OwnPalette);
        // 256 colours of 3 bytes each make 768; the contents are compared, as the addresses
        // differ.
        EXPECT_TRUE(std::equal(f.Palette, f.Palette + 768, n.Palette));
        sameBitmap(f.Bitmap.get(), n.Bitmap.get());
        sameBitmap(f.Mask.get(), n.Mask.get());
        sameBitmap(f.SaveBitmap.get(), n.SaveBitmap.get());
        sameBitmap(f.SaveMask.get(), n.SaveMask.get());
        EXPECT_EQ(f.Bitmap->Canvas()->BrushColor(), platform::clWhite);
        if (f.Mask) {
            EXPECT_EQ(f.Mask->Canvas()->BrushColor(), platform::clWhite);
        }
    }
    EXPECT_EQ(changes, 0);
    // Pixel 5 of a picture 4 wide is at x = 1, y = 1.
    EXPECT_EQ(Px(*g.Frames(1)->Bitmap, 1, 1), 3);
    // The shared copy still has the first file's frame 2.
    EXPECT_TRUE(std::ranges::equal(kept.Bits(), keptBits));
}

// The still bitmap has the size of frame 1, 40 x 30, not of the 100 x 100 screen, and leaves out
// the frame's offset. A second call returns the same object. A load makes that cached bitmap out
// of date, so the pointer has to be fetched again.
TEST(TGIFImage, StillBitmapIsFrameOneAndCached) {
    FrameSpec f = Frame(40, 30, 2);
    f.left = 10;
    f.top = 10;
    TGIFImage g(nullptr);
    ASSERT_TRUE(Load(g, Start("GIF89a", 100, 100).Image(f).Image(Frame(5, 5, 1)).Trailer().Data()));
    TBitmap* still = g.GetStillBitmap();
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->Width(), 40);
    EXPECT_EQ(still->Height(), 30);
    EXPECT_EQ(still->BitsPerPixel(), 8);
    EXPECT_EQ(Px(*still, 39, 29), 2);
    EXPECT_EQ(g.GetStillBitmap(), still);
    ASSERT_TRUE(Load(g, Start().Image(Frame(3, 3, 1)).Trailer().Data()));
    TBitmap* again = g.GetStillBitmap();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Width(), 3);
    EXPECT_EQ(Px(*again, 0, 0), 1);
}

// The stream is left at position 7 on purpose. The load goes back to the start and leaves the
// stream at its end, so a caller cannot load a GIF embedded further on in a stream.
TEST(TGIFImage, LoadFromStreamStartsAtTheFirstByte) {
    const Bytes file = Start().Image(Frame(2, 2)).Trailer().Data();
    platform::TMemoryStream s;
    s.WriteBuffer(file.data(), file.size());
    s.SetPosition(7);
    TGIFImage g(nullptr);
    ASSERT_TRUE(g.LoadFromStream(s));
    EXPECT_EQ(g.FrameCount(), 1);
    EXPECT_EQ(s.Position(), static_cast<std::int64_t>(file.size()));
}

// A file that cannot be opened is reported before the old picture is touched, unlike a file with
// bad contents, which empties the control. Even the still bitmap remains usable.
TEST(TGIFImage, LoadFromFileMissingKeepsThePicture) {
    const std::string path = TempPath("ok.gif");
    const Bytes file = Start().Image(Frame(2, 2, 3)).Trailer().Data();
    {
        platform::TFileStream f(path, platform::FileMode::Create);
        f.WriteBuffer(file.data(), file.size());
    }
    TGIFImage g(nullptr);
    ASSERT_TRUE(g.LoadFromFile(path));
    EXPECT_EQ(g.FrameCount(), 1);
    EXPECT_FALSE(g.LoadFromFile(TempPath("missing.gif")));
    EXPECT_EQ(g.LastError(), geFileNotFound);
    EXPECT_EQ(g.FrameCount(), 1);
    EXPECT_FALSE(g.Empty());
    EXPECT_EQ(Px(*g.GetStillBitmap(), 1, 1), 3);
    // A folder is no file of that name either.
    bool loaded = true;
    // Opening a folder could fail in another way than a missing file; the caller must see the same
    // error code and no exception.
    EXPECT_NO_THROW(loaded = g.LoadFromFile(std::filesystem::temp_directory_path().string()));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(g.LastError(), geFileNotFound);
    EXPECT_EQ(g.FrameCount(), 1);
    EXPECT_EQ(Px(*g.GetStillBitmap(), 1, 1), 3);
    std::remove(path.c_str());
}

TEST(TGIFImage, LoadFromFileUsesTheNameAsGiven) {
    // Names are matched ignoring case where a title is read (the application's loaders), once.
    const std::string path = TempPath("Named.gif");
    const Bytes file = Start().Image(Frame(2, 2, 3)).Trailer().Data();
    {
        platform::TFileStream f(path, platform::FileMode::Create);
        f.WriteBuffer(file.data(), file.size());
    }
    TGIFImage g(nullptr);
    // Needs a file system that tells upper from lower case.
    EXPECT_FALSE(g.LoadFromFile(TempPath("NAMED.GIF")));
    EXPECT_EQ(g.LastError(), geFileNotFound);
    EXPECT_TRUE(g.LoadFromFile(path));
    std::remove(path.c_str());
}

// A control copies another one with its frames, while a bitmap takes only frame 1 from it.
// Assigning an empty control or null empties the target instead of leaving it as it was.
TEST(TGIFImage, AssignCopiesAndAssignToGivesTheStillBitmap) {
    TGIFImage a(nullptr), b(nullptr);
    ASSERT_TRUE(Load(a, Start().Image(Frame(4, 3, 2)).Image(Frame(1, 1)).Trailer().Data()));
    b.Assign(&a);
    EXPECT_EQ(b.FrameCount(), 2);
    EXPECT_EQ(Px(*b.Frames(1)->Bitmap, 3, 2), 2);
    TBitmap bmp;
    bmp.Assign(&a);
    EXPECT_EQ(bmp.Width(), 4);
    EXPECT_EQ(Px(bmp, 0, 0), 2);
    TGIFImage empty(nullptr);
    b.Assign(&empty);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.ScreenBuffer(), nullptr);
    bmp.Assign(&empty);
    EXPECT_TRUE(bmp.Empty());
    a.Assign(nullptr);
    EXPECT_TRUE(a.Empty());
}

// The picture's bytes are written into the layout text and loaded again when the text is read, so
// the copy shows the picture without any file. Properties left at their defaults are not written,
// as with Stretch here.
TEST(TGIFImage, DataPropertyRoundTripsThroughTheLayout) {
    const Bytes file = Start().Image(Frame(2, 2, 1)).Trailer().Data();
    TTestRoot root;
    auto* g = platform::TComponent::Make<TGIFImage>(root);
    g->SetName("BufGif");
    Adopt(root, *g);
    g->SetFirstImageOnly(true);
    g->SetSpeed(50);
    ASSERT_TRUE(Load(*g, file));
    const std::string text = platform::WriteComponentRes(root);
    EXPECT_NE(text.find("Data = {"), std::string::npos);
    EXPECT_NE(text.find("FirstImageOnly = True"), std::string::npos);
    EXPECT_NE(text.find("Speed = 50"), std::string::npos);
    EXPECT_EQ(text.find("Stretch"), std::string::npos);

    TTestRoot copy;
    platform::ReadComponentRes(copy, text);
    auto* h = dynamic_cast<TGIFImage*>(copy.FindComponent("BufGif"));
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(h->Empty());
    EXPECT_EQ(h->FrameCount(), 1);
    EXPECT_EQ(h->Speed(), 50);
    EXPECT_EQ(Px(*h->GetStillBitmap(), 1, 1), 1);

    TTestRoot none;
    auto* e = platform::TComponent::Make<TGIFImage>(none);
    e->SetName("Empty");
    Adopt(none, *e);
    // A control without a picture writes no Data entry at all.
    EXPECT_EQ(platform::WriteComponentRes(none).find("Data"), std::string::npos);
}

// Inputs the fuzzer found; each is loaded twice into one component, as the reused component
// keeps buffers between loads.
TEST(TGIFImage, FuzzFoundFilesFailOrLoadCleanly) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ORV_TEST_DATA "/gif/crashers")) {
        SCOPED_TRACE(entry.path().string());
        const Bytes data = platform::ReadWholeFile(entry.path().string());
        TGIFImage g(nullptr);
        // Whether a file loads is not fixed here. What counts is that the second load gives the
        // same result and the same error code as the first.
        const bool first = Load(g, data);
        const std::uint8_t status = g.LastError();
        EXPECT_EQ(Load(g, data), first);
        EXPECT_EQ(g.LastError(), status);
        ++files;
    }
    // Without this check an empty folder would let the test pass with nothing loaded.
    EXPECT_GT(files, 0);
}
