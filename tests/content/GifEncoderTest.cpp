/*
 * Checks the GIF encoder with giflib as an independent decoder, and one tiny picture byte by byte.
 * Pictures made from fixed seeds are encoded, decoded again and compared with the indices,
 * palettes and frame settings that went in. The quantizer tests expand the indexed result back to
 * RGB and compare it with the source, exactly where the colours fit the palette and by column
 * averages where they do not.
 */
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <string>
#include <vector>

#include "content/GifEncoder.h"
#include "content/Quantizer.h"
#include "support/GiflibMemory.h"

using namespace content;

namespace {

// Fixed-seed generator so every run sees the same pictures.
struct Lcg {
    std::uint32_t state;
    // Unsigned arithmetic wraps modulo 2^32, which this generator relies on. The low bits of such
    // a generator repeat in short cycles, so callers shift the high bits down before use.
    std::uint32_t Next() { return state = state * 1664525u + 1013904223u; }
};

// The casts wrap modulo 256: entry 7 is red 259 - 256 = 3, green 248, blue 77. Green alone differs
// between all entries up to 256, so a mixed-up index shows as a wrong colour. A size of 257 is
// allowed here and serves the rejection test.
std::vector<Rgb> MakePalette(int n) {
    std::vector<Rgb> p;
    for (int i = 0; i < n; ++i)
        p.push_back(
            {static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 11)});
    return p;
}

// Each pattern loads the compressor differently: Flat is one long run, Noise has few long repeats
// and fills the code table, and Stripes repeats regularly.
enum class Pattern { Flat, Noise, Stripes };

// The value of colours must be 1 to 256: it is used as a divisor, and the highest index, colours -
// 1, has to fit a byte.
std::vector<std::uint8_t> MakeIndices(int w, int h, int colours, Pattern pattern, std::uint32_t seed) {
    Lcg lcg{seed};
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int v = 0;
            if (pattern == Pattern::Noise)
                v = static_cast<int>((lcg.Next() >> 16) % static_cast<std::uint32_t>(colours));
            // Bars three pixels wide that shift with each row: with 16 colours, x = 7 and y = 15
            // give (2 + 15) % 16 = 1.
            if (pattern == Pattern::Stripes) v = (x / 3 + y) % colours;
            if (pattern == Pattern::Flat) v = colours - 1;
            out[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(v);
        }
    return out;
}

// Copies the raster because giflib owns it and frees it with the decoded file. The size comes from
// the frame's own descriptor, as a frame can be smaller than the screen.
std::vector<std::uint8_t> FrameIndices(const SavedImage& image) {
    const auto& d = image.ImageDesc;
    return std::vector<std::uint8_t>(
        image.RasterBits, image.RasterBits + static_cast<std::size_t>(d.Width) * static_cast<std::size_t>(d.Height));
}

}  // namespace

TEST(GifEncoder, TwoByTwoPictureHasTheExpectedBytes) {
    const GifImage image = SingleFrame(2, 2, {{0, 0, 0}, {255, 255, 255}}, {0, 1, 1, 0});
    // Codes are packed from the lowest bit up. The first three, 4, 0 and 1, give 4 + 64 = 0x44,
    // the second 1 lands on bit 9 and gives 0x02, and the end code fills the last byte with 0x05.
    // The pixels 0 1 1 0 hold no repeated pair, so each one gets its own code.
    const std::vector<std::uint8_t> want = {
        'G',  'I',  'F',  '8',  '9',  'a',  0x02, 0x00, 0x02, 0x00,  // logical screen 2 x 2
        0xF0,                                                        // global table, 8-bit resolution, 2 entries
        0x00, 0x00,                                                  // background 0, no aspect ratio
        0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x2C, 0x00, 0x00, 0x00,
        0x00, 0x02, 0x00, 0x02, 0x00, 0x00,  // image descriptor
        0x02,                                // minimum code size 2: clear 4, end 5
        0x03, 0x44, 0x02, 0x05,              // codes 4 0 1 1 (3 bits), 0 5 (4 bits: table reached 8)
        0x00,                                // block terminator
        0x3B,                                // trailer
    };
    EXPECT_EQ(EncodeGif(image), want);
}

