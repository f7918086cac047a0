/*
 * Combines source, brush and destination pixels by ternary raster operations, either at equal size
 * (Transfer) or scaled (Stretch). The general path reads a row into 32-bit values, converts them
 * to the destination's format with Converter, applies the operation and writes the row back.
 * Transfer first tries faster loops for common format pairs, which must give the same pixels as
 * that path. For scaling, MapStretch works out which source pixels feed each destination row and
 * column, and Stretch then needs that map to be non-empty. When source and destination are the
 * same bitmap, the source area is copied before anything is written.
 */
#include "platform/graphics/Raster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::raster {

using pixels::Surface;

namespace {

using pixels::Bgr;

// Which operands a ternary raster operation reads; its low byte is f(P = 0xF0, S = 0xCC, D = 0xAA).
struct RopUse {
    bool s, p, d;
};

// Bit i of the code is the result for D = bit 0, S = bit 1 and P = bit 2 of i. An operand is
// unused when the entries with it at 0 equal those with it at 1, which a shift by 1, 2 or 4 lines
// up. For 0xCC, (0x33 ^ 0xCC) & 0x33 is nonzero, so S is used; the tests for P and D both give 0.
RopUse UsesOf(std::uint8_t code) {
    return {((code >> 2 ^ code) & 0x33) != 0, ((code >> 4 ^ code) & 0x0F) != 0, ((code >> 1 ^ code) & 0x55) != 0};
}

// Works on all 32 bit positions at once: for each set bit of the code it adds the positions where
// P, S and D have that combination. Code 0x88 has bits 3 and 7 set, giving (~p & s & d) | (p & s &
// d), which is s & d.
std::uint32_t EvalRop(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    std::uint32_t out = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(code >> i & 1)) continue;
        out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return out;
}

// d[i] = rop(p, s[i], d[i]) for n pixels.
void ApplyRop(std::uint8_t code, std::uint32_t p, const std::uint32_t* s, std::uint32_t* d, int n) {
    // The listed codes are shortcuts that give the same result as EvalRop. Inverting operations
    // also set bits above the pixel's width, for example ~1 = 0xFFFFFFFE for a 1-bit pixel;
    // WriteRow masks these off when storing.
    switch (code) {
        case 0x00: std::fill(d, d + n, 0u); break;
        case 0xFF: std::fill(d, d + n, ~0u); break;
        case 0xCC: std::memcpy(d, s, std::size_t(n) * 4); break;
        case 0x88:
            for (int i = 0; i < n; ++i) d[i] &= s[i];
            break;
        case 0x66:
            for (int i = 0; i < n; ++i) d[i] ^= s[i];
            break;
        case 0xEE:
            for (int i = 0; i < n; ++i) d[i] |= s[i];
            break;
        case 0x33:
            for (int i = 0; i < n; ++i) d[i] = ~s[i];
            break;
        case 0x44:
            for (int i = 0; i < n; ++i) d[i] = s[i] & ~d[i];
            break;
        case 0x11:
            for (int i = 0; i < n; ++i) d[i] = ~(s[i] | d[i]);
            break;
        case 0x22:
            for (int i = 0; i < n; ++i) d[i] &= ~s[i];
            break;
        case 0xBB:
            for (int i = 0; i < n; ++i) d[i] |= ~s[i];
            break;
        case 0xC0:
            for (int i = 0; i < n; ++i) d[i] = s[i] & p;
            break;
        case 0xF0: std::fill(d, d + n, p); break;
        case 0x0F: std::fill(d, d + n, ~p); break;
        case 0x5A:
            for (int i = 0; i < n; ++i) d[i] ^= p;
            break;
        case 0x55:
            for (int i = 0; i < n; ++i) d[i] = ~d[i];
            break;
        case 0xAA: break;
        default:
            for (int i = 0; i < n; ++i) d[i] = EvalRop(code, p, s[i], d[i]);
            break;
    }
}

// Two formats without a table compare equal, since both sizes are 0 and no entry is read.
bool SameTable(const pixels::Format& a, const pixels::Format& b) {
    return a.tableSize == b.tableSize && std::equal(a.table, a.table + a.tableSize, b.table);
}

