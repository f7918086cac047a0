#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "gif/reader/Lzw.h"
#include "support/GifBuilder.h"
#include "support/LzwReference.h"

using namespace testsupport;
using gif::LzwDecoder;
using gif::LzwImage;

namespace {

struct Decoded {
    Bytes pixels, mask;
    gif::LzwResult result;
    std::vector<std::size_t> progress;
};

struct Recorder : gif::LzwProgress {
    std::vector<std::size_t> at;
    std::size_t stopAt = 0;  // the report that asks to stop; 0: none
    bool Report(std::size_t pos) override {
        at.push_back(pos);
        return at.size() != stopAt;
    }
};

Decoded Decode(LzwDecoder& dec, std::span<const std::uint8_t> src, const LzwImage& img, bool progress = false) {
    Decoded d;
    d.pixels.assign(LzwDecoder::PixelStride(img.width) * static_cast<std::size_t>(img.height), 0xEE);
    if (img.transparent) d.mask.assign(LzwDecoder::MaskStride(img.width) * static_cast<std::size_t>(img.height), 0xEE);
    Recorder rec;
    d.result = dec.Decode(src, img, d.pixels, d.mask, progress ? &rec : nullptr);
    d.progress = rec.at;
    return d;
}

Decoded Decode(std::span<const std::uint8_t> src, const LzwImage& img, bool progress = false) {
    LzwDecoder dec;
    return Decode(dec, src, img, progress);
}

// Image row r (top first) of a decoded buffer, without its padding.
Bytes Row(const Bytes& pixels, const LzwImage& img, int r) {
    const std::size_t stride = LzwDecoder::PixelStride(img.width);
    const auto* p = pixels.data() + static_cast<std::size_t>(r) * stride;
    return Bytes(p, p + img.width);
}

Bytes TopDown(const Bytes& pixels, const LzwImage& img) {
    Bytes out;
    for (int r = 0; r < img.height; ++r) {
        Bytes row = Row(pixels, img, r);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// Image data built from codes of explicit widths (code size byte, sub-blocks, terminator).
Bytes Codes(int minSize, std::initializer_list<std::pair<int, int>> codes, std::size_t blockSize = 255) {
    CodeWriter w;
    for (auto [code, width] : codes) w.Put(code, width);
    return ImageData(minSize, w.Finish(), blockSize);
}

void ExpectSameAsReference(std::span<const std::uint8_t> src, const LzwImage& img, LzwDecoder& dec,
                           const std::string& what) {
    std::string hex;
    for (std::uint8_t b : src) hex += std::to_string(b) + ",";
    SCOPED_TRACE(what + " " + std::to_string(img.width) + "x" + std::to_string(img.height) +
                 (img.interlaced ? " interlaced" : "") +
                 (img.transparent ? " ti=" + std::to_string(img.transparentIndex) : "") + " src=" + hex);
    const Decoded got = Decode(dec, src, img, true);
    const LzwReferenceResult want = ReferenceDecode(src, img, true);
    ASSERT_EQ(got.pixels, want.pixels);
    ASSERT_EQ(got.mask, want.mask);
    ASSERT_EQ(got.result.consumed, want.consumed);
    ASSERT_EQ(got.progress, want.progress);
}

}  // namespace

TEST(LzwDecoder, RoundTripsEncodedImages) {
    struct Case {
        int w, h, minSize;
        bool interlaced;
        std::size_t block;
    };
    const Case cases[] = {{1, 1, 2, false, 255},   {7, 3, 2, false, 1}, {16, 9, 3, true, 7},
                          {33, 17, 8, false, 255}, {5, 40, 4, true, 2}, {300, 200, 8, false, 255},
                          {64, 64, 2, false, 3}};
    std::mt19937 rng(7);
    LzwDecoder dec;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Bytes px(static_cast<std::size_t>(c.w * c.h));
        for (auto& v : px) v = static_cast<std::uint8_t>(rng() % (1u << c.minSize) / (rng() % 3 + 1));
        const Bytes order = c.interlaced ? InterlaceRows(px, c.w, c.h) : px;
        const Bytes src = ImageData(c.minSize, LzwEncode(order, c.minSize), c.block);
        const LzwImage img{c.w, c.h, c.interlaced, false, 0};
        const Decoded d = Decode(dec, src, img);
        EXPECT_EQ(TopDown(d.pixels, img), px);
        EXPECT_EQ(d.result.consumed, src.size());
    }
}

TEST(LzwDecoder, RowsAreTopDownPaddedToFourWithMsbFirstMask) {
    // 3 x 2, minimum code size 2: literal codes only, clear first, end last.
    // Entries 6 and 7 are defined by the third and fourth codes: 4-bit codes from the fourth on.
    const Bytes src = Codes(2, {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 4}, {1, 4}, {2, 4}, {5, 4}});
    const LzwImage img{3, 2, false, true, 2};
    const Decoded d = Decode(src, img);
    const Bytes wantPixels = {1, 2, 3, 0,   // image row 0
                              0, 1, 2, 0};  // image row 1
    EXPECT_EQ(d.pixels, wantPixels);
    const Bytes wantMask = {0x40, 0, 0, 0,   // pixel 1 of row 0 is index 2
                            0x20, 0, 0, 0};  // pixel 2 of row 1
    EXPECT_EQ(d.mask, wantMask);
}

