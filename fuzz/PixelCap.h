#pragma once
// The fuzz targets' pixel cap. Pictures of millions of pixels are valid and only slow the search
// down (the size caps have their own unit tests): a BMP file whose header declares more than
// 2^22 pixels is not loaded.
#include <cstddef>
#include <cstdint>

inline bool DeclaresManyPixels(const std::uint8_t* bmp, std::size_t size) {
    if (size < 26 || bmp[14] == 12) return false;  // too short to say, or a core header (16-bit sizes)
    const std::int64_t w = std::int32_t(bmp[18] | bmp[19] << 8 | bmp[20] << 16 | std::uint32_t(bmp[21]) << 24);
    const std::int64_t h = std::int32_t(bmp[22] | bmp[23] << 8 | bmp[24] << 16 | std::uint32_t(bmp[25]) << 24);
    return w * (h < 0 ? -h : h) > (std::int64_t{1} << 22);
}
