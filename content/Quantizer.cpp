/*
 * Turns 24-bit pixels into a palette with one index byte per pixel. Quantize counts the colours
 * that are not fixed, takes them over unchanged if they fit, and otherwise lets MedianCut reduce
 * them to box averages. It then maps each pixel through an exact lookup first and the Nearest
 * search second, with optional dithering. The boxes are index ranges into one shared entry list,
 * so a box must be measured before its range, axis or pixel total is used. Nearest refers to the
 * finished palette and caches answers, so the palette may not change once mapping starts.
 */
#include "content/Quantizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <unordered_map>

namespace content {
namespace {

struct Entry {
    std::uint32_t rgb;  // 0xRRGGBB
    std::uint32_t count;
};

// Axis 0 is red, 1 green and 2 blue: the shift is 16, 8 or 0. For 0x102030, axis 1 gives 0x20.
int Channel(std::uint32_t rgb, int axis) { return static_cast<int>((rgb >> (16 - 8 * axis)) & 0xFF); }

std::uint32_t Pack(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

// A box of the median cut: a range of the (re-sorted) entry list.
struct Box {
    // Half-open range: begin is included, end is not. The fields below are valid only after
    // Measure.
    std::size_t begin, end;
    int longestAxis = 0;
    int range = 0;
    std::uint64_t pixels = 0;
};

// Fills in the pixel total, the widest axis and its weighted spread. Spans of 40 red, 30 green and
// 50 blue become 120, 120 and 100; red wins because a tie keeps the earlier axis.
void Measure(const std::vector<Entry>& entries, Box& box) {
    std::array<int, 3> lo{255, 255, 255}, hi{0, 0, 0};
    box.pixels = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], Channel(entries[i].rgb, a));
            hi[a] = std::max(hi[a], Channel(entries[i].rgb, a));
        }
        box.pixels += entries[i].count;
    }
    // Green weighs most for the eye, blue least.
    constexpr std::array<int, 3> kWeight{3, 4, 2};
    // Starting below zero lets a single-colour box, whose spans are all 0, still record range 0
    // and axis 0.
    box.range = -1;
    for (int a = 0; a < 3; ++a) {
        const int r = (hi[a] - lo[a]) * kWeight[a];
        if (r > box.range) {
            box.range = r;
            box.longestAxis = a;
        }
    }
}

// Average colour weighted by pixel count, rounded to nearest by adding n / 2. One pixel of 10 and
// one of 13 give (23 + 1) / 2 = 12. It relies on the pixel total left by Measure.
Rgb Mean(const std::vector<Entry>& entries, const Box& box) {
    std::uint64_t sum[3] = {0, 0, 0};
    for (std::size_t i = box.begin; i < box.end; ++i)
        for (int a = 0; a < 3; ++a) sum[a] += static_cast<std::uint64_t>(Channel(entries[i].rgb, a)) * entries[i].count;
    const std::uint64_t n = std::max<std::uint64_t>(box.pixels, 1);
    return Rgb{static_cast<std::uint8_t>((sum[0] + n / 2) / n), static_cast<std::uint8_t>((sum[1] + n / 2) / n),
               static_cast<std::uint8_t>((sum[2] + n / 2) / n)};
}

// Takes the entries by value because splitting reorders them. The result may hold fewer colours
// than asked for, when no box is left to split.
std::vector<Rgb> MedianCut(std::vector<Entry> entries, int colours) {
    std::vector<Rgb> palette;
    if (entries.empty() || colours <= 0) return palette;
    std::vector<Box> boxes{Box{0, entries.size()}};
    Measure(entries, boxes[0]);
    while (static_cast<int>(boxes.size()) < colours) {
        // Split the box whose spread, weighted by its pixels, is largest; first one wins ties.
        std::size_t pick = boxes.size();
        double best = 0;
        // While pick equals boxes.size() nothing has been chosen, so the first box with two or
        // more colours is accepted whatever its score.
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].end - boxes[i].begin < 2) continue;
            // The square root damps the influence of large areas: range 100 with 400 pixels scores
            // 2000, range 50 with 900 pixels only 1500.
            const double score = static_cast<double>(boxes[i].range) * std::sqrt(static_cast<double>(boxes[i].pixels));
            if (pick == boxes.size() || score > best) {
                pick = i;
                best = score;
            }
        }
        if (pick == boxes.size()) break;  // every box holds one colour
        Box box = boxes[pick];
        const int axis = box.longestAxis;
        auto first = entries.begin() + static_cast<std::ptrdiff_t>(box.begin);
        auto last = entries.begin() + static_cast<std::ptrdiff_t>(box.end);
        // Only this box's range is sorted, so the index ranges of the other boxes stay valid.
        // Falling back to the full colour value makes the order independent of how the range was
        // arranged before.
        std::sort(first, last, [axis](const Entry& a, const Entry& b) {
            const int ca = Channel(a.rgb, axis), cb = Channel(b.rgb, axis);
            return ca != cb ? ca < cb : a.rgb < b.rgb;
        });
        // Split at the pixel-weighted median, keeping both halves non-empty.
        std::uint64_t half = box.pixels / 2, seen = 0;
        std::size_t cut = box.begin + 1;
        // Stopping one short of the end leaves at least one entry for the upper half. Counts 1, 1,
        // 8 give half = 5; the loop ends with seen = 2 and the cut before the third entry. Counts
        // 8, 1, 1 cut after the first.
        for (std::size_t i = box.begin; i < box.end - 1; ++i) {
            seen += entries[i].count;
            cut = i + 1;
            if (seen >= half) break;
        }
        Box lower{box.begin, cut}, upper{cut, box.end};
        Measure(entries, lower);
        Measure(entries, upper);
        boxes[pick] = lower;
        boxes.insert(boxes.begin() + static_cast<std::ptrdiff_t>(pick) + 1, upper);
    }
    for (const Box& box : boxes) palette.push_back(Mean(entries, box));
    return palette;
}