TEST(LzwDecoder, EdgeCasesOfTheCodeStream) {
    struct Case {
        const char* what;
        Bytes src;
        int w, h;
        bool interlaced;
        Bytes want;  // top-down indices
    };
    // clang-format off
    const Case cases[] = {
        {"only the terminator: all index 0", {2, 0x00}, 3, 2, false, {0, 0, 0, 0, 0, 0}},
        {"leading clear codes are skipped",
         Codes(2, {{4, 3}, {4, 3}, {4, 3}, {3, 3}, {1, 3}, {5, 3}}), 2, 1, false, {3, 1}},
        // 1, 1 (defines 6), clear, 6 raw after clear (undefined there), 2, end
        {"mid-stream clear resets and the next code is output directly",
         Codes(2, {{4, 3}, {1, 3}, {1, 3}, {4, 3}, {2, 3}, {6, 3}, {5, 3}}), 3, 1, false, {1, 1, 2}},
        // 1 1 (def 6) 1 (def 7 -> width 4) then 4-bit codes: 6 (def 8) = 1 1, end
        {"code width grows to 4 once entries 6 and 7 exist",
         Codes(2, {{4, 3}, {1, 3}, {1, 3}, {1, 3}, {6, 4}, {5, 4}}), 5, 1, false, {1, 1, 1, 1, 1}},
        {"the code being defined is the previous string plus its first index",
         Codes(2, {{4, 3}, {2, 3}, {6, 3}, {5, 3}}), 3, 1, false, {2, 2, 2}},
        {"a code beyond the next code decodes like the code being defined",
         Codes(2, {{4, 3}, {3, 3}, {7, 3}, {5, 4}}), 3, 1, false, {3, 3, 3}},
        {"end code before the image is complete leaves the rest 0",
         Codes(2, {{4, 3}, {1, 3}, {5, 3}}), 2, 2, false, {1, 0, 0, 0}},
        {"superfluous codes after the last pixel are discarded",
         Codes(2, {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {5, 3}}), 1, 1, false, {1}},
        {"interlaced height 2: rows from pass 0 and pass 3",
         Codes(2, {{4, 3}, {1, 3}, {2, 3}, {5, 3}}), 1, 2, true, {1, 2}},
        {"interlaced height 4: rows 0, 2, 1, 3",
         Codes(2, {{4, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 4}, {5, 4}}), 1, 4, true, {0, 2, 1, 3}},
        {"interlaced height 5: rows 0, 4, 2, 1, 3",
         Codes(2, {{4, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 4}, {0, 4}, {5, 4}}), 1, 5, true, {0, 3, 2, 0, 1}},
        {"code size byte above 11 is refused", {12, 2, 0xFF, 0xFF, 0}, 2, 1, false, {0, 0}},
        {"missing code size byte", {}, 2, 1, false, {0, 0}},
    };
    // clang-format on
    LzwDecoder dec;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LzwImage img{c.w, c.h, c.interlaced, false, 0};
        const Decoded d = Decode(dec, c.src, img);
        EXPECT_EQ(TopDown(d.pixels, img), c.want);
        ExpectSameAsReference(c.src, img, dec, c.what);
    }
}

