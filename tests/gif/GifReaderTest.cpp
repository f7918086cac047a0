#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "GifFixtures.h"
#include "gif/reader/GifReader.h"
#include "gif/reader/Lzw.h"
#include "platform/core/Stream.h"
#include "platform/graphics/Bitmap.h"
#include "support/GifBuilder.h"

using namespace testsupport;
using namespace gif;
using giftest::MaskBit;
using giftest::Px;
using platform::TBitmap;

namespace {

// A reader with the image it fills, as a caller keeps them between reads.
struct Reading {
    GifReader reader;
    DecodedImage image;
    ReadStatus Read(const Bytes& bytes, const ReadOptions& options = {}) { return reader.Read(bytes, image, options); }
};

// Records every position it is told; asks to stop at call stopAt (0: never).
struct Positions : ReadObserver {
    std::vector<std::size_t> at;
    std::size_t stopAt = 0;
    std::function<void()> look;
    bool Progress(std::size_t position, std::size_t) override {
        at.push_back(position);
        if (look) look();
        return at.size() != stopAt;
    }
};

}  // namespace

TEST(GifReader, HeaderScreenAndTrailerReadWithNoFrames) {
    Reading r;
    ASSERT_EQ(r.Read(Start("GIF89a", 30, 20).Trailer().Data()), ReadStatus::Ok);
    EXPECT_EQ(r.image.frameCount, 0);
    EXPECT_EQ(r.image.screenWidth, 30);
    EXPECT_EQ(r.image.screenHeight, 20);
    EXPECT_EQ(r.image.Frame(1), nullptr);
}

TEST(GifReader, VersionComesFromTheFifthByte) {
    struct Case {
        const char* sig;
        TGIFVersion want;
    };
    const Case cases[] = {{"GIF89a", gvGIF89a}, {"GIF87a", gvGIF87a}, {"GIFx9z", gvGIF89a}, {"GIF88a", gvGIF87a}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sig);
        Reading r;
        ASSERT_EQ(r.Read(Start(c.sig).Trailer().Data()), ReadStatus::Ok);
        EXPECT_EQ(r.image.version, c.want);
    }
}

TEST(GifReader, BadInputsEndInTheirStatusWithNothingKept) {
    struct Case {
        const char* what;
        Bytes bytes;
        ReadStatus want;
    };
    // clang-format off
    const Case cases[] = {
        {"empty", {}, ReadStatus::EmptyInput},
        {"not a GIF", {'P', 'N', 'G', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}, ReadStatus::NotGif},
        {"header cut short", {'G', 'I', 'F', '8'}, ReadStatus::HeaderCutShort},
        {"screen descriptor cut short", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1}, ReadStatus::ScreenDescriptorCutShort},
        {"global table cut short", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x81, 0, 0, 1, 2, 3},
         ReadStatus::GlobalTableCutShort},
        {"image descriptor cut short", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x2C, 0, 0, 0},
         ReadStatus::ImageDescriptorCutShort},
        {"zero-width image",
         {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0x3B},
         ReadStatus::ZeroSizedImage},
        {"graphic control cut short", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x21, 0xF9, 4, 1},
         kShortGraphicControlFails ? ReadStatus::GraphicControlCutShort : ReadStatus::Ok},
        {"image after a good one cut short", Start().Image(Frame(2, 2)).Raw({0x2C, 0, 0}).Data(),
         ReadStatus::ImageDescriptorCutShort},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reading r;
        FrameSpec looped = Frame(2, 2);
        ASSERT_EQ(r.Read(Start().Loop(0).Control({.transparent = true}).Image(looped).Trailer().Data()),
                  ReadStatus::Ok);
        EXPECT_EQ(r.Read(c.bytes), c.want);
        EXPECT_EQ(r.image.frameCount, 0);
        EXPECT_EQ(r.image.Frame(1), nullptr);
        EXPECT_EQ(r.image.loopCount, 1);
        EXPECT_FALSE(r.image.anyTransparent);
        EXPECT_EQ(r.image.colorBits, 0);
    }
}

