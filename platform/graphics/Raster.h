#pragma once
#include <cstdint>
#include <vector>

#include "platform/graphics/Pixels.h"
#include "platform/graphics/Types.h"

// The pixel kernels of the transfers: raster operations between surfaces, with the colour rules
// of the device contexts. The contexts' own calls (Graphics.h) clip and resolve coordinates;
// everything here works on rectangles already inside the surfaces.
namespace platform::raster {

// The colours a transfer takes from its two contexts.
struct Colours {
    TColor srcBk = clWhite;    // the source context's background
    TColor dstText = clBlack;  // the destination context's text colour
    TColor dstBk = clWhite;    // the destination context's background
    TColor brush = clWhite;    // the destination context's brush
};

// Whether a ternary raster operation reads the source.
bool UsesSource(std::uint32_t rop);

// d = rop(P, S, D) over [l, r) x [t, b) of dst, S read at (x + dx, y + dy) of src (nullptr when
// rop reads no source). The rectangle lies inside dst and, moved by (dx, dy), inside src; src
// may be dst itself (overlapping transfers read the pixels as they were).
void Transfer(std::uint32_t rop, const pixels::Surface& dst, int l, int t, int r, int b, const pixels::Surface* src,
              int dx, int dy, const Colours& colours);

// Source span [first, last) of each destination pixel along one axis, for the destination pixels
// [from, to) whose span lies (partly) inside the source.
struct AxisMap {
    std::vector<int> first, last;
    int from = 0, to = 0;
};

// Where a stretch of src's [sl, sl + widthSrc) x [st, st + heightSrc) onto [l, l + width) x
// [t, t + height) reads, drawing only inside limit. Sizes are positive; source spans outside the
// srcWidth x srcHeight source are left out. Empty when nothing is drawn.
struct StretchMap {
    AxisMap cols, rows;
    bool Empty() const { return cols.from >= cols.to || rows.from >= rows.to; }
};
StretchMap MapStretch(const TRect& limit, std::int64_t l, std::int64_t t, int width, int height, int srcWidth,
                      int srcHeight, std::int64_t sl, std::int64_t st, int widthSrc, int heightSrc);

// Draws a non-empty stretch of src onto dst as map says, with rop under stretch mode.
void Stretch(std::uint32_t rop, int mode, const StretchMap& map, const pixels::Surface& dst, const pixels::Surface& src,
             const Colours& colours);

}  // namespace platform::raster