// Turns source values into destination values, following the device-context colour rules:
// a monochrome source paints its 0 bits in the destination's text colour and its 1 bits in the
// destination's background colour; a colour source becomes 1 in a 1-bit destination exactly where
// it equals the source context's background colour.
class Converter {
public:
    // Decides once per transfer how values are converted: copied unchanged, looked up in a table
    // for indexed sources, or matched pixel by pixel for 16, 24 and 32 bpp sources.
    Converter(const Surface& src, const Surface& dst, const Colours& colours)
        : src_(src.format), dst_(dst.format), match_(dst_) {
        srcBk_ = pixels::FromColor(colours.srcBk);
        const bool monoSource = src_.bpp == 1 && src_.monochrome;
        if (monoSource) {
            monoColours_[0] = pixels::FromColor(colours.dstText);
            monoColours_[1] = pixels::FromColor(colours.dstBk);
        }
        if (dst_.bpp == 1 && src_.bpp == 1) {
            // Between two monochrome bitmaps the bits are copied and the context colours play no
            // part. Otherwise equal tables are needed for a plain copy.
            identity_ = src_.monochrome ? dst_.monochrome || SameTable(src_, dst_) : SameTable(src_, dst_);
        } else if (src_.Indexed()) {
            identity_ = src_.bpp == dst_.bpp && SameTable(src_, dst_);
        } else {
            // Values of 24 and 32 bpp share one layout, so they pass unchanged between these
            // depths. Two 16-bit formats must also agree on 5-6-5 or 5-5-5.
            identity_ =
                (src_.DirectColor() && dst_.DirectColor()) || (src_.bpp == dst_.bpp && src_.rgb565 == dst_.rgb565);
        }
        if (!identity_ && src_.Indexed()) {
            // Indices past a colour table all read as black: one match serves the rest.
            const std::uint32_t size = 1u << src_.bpp;
            // An 8-bit source with 16 table entries has those 16 matched one by one, and the
            // result for index 16 fills places 16 to 255. A monochrome source takes both entries
            // from the context colours, whatever its table size.
            const std::uint32_t known =
                monoSource ? size : std::min(size, static_cast<std::uint32_t>(std::max(src_.tableSize, 0)));
            lut_.resize(size);
            for (std::uint32_t i = 0; i < known; ++i) lut_[i] = ValueOf(i);
            if (known < size) std::fill(lut_.begin() + known, lut_.end(), ValueOf(known));
        }
    }

    bool Identity() const { return identity_; }
    const std::vector<std::uint32_t>& Lut() const { return lut_; }

    // The two arrays must not overlap, because the unchanged case uses memcpy.
    void Run(const std::uint32_t* in, std::uint32_t* out, int n) {
        if (identity_) {
            std::memcpy(out, in, std::size_t(n) * 4);
        } else if (!lut_.empty()) {
            // The table size is a power of two, so size - 1 works as a mask and keeps the lookup
            // inside the table.
            const std::uint32_t mask = static_cast<std::uint32_t>(lut_.size() - 1);
            for (int i = 0; i < n; ++i) out[i] = lut_[in[i] & mask];
        } else {
            for (int i = 0; i < n; ++i) out[i] = ValueOf(in[i]);
        }
    }

    // The colour a source value stands for (monochrome sources through the context colours).
    Bgr ColorOf(std::uint32_t v) const {
        if (src_.bpp == 1 && src_.monochrome) return monoColours_[v & 1];
        return pixels::ValueToBgr(src_, v);
    }
    std::uint32_t Match(Bgr color) { return match_(color); }

private:
    std::uint32_t ValueOf(std::uint32_t v) {
        // A 1-bit destination gets no nearest-colour search: with a white source background, white
        // pixels become 1 and a light grey becomes 0. The colour comes from the source's own table
        // here, not from the text and background colours.
        if (dst_.bpp == 1) return pixels::ValueToBgr(src_, v) == srcBk_ ? 1u : 0u;
        return match_(ColorOf(v));
    }