TEST(GifReader, StatusesHaveTextsOfTheirOwn) {
    // clang-format off
    const ReadStatus all[] = {
        ReadStatus::Ok,                     ReadStatus::EmptyInput,              ReadStatus::NotGif,
        ReadStatus::HeaderCutShort,         ReadStatus::ScreenDescriptorCutShort, ReadStatus::GlobalTableCutShort,
        ReadStatus::GraphicControlCutShort, ReadStatus::ImageDescriptorCutShort, ReadStatus::ZeroSizedImage,
        ReadStatus::FrameTooLarge,          ReadStatus::FramesTooLarge,          ReadStatus::ScreenTooLarge,
        ReadStatus::OverBudget,             ReadStatus::Stopped,                 ReadStatus::OutOfMemory};
    // clang-format on
    std::set<std::string> texts;
    for (ReadStatus s : all) texts.insert(ToText(s));
    EXPECT_EQ(texts.size(), std::size(all));
    EXPECT_EQ(texts.count(ToText(static_cast<ReadStatus>(0xFF))), 0u);
    EXPECT_EQ(std::string(ToText(ReadStatus::NotGif)), "not a GIF file");
    EXPECT_EQ(std::string(ToText(ReadStatus::GlobalTableCutShort)), "the global colour table cut short");
}

TEST(GifReader, ZeroSizedImageFailsAfterGoodFramesReportingTheEnd) {
    Reading r;
    Positions observer;
    const Bytes file =
        Start().Image(Frame(2, 2)).Raw({0x2C, 0, 0, 0, 0, 4, 0, 0, 0, 0, 2, 2, 0x4C, 0x01, 0}).Trailer().Data();
    EXPECT_EQ(r.Read(file, {.observer = &observer}), ReadStatus::ZeroSizedImage);
    EXPECT_EQ(r.image.frameCount, 0);
    ASSERT_FALSE(observer.at.empty());
    EXPECT_EQ(observer.at.back(), file.size());
}

TEST(GifReader, FrameFieldsComeFromDescriptorAndGraphicControl) {
    FrameSpec f = Frame(3, 2);
    f.left = 5;
    f.top = 6;
    f.interlaced = true;
    const Bytes file = Start("GIF89a", 4, 4)
                           .Control({.disposal = 3, .delay = 7, .transparent = true, .transparentIndex = 1})
                           .Image(f)
                           .Control({.disposal = 6, .delay = 1})
                           .Control({.disposal = 1, .delay = 2})  // the second record wins
                           .Image(Frame(1, 1))
                           .Image(Frame(1, 1))  // no record carried over
                           .Trailer()
                           .Data();
    Reading r;
    ASSERT_EQ(r.Read(file), ReadStatus::Ok);
    const DecodedImage& g = r.image;
    ASSERT_EQ(g.frameCount, 3);
    const TGIFFrame& a = *g.Frame(1);
    EXPECT_EQ(a.Left, 5);
    EXPECT_EQ(a.Top, 6);
    EXPECT_EQ(a.Width, 3);
    EXPECT_EQ(a.Height, 2);
    EXPECT_TRUE(a.Interlaced);
    EXPECT_EQ(a.Disposal, 3);
    EXPECT_EQ(a.Delay, 70);
    EXPECT_TRUE(a.Transparent);
    EXPECT_EQ(a.TransparentIndex, 1);
    EXPECT_EQ(a.Image, nullptr);  // no owner given
    EXPECT_EQ(g.Frame(2)->Disposal, 1);
    EXPECT_EQ(g.Frame(2)->Delay, 20);
    EXPECT_EQ(g.Frame(3)->Disposal, 0);
    EXPECT_EQ(g.Frame(3)->Delay, 0);
    EXPECT_FALSE(g.Frame(3)->Transparent);
    EXPECT_EQ(g.Frame(3)->Mask, nullptr);
    EXPECT_TRUE(g.anyTransparent);
    EXPECT_EQ(g.screenWidth, 8);  // 5 + 3 covers the 4-wide screen
    EXPECT_EQ(g.screenHeight, 8);
    EXPECT_EQ(g.Frame(4), nullptr);
    EXPECT_EQ(g.Frame(0), nullptr);
}

TEST(GifReader, DisposalFourToSevenBecomesTwo) {
    for (int d = 4; d < 8; ++d) {
        Reading r;
        ASSERT_EQ(r.Read(Start().Control({.disposal = d}).Image(Frame(1, 1)).Trailer().Data()), ReadStatus::Ok);
        EXPECT_EQ(r.image.Frame(1)->Disposal, 2);
    }
}

