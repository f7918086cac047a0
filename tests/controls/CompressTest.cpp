/*
 * Exercises image compression from both ends. Generated bitmaps go through CompressImage; the
 * result is inflated with plain zlib to inspect its layout, a distance byte followed by the
 * delta-filtered BMP file, and is read back with DecompressImage. Pictures are compared as saved
 * BMP bytes, so headers and colour tables count as much as pixels. The filter is also run alone on
 * tiny arrays, and malformed streams must throw without changing the target bitmap.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "controls/ImgPnlCompress.h"
#include "platform/core/Stream.h"
#include "platform/graphics/Bitmap.h"

using namespace platform;
using controls::CompressImage;
using controls::DecompressImage;

namespace {

// A bitmap of the given depth whose bytes vary (a colour table where the depth needs one).
std::unique_ptr<TBitmap> MakeBitmap(TPixelFormat format, int w, int h) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(format);
    b->SetSize(w, h);
    if (format == pf1bit || format == pf4bit || format == pf8bit) {
        const int n = format == pf1bit ? 2 : format == pf4bit ? 16 : 256;
        std::vector<TRGBQuad> table(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            table[static_cast<std::size_t>(i)] = {std::uint8_t(i * 7), std::uint8_t(255 - i), std::uint8_t(i * 3), 0};
        b->SetColorTable(table);
    }
    // Bytes that hold pixels, rounded up, without row padding: 37 pixels at 4 bits give (148 + 7)
    // / 8 = 19.
    const int rowBytes = (w * b->BitsPerPixel() + 7) / 8;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = b->ScanLine(y);
        for (int x = 0; x < rowBytes; ++x) row[x] = static_cast<std::uint8_t>((x * 13 + y * 31) ^ (x >> 2));
    }
    return b;
}

std::vector<std::uint8_t> BmpBytes(TGraphic& g) {
    TMemoryStream m;
    g.SaveToStream(m);
    return {m.Bytes().begin(), m.Bytes().end()};
}

std::vector<std::uint8_t> Inflate(std::span<const std::uint8_t> z) {
    std::vector<std::uint8_t> out(1 << 22);
    // uncompress takes the capacity in size, here 4 MiB, and replaces it with the inflated length;
    // longer content would give Z_BUF_ERROR.
    uLongf size = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &size, z.data(), static_cast<uLong>(z.size())), Z_OK);
    out.resize(size);
    return out;
}

}  // namespace

TEST(CompressImage, RoundTripIsByteForByteForEveryDepth) {
    struct Case {
        TPixelFormat format;
        int wantD;
    };
    // The distance is the whole bytes per pixel, or 1 for depths below a byte.
    const Case cases[] = {{pf1bit, 1}, {pf4bit, 1}, {pf8bit, 1}, {pf16bit, 2}, {pf24bit, 3}, {pf32bit, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        auto original = MakeBitmap(c.format, 37, 11);
        const auto bmp = BmpBytes(*original);
        TMemoryStream z;
        CompressImage(*original, z);
        ASSERT_GE(z.Size(), 2);
        EXPECT_EQ(z.Memory()[0], 0x78);
        EXPECT_EQ(z.Memory()[1], 0x9C) << "default level";
        const auto content = Inflate(z.Bytes());
        // One extra byte for the leading distance. This must be an assertion, since the loop below
        // indexes bmp by content's size.
        ASSERT_EQ(content.size(), bmp.size() + 1);
        EXPECT_EQ(content[0], c.wantD);
        // Headers and colour table are filtered with the same distance as the pixels.
        for (std::size_t i = 1 + static_cast<std::size_t>(c.wantD); i < content.size(); ++i)
            ASSERT_EQ(content[i], std::uint8_t(bmp[i - 1] - bmp[i - 1 - static_cast<std::size_t>(c.wantD)])) << i;
        z.SetPosition(0);
        TBitmap back;
        DecompressImage(back, z);
        EXPECT_EQ(BmpBytes(back), bmp);
        EXPECT_EQ(z.Position(), z.Size()) << "source left just after the stream";
    }
}

TEST(CompressImage, BackButtonSizedBitmapGivesTheKnownSizes) {
    auto b = MakeBitmap(pf24bit, 74, 61);
    // A 24-bit row takes 74 * 3 = 222 bytes, padded to 224; 61 rows plus 54 header bytes make
    // 13718.
    EXPECT_EQ(BmpBytes(*b).size(), 13718u);
    TMemoryStream z;
    CompressImage(*b, z);
    const auto content = Inflate(z.Bytes());
    EXPECT_EQ(content.size(), 13719u);
    EXPECT_EQ(content[0], 3);
}

TEST(DeltaFilter, ShortContentStaysUnfilteredAndReadsBackUnchanged) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        unsigned d;
        std::vector<std::uint8_t> filtered;
    };
    // Encoding subtracts the original byte d places earlier: in {1, 0, 255} the last byte is 255 -
    // 0 = 255, while the already filtered 255 would give 0. Decoding adds bytes already restored.
    const Case cases[] = {
        {{5, 9, 2}, 3, {5, 9, 2}},        // S - 1 < d
        {{5, 9, 2, 7}, 3, {5, 9, 2, 2}},  // S - 1 == d: one byte filtered
        {{1, 0, 255}, 1, {1, 255, 255}},  // wraps mod 256
        {{1, 2, 3}, 0, {1, 2, 3}},        // d 0: not filtered
    };
    for (const Case& c : cases) {
        auto v = c.bytes;
        controls::DeltaEncode(v.data(), v.size(), c.d);
        EXPECT_EQ(v, c.filtered);
        controls::DeltaDecode(v.data(), v.size(), c.d);
        EXPECT_EQ(v, c.bytes);
    }
}

TEST(DecompressImage, HostileDataFailsWithAnExceptionAndLeavesTheBitmap) {
    auto good = MakeBitmap(pf24bit, 8, 2);
    TMemoryStream z;
    CompressImage(*good, z);
    const std::vector<std::uint8_t> stream(z.Bytes().begin(), z.Bytes().end());

    auto zlibOf = [](const std::vector<std::uint8_t>& content) {
        std::vector<std::uint8_t> out(compressBound(static_cast<uLong>(content.size())) + 16);
        uLongf n = static_cast<uLongf>(out.size());
        compress(out.data(), &n, content.data(), static_cast<uLong>(content.size()));
        out.resize(n);
        return out;
    };
    std::vector<std::uint8_t> damaged = stream;
    // Offsets 5 and 6 lie past the two-byte zlib header, so the header still passes its check.
    damaged[5] ^= 0xFF;
    damaged[6] ^= 0x55;
    std::vector<std::uint8_t> truncated(stream.begin(), stream.begin() + static_cast<long>(stream.size() / 2));
    std::vector<std::uint8_t> badAdler = stream;
    // The final byte belongs to the Adler-32 trailer; the deflate data before it stays intact.
    badAdler.back() ^= 1;
    // 3 is the distance; the five bytes after it are fewer than a BMP file header's 14.
    std::vector<std::uint8_t> shortBmpContent = {3, 'B', 'M', 1, 2, 3};
    std::vector<std::uint8_t> bomb(controls::kMaxInflatedPictureBytes + 10, 0);  // d 0, then zeros

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"damaged deflate data", damaged},
        {"cut in half", truncated},
        {"wrong checksum", badAdler},
        {"empty", {}},
        {"not zlib", {'h', 'e', 'l', 'l', 'o'}},
        {"inflates to a truncated BMP", zlibOf(shortBmpContent)},
        {"inflates without bound", zlibOf(bomb)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Depth and size differ from the good picture, so even a partial load would show in the
        // comparison.
        auto target = MakeBitmap(pf8bit, 3, 3);
        const auto before = BmpBytes(*target);
        TBytesStream s(c.bytes);
        EXPECT_THROW(DecompressImage(*target, s), Exception);
        EXPECT_EQ(BmpBytes(*target), before);
    }
}