    pixels::Format src_, dst_;
    // Initialised from dst_, so it must stay declared after it.
    pixels::ColorMatcher match_;
    Bgr srcBk_ = 0;
    Bgr monoColours_[2] = {0, 0xFFFFFF};
    bool identity_ = false;
    std::vector<std::uint32_t> lut_;
};

// Source rows as raw values; a copy of the area is taken first when source and destination are
// the same bitmap, so overlapping transfers read the pixels as they were.
class SourceRows {
public:
    // Keeps a reference to the surface, which must outlive this object. The area is given in
    // source coordinates with right and bottom exclusive.
    SourceRows(const Surface& surface, bool snapshot, int left, int top, int right, int bottom)
        : surface_(surface), bpp_(surface.format.bpp), left_(left), top_(top), width_(right - left) {
        row_.resize(std::size_t(width_));
        if (snapshot) {
            copy_.resize(std::size_t(width_) * std::size_t(bottom - top));
            for (int y = top; y < bottom; ++y)
                pixels::ReadRow(surface.Row(y), left, width_, bpp_, copy_.data() + std::size_t(y - top) * width_);
        }
    }
    // The result may be overwritten by the next call, since without a copy each call refills the
    // one row buffer. With a copy, positions count from the area's corner: for left 10, top 5 and
    // width 20, column 12 of row 7 is at 2 x 20 + 2 = 42. The requested range must lie inside the
    // area.
    const std::uint32_t* Row(int y, int x, int n) {
        if (!copy_.empty()) return copy_.data() + std::size_t(y - top_) * width_ + (x - left_);
        pixels::ReadRow(surface_.Row(y), x, n, bpp_, row_.data());
        return row_.data();
    }

private:
    const Surface& surface_;
    int bpp_;
    int left_, top_, width_;
    std::vector<std::uint32_t> row_, copy_;
};

// Uses the nearest-colour match for 1-bit destinations too, unlike Converter, which compares with
// the source background there.
std::uint32_t PatternValue(const Surface& dst, TColor brush) {
    pixels::ColorMatcher match(dst.format);
    return match(pixels::FromColor(brush));
}

// Goes row by row through Row(), so it works for either storage order. The whole 32-bit word is
// written, pad byte included.
void Fill32(const Surface& dst, int l, int t, int r, int b, std::uint32_t v) {
    for (int y = t; y < b; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(dst.Row(y)) + l;
        std::fill(row, row + (r - l), v);
    }
}

// d = op(s, d) over n words for the four source operations; built for AVX2 as well, chosen at load.
// Not under ThreadSanitizer: the clone's resolver runs before the sanitizer's runtime is up.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void SourceOpRow(std::uint8_t code, std::uint32_t* __restrict d, const std::uint32_t* __restrict s, std::size_t n) {
    // An unlisted code is treated as OR, so callers must have checked it with IsSimpleSourceOp.
    // The ranges must not overlap, as both pointers are declared __restrict.
    switch (code) {
        case 0xCC: std::memcpy(d, s, n * 4); break;
        case 0x88:
            for (std::size_t i = 0; i < n; ++i) d[i] &= s[i];
            break;
        case 0x66:
            for (std::size_t i = 0; i < n; ++i) d[i] ^= s[i];
            break;
        default:
            for (std::size_t i = 0; i < n; ++i) d[i] |= s[i];
            break;
    }
}

