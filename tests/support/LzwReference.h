#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gif/reader/Lzw.h"

namespace testsupport {

// The image-data decoder written the plain way, step by step as the format rules give it: a
// 257-byte code buffer refilled from sub-blocks, prefix/suffix tables and an index stack,
// one index at a time. The optimised decoder must produce exactly what this produces.
struct LzwReferenceResult {
    std::vector<std::uint8_t> pixels;  // top row first, rows padded to 4
    std::vector<std::uint8_t> mask;    // top row first, MSB first (transparent images only)
    std::size_t consumed = 0;
    std::vector<std::size_t> progress;  // source positions at each progress report
};

// mended: the fixes of the reader (refill until a code is complete, no reads outside the
// buffer, incomplete code ends the data, clear-code runs, an end code after clear codes ends
// the image, ...). Without it the buffer rules run as first written (one refill per code, a
// code completed from stale bytes, a clear code right after a clear code output as a pixel, an
// end code after the leading clear codes taken as the first pixel), used to show what each fix
// changes; the stale bytes are then those left in the buffer, and reads outside it are clamped
// to it.
LzwReferenceResult ReferenceDecode(std::span<const std::uint8_t> source, const gif::LzwImage& image, bool wantProgress,
                                   bool mended = true);

}  // namespace testsupport