TEST(LzwDecoder, RefusedCodeSizeReadsOnlyThatByte) {
    for (const int size : {LzwDecoder::kMaxMinCodeSize + 1, 255}) {
        SCOPED_TRACE(size);
        const Bytes src = {static_cast<std::uint8_t>(size), 2, 0xFF, 0xFF, 0};
        const Decoded d = Decode(src, LzwImage{2, 1, false, true, 0});
        EXPECT_TRUE(d.result.refused);
        EXPECT_EQ(d.result.consumed, 1u);
        EXPECT_EQ(d.mask, Bytes(4, 0));
        EXPECT_EQ(LzwDecoder::SkipSubBlocks(src, 1), src.size());
    }
    // The largest size taken: 12-bit codes from the start, a clear code (2048) and the end code.
    const Bytes src = {LzwDecoder::kMaxMinCodeSize, 3, 0x00, 0x18, 0x80, 0};
    const Decoded d = Decode(src, LzwImage{2, 1, false, false, 0});
    EXPECT_FALSE(d.result.refused);
    EXPECT_EQ(d.result.consumed, src.size());
}

TEST(LzwDecoder, FullTableKeepsTwelveBitCodesWithoutNewEntries) {
    // min size 2: 4090 literal codes fill entries 6..4095; widths follow the table growth.
    CodeWriter w;
    int width = 3, next = 6;
    w.Put(4, 3);
    Bytes want;
    for (int i = 0; i < 4095; ++i) {
        const int v = i % 4;
        w.Put(v, width);
        want.push_back(static_cast<std::uint8_t>(v));
        if (i > 0 && next < 4096) {
            ++next;
            if (next >= (1 << width) && width < 12) ++width;
        }
    }
    ASSERT_EQ(width, 12);
    w.Put(4095, 12);  // last entry: string of code 4094's predecessor... decode via table
    w.Put(5, 12);
    const Bytes src = ImageData(2, w.Finish());
    const LzwImage img{4097, 1, false, false, 0};
    LzwDecoder dec;
    ExpectSameAsReference(src, img, dec, "full table");
    const Decoded d = Decode(dec, src, img);
    EXPECT_EQ(Bytes(d.pixels.begin(), d.pixels.begin() + 4095), want);
    // Entry 4095 = string(4093) + first(4094) = {1, 2}.
    EXPECT_EQ(d.pixels[4095], 1);
    EXPECT_EQ(d.pixels[4096], 2);
}

TEST(LzwDecoder, CodesStraddleSubBlocksOfAnySize) {
    std::mt19937 rng(3);
    Bytes px(40 * 30);
    for (auto& v : px) v = static_cast<std::uint8_t>(rng() % 16);
    const Bytes codes = LzwEncode(px, 4);
    LzwDecoder dec;
    for (std::size_t block : {1u, 2u, 3u, 5u, 254u, 255u}) {
        const Bytes src = ImageData(4, codes, block);
        const LzwImage img{40, 30, false, false, 0};
        EXPECT_EQ(TopDown(Decode(dec, src, img).pixels, img), px) << block;
        ExpectSameAsReference(src, img, dec, "block " + std::to_string(block));
    }
}

TEST(LzwDecoder, ProgressRowsFollowWidthAndSizeLimits) {
    struct Case {
        int w, h;
        bool interlaced;
        std::vector<int> rows;
    };
    std::vector<Case> cases = {
        {400, 250, false, {}}, {401, 250, false, {}}, {320, 400, false, {}}, {401, 250, true, {}}};
    for (int r = 0; r <= 224; r += 32) cases[1].rows.push_back(r);
    for (int r = 0; r <= 384; r += 64) cases[2].rows.push_back(r);
    for (int r = 0; r < 250; r += 32) cases[3].rows.push_back(r);  // pass 0 rows only
    LzwDecoder dec;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Bytes px(static_cast<std::size_t>(c.w * c.h), 1);
        const Bytes src = ImageData(2, LzwEncode(px, 2), 255);
        const LzwImage img{c.w, c.h, c.interlaced, false, 0};
        const Decoded d = Decode(dec, src, img, true);
        EXPECT_EQ(d.progress.size(), c.rows.size());
        ExpectSameAsReference(src, img, dec, "progress");
    }
}