TEST(GifReader, Gif87aKeepsDelayAndDisposalButNoTransparency) {
    Reading r;
    ASSERT_EQ(r.Read(Start("GIF87a")
                         .Control({.disposal = 2, .delay = 3, .transparent = true, .transparentIndex = 1})
                         .Image(Frame(2, 2))
                         .Trailer()
                         .Data()),
              ReadStatus::Ok);
    EXPECT_EQ(r.image.Frame(1)->Delay, 30);
    EXPECT_EQ(r.image.Frame(1)->Disposal, 2);
    EXPECT_FALSE(r.image.Frame(1)->Transparent);
    EXPECT_EQ(r.image.Frame(1)->Mask, nullptr);
    EXPECT_FALSE(r.image.anyTransparent);
}

TEST(GifReader, LoopCountFromTheLoopingExtension) {
    Reading r;
    ASSERT_EQ(r.Read(Start().Loop(0).Image(Frame(1, 1)).Trailer().Data()), ReadStatus::Ok);
    EXPECT_EQ(r.image.loopCount, 0);
    ASSERT_EQ(r.Read(Start().Loop(513).Image(Frame(1, 1)).Trailer().Data()), ReadStatus::Ok);
    EXPECT_EQ(r.image.loopCount, 513);
    ASSERT_EQ(r.Read(Start().Comment("hello").Image(Frame(1, 1)).Trailer().Data()), ReadStatus::Ok);
    EXPECT_EQ(r.image.loopCount, 1);
    // Another application's extension is skipped whole.
    ASSERT_EQ(r.Read(Start()
                         .Raw({0x21, 0xFF, 11,  'X', 'M', 'P', ' ', 'D', 'a',  't', 'a',
                               'X',  'M',  'P', 3,   1,   9,   9,   2,   0x2C, 0,   0})
                         .Image(Frame(1, 1))
                         .Trailer()
                         .Data()),
              ReadStatus::Ok);
    EXPECT_EQ(r.image.loopCount, 1);
    EXPECT_EQ(r.image.frameCount, 1);
}

TEST(GifReader, FramesOutsideTheScreenEnlargeIt) {
    FrameSpec f = Frame(100, 50);
    f.left = 10;
    f.top = 20;
    Reading r;
    ASSERT_EQ(r.Read(Start("GIF89a", 64, 64).Image(f).Trailer().Data()), ReadStatus::Ok);
    EXPECT_EQ(r.image.screenWidth, 110);
    EXPECT_EQ(r.image.screenHeight, 70);
}

TEST(GifReader, FirstImageOnlyStopsAfterOneFrame) {
    GifBuilder b = Start();
    for (int i = 0; i < 10; ++i) b.Image(Frame(2, 2, static_cast<std::uint8_t>(i % 4)));
    b.Trailer();
    Reading r;
    Positions observer;
    ASSERT_EQ(r.Read(b.Data(), {.firstImageOnly = true, .observer = &observer}), ReadStatus::Ok);
    EXPECT_EQ(r.image.frameCount, 1);
    EXPECT_EQ(observer.at.back(), b.Data().size());  // the rest is passed over: the end is reported
}

TEST(GifReader, MoreThan256ImagesKeepTheFirst256) {
    GifBuilder b = Start();
    for (int i = 0; i < 258; ++i) b.Image(Frame(1, 1, static_cast<std::uint8_t>(i % 4)));
    Reading r;
    ASSERT_EQ(r.Read(b.Trailer().Data()), ReadStatus::Ok);
    EXPECT_EQ(r.image.frameCount, 256);
    EXPECT_EQ(Px(*r.image.Frame(256)->Bitmap, 0, 0), 255 % 4);
}

TEST(GifReader, ObserverStopsTheReadAtOnce) {
    // Call 1 is the first block start, call 2 inside the decoding of the 500 x 300 image.
    for (std::size_t stopAt : {1u, 2u}) {
        SCOPED_TRACE(stopAt);
        const Bytes file = Start("GIF89a", 500, 300).Image(Frame(500, 300)).Trailer().Data();
        Reading r;
        Positions observer;
        observer.stopAt = stopAt;
        EXPECT_EQ(r.Read(file, {.observer = &observer}), ReadStatus::Stopped);
        EXPECT_EQ(observer.at.size(), stopAt);
        EXPECT_EQ(r.image.frameCount, 0);
        // The reader reads again as usual.
        ASSERT_EQ(r.Read(file), ReadStatus::Ok);
        EXPECT_EQ(Px(*r.image.Frame(1)->Bitmap, 499, 299), 1);
    }
}

