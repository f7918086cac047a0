/*
 * Translates between stored bitmap rows and arrays holding one 32-bit value per pixel, and between
 * such values and colours. ReadRow and WriteRow use the same bit and byte order, so a row read and
 * written back at the same depth is unchanged. ValueToBgr turns a value into a colour by table
 * lookup or bit expansion; ColorMatcher goes the other way and falls back on NearestIndex for
 * palettes.
 */
#include "platform/graphics/Pixels.h"

#include <cstring>

namespace platform::pixels {

void ReadRow(const std::uint8_t* row, int x, int n, int bpp, std::uint32_t* out) {
    if (n <= 0) return;  // a zero-width row may have no storage at all
    switch (bpp) {
        case 1:
            for (int i = 0; i < n; ++i) {
                const int p = x + i;
                // The leftmost pixel of a byte is its highest bit: pixel 10 is bit 5 of byte 1.
                out[i] = row[p >> 3] >> (7 - (p & 7)) & 1u;
            }
            break;
        case 4:
            for (int i = 0; i < n; ++i) {
                const int p = x + i;
                // Even pixels sit in the high half of the byte: 0xA3 holds 10, then 3.
                out[i] = (p & 1) ? row[p >> 1] & 0x0Fu : row[p >> 1] >> 4;
            }
            break;
        case 8:
            row += x;
            for (int i = 0; i < n; ++i) out[i] = row[i];
            break;
        case 16:
            row += std::size_t(x) * 2;
            for (int i = 0; i < n; ++i) out[i] = std::uint32_t{row[2 * i]} | std::uint32_t{row[2 * i + 1]} << 8;
            break;
        case 24:
            row += std::size_t(x) * 3;
            for (int i = 0; i < n; ++i)
                out[i] = std::uint32_t{row[3 * i]} | std::uint32_t{row[3 * i + 1]} << 8 |
                         std::uint32_t{row[3 * i + 2]} << 16;
            break;
        // Copies all four bytes, the pad byte included. Blue lands in the low byte of the value
        // only on a little-endian host.
        default: std::memcpy(out, row + std::size_t(x) * 4, std::size_t(n) * 4); break;
    }
}

void WriteRow(std::uint8_t* row, int x, int n, int bpp, const std::uint32_t* in) {
    if (n <= 0) return;
    switch (bpp) {
        case 1:
            for (int i = 0; i < n; ++i) {
                const int p = x + i;
                // Only this bit of the byte may change, as its neighbours can lie outside the
                // written range.
                const auto bit = static_cast<std::uint8_t>(0x80u >> (p & 7));
                if (in[i] & 1u)
                    row[p >> 3] |= bit;
                else
                    row[p >> 3] &= static_cast<std::uint8_t>(~bit);
            }
            break;
        case 4:
            for (int i = 0; i < n; ++i) {
                const int p = x + i;
                std::uint8_t& b = row[p >> 1];
                const auto v = static_cast<std::uint8_t>(in[i] & 0x0Fu);
                b = (p & 1) ? static_cast<std::uint8_t>((b & 0xF0) | v)
                            : static_cast<std::uint8_t>((b & 0x0F) | v << 4);
            }
            break;
        case 8:
            row += x;
            // The cast keeps the low 8 bits, so values with stray high bits, such as an inverted
            // index, may be passed in.
            for (int i = 0; i < n; ++i) row[i] = static_cast<std::uint8_t>(in[i]);
            break;
        case 16:
            row += std::size_t(x) * 2;
            for (int i = 0; i < n; ++i) {
                row[2 * i] = static_cast<std::uint8_t>(in[i]);
                row[2 * i + 1] = static_cast<std::uint8_t>(in[i] >> 8);
            }
            break;
        case 24:
            row += std::size_t(x) * 3;
            for (int i = 0; i < n; ++i) {
                row[3 * i] = static_cast<std::uint8_t>(in[i]);
                row[3 * i + 1] = static_cast<std::uint8_t>(in[i] >> 8);
                row[3 * i + 2] = static_cast<std::uint8_t>(in[i] >> 16);
            }
            break;
        default: std::memcpy(row + std::size_t(x) * 4, in, std::size_t(n) * 4); break;
    }
}

namespace {

// Repeats the top bits at the bottom so that the full range is reached: 31 gives 248 + 7 = 255, 16
// gives 128 + 4 = 132, and 0 stays 0.
constexpr std::uint32_t Expand5(std::uint32_t v) { return v << 3 | v >> 2; }
constexpr std::uint32_t Expand6(std::uint32_t v) { return v << 2 | v >> 4; }

}  // namespace

Bgr ValueToBgr(const Format& format, std::uint32_t value) {
    switch (format.bpp) {
        case 1:
        case 4:
        case 8: {
            // With a table size of 0 this returns for every value, so a null table isn't read.
            if (value >= static_cast<std::uint32_t>(format.tableSize)) return 0;
            const TRGBQuad& q = format.table[value];
            return std::uint32_t{q.rgbBlue} | std::uint32_t{q.rgbGreen} << 8 | std::uint32_t{q.rgbRed} << 16;
        }
        case 16:
            if (format.rgb565)
                return Expand5(value & 31) | Expand6(value >> 5 & 63) << 8 | Expand5(value >> 11 & 31) << 16;
            // The 5-5-5 layout leaves the top bit of the word unused.
            return Expand5(value & 31) | Expand5(value >> 5 & 31) << 8 | Expand5(value >> 10 & 31) << 16;
        default: return value & 0xFFFFFF;
    }
}

std::uint32_t NearestIndex(const TRGBQuad* table, int size, Bgr color) {
    const int b = color & 0xFF, g = color >> 8 & 0xFF, r = color >> 16 & 0xFF;
    std::uint32_t best = 0;
    // Larger than any possible distance (3 x 255 x 255 = 195075), so entry 0 is taken first. An
    // empty table yields index 0.
    int bestDist = 1 << 30;
    for (int i = 0; i < size; ++i) {
        const int db = table[i].rgbBlue - b, dg = table[i].rgbGreen - g, dr = table[i].rgbRed - r;
        const int dist = db * db + dg * dg + dr * dr;
        if (dist < bestDist) {
            bestDist = dist;
            best = static_cast<std::uint32_t>(i);
            if (dist == 0) break;
        }
    }
    return best;
}

std::uint32_t ColorMatcher::operator()(Bgr color) {
    // Drops the pad byte, so that colours differing only there share one cache entry and
    // direct-colour results have a zero top byte.
    color &= 0xFFFFFF;
    switch (format_.bpp) {
        case 16: {
            const std::uint32_t b = color & 0xFF, g = color >> 8 & 0xFF, r = color >> 16 & 0xFF;
            // Cuts the low bits off rather than rounding, so a channel widened by Expand5 or
            // Expand6 returns to its old value: 16 becomes 132, and 132 >> 3 is 16 again.
            if (format_.rgb565) return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
            return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
        }
        case 24:
        case 32: return color;
        default: {
            auto it = cache_.find(color);
            if (it != cache_.end()) return it->second;
            const std::uint32_t index = NearestIndex(format_.table, format_.tableSize, color);
            // The limit bounds memory only: once the cache is full, new colours are searched for
            // each time with the same result.
            if (cache_.size() < 65536) cache_.emplace(color, index);
            return index;
        }
    }
}

}  // namespace platform::pixels
