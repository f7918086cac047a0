/*
 * Converts between a BMP file held in a stream and a TBitmap::Image. The reader takes headers,
 * masks and colour table in file order, checks the declared sizes against what the stream still
 * holds, then loads the pixel array, flips top-down rows and repacks unusual bit masks into 32-bit
 * pixels. The writer builds everything before the pixels in one buffer, then sends the rows
 * bottom-up. File offsets count from the stream position at entry, so a BMP may sit inside a
 * larger stream.
 */
#include "platform/graphics/BmpFile.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/core/Consts.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Stream.h"
#include "platform/graphics/BitmapStorage.h"
#include "platform/graphics/Pixels.h"

namespace platform {

using bitmaps::CheckedBytes;
using bitmaps::FormatOfBpp;
using bitmaps::StrideOf;

namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

// Assembled byte by byte, so neither the host's byte order nor the alignment of p matters: bytes
// 34 12 (hex) give 0x1234.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
    // Each byte is widened to unsigned first; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

[[noreturn]] void InvalidBitmap() { throw EInvalidGraphic(consts::SInvalidBitmap); }

// One channel of a BI_BITFIELDS mask: where it sits and how wide it is.
struct Channel {
    int shift = 0;
    int bits = 0;
    // Counts the zeros below the mask, then the run of ones: 0x07E0 gives shift 5 and bits 6. A
    // zero mask must return early, as the first loop would never end on it; its channel then
    // extracts as 0.
    explicit Channel(std::uint32_t mask) {
        if (!mask) return;
        while (!(mask & 1u)) {
            mask >>= 1;
            ++shift;
        }
        while (mask & 1u) {
            mask >>= 1;
            ++bits;
        }
    }
    std::uint32_t Extract(std::uint32_t v) const {
        if (!bits) return 0;
        // A 32-bit wide channel gets its own mask because shifting 1u by 32 is undefined.
        const std::uint32_t c = v >> shift & ((bits >= 32) ? 0xFFFFFFFFu : (1u << bits) - 1u);
        if (bits >= 8) return c >> (bits - 8);
        const std::uint32_t max = (1u << bits) - 1u;
        // Narrow channels are scaled to 0..255 with rounding to nearest, so full intensity stays
        // full: for 5 bits, 31 gives 255 and 16 gives (4080 + 15) / 31 = 132.
        return (c * 255 + max / 2) / max;
    }
};

}  // namespace