TEST(GifReader, ObserverDuringDecodingSeesTheFrameEmptyUntilItIsBuilt) {
    // 401 x 250 reports after rows 0, 32, ... 224 of its decoding. The second read reuses the
    // first one's frame and its pixel blocks, already filled.
    const Bytes file = Start("GIF89a", 401, 250)
                           .Control({.transparent = true, .transparentIndex = 3})
                           .Image(Frame(401, 250, 3))
                           .Trailer()
                           .Data();
    const std::size_t trailer = file.size() - 1;
    Reading r;
    for (int read = 1; read <= 2; ++read) {
        SCOPED_TRACE(read);
        std::vector<std::string> seen;
        Positions observer;
        observer.look = [&] {
            if (r.image.frameCount == 0 || observer.at.back() >= trailer) return;  // block starts around the image
            auto state = [](const TBitmap* b) { return !b ? "none" : b->Empty() ? "empty" : "sized"; };
            const TGIFFrame& f = *r.image.Frame(1);
            seen.push_back(std::string(state(f.Bitmap.get())) + "/" + state(f.Mask.get()));
        };
        ASSERT_EQ(r.Read(file, {.observer = &observer}), ReadStatus::Ok);
        EXPECT_EQ(seen, std::vector<std::string>(8, "empty/empty"));
        const TGIFFrame& f = *r.image.Frame(1);
        EXPECT_EQ(f.Bitmap->Width(), 401);
        EXPECT_EQ(Px(*f.Bitmap, 400, 249), 3);
        EXPECT_TRUE(MaskBit(*f.Mask, 400, 249));
    }
}

TEST(GifReader, FrameBitmapsCarryIndicesColourTableAndMask) {
    FrameSpec f;
    f.width = 3;
    f.height = 2;
    f.pixels = {0, 1, 2, 3, 2, 1};
    Reading r;
    ASSERT_EQ(
        r.Read(
            Start("GIF89a", 3, 2, 2).Control({.transparent = true, .transparentIndex = 2}).Image(f).Trailer().Data()),
        ReadStatus::Ok);
    const TGIFFrame& fr = *r.image.Frame(1);
    const TBitmap& bmp = *fr.Bitmap;
    EXPECT_EQ(bmp.BitsPerPixel(), 8);
    EXPECT_EQ(bmp.RowStride(), 4);
    ASSERT_EQ(bmp.ColorTable().size(), 4u);
    const Bytes pal = TestPalette(2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bmp.ColorTable()[static_cast<std::size_t>(i)],
                  (platform::TRGBQuad{pal[3 * i + 2], pal[3 * i + 1], pal[3 * i], 0}));
    }
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Px(bmp, x, y), f.pixels[static_cast<std::size_t>(y * 3 + x)]);
    ASSERT_NE(fr.Mask, nullptr);
    EXPECT_TRUE(fr.Mask->Monochrome());
    EXPECT_EQ(fr.Mask->RowStride(), 4);
    EXPECT_EQ(MaskBit(*fr.Mask, 2, 0), true);
    EXPECT_EQ(MaskBit(*fr.Mask, 1, 1), true);
    EXPECT_EQ(MaskBit(*fr.Mask, 0, 0), false);
    EXPECT_EQ(MaskBit(*fr.Mask, 1, 0), false);
    EXPECT_EQ(fr.Mask->Canvas()->Pixel(2, 0), platform::clWhite);
    EXPECT_EQ(fr.Mask->Canvas()->Pixel(0, 0), platform::clBlack);
}

TEST(GifReader, ColourCountFollowsTheTables) {
    FrameSpec local = Frame(1, 1);
    local.localColorBits = 3;
    // Frame 1: global 1-bit table; frame 2: local 3-bit; frame 3: global again, counted with
    // the raised exponent and filled from the zeroed rest of the store.
    Reading r;
    ASSERT_EQ(
        r.Read(Start("GIF89a", 2, 2, 1).Image(Frame(1, 1, 1)).Image(local).Image(Frame(1, 1, 1)).Trailer().Data()),
        ReadStatus::Ok);
    const DecodedImage& g = r.image;
    EXPECT_EQ(g.Frame(1)->Bitmap->ColorTable().size(), 2u);
    EXPECT_EQ(g.Frame(2)->Bitmap->ColorTable().size(), 8u);
    EXPECT_TRUE(g.Frame(2)->OwnPalette);
    EXPECT_EQ(g.Frame(2)->ColorBits, 3);
    EXPECT_EQ(g.Frame(1)->Palette, g.globalPalette.data());
    ASSERT_EQ(g.Frame(3)->Bitmap->ColorTable().size(), 8u);
    EXPECT_EQ(g.Frame(3)->Bitmap->ColorTable()[7], (platform::TRGBQuad{0, 0, 0, 0}));
    EXPECT_EQ(g.colorBits, 3);
    // Neither table: one black entry.
    ASSERT_EQ(r.Read(GifBuilder().Header().Screen(2, 2, 0).Image(Frame(1, 1, 0)).Trailer().Data()), ReadStatus::Ok);
    ASSERT_EQ(g.Frame(1)->Bitmap->ColorTable().size(), 1u);
    EXPECT_EQ(g.Frame(1)->Bitmap->ColorTable()[0], (platform::TRGBQuad{0, 0, 0, 0}));
}

