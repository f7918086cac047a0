/*
 * Checks the drawing calls that move pixels between bitmaps: raster operations, conversion between
 * pixel formats, clipping, scaling and the state kept in a device context. A typical test builds
 * small bitmaps, wraps each in a context, makes one transfer and compares whole rows with values
 * worked out by hand. For the 256 raster codes the expected pixels come from a slow bit-by-bit
 * evaluation instead. The contexts only point at their bitmaps, so a bitmap must outlive its
 * context.
 */
#include <gtest/gtest.h>

#include "GraphicsTestUtil.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"

using namespace platform;
using testutil::Make32;
using testutil::MakeMono;
using testutil::MonoRow;
using testutil::Row;
using testutil::Value;

namespace {

// Truth-table evaluation of a ternary raster operation, bit by bit: bit (P S D) of the code.
std::uint32_t ReferenceRop(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d, int bits) {
    std::uint32_t out = 0;
    for (int b = 0; b < bits; ++b) {
        // The three bits form an index from 0 to 7 into the code. For 0xCC, the code of SRCCOPY,
        // bits 2, 3, 6 and 7 are set, which are just the indices where S is 1.
        const int idx = int(p >> b & 1) << 2 | int(s >> b & 1) << 1 | int(d >> b & 1);
        out |= std::uint32_t(code >> idx & 1) << b;
    }
    return out;
}

// The code sits in bits 16 to 23. The low word stays zero, unlike in named constants such as
// SRCCOPY (0x00CC0020), so the result has to follow from the code alone.
std::uint32_t Rop3(int code) { return std::uint32_t(code) << 16; }

// The top byte is zero in every pixel and in the brush, but it takes part in the operation:
// inverting 0x0000FFFF gives 0xFFFF0000, and all 32 bits are compared.
const std::vector<std::uint32_t> kSrc = {0x00FF00FF, 0x00123456, 0x00000000, 0x00FFFFFF, 0x0080C0E0};
const std::vector<std::uint32_t> kDst = {0x0000FFFF, 0x00ABCDEF, 0x00FFFFFF, 0x00000000, 0x00F0F0F0};
const TColor kBrush = RGB(0x56, 0x34, 0x12);  // 0x563412 as a 32-bit pixel

}  // namespace

TEST(BitBlt, EveryRop3On32BitMatchesItsTruthTable) {
    auto src = Make32(5, 1, kSrc);
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        // A fresh destination for each code, because D is an operand and the previous transfer has
        // overwritten it.
        auto dst = Make32(5, 1, kDst);
        TDeviceContext s(src.get()), d(dst.get());
        d.BrushColor = kBrush;
        ASSERT_TRUE(BitBlt(&d, 0, 0, 5, 1, &s, 0, 0, Rop3(code)));
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(Value(*dst, x, 0),
                      ReferenceRop(std::uint8_t(code), 0x563412, kSrc[std::size_t(x)], kDst[std::size_t(x)], 32))
                << "x=" << x;
    }
}

TEST(BitBlt, EveryRop3On8BitWorksOnIndices) {
    // In this table entry i is grey level i, so finding a colour's index gives back the same
    // number and no conversion can disturb the operands.
    const std::vector<TRGBQuad> grey = [] {
        std::vector<TRGBQuad> t(256);
        for (int i = 0; i < 256; ++i) t[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
        return t;
    }();
    // The row is written only after SetSize, once the bitmap has a row to write to.
    auto make = [&](std::vector<std::uint32_t> v) {
        auto b = std::make_unique<TBitmap>();
        b->SetPixelFormat(pf8bit);
        b->SetColorTable(grey);
        b->SetSize(4, 1);
        pixels::WriteRow(b->ScanLine(0), 0, 4, 8, v.data());
        return b;
    };
    // The operation applies to the indices themselves: code 0x66, an exclusive or, turns 0x0F and
    // 0x33 into 0x3C.
    const std::vector<std::uint32_t> sv = {0x0F, 0xA5, 0x00, 0xFF}, dv = {0x33, 0x5A, 0xFF, 0x00};
    auto src = make(sv);
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        auto dst = make(dv);
        TDeviceContext s(src.get()), d(dst.get());
        d.BrushColor = RGB(0x6C, 0x6C, 0x6C);  // grey 0x6C is index 0x6C
        ASSERT_TRUE(BitBlt(&d, 0, 0, 4, 1, &s, 0, 0, Rop3(code)));
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Value(*dst, x, 0),
                      ReferenceRop(std::uint8_t(code), 0x6C, sv[std::size_t(x)], dv[std::size_t(x)], 8));
    }
}