// 32-bit to 32-bit with an operation on S and D only.
void Blit32(std::uint8_t code, const Surface& dst, int l, int t, int r, int b, const Surface& src, int dx, int dy) {
    // dx and dy are added to a destination position to get the source position, here and in the
    // other block routines.
    const std::size_t n = std::size_t(r - l);
    // Whole rows of two bitmaps of one width stored in one order lie back to back: one run
    // covers them all, from the row at the lowest address.
    if (l == 0 && dx == 0 && r == dst.width && src.width == dst.width && src.step == dst.step &&
        std::abs(dst.step) == std::ptrdiff_t(n) * 4) {
        // With a negative step the last row has the lowest address. For rows 10 to 19 of a
        // bottom-up bitmap 100 pixels wide, the run starts at row 19 and covers 1000 words.
        const int first = dst.step < 0 ? b - 1 : t;
        std::uint32_t* d = reinterpret_cast<std::uint32_t*>(dst.Row(first));
        const std::uint32_t* s = reinterpret_cast<const std::uint32_t*>(src.Row(first + dy));
        SourceOpRow(code, d, s, n * std::size_t(b - t));
        return;
    }
    for (int y = t; y < b; ++y)
        SourceOpRow(code, reinterpret_cast<std::uint32_t*>(dst.Row(y)) + l,
                    reinterpret_cast<const std::uint32_t*>(src.Row(y + dy)) + (l + dx), n);
}

// 1-bit source to a 32-bit destination through a two-entry colour table, S and D operations only.
void BlitMonoTo32(std::uint8_t code, const Surface& dst, int l, int t, int r, int b, const Surface& src, int dx, int dy,
                  const std::uint32_t colours[2]) {
    // Eight pixels per source byte at a time.
    std::vector<std::uint32_t> expand(256 * 8);
    // Lists the eight output pixels for each byte value, leftmost pixel first. Byte 0xA0 fills
    // places 1280 to 1287 with colour 1, 0, 1 and then five times 0.
    for (int v = 0; v < 256; ++v)
        for (int k = 0; k < 8; ++k) expand[std::size_t(v * 8 + k)] = colours[v >> (7 - k) & 1];
    const int n = r - l;
    std::vector<std::uint32_t> line(std::size_t(n) + 8);
    for (int y = t; y < b; ++y) {
        const std::uint8_t* s = src.Row(y + dy);
        int sx = l + dx, i = 0;
        // Single pixels up to the next source byte boundary, then whole bytes, then the rest. From
        // source column 13 with 20 pixels, that is 3 single pixels, two bytes and 1 last pixel.
        for (; i < n && (sx & 7); ++i, ++sx) line[std::size_t(i)] = colours[s[sx >> 3] >> (7 - (sx & 7)) & 1];
        for (; i + 8 <= n; i += 8, sx += 8)
            std::memcpy(&line[std::size_t(i)], &expand[std::size_t(s[sx >> 3]) * 8], 32);
        for (; i < n; ++i, ++sx) line[std::size_t(i)] = colours[s[sx >> 3] >> (7 - (sx & 7)) & 1];
        SourceOpRow(code, reinterpret_cast<std::uint32_t*>(dst.Row(y)) + l, line.data(), std::size_t(n));
    }
}

// Eight 1-bit pixels starting at pixel p of a row of count bytes; pixels outside the row read 0.
std::uint8_t BitsAt(const std::uint8_t* row, int count, int p) {
    // Joins two neighbouring bytes and cuts out the eight bits wanted. For p = 10 these are the
    // last six bits of byte 1 and the first two of byte 2. For p = -3, k is -1 and off is 5, so
    // the result is three zero bits and the first five pixels of the row.
    const int k = p >> 3, off = p & 7;  // floor division, also for p < 0
    const unsigned hi = k >= 0 && k < count ? row[k] : 0u;
    const unsigned lo = k + 1 >= 0 && k + 1 < count ? row[k + 1] : 0u;
    return static_cast<std::uint8_t>(((hi << 8 | lo) << off) >> 8);
}