TEST(GifReader, OneByOneFrameHasFourByteRows) {
    Reading r;
    ASSERT_EQ(r.Read(Start().Control({.transparent = true}).Image(Frame(1, 1, 0)).Trailer().Data()), ReadStatus::Ok);
    EXPECT_EQ(r.image.Frame(1)->Bitmap->RowStride(), 4);
    EXPECT_EQ(r.image.Frame(1)->Mask->RowStride(), 4);
    EXPECT_TRUE(MaskBit(*r.image.Frame(1)->Mask, 0, 0));
}

TEST(GifReader, TruncatedDataReadsWithZeros) {
    Bytes file = Start("GIF89a", 40, 40).Image(Frame(40, 40, 3)).Trailer().Data();
    file.resize(file.size() - 12);
    Reading r;
    ASSERT_EQ(r.Read(file), ReadStatus::Ok);
    const TBitmap& b = *r.image.Frame(1)->Bitmap;
    EXPECT_EQ(Px(b, 0, 0), 3);
    EXPECT_EQ(Px(b, 39, 39), 0);
    // A comment cut short at the end of the file ends it too.
    ASSERT_EQ(r.Read(Start().Image(Frame(1, 1)).Raw({0x21, 0xFE, 10, 'a', 'b'}).Data()), ReadStatus::Ok);
    EXPECT_EQ(r.image.frameCount, 1);
    // So does a local colour table: its missing entries are black.
    FrameSpec local = Frame(1, 1, 1);
    local.localColorBits = 2;
    Bytes cut = Start().Image(local).Data();
    cut.resize(13 + 12 + 10 + 5);  // header, global table, descriptor, 5 of 12 table bytes
    ASSERT_EQ(r.Read(cut), ReadStatus::Ok);
    const std::uint8_t* palette = r.image.Frame(1)->Palette;
    const Bytes table = TestPalette(2);
    EXPECT_TRUE(std::equal(palette, palette + 5, table.begin()));
    EXPECT_TRUE(std::all_of(palette + 5, palette + 768, [](std::uint8_t v) { return v == 0; }));
}

TEST(GifReader, StrayBytesBetweenBlocksArePassedOver) {
    Reading r;
    ASSERT_EQ(r.Read(Start().Raw({0x00, 0x13}).Image(Frame(1, 1)).Raw({0x55, 0x66}).Image(Frame(1, 1)).Data()),
              ReadStatus::Ok);
    EXPECT_EQ(r.image.frameCount, 2);
}

TEST(GifReader, DiscardKeepsVersionScreenAndPalette) {
    Reading r;
    FrameSpec f = Frame(2, 2);
    f.localColorBits = 3;
    ASSERT_EQ(r.Read(Start("GIF89a", 5, 4).Loop(3).Image(f).Trailer().Data()), ReadStatus::Ok);
    const auto palette = r.image.globalPalette;
    r.reader.Discard(r.image);
    EXPECT_EQ(r.image.frameCount, 0);
    EXPECT_EQ(r.image.Frame(1), nullptr);
    EXPECT_EQ(r.image.loopCount, 1);
    EXPECT_EQ(r.image.colorBits, 0);
    EXPECT_EQ(r.image.version, gvGIF89a);
    EXPECT_EQ(r.image.screenWidth, 5);
    EXPECT_EQ(r.image.screenHeight, 4);
    EXPECT_EQ(r.image.globalPalette, palette);
}