TEST(BitBlt, NamedRopsOnMonochromeBitmaps) {
    struct Case {
        const char* name;
        std::uint32_t rop;
        const char* want;
    };
    // S = 0011, D = 0101.
    const Case cases[] = {
        {"SRCCOPY", SRCCOPY, "0011"},       {"SRCAND", SRCAND, "0001"},       {"SRCINVERT", SRCINVERT, "0110"},
        {"SRCPAINT", SRCPAINT, "0111"},     {"BLACKNESS", BLACKNESS, "0000"}, {"WHITENESS", WHITENESS, "1111"},
        {"NOTSRCCOPY", NOTSRCCOPY, "1100"}, {"SRCERASE", SRCERASE, "0010"},   {"DSTINVERT", DSTINVERT, "1010"},
    };
    // Together with the destination "0101" the four columns cover each pair of S and D once, so a
    // result row reads as the operation's truth table. SRCERASE, S and not D, is set only in the
    // third.
    auto src = MakeMono({"0011"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dst = MakeMono({"0101"});
        TDeviceContext s(src.get()), d(dst.get());
        ASSERT_TRUE(BitBlt(&d, 0, 0, 4, 1, &s, 0, 0, c.rop));
        EXPECT_EQ(MonoRow(*dst, 0), c.want);
    }
}

TEST(BitBlt, MonochromeSourcePaintsTextAndBackgroundColours) {
    auto mask = MakeMono({"01"});
    auto dst = Make32(2, 1, {0x00123456, 0x00123456});
    TDeviceContext s(mask.get()), d(dst.get());
    // Fresh context: black text, white background, so 0 -> all zeros, 1 -> all ones.
    ASSERT_TRUE(BitBlt(&d, 0, 0, 2, 1, &s, 0, 0, SRCCOPY));
    EXPECT_EQ(Row(*dst, 0), (std::vector<std::uint32_t>{0x000000, 0xFFFFFF}));
    // Both colours are taken from the destination's context: 0 bits become the text colour, 1 bits
    // the background colour.
    SetTextColor(&d, RGB(255, 0, 0));
    SetBkColor(&d, RGB(0, 0, 255));
    ASSERT_TRUE(BitBlt(&d, 0, 0, 2, 1, &s, 0, 0, SRCCOPY));
    EXPECT_EQ(Row(*dst, 0), (std::vector<std::uint32_t>{0xFF0000, 0x0000FF}));
}

TEST(BitBlt, MonochromeMaskAndsColourPixels) {
    // Unaligned start and a run longer than a byte exercise the eight-at-a-time path.
    auto mask = MakeMono({"1011111111110"});
    std::vector<std::uint32_t> colours(12, 0x00405060);
    auto dst = Make32(12, 1, colours);
    TDeviceContext s(mask.get()), d(dst.get());
    // With the default colours a 1 turns into white and keeps the pixel under AND, while a 0 turns
    // into black and clears it. Only the first and last pixels are lost.
    ASSERT_TRUE(BitBlt(&d, 0, 0, 12, 1, &s, 1, 0, SRCAND));
    std::vector<std::uint32_t> want(12, 0x00405060);
    want[11] = 0;
    want[0] = 0;
    EXPECT_EQ(Row(*dst, 0), want);
}

TEST(BitBlt, ColourToMonochromeMarksTheSourceBackgroundColour) {
    auto src = Make32(3, 1, {0xFFFFFF, 0xFF0000, 0x0000FF});
    auto dst = MakeMono({"000"});
    TDeviceContext s(src.get()), d(dst.get());
    ASSERT_TRUE(BitBlt(&d, 0, 0, 3, 1, &s, 0, 0, SRCCOPY));
    EXPECT_EQ(MonoRow(*dst, 0), "100");
    // Set on the source's context this time: going to one bit, a pixel equal to the source's
    // background colour becomes 1 and any other becomes 0. With red as background only the middle
    // pixel matches.
    SetBkColor(&s, RGB(255, 0, 0));
    ASSERT_TRUE(BitBlt(&d, 0, 0, 3, 1, &s, 0, 0, SRCCOPY));
    EXPECT_EQ(MonoRow(*dst, 0), "010");
}

TEST(BitBlt, PalettedSourceArrivesAsItsColours) {
    TBitmap src;
    src.SetPixelFormat(pf8bit);
    // Table entries are in blue, green, red order, so {0x10, 0x20, 0x30} is the pixel 0x302010 and
    // {0xFF, 0, 0} is blue.
    src.SetColorTable({{0, 0, 0, 0}, {0x10, 0x20, 0x30, 0}, {0xFF, 0, 0, 0}});
    src.SetSize(4, 1);
    const std::uint32_t idx[4] = {1, 2, 0, 200};  // 200 lies past the table: black
    pixels::WriteRow(src.ScanLine(0), 0, 4, 8, idx);
    auto dst = Make32(4, 1, {1, 1, 1, 1});
    TDeviceContext s(&src), d(dst.get());
    ASSERT_TRUE(BitBlt(&d, 0, 0, 4, 1, &s, 0, 0, SRCCOPY));
    EXPECT_EQ(Row(*dst, 0), (std::vector<std::uint32_t>{0x302010, 0x0000FF, 0, 0}));

    // The same source onto 24 bits must give the same colours, the index past the table included.
    TBitmap d24;
    d24.SetPixelFormat(pf24bit);
    d24.SetSize(4, 1);
    TDeviceContext d2(&d24);
    ASSERT_TRUE(BitBlt(&d2, 0, 0, 4, 1, &s, 0, 0, SRCCOPY));
    EXPECT_EQ(Row(d24, 0), (std::vector<std::uint32_t>{0x302010, 0x0000FF, 0, 0}));
}

TEST(BitBlt, IndicesPastTheColourTableMatchBlackInEveryTarget) {
    // A two-entry table on an 8-bit picture: indices 2..255 are black, which a paletted target
    // finds at its own black entry and a 1-bit target compares with the source background.
    TBitmap src;
    src.SetPixelFormat(pf8bit);
    src.SetColorTable({{0xFF, 0xFF, 0xFF, 0}, {0, 0, 0xFF, 0}});
    src.SetSize(4, 1);
    const std::uint32_t idx[4] = {0, 1, 2, 255};
    pixels::WriteRow(src.ScanLine(0), 0, 4, 8, idx);

    TBitmap pal;
    pal.SetPixelFormat(pf8bit);
    // Green, red, white, black: the order differs from the source's, so copied indices would show.
    // Black is the last entry, so an index left at 0 would show as well.
    pal.SetColorTable({{0, 0xFF, 0, 0}, {0, 0, 0xFF, 0}, {0xFF, 0xFF, 0xFF, 0}, {0, 0, 0, 0}});
    pal.SetSize(4, 1);
    TBitmap mono;
    mono.SetPixelFormat(pf1bit);
    mono.SetSize(4, 1);
    struct Case {
        const char* what;
        TBitmap* target;
        TColor sourceBk;
        std::vector<std::uint32_t> want;
    };
    // White, red, black, black map to entries 2, 1, 3, 3. On one bit, only pixels equal to the
    // source background become 1, so a black background picks out the two indices past the table.
    const Case cases[] = {
        {"paletted target", &pal, clWhite, {2, 1, 3, 3}},
        {"1 bit, white background", &mono, clWhite, {1, 0, 0, 0}},
        {"1 bit, black background", &mono, clBlack, {0, 0, 1, 1}},
    };
    // The one-bit target serves two cases; SRCCOPY replaces all four pixels, so nothing carries
    // over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDeviceContext s(&src), d(c.target);
        SetBkColor(&s, c.sourceBk);
        ASSERT_TRUE(BitBlt(&d, 0, 0, 4, 1, &s, 0, 0, SRCCOPY));
        EXPECT_EQ(Row(*c.target, 0), c.want);
    }
}