std::shared_ptr<TBitmap::Image> ReadBmp(TStream& stream) {
    const std::int64_t start = stream.Position();
    const std::int64_t available = stream.Size() - start;

    std::uint8_t fileHeader[14];
    stream.ReadBuffer(fileHeader, sizeof fileHeader);
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M') InvalidBitmap();
    const std::uint32_t offBits = U32(fileHeader + 10);

    // Zero-filled at the largest accepted size, so fields beyond a shorter header read as 0.
    std::uint8_t info[124] = {};
    stream.ReadBuffer(info, 4);
    const std::uint32_t headerSize = U32(info);
    // This list also bounds the next read: headerSize - 4 lies between 8 and 120, which fits
    // behind the first four bytes of info.
    if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124)
        InvalidBitmap();
    stream.ReadBuffer(info + 4, headerSize - 4);

    const bool core = headerSize == 12;
    std::int64_t width, height;
    int bpp;
    std::uint32_t compression = kBiRgb, colorsUsed = 0;
    if (core) {
        // Core dimensions are unsigned 16-bit, so such a file is never top-down, and it keeps the
        // defaults for compression and colours used.
        width = U16(info + 4);
        height = U16(info + 6);
        bpp = U16(info + 10);
    } else {
        width = static_cast<std::int32_t>(U32(info + 4));
        height = static_cast<std::int32_t>(U32(info + 8));
        bpp = U16(info + 14);
        compression = U32(info + 16);
        colorsUsed = U32(info + 32);
    }
    const bool topDown = height < 0;
    // Height is held in 64 bits, so even -2^31 can be negated.
    if (topDown) height = -height;
    if (width < 0) InvalidBitmap();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) InvalidBitmap();
    if (compression != kBiRgb && !(compression == kBiBitfields && (bpp == 16 || bpp == 32))) InvalidBitmap();

    std::int64_t headerEnd = 14 + std::int64_t{headerSize};
    std::uint32_t masks[3] = {0, 0, 0};
    if (compression == kBiBitfields) {
        // After a 40-byte header the masks are 12 extra bytes, which move the colour table to
        // offset 66; longer headers carry them inside, at offset 40.
        if (headerSize == 40) {
            std::uint8_t m[12];
            stream.ReadBuffer(m, sizeof m);
            headerEnd += 12;
            for (int i = 0; i < 3; ++i) masks[i] = U32(m + 4 * i);
        } else {
            for (int i = 0; i < 3; ++i) masks[i] = U32(info + 40 + 4 * i);
        }
    }

    // Colour table: colours-used entries (all 2^bpp when 0); entries past 2^bpp are skipped.
    const int entrySize = core ? 3 : 4;
    std::uint64_t declared = colorsUsed;
    if (bpp <= 8 && declared == 0) declared = std::uint64_t{1} << bpp;
    // Counted in 64 bits, and for every depth, since a file above 8 bits may still declare a table
    // that has to be stepped over. An 8-bit file with colours used 0 takes 256 * 4 = 1024 bytes,
    // or 768 with a core header.
    const std::uint64_t tableBytes = declared * static_cast<std::uint64_t>(entrySize);
    if (tableBytes > static_cast<std::uint64_t>(std::max<std::int64_t>(available - headerEnd, 0)))
        throw EReadError(consts::SReadError);
    std::vector<TRGBQuad> table;
    if (bpp <= 8) {
        // Reading stops after the kept entries; the seek to pixelsAt later passes over the rest.
        const std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(declared, 1u << bpp));
        std::vector<std::uint8_t> raw(keep * static_cast<std::size_t>(entrySize));
        stream.ReadBuffer(raw.data(), raw.size());
        table.resize(keep);
        for (std::size_t i = 0; i < keep; ++i) {
            const std::uint8_t* q = raw.data() + i * static_cast<std::size_t>(entrySize);
            table[i] = {q[0], q[1], q[2], 0};
        }
    }
    const std::int64_t tableEnd = headerEnd + static_cast<std::int64_t>(tableBytes);
    std::int64_t pixelsAt = tableEnd;
    // Offset 0 means the pixels follow the table directly. A gap after the table is accepted, an
    // offset into the headers or table is not.
    if (offBits != 0) {
        if (offBits < tableEnd) InvalidBitmap();
        pixelsAt = offBits;
    }

    const std::size_t bytes = CheckedBytes(width, height, bpp);
    // Missing pixels are zero, but only so many: a few bytes declaring millions of pixels are no
    // picture, and zeroing them would cost what the header claims.
    const std::uint64_t present = static_cast<std::uint64_t>(std::max<std::int64_t>(available - pixelsAt, 0));
    // The first test keeps the unsigned subtraction from wrapping. With 2,000,000 bytes declared,
    // 1,500,000 present is accepted (500,000 missing), while 400,000 present raises the error.
    if (bytes > present && bytes - present > kMaxMissingPixelBytes) throw EReadError(consts::SReadError);
    const std::size_t stride = StrideOf(width, bpp);
    auto img = std::make_shared<TBitmap::Image>();
    img->width = static_cast<int>(width);
    img->height = static_cast<int>(height);
    img->bpp = bpp;
    img->stride = stride;
    img->format = FormatOfBpp(bpp);
    img->SetTable(std::move(table));
    img->bits.assign(bytes, 0);
    // A pixel array cut short keeps the missing pixels at 0.
    if (bytes && pixelsAt < available) {
        stream.SetPosition(start + pixelsAt);
        std::size_t got = 0;
        while (got < bytes) {
            // One read may deliver less than asked, so the loop goes on until the array is full or
            // a read returns 0.
            const std::size_t n = stream.Read(img->bits.data() + got, bytes - got);
            if (!n) break;
            got += n;
        }
    }
    if (topDown) {
        // Swaps rows from the outside in; with 5 rows, 0/4 and 1/3 change places and 2 stays. A
        // top-down height is at least 1, so b cannot wrap. Running after the read puts the missing
        // rows of a short file at the bottom of the picture.
        for (std::size_t a = 0, b = std::size_t(height) - 1; a < b; ++a, --b)
            std::swap_ranges(img->bits.begin() + std::ptrdiff_t(a * stride),
                             img->bits.begin() + std::ptrdiff_t((a + 1) * stride),
                             img->bits.begin() + std::ptrdiff_t(b * stride));
    }

    if (compression == kBiBitfields) {
        // These three layouts keep their bytes as read. Only 565 needs another format than
        // FormatOfBpp gave, because the depth alone can't tell it from 555.
        const bool rgb555 = bpp == 16 && masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F;
        const bool rgb565 = bpp == 16 && masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F;
        const bool bgrx = bpp == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
        if (rgb565) {
            img->format = pf16bit;
        } else if (!rgb555 && !bgrx) {
            // Other layouts become plain 32-bit pixels.
            const Channel r(masks[0]), g(masks[1]), b(masks[2]);
            const std::size_t outStride = StrideOf(width, 32);
            std::vector<std::uint8_t> out(CheckedBytes(width, height, 32));
            std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
            for (std::int64_t y = 0; y < height; ++y) {
                pixels::ReadRow(img->bits.data() + std::size_t(y) * stride, 0, img->width, bpp, row.data());
                // Repacks to blue in the low byte, then green, then red, with the top byte 0. With
                // masks 0x0F00, 0x00F0 and 0x000F, pixel 0x0F80 has red 15, green 8 and blue 0 and
                // becomes 0x00FF8800.
                for (auto& v : row) v = b.Extract(v) | g.Extract(v) << 8 | r.Extract(v) << 16;
                pixels::WriteRow(out.data() + std::size_t(y) * outStride, 0, img->width, 32, row.data());
            }
            // Bits, depth, stride and format describe one layout and have to change together.
            img->bits = std::move(out);
            img->bpp = 32;
            img->stride = outStride;
            img->format = pf32bit;
        }
    }
    return img;
}