// Nearest palette entry, memoised on a 6-bit-per-channel grid (cell centre), which
// keeps the error below the dither's own noise.
class Nearest {
public:
    // The cache has 64 x 64 x 64 cells, with -1 marking one not yet searched.
    explicit Nearest(const std::vector<Rgb>& palette) : palette_(palette), cache_(1u << 18, -1) {}
    // Input may lie outside 0..255 because dithering shifts it, hence the clamps before the key is
    // built. The palette must not be empty, since 0 would then be returned as an index.
    int Find(int r, int g, int b) {
        r = std::clamp(r, 0, 255);
        g = std::clamp(g, 0, 255);
        b = std::clamp(b, 0, 255);
        const std::size_t key = static_cast<std::size_t>((r >> 2) << 12 | (g >> 2) << 6 | (b >> 2));
        if (cache_[key] >= 0) return cache_[key];
        // Searching from the cell centre makes the answer independent of which colour reaches the
        // cell first. Red values 12 to 15 share a cell and are all searched as 14.
        const int cr = (r & ~3) + 2, cg = (g & ~3) + 2, cb = (b & ~3) + 2;
        int best = 0;
        long bestDist = -1;
        for (std::size_t i = 0; i < palette_.size(); ++i) {
            const long dr = cr - palette_[i].r, dg = cg - palette_[i].g, db = cb - palette_[i].b;
            // Squared distance with the same 3:4:2 channel weights as Measure. The strict
            // comparison below keeps the lowest index on a tie.
            const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (bestDist < 0 || d < bestDist) {
                bestDist = d;
                best = static_cast<int>(i);
            }
        }
        cache_[key] = static_cast<std::int16_t>(best);
        return best;
    }

private:
    // Held by reference: the palette must outlive this object, and changing it would make cached
    // indices stale.
    const std::vector<Rgb>& palette_;
    std::vector<std::int16_t> cache_;
};

constexpr int kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},    {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};

}  // namespace