// Readers on one thread share what they built for a global colour table; a read started from an
// observer, with a table of its own, does not change the colours of the read it interrupts.
TEST(GifReader, AReadInsideAnObserverKeepsTheOuterReadsColours) {
    const Bytes green = {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0};
    Bytes redTable(12, 0);
    redTable[3] = 255;
    const Bytes outer =
        GifBuilder().Header().Screen(4, 4, 2, redTable).Image(Frame(2, 2)).Image(Frame(2, 2)).Trailer().Data();
    const Bytes inner = GifBuilder().Header().Screen(4, 4, 2, green).Image(Frame(2, 2)).Trailer().Data();
    Reading a, b;
    Positions observer;
    observer.look = [&] {
        if (a.image.frameCount == 1) {
            ASSERT_EQ(b.Read(inner), ReadStatus::Ok);
        }
    };
    ASSERT_EQ(a.Read(outer, {.observer = &observer}), ReadStatus::Ok);
    ASSERT_EQ(a.image.frameCount, 2);
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        const auto& table = a.image.Frame(i)->Bitmap->ColorTable();
        ASSERT_GE(table.size(), 2u);
        EXPECT_EQ(table[1].rgbRed, 255);
        EXPECT_EQ(table[1].rgbGreen, 0);
    }
    EXPECT_EQ(b.image.Frame(1)->Bitmap->ColorTable()[1].rgbGreen, 255);
}

// A large picture's scratch and spare pixel block are given back once it is read, while a small
// picture's stay for the next read; the large picture reads correctly and so does what follows.
TEST(GifReader, BuffersKeptBetweenReadsStayWithinTheirBound) {
    const int side = 1200;  // 1.44 MB of pixels, over the bound
    static_assert(std::size_t{side} * side > kMaxKeptScratchBytes);
    FrameSpec big = Frame(side, side, 2);
    big.pixels[static_cast<std::size_t>(side) * side - 1] = 3;
    const Bytes large = Start("GIF89a", side, side).Image(big).Trailer().Data();
    const Bytes small = Start().Image(Frame(40, 40, 1)).Trailer().Data();
    Reading r;
    ASSERT_EQ(r.Read(small), ReadStatus::Ok);
    const std::size_t smallKept = r.reader.KeptBytes();
    EXPECT_GT(smallKept, 0u);
    EXPECT_LE(smallKept, kMaxKeptScratchBytes);
    // A very small picture is decoded with tables on the stack: its reader keeps nothing.
    Reading tiny;
    ASSERT_EQ(tiny.Read(Start().Image(Frame(8, 8, 1)).Trailer().Data()), ReadStatus::Ok);
    EXPECT_EQ(Px(*tiny.image.Frame(1)->Bitmap, 7, 7), 1);
    EXPECT_EQ(tiny.reader.KeptBytes(), 0u);

    ASSERT_EQ(r.Read(large), ReadStatus::Ok);
    EXPECT_EQ(Px(*r.image.Frame(1)->Bitmap, side - 1, side - 1), 3);
    EXPECT_EQ(Px(*r.image.Frame(1)->Bitmap, 0, 0), 2);
    EXPECT_LE(r.reader.KeptBytes(), kMaxKeptScratchBytes);
    r.reader.Discard(r.image);  // frame 1's block is too large to keep as the spare
    EXPECT_LE(r.reader.KeptBytes(), kMaxKeptScratchBytes);

    ASSERT_EQ(r.Read(large), ReadStatus::Ok);
    ASSERT_EQ(r.Read(small), ReadStatus::Ok);
    EXPECT_EQ(Px(*r.image.Frame(1)->Bitmap, 7, 7), 1);
    EXPECT_LE(r.reader.KeptBytes(), kMaxKeptScratchBytes);
    // A read stopped while the large picture is decoded gives back what it grew too.
    Positions stop;
    stop.stopAt = 4;
    EXPECT_EQ(r.Read(large, {.observer = &stop}), ReadStatus::Stopped);
    EXPECT_LE(r.reader.KeptBytes(), kMaxKeptScratchBytes);
}

// ---- mends and limits ----