TEST(BitBlt, ClipsToSourceDestinationAndClipRect) {
    auto src = Make32(2, 2, {1, 2, 3, 4});
    auto dst = Make32(3, 3, std::vector<std::uint32_t>(9, 9));
    TDeviceContext s(src.get()), d(dst.get());
    // Source from (-1, -1): only its 2 x 2 pixels land, at (2, 2) onwards, cut by the destination.
    ASSERT_TRUE(BitBlt(&d, 1, 1, 5, 5, &s, -1, -1, SRCCOPY));
    EXPECT_EQ(Row(*dst, 0), (std::vector<std::uint32_t>{9, 9, 9}));
    EXPECT_EQ(Row(*dst, 1), (std::vector<std::uint32_t>{9, 9, 9}));
    // Source pixel (0, 0) lands at 1 + 1 = 2 in both directions, the last cell of the destination.
    // The other three source pixels fall outside.
    EXPECT_EQ(Row(*dst, 2), (std::vector<std::uint32_t>{9, 9, 1}));

    auto dst2 = Make32(3, 3, std::vector<std::uint32_t>(9, 9));
    TDeviceContext d2(dst2.get());
    d2.HasClip = true;
    // Right and bottom are exclusive, so only column 1 may be drawn. It must receive source column
    // 1, the values 2 and 4: clipping on the left moves the source start along with it.
    d2.Clip = Rect(1, 0, 2, 3);
    ASSERT_TRUE(BitBlt(&d2, 0, 0, 2, 2, &s, 0, 0, SRCCOPY));
    EXPECT_EQ(Row(*dst2, 0), (std::vector<std::uint32_t>{9, 2, 9}));
    EXPECT_EQ(Row(*dst2, 1), (std::vector<std::uint32_t>{9, 4, 9}));
}

