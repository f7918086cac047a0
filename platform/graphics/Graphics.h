#pragma once
#include <cstdint>

#include "platform/graphics/Types.h"

namespace platform {

class PixelTarget;

// A drawing target with its state, the toolkit's device context. It draws on one bitmap (a
// bitmap's canvas, or a form's presentation surface: a PixelTarget), offset by Origin and
// clipped to Clip (in target coordinates). A fresh context has black text, white background, a
// white solid brush, stretch mode BLACKONWHITE and brush origin (0, 0).
class TDeviceContext {
public:
    explicit TDeviceContext(PixelTarget* target) : target_(target) {}

    PixelTarget* Target() const { return target_; }
    void SetTarget(PixelTarget* target) { target_ = target; }

    // Logical (0, 0) sits at Origin of the target; drawing is clipped to Clip (target coords).
    TPoint Origin;
    bool HasClip = false;
    TRect Clip;

    TColor TextColor = clBlack;
    TColor BkColor = clWhite;
    TColor BrushColor = clWhite;
    TPoint BrushOrg;
    int StretchMode = BLACKONWHITE;
    HPALETTE Palette = nullptr;
    // Depth reported by GetDeviceCaps; 0 means the target's own bits per pixel.
    int ReportedBitsPerPixel = 0;

private:
    PixelTarget* target_;
};
using HDC = TDeviceContext*;

// Win32-shaped drawing calls. Coordinates are logical (see Origin). Rectangles are clipped to
// the source and destination; nothing is drawn outside either. They return false only for a
// null context or an unsupported request.
bool BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, std::uint32_t rop);
bool StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int widthSrc, int heightSrc,
                std::uint32_t rop);
// Fills with the context's brush under rop (PATCOPY, BLACKNESS, WHITENESS, PATINVERT, DSTINVERT, ...).
bool PatBlt(HDC dest, int x, int y, int width, int height, std::uint32_t rop);
int SetStretchBltMode(HDC dc, int mode);  // returns the previous mode
int GetStretchBltMode(HDC dc);
int GetDeviceCaps(HDC dc, int index);
bool GetBrushOrgEx(HDC dc, TPoint* point);
bool SetBrushOrgEx(HDC dc, int x, int y, TPoint* previous);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool forceBackground);  // returns the previous one
unsigned RealizePalette(HDC dc);
TColor SetTextColor(HDC dc, TColor color);
TColor SetBkColor(HDC dc, TColor color);

}  // namespace platform