TEST(LzwDecoder, ProgressHookStopsDecodingWhereItAsks) {
    // 401 x 252 (copied into rows) and 400 x 252 (decoded straight into them) report after rows
    // 0, 32, 64, ...: stopped at the second report, the rows after it stay index 0 without mask
    // bits, yet every byte of both outputs is written.
    for (const int w : {401, 400}) {
        SCOPED_TRACE(w);
        const Bytes px(static_cast<std::size_t>(w) * 252, 3);
        const Bytes src = ImageData(2, LzwEncode(px, 2));
        const LzwImage img{w, 252, false, true, 3};
        Bytes pixels(LzwDecoder::PixelStride(img.width) * 252, 0xEE),
            mask(LzwDecoder::MaskStride(img.width) * 252, 0xEE);
        Recorder rec;
        rec.stopAt = 2;
        LzwDecoder dec;
        const gif::LzwResult result = dec.Decode(src, img, pixels, mask, &rec);
        EXPECT_TRUE(result.stopped);
        EXPECT_EQ(rec.at.size(), 2u);
        EXPECT_EQ(Row(pixels, img, 32), Bytes(static_cast<std::size_t>(w), 3));
        EXPECT_EQ(Row(pixels, img, 251), Bytes(static_cast<std::size_t>(w), 0));
        EXPECT_EQ(mask.front(), 0xFF);  // the top row: before the stop
        EXPECT_EQ(mask.back(), 0);      // the bottom row: after it
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xEE) + std::count(mask.begin(), mask.end(), 0xEE), 0);
        // The decoder is as good as new for the next image.
        const Decoded again = Decode(dec, src, img);
        EXPECT_FALSE(again.result.stopped);
        EXPECT_EQ(TopDown(again.pixels, img), px);
    }
}

TEST(LzwDecoder, MaskComparesTheWholeIndex) {
    // min size 8, after a clear the raw code 300 is output as 300 & 0xFF = 44: not transparent.
    const Bytes src = Codes(8, {{256, 9}, {44, 9}, {256, 9}, {300, 9}, {44, 9}, {257, 9}});
    const LzwImage img{3, 1, false, true, 44};
    const Decoded d = Decode(src, img);
    EXPECT_EQ(Row(d.pixels, img, 0), (Bytes{44, 44, 44}));
    EXPECT_EQ(d.mask[0], 0xA0);  // pixels 0 and 2, not 1
    LzwDecoder dec;
    ExpectSameAsReference(src, img, dec, "wide index");
}

TEST(LzwDecoder, TransparentIndexThatNeverOccursGivesEmptyMask) {
    Bytes px(50 * 7, 3);
    const Bytes src = ImageData(2, LzwEncode(px, 2));
    const Decoded d = Decode(src, LzwImage{50, 7, false, true, 1});
    EXPECT_EQ(d.mask, Bytes(d.mask.size(), 0));
}

// ---- the mends: each differs from the buffer rules as first written ----

TEST(LzwMends, RefillContinuesUntilTheCodeIsComplete) {
    // 12-bit codes in 1-byte sub-blocks: one refill adds 8 bits, too few for a code; the first
    // rules then read stale bytes, the mended reader keeps refilling.
    Bytes px(300);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 7 % 256);
    const Bytes src = ImageData(11, LzwEncode(px, 11), 1);
    const LzwImage img{300, 1, false, false, 0};
    const Decoded d = Decode(src, img);
    EXPECT_EQ(Row(d.pixels, img, 0), px);
    const LzwReferenceResult old = ReferenceDecode(src, img, false, false);
    EXPECT_NE(old.pixels, d.pixels);
}

TEST(LzwMends, HundredsOfOneByteSubBlocksStayInsideTheBuffers) {
    std::mt19937 rng(11);
    Bytes px(97 * 13);
    for (auto& v : px) v = static_cast<std::uint8_t>(rng() % 256);
    const Bytes src = ImageData(8, LzwEncode(px, 8), 1);
    ASSERT_GT(src.size(), 1000u);
    const LzwImage img{97, 13, false, true, 5};
    const Decoded d = Decode(src, img);
    EXPECT_EQ(TopDown(d.pixels, img), px);
    EXPECT_EQ(d.result.consumed, src.size());
    LzwDecoder dec;
    ExpectSameAsReference(src, img, dec, "1-byte sub-blocks");
}

