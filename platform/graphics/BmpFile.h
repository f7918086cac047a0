#pragma once
#include <cstddef>
#include <memory>

#include "platform/graphics/Bitmap.h"

// The BMP file format, TBitmap's stream form.
namespace platform {

class TStream;

// A BMP file's pixel array may end early, its missing pixels read as 0, by at most this much
// (a 600 x 420 picture at 32 bits); a file missing more raises EReadError.
inline constexpr std::size_t kMaxMissingPixelBytes = std::size_t{1} << 20;

// Reads a BMP file from the stream's position: 14-byte file header, then an info header of 12
// (core), 40, 52, 56, 108 or 124 bytes; bottom-up or top-down rows; BI_RGB and BI_BITFIELDS.
// Damaged or oversized data raises EInvalidGraphic / EReadError / EOutOfResources.
std::shared_ptr<TBitmap::Image> ReadBmp(TStream& stream);

// Writes a BMP file: 14-byte file header, 40-byte info header (with the 565 masks for a pf16bit
// image), colour table, bottom-up rows.
void WriteBmp(const TBitmap::Image& image, TStream& stream);

}  // namespace platform