// Throws std::invalid_argument for an empty size, a wrong buffer length or too many fixed colours.
// An out-of-range maxColours is clamped to 2..256 instead, which keeps indices within one byte.
IndexedImage Quantize(std::span<const std::uint8_t> rgb, int width, int height, const QuantizeOptions& options) {
    if (width < 1 || height < 1) throw std::invalid_argument("quantize: empty picture");
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (rgb.size() != count * 3) throw std::invalid_argument("quantize: pixel data does not match the size");
    const int maxColours = std::clamp(options.maxColours, 2, 256);
    if (static_cast<int>(options.fixedColours.size()) > maxColours)
        throw std::invalid_argument("quantize: more fixed colours than palette entries");

    IndexedImage out;
    out.width = width;
    out.height = height;
    out.palette = options.fixedColours;
    // Maps a packed colour to its palette index. emplace ignores a key already present, so a
    // repeated fixed colour resolves to its first position.
    std::unordered_map<std::uint32_t, int> exact;
    for (std::size_t i = 0; i < out.palette.size(); ++i)
        exact.emplace(Pack(out.palette[i].r, out.palette[i].g, out.palette[i].b), static_cast<int>(i));

    // Histogram of the colours not already fixed, in a deterministic order.
    std::unordered_map<std::uint32_t, std::uint32_t> histogram;
    // Fixed colours are left out of the count so that they neither use up the remaining room nor
    // pull on the averages.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t c = Pack(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
        if (!exact.contains(c)) ++histogram[c];
    }
    std::vector<Entry> entries;
    entries.reserve(histogram.size());
    for (const auto& [c, n] : histogram) entries.push_back({c, n});
    // Hash map iteration order is unspecified; sorting removes it from the result.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.rgb < b.rgb; });

    // Room can be 0 when the fixed colours fill the palette. MedianCut then adds nothing, and
    // other pixels map to the nearest fixed colour.
    const int room = maxColours - static_cast<int>(out.palette.size());
    // When this branch is taken every source colour is in the palette, so the exact lookup below
    // catches each pixel and no dithering happens.
    if (static_cast<int>(entries.size()) <= room) {
        for (const Entry& e : entries)
            out.palette.push_back({static_cast<std::uint8_t>(Channel(e.rgb, 0)),
                                   static_cast<std::uint8_t>(Channel(e.rgb, 1)),
                                   static_cast<std::uint8_t>(Channel(e.rgb, 2))});
    } else {
        for (const Rgb& c : MedianCut(std::move(entries), room)) out.palette.push_back(c);
    }
    if (out.palette.empty()) out.palette.push_back({});
    // Adds the generated colours to the lookup. A box average equal to a fixed colour keeps the
    // fixed colour's index.
    for (std::size_t i = 0; i < out.palette.size(); ++i)
        exact.emplace(Pack(out.palette[i].r, out.palette[i].g, out.palette[i].b), static_cast<int>(i));

    out.indices.resize(count);
    Nearest nearest(out.palette);
    // Floyd-Steinberg error rows (current and next), with one pixel of margin each side.
    std::vector<int> errCur(static_cast<std::size_t>(width + 2) * 3, 0), errNext(errCur.size(), 0);
    for (int y = 0; y < height; ++y) {
        // After the swap errNext holds the row just consumed, so it must be cleared before new
        // error is added.
        std::fill(errNext.begin(), errNext.end(), 0);
        for (int x = 0; x < width; ++x) {
            const std::size_t p =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
            const int r = rgb[3 * p], g = rgb[3 * p + 1], b = rgb[3 * p + 2];
            // Error that neighbours have already pushed onto such a pixel is dropped as well.
            if (auto it = exact.find(Pack(r, g, b)); it != exact.end()) {
                out.indices[p] = static_cast<std::uint8_t>(it->second);
                continue;  // exact colours stay exact and pass no error on
            }
            int tr = r, tg = g, tb = b;
            if (options.dither == Dither::Ordered) {
                // Entries 0 and 63 give -8 and 7. Masking with 7 repeats the matrix every 8 pixels
                // both ways.
                const int t = (kBayer8[y & 7][x & 7] - 32) / 4;  // about +-8 levels
                tr += t;
                tg += t;
                tb += t;
            } else if (options.dither == Dither::FloydSteinberg) {
                const std::size_t e = static_cast<std::size_t>(x + 1) * 3;
                tr += errCur[e] / 16;
                tg += errCur[e + 1] / 16;
                tb += errCur[e + 2] / 16;
            }
            const int idx = nearest.Find(tr, tg, tb);
            out.indices[p] = static_cast<std::uint8_t>(idx);
            if (options.dither == Dither::FloydSteinberg) {
                const Rgb& c = out.palette[static_cast<std::size_t>(idx)];
                // The error is taken from the clamped value, so overshoot is not carried along: a
                // target of 270 matched to 250 passes on 5, not 20.
                const int er[3] = {std::clamp(tr, 0, 255) - c.r, std::clamp(tg, 0, 255) - c.g,
                                   std::clamp(tb, 0, 255) - c.b};
                const std::size_t e = static_cast<std::size_t>(x + 1) * 3;
                // The shares 7, 3, 5 and 1 add up to 16. An error of 5 puts 35 on the right
                // neighbour, which reads it as 35 / 16 = 2.
                for (int a = 0; a < 3; ++a) {
                    errCur[e + 3 + static_cast<std::size_t>(a)] += er[a] * 7;
                    errNext[e - 3 + static_cast<std::size_t>(a)] += er[a] * 3;
                    errNext[e + static_cast<std::size_t>(a)] += er[a] * 5;
                    errNext[e + 3 + static_cast<std::size_t>(a)] += er[a] * 1;
                }
            }
        }
        std::swap(errCur, errNext);
    }
    return out;
}

// An index past the end of the palette yields a default Rgb instead of reading out of bounds, so
// the output has three bytes per index.
std::vector<std::uint8_t> Expand(const IndexedImage& image) {
    std::vector<std::uint8_t> out;
    out.reserve(image.indices.size() * 3);
    for (std::uint8_t i : image.indices) {
        const Rgb c = i < image.palette.size() ? image.palette[i] : Rgb{};
        out.insert(out.end(), {c.r, c.g, c.b});
    }
    return out;
}

std::vector<std::uint8_t> EncodeIndexed(const IndexedImage& image) {
    return EncodeGif(SingleFrame(image.width, image.height, image.palette, image.indices));
}

}  // namespace content