// 1-bit destination: a fill (no source) or an S and D operation with a 1-bit source of the same
// colour table, a byte of eight pixels at a time.
void Blit1(std::uint8_t code, const Surface& dst, int l, int t, int r, int b, const Surface* src, int dx, int dy) {
    // Limits what BitsAt may read: whole destination bytes are computed, so at the edges it can be
    // asked for source pixels outside the transferred range, even left of column 0.
    const int srcBytes = src ? (src->width + 7) / 8 : 0;
    for (int y = t; y < b; ++y) {
        std::uint8_t* d = dst.Row(y);
        const std::uint8_t* s = src ? src->Row(y + dy) : nullptr;
        for (int k = l >> 3; k <= (r - 1) >> 3; ++k) {
            const int first = std::max(l, k * 8) - k * 8, last = std::min(r, k * 8 + 8) - k * 8;
            // Selects the pixels of this byte that lie inside l to r - 1. For l = 3 and r = 6 it
            // is 0x1F & 0xFC = 0x1C, the bits of pixels 3, 4 and 5; the store below keeps the
            // others.
            const auto m = static_cast<std::uint8_t>((0xFFu >> first) & (0xFFu << (8 - last)));
            std::uint8_t v;
            switch (code) {
                case 0x00: v = 0; break;
                case 0xFF: v = 0xFF; break;
                case 0xCC: v = BitsAt(s, srcBytes, k * 8 + dx); break;
                case 0x88: v = d[k] & BitsAt(s, srcBytes, k * 8 + dx); break;
                case 0x66: v = d[k] ^ BitsAt(s, srcBytes, k * 8 + dx); break;
                default: v = d[k] | BitsAt(s, srcBytes, k * 8 + dx); break;
            }
            d[k] = static_cast<std::uint8_t>((d[k] & ~m) | (v & m));
        }
    }
}

// Copy, AND, XOR and OR. SourceOpRow, Blit1 and the 8-bit palette loop in Transfer handle OR as
// their default case, so a code added here needs its own case in all three.
bool IsSimpleSourceOp(std::uint8_t code) { return code == 0xCC || code == 0x88 || code == 0x66 || code == 0xEE; }

}  // namespace

// The operation's truth table is in bits 16 to 23: SRCCOPY, 0x00CC0020, gives 0xCC.
bool UsesSource(std::uint32_t rop) { return UsesOf(static_cast<std::uint8_t>(rop >> 16)).s; }

