/*
 * Carries out the drawing calls and the state getters and setters of a TDeviceContext. BitBlt and
 * StretchBlt check the contexts, add each Origin to get target coordinates, clip, and only then
 * ask for a writable surface and hand the work to the raster functions. PatBlt always draws
 * through BitBlt, and StretchBlt does so when there is nothing to scale. Colours and stretch mode
 * are read from the context at the time of the call, so they must be set before drawing.
 */
#include "platform/graphics/Graphics.h"

#include <algorithm>

#include "platform/graphics/Pixels.h"
#include "platform/graphics/Raster.h"

namespace platform {

namespace {

// The part of the target a context may draw on.
TRect DestLimit(const TDeviceContext& dc, const pixels::Surface& target) {
    TRect r{0, 0, target.width, target.height};
    // Clip is already in target coordinates, so Origin isn't added; parts of it outside the target
    // drop out here.
    if (dc.HasClip) r = IntersectRect(r, dc.Clip);
    return r;
}

raster::Colours ColoursOf(const TDeviceContext& dest, const TDeviceContext* src) {
    raster::Colours c;
    // Without a source context, srcBk keeps its default.
    if (src) c.srcBk = src->BkColor;
    c.dstText = dest.TextColor;
    c.dstBk = dest.BkColor;
    c.brush = dest.BrushColor;
    return c;
}

}  // namespace

bool BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, std::uint32_t rop) {
    if (!dest || !dest->Target()) return false;
    const bool usesSource = raster::UsesSource(rop);
    // A source is demanded only when rop reads one, which lets PatBlt pass null.
    if (usesSource && (!src || !src->Target())) return false;
    if (width <= 0 || height <= 0) return true;

    const TRect limit = DestLimit(*dest, dest->Target()->ReadSurface());
    // Edges are kept in 64 bits so that adding origins and extents near the int limits cannot
    // overflow.
    std::int64_t l = std::int64_t{x} + dest->Origin.X, t = std::int64_t{y} + dest->Origin.Y;
    std::int64_t r = l + width, b = t + height;
    std::int64_t dx = 0, dy = 0;  // source minus destination, in target coordinates
    if (usesSource) {
        // Fixed before clipping and left alone after it, so a clipped edge still pairs each
        // destination pixel with its own source pixel.
        dx = std::int64_t{xSrc} + src->Origin.X - l;
        dy = std::int64_t{ySrc} + src->Origin.Y - t;
    }
    l = std::max<std::int64_t>(l, limit.Left);
    t = std::max<std::int64_t>(t, limit.Top);
    r = std::min<std::int64_t>(r, limit.Right);
    b = std::min<std::int64_t>(b, limit.Bottom);
    if (usesSource) {
        const pixels::Surface from = src->Target()->ReadSurface();
        // Source column l + dx must be at least 0, and r + dx at most the source width. With x =
        // 10, xSrc = -5, zero origins and a source 20 wide, dx is -15, so l rises to 15 and r is
        // held to 35.
        l = std::max<std::int64_t>(l, -dx);
        t = std::max<std::int64_t>(t, -dy);
        r = std::min<std::int64_t>(r, from.width - dx);
        b = std::min<std::int64_t>(b, from.height - dy);
    }
    // Returning before WriteSurface spares a bitmap from giving up shared storage when nothing
    // would be drawn.
    if (l >= r || t >= b) return true;
    // The destination first: storage it shares becomes its own before the source is looked at.
    const pixels::Surface dst = dest->Target()->WriteSurface();
    pixels::Surface source;
    // Fetched again because WriteSurface may have replaced the storage when a bitmap is drawn onto
    // itself; the earlier surface served only for its size.
    if (usesSource) source = src->Target()->ReadSurface();
    // The casts lose nothing: a rectangle that isn't empty lies inside both surfaces, which bounds
    // dx and dy by their sizes too.
    raster::Transfer(rop, dst, static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(b),
                     usesSource ? &source : nullptr, static_cast<int>(dx), static_cast<int>(dy),
                     ColoursOf(*dest, usesSource ? src : nullptr));
    return true;
}

bool PatBlt(HDC dest, int x, int y, int width, int height, std::uint32_t rop) {
    if (raster::UsesSource(rop)) return false;
    return BitBlt(dest, x, y, width, height, nullptr, 0, 0, rop);
}