TEST(GifEncoder, RoundTripsThroughGiflib) {
    struct Case {
        const char* name;
        int w, h, colours;
        Pattern pattern;
        bool interlaced;
    };
    // Sizes are picked for the edges of the format. With 13 interlaced rows the passes are uneven:
    // rows 0 and 8, then 4 and 12, then 2, 6 and 10, then the odd ones. With 2 rows the second and
    // third passes are empty.
    const Case kCases[] = {
        {"1x1 two colours", 1, 1, 2, Pattern::Flat, false},
        {"odd size three colours", 7, 5, 3, Pattern::Noise, false},
        {"16 colours stripes", 33, 17, 16, Pattern::Stripes, false},
        {"256 colours noise fills the table many times", 300, 200, 256, Pattern::Noise, false},
        {"4 colours noise, codes grow to 12 bits", 257, 131, 4, Pattern::Noise, false},
        {"flat picture, long runs", 600, 420, 256, Pattern::Flat, false},
        {"interlaced, height not a multiple of 8", 41, 13, 256, Pattern::Noise, true},
        {"interlaced, 2 rows", 9, 2, 5, Pattern::Stripes, true},
    };
    std::uint32_t seed = 1;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GifImage image =
            SingleFrame(c.w, c.h, MakePalette(c.colours), MakeIndices(c.w, c.h, c.colours, c.pattern, seed++));
        // The indices stay in top-down order; putting the rows into interlaced order is the
        // encoder's work.
        image.frames[0].interlaced = c.interlaced;
        const std::vector<std::uint8_t> bytes = EncodeGif(image);
        GiflibDecoded d(bytes);
        ASSERT_NE(d.gif, nullptr);
        ASSERT_EQ(d.gif->ImageCount, 1);
        EXPECT_EQ(d.gif->SWidth, c.w);
        EXPECT_EQ(d.gif->SHeight, c.h);
        ASSERT_NE(d.gif->SColorMap, nullptr);
        // Only the colours supplied are compared, because the stored table is padded to a power of
        // two: 5 colours take 8 entries.
        for (int i = 0; i < c.colours; ++i) {
            const GifColorType& g = d.gif->SColorMap->Colors[i];
            EXPECT_EQ((Rgb{g.Red, g.Green, g.Blue}), image.palette[static_cast<std::size_t>(i)]) << "entry " << i;
        }
        const SavedImage& frame = d.gif->SavedImages[0];
        EXPECT_EQ(frame.ImageDesc.Interlace, c.interlaced);
        // DGifSlurp puts interlaced rows back in place, so both compare top-down.
        const std::vector<std::uint8_t> got = FrameIndices(frame);
        EXPECT_EQ(got, image.frames[0].indices);
    }
}

TEST(GifEncoder, AnimationKeepsDelaysDisposalTransparencyAndLoop) {
    GifImage image = SingleFrame(8, 6, MakePalette(4), MakeIndices(8, 6, 4, Pattern::Stripes, 3));
    image.loopCount = 0;
    image.frames[0].delayCs = 10;
    image.frames[0].disposal = Disposal::RestoreBackground;
    // A 3 x 2 patch at (2, 1) inside the 8 x 6 screen, with its own palette, so offset, size and
    // local table all differ from the first frame.
    GifFrame second;
    second.left = 2;
    second.top = 1;
    second.width = 3;
    second.height = 2;
    second.indices = {0, 1, 2, 3, 2, 1};
    second.localPalette = MakePalette(7);
    second.delayCs = 250;
    second.disposal = Disposal::RestorePrevious;
    second.transparentIndex = 3;
    image.frames.push_back(second);
    const std::vector<std::uint8_t> bytes = EncodeGif(image);
    GiflibDecoded d(bytes);
    ASSERT_NE(d.gif, nullptr);
    ASSERT_EQ(d.gif->ImageCount, 2);

    GraphicsControlBlock gcb{};
    ASSERT_EQ(DGifSavedExtensionToGCB(d.gif, 0, &gcb), GIF_OK);
    EXPECT_EQ(gcb.DelayTime, 10);
    EXPECT_EQ(gcb.DisposalMode, DISPOSE_BACKGROUND);
    // The first frame never set a transparent index, and that must read back as none and not as
    // index 0.
    EXPECT_EQ(gcb.TransparentColor, NO_TRANSPARENT_COLOR);
    ASSERT_EQ(DGifSavedExtensionToGCB(d.gif, 1, &gcb), GIF_OK);
    EXPECT_EQ(gcb.DelayTime, 250);
    EXPECT_EQ(gcb.DisposalMode, DISPOSE_PREVIOUS);
    EXPECT_EQ(gcb.TransparentColor, 3);

    const SavedImage& got = d.gif->SavedImages[1];
    EXPECT_EQ(got.ImageDesc.Left, 2);
    EXPECT_EQ(got.ImageDesc.Top, 1);
    ASSERT_NE(got.ImageDesc.ColorMap, nullptr);
    EXPECT_EQ(got.ImageDesc.ColorMap->ColorCount, 8);  // 7 padded to a power of two
    // Entry 6 is the last real colour before the padding; its red is 6 * 37 = 222.
    EXPECT_EQ(got.ImageDesc.ColorMap->Colors[6].Red, MakePalette(7)[6].r);
    EXPECT_EQ(FrameIndices(got), image.frames[1].indices);

    // The NETSCAPE2.0 block sits before the first frame: loop forever (count 0).
    const std::string text(bytes.begin(), bytes.end());
    // The string holds every byte, zeros included, so the position found is also the byte offset.
    // The name is 11 characters long, and after it come the sub-block length 3, the id 1 and the
    // loop count, low byte first.
    const std::size_t app = text.find("NETSCAPE2.0");
    ASSERT_NE(app, std::string::npos);
    EXPECT_EQ(bytes[app + 11], 3);
    EXPECT_EQ(bytes[app + 12], 1);
    EXPECT_EQ(bytes[app + 13], 0);
    EXPECT_EQ(bytes[app + 14], 0);
}