// Nothing is clipped here: the rectangle, with R and B exclusive, must lie inside the destination
// and, moved by DX and DY, inside the source. R must not be less than L, as the difference becomes
// a buffer size.
void Transfer(std::uint32_t rop, const Surface& dst, int L, int T, int R, int B, const Surface* source, int DX, int DY,
              const Colours& colours) {
    const auto code = static_cast<std::uint8_t>(rop >> 16);
    const RopUse use = UsesOf(code);
    const int n = R - L;
    const int bpp = dst.format.bpp;

    if (!source) {
        // Matched only if the operation reads the brush, since a palette destination needs a table
        // search for it.
        const std::uint32_t p = use.p ? PatternValue(dst, colours.brush) : 0;
        if (bpp == 32 && (code == 0x00 || code == 0xFF || code == 0xF0)) {
            Fill32(dst, L, T, R, B, code == 0x00 ? 0u : code == 0xFF ? ~0u : p);
            return;
        }
        if (bpp == 1 && (code == 0x00 || code == 0xFF)) {
            Blit1(code, dst, L, T, R, B, nullptr, 0, 0);
            return;
        }
        // Without a source bitmap, S counts as zero for every pixel.
        std::vector<std::uint32_t> dv(static_cast<std::size_t>(n)), zero(static_cast<std::size_t>(n), 0u);
        for (int row = T; row < B; ++row) {
            std::uint8_t* line = dst.Row(row);
            // Skipped when the result doesn't depend on D; the old contents of dv then have no
            // influence.
            if (use.d) pixels::ReadRow(line, L, n, bpp, dv.data());
            ApplyRop(code, p, zero.data(), dv.data(), n);
            pixels::WriteRow(line, L, n, bpp, dv.data());
        }
        return;
    }

    // Equal addresses of row 0 mean one bitmap. The fast loops below would then read pixels they
    // had already overwritten: when moving an area down by one row, row 1 is replaced before it is
    // read for row 2. Such transfers go to the general path, which copies the source area first.
    const bool aliased = source->top == dst.top;
    Converter conv(*source, dst, colours);
    if (!aliased && !use.p && IsSimpleSourceOp(code)) {
        const int sbpp = source->format.bpp;
        if (bpp == 32 && sbpp == 32) {
            Blit32(code, dst, L, T, R, B, *source, DX, DY);
            return;
        }
        // Blit1 moves bits without converting them, so this path requires unchanged values.
        if (bpp == 1 && sbpp == 1 && conv.Identity()) {
            Blit1(code, dst, L, T, R, B, source, DX, DY);
            return;
        }
        if (bpp == 32 && sbpp == 1) {
            const std::uint32_t pair[2] = {conv.Identity() ? 0u : conv.Lut()[0], conv.Identity() ? 1u : conv.Lut()[1]};
            BlitMonoTo32(code, dst, L, T, R, B, *source, DX, DY, pair);
            return;
        }
        if (bpp == 32 && sbpp == 8 && conv.Lut().size() == 256) {
            // Palette pictures onto colour surfaces (every GIF frame and screen): one lookup a pixel.
            const std::uint32_t* lut = conv.Lut().data();
            for (int row = T; row < B; ++row) {
                // The table has 256 entries, so any source byte is a valid index, also one past
                // the picture's own colour table.
                auto* d = reinterpret_cast<std::uint32_t*>(dst.Row(row)) + L;
                const std::uint8_t* sp = source->Row(row + DY) + (L + DX);
                switch (code) {
                    case 0xCC:
                        for (int i = 0; i < n; ++i) d[i] = lut[sp[i]];
                        break;
                    case 0x88:
                        for (int i = 0; i < n; ++i) d[i] &= lut[sp[i]];
                        break;
                    case 0x66:
                        for (int i = 0; i < n; ++i) d[i] ^= lut[sp[i]];
                        break;
                    default:
                        for (int i = 0; i < n; ++i) d[i] |= lut[sp[i]];
                        break;  // 0xEE
                }
            }
            return;
        }
        // Needs equal depths as well as unchanged values, because 24 and 32 bpp count as unchanged
        // between each other but differ in bytes per pixel. From 8 bpp up a pixel starts on a
        // byte, so rows can be copied as bytes.
        if (code == 0xCC && bpp == sbpp && bpp >= 8 && conv.Identity()) {
            const std::size_t bytesPerPixel = std::size_t(bpp) / 8;
            for (int row = T; row < B; ++row)
                std::memmove(dst.Row(row) + std::size_t(L) * bytesPerPixel,
                             source->Row(row + DY) + std::size_t(L + DX) * bytesPerPixel,
                             std::size_t(n) * bytesPerPixel);
            return;
        }
    }

    // Must be created before the first row is written, as its constructor takes the copy for the
    // aliased case.
    SourceRows rows(*source, aliased, L + DX, T + DY, R + DX, B + DY);
    const std::uint32_t p = use.p ? PatternValue(dst, colours.brush) : 0;
    std::vector<std::uint32_t> sv(static_cast<std::size_t>(n)), dv(static_cast<std::size_t>(n));
    for (int row = T; row < B; ++row) {
        conv.Run(rows.Row(row + DY, L + DX, n), sv.data(), n);
        std::uint8_t* line = dst.Row(row);
        if (use.d) pixels::ReadRow(line, L, n, bpp, dv.data());
        ApplyRop(code, p, sv.data(), dv.data(), n);
        pixels::WriteRow(line, L, n, bpp, dv.data());
    }
    return;
}

