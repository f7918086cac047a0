#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "platform/graphics/Types.h"

namespace platform {

// Pixel values of the bitmap formats, for the transfers and conversions of the graphics layer.
// A "value" is what a pixel stores (an index, a packed 16-bit word, 0x00RRGGBB for 24/32 bpp);
// a "Bgr" is a colour laid out as a 32-bit bitmap stores it (blue in the low byte).
namespace pixels {

using Bgr = std::uint32_t;

inline constexpr Bgr FromColor(TColor c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }
inline constexpr TColor ToColor(Bgr v) { return (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF); }

// How one bitmap stores its pixels.
struct Format {
    int bpp = 32;
    bool rgb565 = false;
    const TRGBQuad* table = nullptr;
    int tableSize = 0;
    bool monochrome = false;

    bool Indexed() const { return bpp <= 8; }
    bool DirectColor() const { return bpp == 24 || bpp == 32; }
};

// A bitmap's pixels as the transfers see them: width x height pixels in format, row 0 at top and
// rows step bytes apart (negative while stored bottom-up). Valid until the bitmap changes.
struct Surface {
    std::uint8_t* top = nullptr;
    std::ptrdiff_t step = 0;
    int width = 0, height = 0;
    Format format;
    std::uint8_t* Row(int y) const { return top + step * y; }
};

// Raw values of n pixels from x on; row points at the start of a stored row.
void ReadRow(const std::uint8_t* row, int x, int n, int bpp, std::uint32_t* out);
// Stores n values from x on, each masked to the format's width.
void WriteRow(std::uint8_t* row, int x, int n, int bpp, const std::uint32_t* in);

// The colour of a value; an index past the colour table is black.
Bgr ValueToBgr(const Format& format, std::uint32_t value);

// Colour to value for one target format; palettes take the nearest entry (cached).
class ColorMatcher {
public:
    explicit ColorMatcher(const Format& format) : format_(format) {}
    std::uint32_t operator()(Bgr color);

private:
    Format format_;
    std::unordered_map<Bgr, std::uint32_t> cache_;
};

// Index of the entry nearest to color (squared RGB distance; first of equals).
std::uint32_t NearestIndex(const TRGBQuad* table, int size, Bgr color);

}  // namespace pixels

// What a device context draws on (TBitmap is the one): its pixels, through which the transfers
// read and write it without knowing its class.
class PixelTarget {
public:
    // For reading only.
    virtual pixels::Surface ReadSurface() const = 0;
    // For writing: storage shared with other bitmaps is made this one's own first.
    virtual pixels::Surface WriteSurface() = 0;

protected:
    ~PixelTarget() = default;
};

}  // namespace platform