TEST(BitBlt, OriginShiftsLogicalCoordinates) {
    auto src = Make32(1, 1, {7});
    auto dst = Make32(3, 2, std::vector<std::uint32_t>(6, 0));
    TDeviceContext s(src.get()), d(dst.get());
    // Logical (0, 0) becomes pixel (2, 1).
    d.Origin = {2, 1};
    ASSERT_TRUE(BitBlt(&d, 0, 0, 1, 1, &s, 0, 0, SRCCOPY));
    EXPECT_EQ(Value(*dst, 2, 1), 7u);
    EXPECT_EQ(Value(*dst, 0, 0), 0u);
}

TEST(BitBlt, OverlappingCopyWithinOneBitmapReadsTheOldPixels) {
    auto b = Make32(4, 1, {1, 2, 3, 4});
    TDeviceContext dc(b.get());
    // Copied in place from left to right, the first pixel would spread and give 1, 1, 1, 1.
    ASSERT_TRUE(BitBlt(&dc, 1, 0, 3, 1, &dc, 0, 0, SRCCOPY));
    EXPECT_EQ(Row(*b, 0), (std::vector<std::uint32_t>{1, 1, 2, 3}));
    // Starts from 1, 1, 2, 3 as left by the copy, and combines each of the first three pixels with
    // the old value of its right neighbour.
    ASSERT_TRUE(BitBlt(&dc, 0, 0, 3, 1, &dc, 1, 0, SRCINVERT));
    EXPECT_EQ(Row(*b, 0), (std::vector<std::uint32_t>{1 ^ 1, 1 ^ 2, 2 ^ 3, 3}));
}

