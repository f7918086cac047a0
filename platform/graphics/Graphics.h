#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class TBitmap;

// 0x00BBGGRR, as the Win32 COLORREF.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clWindow = 0xFFFFFF;     // system window colour, fixed here
inline constexpr TColor clBtnFace = 0xC0C0C0;    // system button face, fixed here
inline constexpr TColor clBtnShadow = 0x808080;  // system button shadow, fixed here
inline constexpr TColor RGB(int r, int g, int b) {
    return TColor(r & 0xFF) | TColor(g & 0xFF) << 8 | TColor(b & 0xFF) << 16;
}

struct TPoint {
    int X = 0, Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Left/top inclusive, right/bottom exclusive.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};
inline TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
inline TRect Bounds(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }
// Empty result when they do not overlap.
TRect IntersectRect(const TRect& a, const TRect& b);
// The smallest rectangle holding both; an empty one adds nothing.
TRect UnionRect(const TRect& a, const TRect& b);

struct TRGBQuad {
    std::uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
    friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

// A logical palette: the colour table of a bitmap, offered for realisation.
struct TLogPalette {
    std::vector<TRGBQuad> entries;
};
using HPALETTE = const TLogPalette*;

// Ternary raster operations (Win32 values); every one of the 256 is supported by the transfers.
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;
inline constexpr std::uint32_t SRCPAINT = 0x00EE0086;
inline constexpr std::uint32_t SRCAND = 0x008800C6;
inline constexpr std::uint32_t SRCINVERT = 0x00660046;
inline constexpr std::uint32_t SRCERASE = 0x00440328;
inline constexpr std::uint32_t NOTSRCCOPY = 0x00330008;
inline constexpr std::uint32_t NOTSRCERASE = 0x001100A6;
inline constexpr std::uint32_t MERGECOPY = 0x00C000CA;
inline constexpr std::uint32_t MERGEPAINT = 0x00BB0226;
inline constexpr std::uint32_t PATCOPY = 0x00F00021;
inline constexpr std::uint32_t PATPAINT = 0x00FB0A09;
inline constexpr std::uint32_t PATINVERT = 0x005A0049;
inline constexpr std::uint32_t DSTINVERT = 0x00550009;
inline constexpr std::uint32_t BLACKNESS = 0x00000042;
inline constexpr std::uint32_t WHITENESS = 0x00FF0062;

// Stretch modes.
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

// GetDeviceCaps indices.
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;

// A drawing target with its state, the toolkit's device context. It draws on one bitmap (a
// bitmap's canvas, or a form's presentation surface), offset by Origin and clipped to Clip
// (in target coordinates). A fresh context has black text, white background, a white solid
// brush, stretch mode BLACKONWHITE and brush origin (0, 0).
class TDeviceContext {
public:
    explicit TDeviceContext(TBitmap* target);

    TBitmap* Target() const { return target_; }
    void SetTarget(TBitmap* target) { target_ = target; }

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
    TBitmap* target_;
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