namespace {

// Finds for each destination position the source range first to last - 1 that it covers. Shrinking
// 10 pixels to 4 gives the ranges 0-1, 2-4, 5-6 and 7-9, so no pixel is lost or used twice.
// Enlarging 2 to 4 gives 0, 0, 1, 1.
AxisMap MapAxis(std::int64_t destStart, int destExtent, std::int64_t clipFrom, std::int64_t clipTo,
                std::int64_t srcStart, int srcExtent, int srcSize) {
    AxisMap m;
    // Also keeps a destExtent of zero from reaching the divisions below, since MapStretch then
    // passes an empty range.
    if (clipFrom >= clipTo) return m;
    std::int64_t validFrom = -1, validTo = -1;
    for (std::int64_t c = clipFrom; c < clipTo; ++c) {
        const std::int64_t rel = c - destStart;
        std::int64_t a = srcStart + rel * srcExtent / destExtent;
        std::int64_t z = srcStart + (rel + 1) * srcExtent / destExtent;
        // When enlarging, both ends can round to the same pixel; each position still needs one to
        // read.
        if (z <= a) z = a + 1;
        a = std::max<std::int64_t>(a, 0);
        z = std::min<std::int64_t>(z, srcSize);
        // Positions whose range lies wholly outside the source are left out. With a positive
        // srcExtent the ranges only move forward, so the remaining positions form one unbroken run
        // from validFrom to validTo - 1.
        if (a >= z) continue;
        if (validFrom < 0) validFrom = c;
        validTo = c + 1;
    }
    if (validFrom < 0) return m;
    m.from = static_cast<int>(validFrom);
    m.to = static_cast<int>(validTo);
    for (std::int64_t c = validFrom; c < validTo; ++c) {
        const std::int64_t rel = c - destStart;
        std::int64_t a = srcStart + rel * srcExtent / destExtent;
        std::int64_t z = srcStart + (rel + 1) * srcExtent / destExtent;
        if (z <= a) z = a + 1;
        // Entry k of both lists belongs to destination position from + k.
        m.first.push_back(static_cast<int>(std::max<std::int64_t>(a, 0)));
        m.last.push_back(static_cast<int>(std::min<std::int64_t>(z, srcSize)));
    }
    return m;
}

}  // namespace

// Only the visited positions are clipped; the scale still counts from the unclipped start. A
// picture starting at -50 therefore shows at column 0 what belongs to its column 50. The 64-bit
// sums keep start plus extent from overflowing.
StretchMap MapStretch(const TRect& limit, std::int64_t l, std::int64_t t, int width, int height, int srcWidth,
                      int srcHeight, std::int64_t sl, std::int64_t st, int widthSrc, int heightSrc) {
    StretchMap map;
    map.cols = MapAxis(l, width, std::max<std::int64_t>(l, limit.Left), std::min<std::int64_t>(l + width, limit.Right),
                       sl, widthSrc, srcWidth);
    map.rows = MapAxis(t, height, std::max<std::int64_t>(t, limit.Top),
                       std::min<std::int64_t>(t + height, limit.Bottom), st, heightSrc, srcHeight);
    return map;
}