// A missing source is an error only if the operation uses one. DSTINVERT does not and succeeds;
// PatBlt has no source to offer, so it refuses SRCCOPY.
TEST(BitBlt, NullContextsAndSourcelessRopsAreReported) {
    auto b = Make32(1, 1, {5});
    TDeviceContext dc(b.get());
    EXPECT_FALSE(BitBlt(nullptr, 0, 0, 1, 1, &dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(&dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
    EXPECT_TRUE(BitBlt(&dc, 0, 0, 1, 1, nullptr, 0, 0, DSTINVERT));
    // All 32 bits are inverted, the unused top byte too.
    EXPECT_EQ(Value(*b, 0, 0), ~5u);
    EXPECT_FALSE(PatBlt(&dc, 0, 0, 1, 1, SRCCOPY));
}

TEST(PatBlt, FillsWithTheBrushConvertedToTheTarget) {
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetColorTable({{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}});
    b.SetSize(3, 2);
    TDeviceContext dc(&b);
    dc.BrushColor = RGB(0, 250, 5);  // nearest entry: green, index 2
    // Five pixels are asked for from x = 1, but only two fit in the row. The second row must stay
    // as it was.
    ASSERT_TRUE(PatBlt(&dc, 1, 0, 5, 1, PATCOPY));
    EXPECT_EQ(Row(b, 0), (std::vector<std::uint32_t>{0, 2, 2}));
    EXPECT_EQ(Row(b, 1), (std::vector<std::uint32_t>{0, 0, 0}));

    auto mono = MakeMono({"0101"});
    TDeviceContext m(mono.get());
    // WHITENESS and BLACKNESS ignore both the brush and the old pixels; on one bit white is 1.
    ASSERT_TRUE(PatBlt(&m, 0, 0, 2, 1, WHITENESS));
    ASSERT_TRUE(PatBlt(&m, 2, 0, 2, 1, BLACKNESS));
    EXPECT_EQ(MonoRow(*mono, 0), "1100");
}

TEST(StretchBlt, ShrinkingAMaskWithWhiteOnBlackKeepsWhite) {
    // Each 2 x 2 block becomes one pixel. The top left and bottom right blocks hold a single white
    // pixel, the other two hold none.
    auto mask = MakeMono({"0100", "0000", "0000", "0001"});
    struct Case {
        int mode;
        const char* row0;
        const char* row1;
    };
    // WHITEONBLACK combines a block with OR, so one white pixel is enough. BLACKONWHITE uses AND,
    // so one black pixel wins. COLORONCOLOR keeps one pixel of each block and drops the rest, and
    // here the white ones are dropped.
    const Case cases[] = {
        {WHITEONBLACK, "10", "01"},
        {BLACKONWHITE, "00", "00"},
        {COLORONCOLOR, "00", "00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto dst = MakeMono({"00", "00"});
        TDeviceContext s(mask.get()), d(dst.get());
        SetStretchBltMode(&d, c.mode);
        ASSERT_TRUE(StretchBlt(&d, 0, 0, 2, 2, &s, 0, 0, 4, 4, SRCCOPY));
        EXPECT_EQ(MonoRow(*dst, 0), c.row0);
        EXPECT_EQ(MonoRow(*dst, 1), c.row1);
        EXPECT_EQ(GetStretchBltMode(&d), c.mode);
    }
}

TEST(StretchBlt, BlackOnWhiteKeepsBlack) {
    auto mask = MakeMono({"1011", "1111"});
    auto dst = MakeMono({"11"});
    TDeviceContext s(mask.get()), d(dst.get());
    // The mode is never set in this test, so it rests on the default; asserting it first makes a
    // changed default easy to spot.
    ASSERT_EQ(GetStretchBltMode(&d), BLACKONWHITE);
    ASSERT_TRUE(StretchBlt(&d, 0, 0, 2, 1, &s, 0, 0, 4, 2, SRCCOPY));
    // The left block holds one black pixel and turns black. The right block is all white.
    EXPECT_EQ(MonoRow(*dst, 0), "01");
}

TEST(StretchBlt, HalftoneAveragesAndEnlargingRepeatsPixels) {
    auto src = Make32(4, 1, {0x000000, 0xFFFFFF, 0x102030, 0x102030});
    auto dst = Make32(2, 1, {0, 0});
    TDeviceContext s(src.get()), d(dst.get());
    SetStretchBltMode(&d, HALFTONE);
    ASSERT_TRUE(StretchBlt(&d, 0, 0, 2, 1, &s, 0, 0, 4, 1, SRCCOPY));
    // Each channel is averaged and rounded: 0x00 and 0xFF give 127.5, which becomes 0x80. Two
    // equal pixels keep their colour.
    EXPECT_EQ(Row(*dst, 0), (std::vector<std::uint32_t>{0x808080, 0x102030}));

    auto big = Make32(4, 2, std::vector<std::uint32_t>(8, 0));
    TDeviceContext b(big.get());
    SetStretchBltMode(&b, COLORONCOLOR);
    // Two source pixels starting at x = 1 fill four columns and two rows, so each is repeated
    // twice across and twice down.
    ASSERT_TRUE(StretchBlt(&b, 0, 0, 4, 2, &s, 1, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(Row(*big, 0), (std::vector<std::uint32_t>{0xFFFFFF, 0xFFFFFF, 0x102030, 0x102030}));
    EXPECT_EQ(Row(*big, 1), Row(*big, 0));
}

TEST(StretchBlt, MaskScaledOntoColourWithSrcAnd) {
    auto mask = MakeMono({"10"});
    auto dst = Make32(4, 1, {0x111111, 0x222222, 0x333333, 0x444444});
    TDeviceContext s(mask.get()), d(dst.get());
    SetStretchBltMode(&d, WHITEONBLACK);
    // The mask widens to 1, 1, 0, 0 and then turns into white and black through the default
    // colours, so AND keeps the left half and clears the right.
    ASSERT_TRUE(StretchBlt(&d, 0, 0, 4, 1, &s, 0, 0, 2, 1, SRCAND));
    EXPECT_EQ(Row(*dst, 0), (std::vector<std::uint32_t>{0x111111, 0x222222, 0, 0}));
}

TEST(StretchBlt, ClipsToTheDestination) {
    auto src = Make32(2, 1, {1, 2});
    auto dst = Make32(3, 1, {0, 0, 0});
    TDeviceContext s(src.get()), d(dst.get());
    d.HasClip = true;
    d.Clip = Rect(0, 0, 2, 1);
    SetStretchBltMode(&d, COLORONCOLOR);
    // The stretched row is 1, 1, 2, 2 from x = -1. The first pixel lies off the bitmap and the
    // last, at x = 2, outside the clip, so the scale must follow the full width and not the
    // visible part.
    ASSERT_TRUE(StretchBlt(&d, -1, 0, 4, 1, &s, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(Row(*dst, 0), (std::vector<std::uint32_t>{1, 2, 0}));
    // A negative width is refused here, not drawn mirrored.
    EXPECT_FALSE(StretchBlt(&d, 0, 0, -2, 1, &s, 0, 0, 2, 1, SRCCOPY));
}

TEST(DeviceContext, StateCalls) {
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetSize(1, 1);
    TDeviceContext dc(&b);
    EXPECT_EQ(GetDeviceCaps(&dc, BITSPIXEL), 8);
    EXPECT_EQ(GetDeviceCaps(&dc, PLANES), 1);
    // Once set, this depth is reported in place of the bitmap's own.
    dc.ReportedBitsPerPixel = 24;
    EXPECT_EQ(GetDeviceCaps(&dc, BITSPIXEL), 24);

    // Setters return the previous value, which also shows the defaults of a fresh context. An
    // unknown mode returns 0 and leaves the current one in force.
    EXPECT_EQ(SetStretchBltMode(&dc, HALFTONE), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(&dc, 99), 0);
    EXPECT_EQ(GetStretchBltMode(&dc), HALFTONE);

    TPoint old;
    EXPECT_TRUE(SetBrushOrgEx(&dc, 3, 4, &old));
    EXPECT_EQ(old, (TPoint{0, 0}));
    TPoint now;
    EXPECT_TRUE(GetBrushOrgEx(&dc, &now));
    EXPECT_EQ(now, (TPoint{3, 4}));

    TLogPalette pal{{{1, 2, 3, 0}, {4, 5, 6, 0}}};
    // The context hands back the very pointer it was given, so a palette must stay alive while
    // selected. RealizePalette reports its two entries.
    EXPECT_EQ(SelectPalette(&dc, &pal, true), nullptr);
    EXPECT_EQ(RealizePalette(&dc), 2u);
    EXPECT_EQ(SelectPalette(&dc, nullptr, true), &pal);

    EXPECT_EQ(SetTextColor(&dc, clWhite), clBlack);
    EXPECT_EQ(SetBkColor(&dc, clBlack), clWhite);
}

TEST(IntersectRect, EmptyWhenApart) {
    EXPECT_EQ(IntersectRect(Rect(0, 0, 4, 4), Rect(2, 1, 6, 3)), Rect(2, 1, 4, 3));
    // Rectangles that only share the edge x = 2 do not overlap, because right and bottom are
    // exclusive.
    EXPECT_TRUE(IntersectRect(Rect(0, 0, 2, 2), Rect(2, 0, 4, 2)).IsEmpty());
}

// Both bitmaps are as wide as the transfer, but the source starts one row down. ANDing with 0xF
// leaves these small values as they are, so the rows show directly which source row was read; the
// third must stay untouched.
TEST(BitBlt, FullWidthRowsWithAVerticalOffset) {
    auto src = Make32(2, 3, {1, 2, 3, 4, 5, 6});
    auto dst = Make32(2, 3, {0xF, 0xF, 0xF, 0xF, 0xF, 0xF});
    TDeviceContext s(src.get()), d(dst.get());
    ASSERT_TRUE(BitBlt(&d, 0, 0, 2, 2, &s, 0, 1, SRCAND));
    EXPECT_EQ(Row(*dst, 0), (std::vector<std::uint32_t>{3, 4}));
    EXPECT_EQ(Row(*dst, 1), (std::vector<std::uint32_t>{5, 6}));
    EXPECT_EQ(Row(*dst, 2), (std::vector<std::uint32_t>{0xF, 0xF}));
}

// A transfer gives the destination its own pixel storage only when it draws something, and never
// changes a bitmap that shared that storage (also when that bitmap is the transfer's source).
TEST(Transfers, TheDestinationUnsharesOnlyWhenDrawnOn) {
    struct Case {
        const char* name;
        bool stretch;
        int x;  // destination left; 4 lies outside the 2 x 1 destination
        bool drawn;
    };
    const Case cases[] = {
        {"copy inside", false, 0, true},
        {"copy outside", false, 4, false},
        {"stretch inside", true, 0, true},
        {"stretch outside", true, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto original = Make32(2, 1, {1, 2});
        TBitmap dst;
        // After Assign both bitmaps use the same pixel storage, until one of them is drawn on.
        dst.Assign(original.get());
        TDeviceContext s(original.get()), d(&dst);
        SetStretchBltMode(&d, COLORONCOLOR);
        // The source is the bitmap whose storage the destination shares.
        const bool ok = c.stretch ? StretchBlt(&d, c.x, 0, 2, 1, &s, 1, 0, 1, 1, SRCINVERT)
                                  : BitBlt(&d, c.x, 0, 2, 1, &s, 0, 0, SRCINVERT);
        // A transfer that falls wholly outside the destination still reports success.
        ASSERT_TRUE(ok);
        // Different addresses mean that the destination now has storage of its own.
        EXPECT_EQ(dst.Bits().data() != original->Bits().data(), c.drawn);
        EXPECT_EQ(Row(*original, 0), (std::vector<std::uint32_t>{1, 2}));
        // The copy combines each pixel with itself, giving 0. The stretch spreads source pixel 1,
        // of value 2, over both columns: 1 ^ 2 = 3 and 2 ^ 2 = 0.
        const std::vector<std::uint32_t> want = !c.drawn    ? std::vector<std::uint32_t>{1, 2}
                                                : c.stretch ? std::vector<std::uint32_t>{1 ^ 2, 2 ^ 2}
                                                            : std::vector<std::uint32_t>{0, 0};
        EXPECT_EQ(Row(dst, 0), want);
    }
}