TEST(LzwMends, IncompleteCodeEndsTheData) {
    // 3-bit codes: 1, 2, then 2 bits of a third code before the terminator. The first rules
    // completed it from the stale third byte of the buffer.
    // One sub-block: clear (100), 1 (001), then 2 bits "11" of a code cut by the terminator.
    const Bytes src = {2, 1, 0xCC, 0x00};
    const LzwImage img{3, 1, false, false, 0};
    const Decoded d = Decode(src, img);
    EXPECT_EQ(Row(d.pixels, img, 0), (Bytes{1, 0, 0}));
    EXPECT_EQ(d.result.consumed, src.size());
    // The first rules took the third bit from a byte never filled: a pixel of index 3.
    EXPECT_EQ(Row(ReferenceDecode(src, img, false, false).pixels, img, 0), (Bytes{1, 3, 0}));
}

TEST(LzwMends, ClearCodeRunsResetAndAnEndCodeThereEndsTheImage) {
    struct Case {
        const char* what;
        Bytes src;
        Bytes want;
        Bytes wantUnmended;
    };
    const Case cases[] = {
        {"clear clear 3", Codes(2, {{4, 3}, {1, 3}, {4, 3}, {4, 3}, {3, 3}, {5, 3}}), {1, 3, 0}, {1, 4, 3}},
        {"clear end", Codes(2, {{4, 3}, {1, 3}, {4, 3}, {5, 3}, {2, 3}, {5, 3}}), {1, 0, 0}, {1, 5, 2}},
    };
    const LzwImage img{3, 1, false, false, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Row(Decode(c.src, img).pixels, img, 0), c.want);
        EXPECT_EQ(Row(ReferenceDecode(c.src, img, false, false).pixels, img, 0), c.wantUnmended);
    }
}

TEST(LzwMends, EndCodeRightAfterTheLeadingClearCodesEndsTheImage) {
    // After the end code come 1, 2 and 3 (4 bits wide once entry 7 would exist) and another
    // end: none of it is image data. The first rules took the end code as pixel (0, 0) and
    // decoded on.
    struct Case {
        const char* what;
        Bytes src;
    };
    const Case cases[] = {
        {"clear end", Codes(2, {{4, 3}, {5, 3}, {1, 3}, {2, 3}, {3, 4}, {5, 4}})},
        {"clear clear end", Codes(2, {{4, 3}, {4, 3}, {5, 3}, {1, 3}, {2, 3}, {3, 4}, {5, 4}})},
    };
    const LzwImage img{6, 4, false, true, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = Decode(c.src, img);
        EXPECT_EQ(d.pixels, Bytes(d.pixels.size(), 0));
        EXPECT_EQ(d.mask, Bytes(d.mask.size(), 0));
        EXPECT_EQ(d.result.consumed, c.src.size());
        const LzwReferenceResult ref = ReferenceDecode(c.src, img, false);
        EXPECT_EQ(ref.pixels, d.pixels);
        EXPECT_EQ(ref.mask, d.mask);
        EXPECT_EQ(ref.consumed, c.src.size());
        EXPECT_EQ(Row(ReferenceDecode(c.src, img, false, false).pixels, img, 0), (Bytes{5, 1, 2, 3, 0, 0}));
    }
}

// ---- against the plain decoder on every kind of data ----

TEST(LzwDecoder, MatchesThePlainDecoderOnValidData) {
    std::mt19937 rng(1234);
    LzwDecoder dec;
    for (int iter = 0; iter < 300; ++iter) {
        const int minSize = 2 + static_cast<int>(rng() % 7);
        const int w = 1 + static_cast<int>(rng() % 70), h = 1 + static_cast<int>(rng() % 40);
        const int colours = 1 << minSize;
        const int flat = static_cast<int>(rng() % 4);
        Bytes px(static_cast<std::size_t>(w * h));
        std::uint8_t v = 0;
        for (auto& p : px) {
            if (rng() % 4 >= static_cast<unsigned>(flat))
                v = static_cast<std::uint8_t>(rng() % static_cast<unsigned>(colours));
            p = v;
        }
        const bool interlaced = rng() % 2;
        const Bytes order = interlaced ? InterlaceRows(px, w, h) : px;
        const Bytes src = ImageData(minSize, LzwEncode(order, minSize), 1 + rng() % 255);
        const LzwImage img{w, h, interlaced, rng() % 2 == 0,
                           static_cast<std::uint8_t>(rng() % static_cast<unsigned>(colours))};
        const Decoded d = Decode(dec, src, img);
        ASSERT_EQ(TopDown(d.pixels, img), px) << iter;
        ExpectSameAsReference(src, img, dec, "valid " + std::to_string(iter));
    }
}