bool StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int widthSrc, int heightSrc,
                std::uint32_t rop) {
    if (!dest || !dest->Target()) return false;
    const bool usesSource = raster::UsesSource(rop);
    if (usesSource && (!src || !src->Target())) return false;
    // Mirroring through negative extents is not supported.
    if (width < 0 || height < 0 || widthSrc < 0 || heightSrc < 0) return false;
    if (width == 0 || height == 0) return true;
    // With no source there is nothing to scale, so the source extents are ignored, even when they
    // are 0.
    if (!usesSource) return BitBlt(dest, x, y, width, height, nullptr, 0, 0, rop);
    if (widthSrc == 0 || heightSrc == 0) return true;
    // Equal extents are a plain copy, in which StretchMode plays no part.
    if (width == widthSrc && height == heightSrc) return BitBlt(dest, x, y, width, height, src, xSrc, ySrc, rop);

    const pixels::Surface from = src->Target()->ReadSurface();
    // The map is worked out from sizes and positions alone, so an empty result can return before
    // the destination is made writable.
    const raster::StretchMap map =
        raster::MapStretch(DestLimit(*dest, dest->Target()->ReadSurface()), std::int64_t{x} + dest->Origin.X,
                           std::int64_t{y} + dest->Origin.Y, width, height, from.width, from.height,
                           std::int64_t{xSrc} + src->Origin.X, std::int64_t{ySrc} + src->Origin.Y, widthSrc, heightSrc);
    if (map.Empty()) return true;
    // The destination first: storage it shares becomes its own before the source is looked at.
    const pixels::Surface dst = dest->Target()->WriteSurface();
    raster::Stretch(rop, dest->StretchMode, map, dst, src->Target()->ReadSurface(), ColoursOf(*dest, src));
    return true;
}

int SetStretchBltMode(HDC dc, int mode) {
    // 0 is not a stretch mode, so callers can tell a refusal from a previous mode; the context
    // stays unchanged.
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    const int previous = dc->StretchMode;
    dc->StretchMode = mode;
    return previous;
}

int GetStretchBltMode(HDC dc) { return dc ? dc->StretchMode : 0; }

int GetDeviceCaps(HDC dc, int index) {
    if (!dc) return 0;
    switch (index) {
        case BITSPIXEL:
            // A depth set on the context wins over the target's own; with neither, 32 is reported.
            if (dc->ReportedBitsPerPixel) return dc->ReportedBitsPerPixel;
            return dc->Target() ? dc->Target()->ReadSurface().format.bpp : 32;
        case PLANES: return 1;
        default: return 0;
    }
}

bool GetBrushOrgEx(HDC dc, TPoint* point) {
    if (!dc || !point) return false;
    *point = dc->BrushOrg;
    return true;
}

bool SetBrushOrgEx(HDC dc, int x, int y, TPoint* previous) {
    if (!dc) return false;
    // Copied out before the change, so the caller can restore it later; null skips this.
    if (previous) *previous = dc->BrushOrg;
    dc->BrushOrg = {x, y};
    return true;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool /*forceBackground*/) {
    if (!dc) return nullptr;
    HPALETTE previous = dc->Palette;
    // Null is accepted and leaves no palette selected, after which RealizePalette returns 0.
    dc->Palette = palette;
    return previous;
}

unsigned RealizePalette(HDC dc) {
    if (!dc || !dc->Palette) return 0;
    // Reports the number of entries only; no colours are mapped and the context doesn't change.
    return static_cast<unsigned>(dc->Palette->entries.size());
}

TColor SetTextColor(HDC dc, TColor color) {
    // All bits set marks failure, as CLR_INVALID does in Win32.
    if (!dc) return 0xFFFFFFFF;
    const TColor previous = dc->TextColor;
    dc->TextColor = color;
    return previous;
}

TColor SetBkColor(HDC dc, TColor color) {
    if (!dc) return 0xFFFFFFFF;
    const TColor previous = dc->BkColor;
    // Used in both roles: as dstBk when this context is drawn on, and as srcBk when it is the
    // source.
    dc->BkColor = color;
    return previous;
}

}  // namespace platform