TEST(GifReader, UnknownExtensionSkipsItsSubBlocks) {
    // Label 0x99 with a sub-block that looks like a zero-sized image: read as stray bytes it
    // would fail the read.
    Reading r;
    EXPECT_EQ(
        r.Read(
            Start().Raw({0x21, 0x99, 10, 0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Image(Frame(2, 2, 1)).Trailer().Data()),
        kSkipUnknownExtensionData ? ReadStatus::Ok : ReadStatus::ZeroSizedImage);
    EXPECT_EQ(r.image.frameCount, kSkipUnknownExtensionData ? 1 : 0);
}

TEST(GifReader, GraphicControlRecordIsReadWholeWhateverItsSizeByte) {
    // A size byte of 3 where 4 belongs: the record is still its fixed bytes, so the frame gets
    // its timing and transparency and the image after it is found.
    const std::uint8_t record[kGraphicControlRecordBytes] = {3, 0x09, 5, 0, 7, 0};  // disposal 2, transparent
    Bytes ext = {0x21, 0xF9};
    ext.insert(ext.end(), std::begin(record), std::end(record));
    Reading r;
    ASSERT_EQ(r.Read(Start().Raw(ext).Image(Frame(2, 2)).Trailer().Data()), ReadStatus::Ok);
    ASSERT_EQ(r.image.frameCount, 1);
    const TGIFFrame& f = *r.image.Frame(1);
    EXPECT_EQ(f.Disposal, 2);
    EXPECT_EQ(f.Delay, 50);
    EXPECT_TRUE(f.Transparent);
    EXPECT_EQ(f.TransparentIndex, 7);
}

TEST(GifReader, SizesOverTheLimitsFailTheRead) {
    struct Case {
        const char* what;
        Bytes file;
        std::size_t frame, total, screen;
        ReadStatus want;
    };
    const Case cases[] = {
        {"frame area", Start().Image(Frame(10, 10)).Trailer().Data(), 99, 1000, 1000, ReadStatus::FrameTooLarge},
        {"total frame area", Start().Image(Frame(5, 5)).Image(Frame(5, 5)).Trailer().Data(), 25, 49, 1000,
         ReadStatus::FramesTooLarge},
        {"screen area", Start("GIF89a", 20, 20).Image(Frame(1, 1)).Trailer().Data(), 100, 100, 399,
         ReadStatus::ScreenTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reading r;
        r.reader.SetLimits({c.frame, c.total, c.screen});
        EXPECT_EQ(r.Read(c.file), c.want);
        EXPECT_EQ(r.image.frameCount, 0);
        r.reader.SetLimits({});
        EXPECT_EQ(r.reader.Limits().framePixels, kMaxFramePixels);
        EXPECT_EQ(r.Read(c.file), ReadStatus::Ok);
    }
    // The default limits refuse a 65535 x 65535 frame before allocating anything, and a screen
    // wider than a bitmap can be.
    Reading r;
    EXPECT_EQ(r.Read(Start().Raw({0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 0}).Trailer().Data()),
              ReadStatus::FrameTooLarge);
    EXPECT_EQ(r.Read(Start("GIF89a", 65535, 65535).Trailer().Data()), ReadStatus::ScreenTooLarge);
    FrameSpec far = Frame(2, 1);
    far.left = 65535;
    EXPECT_EQ(r.Read(Start("GIF89a", 1, 1).Image(far).Trailer().Data()), ReadStatus::ScreenTooLarge);
}

// A frame of w x h whose data holds no pixels (index 0 throughout): a large frame in a few bytes.
FrameSpec Blank(int w, int h, int left = 0, int top = 0) {
    FrameSpec f;
    f.left = left;
    f.top = top;
    f.width = w;
    f.height = h;
    return f;
}

TEST(GifReader, TheWholeCostOfAPictureIsHeldToTheByteBudget) {
    // Bitmap bytes, rows padded to 4 bytes: the 8 x 8 screen at 32 bits is 256, with its mask
    // (some frame transparent) 32 more; a 5 x 3 frame is 24 at 8 bits, its mask 12, and for
    // disposal method 3 its save bitmap 60 and save mask 12.
    const ControlSpec transparent{.transparent = true};
    const ControlSpec restore{.disposal = 3};
    struct Case {
        const char* what;
        Bytes file;
        std::size_t bytes;
    };
    const Case cases[] = {
        {"no frame: the screen alone", Start().Trailer().Data(), 256},
        {"an opaque frame", Start().Image(Frame(5, 3)).Trailer().Data(), 256 + 24},
        {"a transparent frame", Start().Control(transparent).Image(Frame(5, 3)).Trailer().Data(), 256 + 32 + 24 + 12},
        {"a frame of disposal method 3", Start().Control(restore).Image(Frame(5, 3)).Trailer().Data(),
         256 + 24 + 60 + 12},
        {"a frame that widens the screen to 11", Start().Image(Blank(5, 3, 6)).Trailer().Data(), 44 * 8 + 24},
        {"two frames", Start().Image(Frame(5, 3)).Control(restore).Image(Frame(5, 3)).Trailer().Data(),
         256 + 24 + 24 + 60 + 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reading r;
        ReadLimits limits;
        limits.bytes = c.bytes;
        r.reader.SetLimits(limits);
        ASSERT_EQ(r.Read(c.file), ReadStatus::Ok);
        EXPECT_EQ(ShownBytes(r.image), c.bytes);
        limits.bytes = c.bytes - 1;
        r.reader.SetLimits(limits);
        EXPECT_EQ(r.Read(c.file), ReadStatus::OverBudget);
        EXPECT_EQ(r.image.frameCount, 0);
    }
}

TEST(GifReader, AScreenOfLargeFramesPastTheDefaultBudgetIsRefusedBeforeAllocating) {
    // 8192 x 8192 with four whole frames of disposal method 3, a few hundred bytes: 256 MiB of
    // screen, and per frame 64 MiB of pixels and 264 MiB of save bitmaps.
    GifBuilder big = Start("GIF89a", 8192, 8192);
    for (int i = 0; i < 4; ++i) big.Control({.disposal = 3}).Image(Blank(8192, 8192));
    Reading r;
    EXPECT_EQ(r.Read(big.Trailer().Data()), ReadStatus::OverBudget);
    EXPECT_EQ(r.image.frameCount, 0);
    // A title's screen, 600 x 420 with as many such frames, costs about 6 MB.
    GifBuilder screen = Start("GIF89a", 600, 420);
    for (int i = 0; i < 4; ++i) screen.Control({.disposal = 3}).Image(Blank(600, 420));
    ASSERT_EQ(r.Read(screen.Trailer().Data()), ReadStatus::Ok);
    EXPECT_EQ(ShownBytes(r.image), 600u * 420 * 4 + 4 * (600u * 420 + 600 * 420 * 4 + 76 * 420));
}

TEST(GifReader, TheScreenPixelCapHoldsOnItsOwn) {
    // The byte budget lifted: a screen of exactly the pixel cap reads (the reader allocates no
    // screen), one row more does not.
    EXPECT_EQ(kMaxScreenPixels, 8192u * 8192u);
    Reading r;
    ReadLimits limits;
    limits.bytes = static_cast<std::size_t>(-1);
    r.reader.SetLimits(limits);
    EXPECT_EQ(r.Read(Start("GIF89a", 8192, 8192).Image(Frame(1, 1)).Trailer().Data()), ReadStatus::Ok);
    EXPECT_EQ(r.image.screenHeight, 8192);
    EXPECT_EQ(r.Read(Start("GIF89a", 8192, 8193).Image(Frame(1, 1)).Trailer().Data()), ReadStatus::ScreenTooLarge);
    EXPECT_EQ(r.Read(Start("GIF89a", 8192, 8192).Image(Blank(1, 1, 0, 8192)).Trailer().Data()),
              ReadStatus::ScreenTooLarge);
}

TEST(GifReader, RefusedCodeSizeSkipsTheImageData) {
    // Code size 12: the image shows index 0 and its sub-blocks (holding a 0x2C) are passed over.
    static_assert(kSkipRefusedImageData && LzwDecoder::kMaxMinCodeSize == 11);
    Reading r;
    ASSERT_EQ(r.Read(Start().Raw({0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 12, 3, 0x2C, 0x2C, 0x2C, 0}).Trailer().Data()),
              ReadStatus::Ok);
    EXPECT_EQ(r.image.frameCount, 1);
    EXPECT_EQ(Px(*r.image.Frame(1)->Bitmap, 1, 0), 0);
}

// Inputs the fuzzer found; each is read twice into one image, as the reused reader keeps
// buffers between reads.
TEST(GifReader, FuzzFoundFilesFailOrReadCleanly) {
    int files = 0;
    Reading r;
    for (const auto& entry : std::filesystem::directory_iterator(ORV_TEST_DATA "/gif/crashers")) {
        SCOPED_TRACE(entry.path().string());
        const Bytes data = platform::ReadWholeFile(entry.path().string());
        const ReadStatus first = r.Read(data);
        EXPECT_EQ(r.Read(data), first);
        ++files;
    }
    EXPECT_GT(files, 0);
}