// Both axes of the map must hold at least one entry, because front() and back() are called on
// their lists at once. The mode decides how a block of source pixels becomes one value; the raster
// operation is applied after that.
void Stretch(std::uint32_t rop, int mode, const StretchMap& map, const Surface& dst, const Surface& source,
             const Colours& colours) {
    const auto code = static_cast<std::uint8_t>(rop >> 16);
    const RopUse use = UsesOf(code);
    const AxisMap& cols = map.cols;
    const AxisMap& rowsMap = map.rows;
    // Only source columns between the first and last mapped one are read. The row buffers start at
    // spanL, which is why it is subtracted from the column ranges below.
    const int spanL = cols.first.front(), spanR = cols.last.back();
    const int spanW = spanR - spanL;
    const int n = cols.to - cols.from;
    const int bpp = dst.format.bpp;
    Converter conv(source, dst, colours);
    SourceRows reader(source, source.top == dst.top, spanL, rowsMap.first.front(), spanR, rowsMap.last.back());
    const std::uint32_t p = use.p ? PatternValue(dst, colours.brush) : 0;

    std::vector<std::uint32_t> acc(static_cast<std::size_t>(spanW)), tmp(static_cast<std::size_t>(spanW)),
        sv(static_cast<std::size_t>(n)), dv(static_cast<std::size_t>(n));
    std::vector<std::uint32_t> sumB, sumG, sumR;
    if (mode == HALFTONE) {
        sumB.resize(static_cast<std::size_t>(spanW));
        sumG.resize(static_cast<std::size_t>(spanW));
        sumR.resize(static_cast<std::size_t>(spanW));
    }
    // WHITEONBLACK combines a block with OR and BLACKONWHITE with AND. The other modes except
    // HALFTONE keep the block's top left pixel.
    const bool merge = mode == WHITEONBLACK || mode == BLACKONWHITE;
    for (int dy = rowsMap.from; dy < rowsMap.to; ++dy) {
        const int k = dy - rowsMap.from;
        const int ya = rowsMap.first[std::size_t(k)], yz = rowsMap.last[std::size_t(k)];
        if (mode == HALFTONE) {
            std::fill(sumB.begin(), sumB.end(), 0u);
            std::fill(sumG.begin(), sumG.end(), 0u);
            std::fill(sumR.begin(), sumR.end(), 0u);
            // Adds the block's rows up per source column first, so that a source row is read only
            // once for this destination row, however many columns share its pixels.
            for (int sy = ya; sy < yz; ++sy) {
                const std::uint32_t* raw = reader.Row(sy, spanL, spanW);
                for (int i = 0; i < spanW; ++i) {
                    // Sums need real colours, as palette indices and packed 16-bit words can't be
                    // averaged.
                    const Bgr c = conv.ColorOf(raw[i]);
                    sumB[std::size_t(i)] += c & 0xFF;
                    sumG[std::size_t(i)] += c >> 8 & 0xFF;
                    sumR[std::size_t(i)] += c >> 16 & 0xFF;
                }
            }
            for (int c = 0; c < n; ++c) {
                const int a = cols.first[std::size_t(c)] - spanL, z = cols.last[std::size_t(c)] - spanL;
                std::uint64_t bs = 0, gs = 0, rs = 0;
                for (int i = a; i < z; ++i) {
                    bs += sumB[std::size_t(i)];
                    gs += sumG[std::size_t(i)];
                    rs += sumR[std::size_t(i)];
                }
                // At least 1, since a mapped range is never empty. Adding half of it rounds to the
                // nearest: a 2 x 2 block with blue values 10, 10, 10 and 12 gives (42 + 2) / 4 =
                // 11.
                const std::uint64_t count = std::uint64_t(z - a) * std::uint64_t(yz - ya);
                const Bgr avg = static_cast<Bgr>((bs + count / 2) / count | ((gs + count / 2) / count) << 8 |
                                                 ((rs + count / 2) / count) << 16);
                // Takes the nearest destination colour, also for a 1-bit destination, where the
                // other modes compare with the source background.
                sv[std::size_t(c)] = conv.Match(avg);
            }
        } else {
            const int rowsToMerge = merge ? yz - ya : 1;
            for (int j = 0; j < rowsToMerge; ++j) {
                // Converts before merging, so OR and AND work on destination values; for a palette
                // destination these are indices, not colours. The first row goes straight into acc
                // and later rows are merged into it.
                conv.Run(reader.Row(ya + j, spanL, spanW), j == 0 ? acc.data() : tmp.data(), spanW);
                if (j == 0) continue;
                if (mode == WHITEONBLACK)
                    for (int i = 0; i < spanW; ++i) acc[std::size_t(i)] |= tmp[std::size_t(i)];
                else
                    for (int i = 0; i < spanW; ++i) acc[std::size_t(i)] &= tmp[std::size_t(i)];
            }
            for (int c = 0; c < n; ++c) {
                const int a = cols.first[std::size_t(c)] - spanL, z = cols.last[std::size_t(c)] - spanL;
                // Without merging this is the result: for 10 columns shrunk to 4, source columns
                // 0, 2, 5 and 7 are kept.
                std::uint32_t v = acc[std::size_t(a)];
                if (merge)
                    for (int i = a + 1; i < z; ++i)
                        v = mode == WHITEONBLACK ? v | acc[std::size_t(i)] : v & acc[std::size_t(i)];
                sv[std::size_t(c)] = v;
            }
        }
        std::uint8_t* line = dst.Row(dy);
        if (use.d) pixels::ReadRow(line, cols.from, n, bpp, dv.data());
        ApplyRop(code, p, sv.data(), dv.data(), n);
        pixels::WriteRow(line, cols.from, n, bpp, dv.data());
    }
}

}  // namespace platform::raster