void WriteBmp(const TBitmap::Image& img, TStream& stream) {
    std::vector<TRGBQuad> table;
    if (img.bpp <= 8) {
        table = img.table();
        // A palette format always writes a table: an empty colours-used field would mean 2^bpp.
        if (table.empty()) table.push_back({});
    }
    // Only pf16bit carries masks, which ReadBmp recognises as 565; other 16-bit images go out as
    // BI_RGB.
    const bool bitfields = img.bpp == 16 && img.format == pf16bit;
    // Also the offset of the pixels: 54 + 256 * 4 = 1078 for a full 8-bit table, 66 for a 565
    // image.
    const std::uint32_t headerBytes = 14 + 40 + (bitfields ? 12u : 0u) + static_cast<std::uint32_t>(table.size()) * 4;
    const auto imageBytes = static_cast<std::uint32_t>(img.bits.size());
    std::vector<std::uint8_t> head(headerBytes, 0);
    std::uint8_t* p = head.data();
    p[0] = 'B';
    p[1] = 'M';
    Put32(p + 2, headerBytes + imageBytes);
    Put32(p + 10, headerBytes);
    p += 14;
    Put32(p, 40);
    Put32(p + 4, static_cast<std::uint32_t>(img.width));
    // Written as a positive height, which tells a reader that the rows are bottom-up, whichever
    // way img stores them.
    Put32(p + 8, static_cast<std::uint32_t>(img.height));
    Put16(p + 12, 1);
    Put16(p + 14, static_cast<std::uint32_t>(img.bpp));
    Put32(p + 16, bitfields ? kBiBitfields : kBiRgb);
    Put32(p + 20, imageBytes);
    Put32(p + 32, static_cast<std::uint32_t>(table.size()));
    p += 40;
    if (bitfields) {
        Put32(p, 0xF800);
        Put32(p + 4, 0x07E0);
        Put32(p + 8, 0x001F);
        p += 12;
    }
    for (const TRGBQuad& q : table) {
        p[0] = q.rgbBlue;
        p[1] = q.rgbGreen;
        p[2] = q.rgbRed;
        p[3] = 0;
        p += 4;
    }
    stream.WriteBuffer(head.data(), head.size());
    if (!img.topDown) {
        stream.WriteBuffer(img.bits.data(), img.bits.size());
        return;
    }
    // Top-down storage is sent one row at a time, last row first, to match the positive height in
    // the header.
    for (int y = img.height - 1; y >= 0; --y) stream.WriteBuffer(img.bits.data() + img.RowOffset(y), img.stride);
}

}  // namespace platform