// Each fault is repaired before the next is made, so every throw has a single cause: the indices
// are valid again before the palette grows to 257, and the palette is back at 2 before the frames
// are cleared.
TEST(GifEncoder, RejectsInconsistentImages) {
    GifImage image = SingleFrame(2, 2, MakePalette(2), {0, 1, 1});
    EXPECT_THROW(EncodeGif(image), std::invalid_argument);  // index data too short
    image.frames[0].indices = {0, 1, 2, 0};
    EXPECT_THROW(EncodeGif(image), std::invalid_argument);  // index 2 beyond 2 colours
    image.frames[0].indices = {0, 1, 1, 0};
    image.palette = MakePalette(257);
    EXPECT_THROW(EncodeGif(image), std::invalid_argument);
    image.palette = MakePalette(2);
    image.frames.clear();
    EXPECT_THROW(EncodeGif(image), std::invalid_argument);
}

TEST(GifEncoder, SameInputGivesIdenticalBytes) {
    // A gradient with noise, quantized with dithering and encoded, twice over.
    const int w = 97, h = 61;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3));
    Lcg lcg{42};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgb[static_cast<std::size_t>((y * w + x) * 3)];
            p[0] = static_cast<std::uint8_t>(x * 255 / w);
            p[1] = static_cast<std::uint8_t>(y * 255 / h);
            // Keeps blue noise within 0 to 63, while red and green carry the gradient.
            p[2] = static_cast<std::uint8_t>((lcg.Next() >> 24) & 0x3F);
        }
    // Runs the whole path from the same pixels on each call, so results that depended on leftover
    // state or memory contents would differ. The 97 columns have distinct reds, more than the 64
    // colours allowed, so the palette cannot hold the picture exactly.
    auto make = [&] {
        QuantizeOptions options;
        options.maxColours = 64;
        options.dither = Dither::FloydSteinberg;
        return EncodeIndexed(Quantize(rgb, w, h, options));
    };
    const std::vector<std::uint8_t> first = make();
    EXPECT_EQ(first, make());
    GiflibDecoded d(first);
    ASSERT_NE(d.gif, nullptr);
}

TEST(Quantizer, KeepsFixedAndFewColoursExactly) {
    // 4 x 2: a fixed plate colour next to three others; with room for all, nothing is dithered.
    const Rgb plate{12, 34, 56};
    const std::vector<std::uint8_t> rgb = {
        12, 34, 56, 200, 10, 10, 12, 34, 56, 10, 200, 10, 10, 10, 200, 12, 34, 56, 200, 10, 10, 12, 34, 56,
    };
    QuantizeOptions options;
    options.maxColours = 8;
    options.fixedColours = {plate};
    const IndexedImage q = Quantize(rgb, 4, 2, options);
    // The picture has four colours, so a smaller palette could not reproduce it. The fixed colour
    // takes entry 0, and the first and last pixels, both plate, must point there.
    ASSERT_GE(q.palette.size(), 4u);
    EXPECT_EQ(q.palette[0], plate);
    EXPECT_EQ(Expand(q), rgb);
    EXPECT_EQ(q.indices[0], 0);
    EXPECT_EQ(q.indices[7], 0);
}

TEST(Quantizer, GradientStaysCloseOnAverageWithFewColours) {
    const int w = 256, h = 8;
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rgb.insert(rgb.end(), {static_cast<std::uint8_t>(x), 80, static_cast<std::uint8_t>(255 - x)});
    for (Dither dither : {Dither::None, Dither::Ordered, Dither::FloydSteinberg}) {
        QuantizeOptions options;
        options.maxColours = 16;
        options.dither = dither;
        const IndexedImage q = Quantize(rgb, w, h, options);
        EXPECT_LE(q.palette.size(), 16u);
        const std::vector<std::uint8_t> back = Expand(q);
        // Column means of 8 rows stay within a few levels of the source.
        double worst = 0;
        // Only red is compared, since its source value in column x is x itself. Even slots of 256
        // / 16 = 16 levels would be off by up to 8 without dithering, which the limit of 12 leaves
        // room for.
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            for (int y = 0; y < h; ++y) sum += back[static_cast<std::size_t>((y * w + x) * 3)];
            worst = std::max(worst, std::abs(sum / h - x));
        }
        EXPECT_LT(worst, dither == Dither::None ? 12.0 : 10.0) << static_cast<int>(dither);
    }
}