// Decoded straight into the caller's rows (width a multiple of 4, not interlaced), long strings
// near the end, and data going on past the image, stay inside the rows and are cut where the
// image ends.
TEST(LzwDecoder, LongStringsAtTheEndOfTheRowsAreCut) {
    struct Case {
        int w, h;
        std::size_t extra;  // pixels encoded past the image
    };
    const Case cases[] = {{4, 1, 0},    {4, 1, 50},    {8, 3, 0},       {12, 5, 7},      {32, 2, 100},  {64, 64, 0},
                          {64, 64, 90}, {256, 300, 0}, {256, 300, 700}, {1024, 8, 5000}, {400, 252, 0}, {36, 40, 3}};
    LzwDecoder dec;
    for (const Case& c : cases) {
        for (const std::uint8_t ti : {1, 0}) {
            const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + "+" + std::to_string(c.extra);
            const Bytes px(static_cast<std::size_t>(c.w * c.h) + c.extra, 1);
            const Bytes src = ImageData(2, LzwEncode(px, 2));
            const LzwImage img{c.w, c.h, false, true, ti};
            const Decoded d = Decode(dec, src, img);
            EXPECT_EQ(TopDown(d.pixels, img), Bytes(static_cast<std::size_t>(c.w * c.h), 1)) << what;
            ExpectSameAsReference(src, img, dec, what);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(LzwDecoder, MatchesThePlainDecoderOnCorruptData) {
    std::mt19937 rng(99);
    LzwDecoder dec;
    for (int iter = 0; iter < 3000; ++iter) {
        const int minSize = static_cast<int>(rng() % 12);
        const int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 30);
        Bytes src;
        switch (iter % 3) {
            case 0: {  // random codes of the right widths, clear/end codes sprinkled in
                CodeWriter cw;
                int width = minSize + 1, next = (1 << minSize) + 2, limit = 2 << minSize;
                const int n = static_cast<int>(rng() % 2000);
                for (int i = 0; i < n; ++i) {
                    int code = static_cast<int>(rng() % static_cast<unsigned>(1 << width));
                    const unsigned pick = rng() % 40;
                    if (pick == 0) code = 1 << minSize;
                    if (pick == 1) code = (1 << minSize) + 1;
                    if (pick < 20 && code > next) code = next;
                    cw.Put(code, width);
                    if (code == 1 << minSize) {
                        width = minSize + 1, next = (1 << minSize) + 2, limit = 2 << minSize;
                    } else if (next < 4096 && i > 0) {
                        ++next;
                        if (next >= limit && limit < 4096) limit *= 2, ++width;
                    }
                }
                src = ImageData(minSize, cw.Finish(), 1 + rng() % 255);
                break;
            }
            case 1: {  // valid data with flipped bytes and cuts
                Bytes px(static_cast<std::size_t>(w * h));
                const int ms = std::max(1, std::min(minSize, 8));
                for (auto& p : px) p = static_cast<std::uint8_t>(rng() % (1u << ms));
                src = ImageData(ms, LzwEncode(px, ms), 1 + rng() % 255);
                for (int k = static_cast<int>(rng() % 4); k > 0; --k)
                    src[rng() % src.size()] ^= static_cast<std::uint8_t>(1 + rng() % 255);
                if (rng() % 3 == 0) src.resize(rng() % src.size());
                break;
            }
            default: {  // raw noise
                src.resize(rng() % 600);
                for (auto& b : src) b = static_cast<std::uint8_t>(rng());
                if (!src.empty()) src[0] = static_cast<std::uint8_t>(rng() % 13);
                break;
            }
        }
        const LzwImage img{w, h, rng() % 2 == 0, rng() % 2 == 0,
                           static_cast<std::uint8_t>(rng() % 4 ? rng() % 4 : rng())};
        ExpectSameAsReference(src, img, dec, "corrupt " + std::to_string(iter));
        if (HasFatalFailure()) return;
    }
}

// Very small images with short data are decoded with tables sized by the data; whatever the
// codes (beyond the next one, cycles, clear and end anywhere), the result must be the full tables'.
// Data lengths run past the point where small tables stop being used.
TEST(LzwDecoder, ShortDataOnSmallImagesMatchesThePlainDecoder) {
    std::mt19937 rng(7);
    LzwDecoder dec;
    for (int minSize = 0; minSize <= 4; ++minSize)
        for (std::size_t bytes = 1; bytes <= 14; ++bytes)
            for (int iter = 0; iter < 60; ++iter) {
                Bytes codes(bytes);
                for (auto& b : codes) b = static_cast<std::uint8_t>(rng());
                const int w = 1 + static_cast<int>(rng() % 20), h = 1 + static_cast<int>(rng() % 12);
                const LzwImage img{w, h, false, rng() % 2 == 0, static_cast<std::uint8_t>(rng() % 4)};
                ExpectSameAsReference(ImageData(minSize, codes, 1 + rng() % 8), img, dec,
                                      "short " + std::to_string(minSize) + "/" + std::to_string(bytes));
                if (HasFatalFailure()) return;
            }
    // The walking decoder's longest chains: a code beyond the next one hands decoding to it; then
    // each code is the one being defined, its string one longer than the last.
    for (int count = 1; count <= 40; ++count) {
        CodeWriter cw;
        for (const int code : {4, 0, 7, 6}) cw.Put(code, 3);  // 7 defines 6, 6 defines 7
        int width = 4, next = 8;
        for (int i = 0; i < count; ++i) {
            cw.Put(next, width);
            if (++next == 1 << width && width < 12) ++width;
        }
        const LzwImage img{16, 16, false, true, 0};
        ExpectSameAsReference(ImageData(2, cw.Finish()), img, dec, "chain " + std::to_string(count));
        if (HasFatalFailure()) return;
    }
}

TEST(LzwDecoder, CyclicStringChainsStopDecodingSafely) {
    // After a clear, raw code 7 (undefined) is the previous code; 6 then defines entry 6 as
    // string(7) + ..., and entry 7 later gets 6 as its prefix: a cycle 7 -> 6 -> 7.
    const Bytes src = Codes(2, {{4, 3}, {7, 3}, {6, 3}, {7, 3}, {7, 4}, {1, 4}, {5, 4}});
    const LzwImage img{20000, 1, false, true, 0};
    LzwDecoder dec;
    ExpectSameAsReference(src, img, dec, "cycle");
    const Decoded d = Decode(dec, src, img);
    EXPECT_EQ(d.result.consumed, src.size());
    // 7 | 0 0 7 | 0 0 0 0 0: then the chain of 7 never ends and decoding stops (no 1 follows).
    EXPECT_EQ(Bytes(d.pixels.begin(), d.pixels.begin() + 10), (Bytes{7, 0, 0, 7, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::count(d.pixels.begin(), d.pixels.end(), 1), 0);
}

// The tables on the stack have 128 entries; they serve an image of at most 256 pixels, not
// interlaced, whose data is too short to define codes past a quarter of them: (32 - the first
// free code) codes of at least minSize + 1 bits each. A decoder that used them leaves nothing
// made to keep; one more byte of data takes the full tables.
TEST(LzwDecoder, TablesOnTheStackServeOnlyDataTooShortToOutgrowThem) {
    for (int minSize = 0; minSize <= 5; ++minSize) {
        const int codes = 32 - ((1 << minSize) + 2);
        const std::size_t most = codes < 0 ? 0 : static_cast<std::size_t>(codes * (minSize + 1) / 8);
        for (std::size_t bytes = std::max<std::size_t>(most, 1) - 1; bytes <= most + 1; ++bytes) {
            SCOPED_TRACE("minimum code size " + std::to_string(minSize) + ", " + std::to_string(bytes) + " bytes");
            // Any codes: only the data's length decides.
            Bytes data(bytes, 0x5A);
            const Bytes src = ImageData(minSize, data, 4);
            struct Shape {
                LzwImage image;
                bool small;
            };
            const Shape shapes[] = {
                {{16, 16, false, true, 1}, bytes <= most && codes >= 0},
                {{257, 1, false, false, 0}, false},
                {{8, 8, true, false, 0}, false},
            };
            for (const Shape& s : shapes) {
                LzwDecoder dec;
                ExpectSameAsReference(src, s.image, dec, "bound");
                if (HasFatalFailure()) return;
                EXPECT_EQ(dec.KeptBytes() == 0, s.small) << s.image.width << " x " << s.image.height;
            }
        }
    }
}
