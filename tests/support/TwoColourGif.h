#pragma once
// A GIF picture of two known colours, top half and bottom half, as a title's opening picture
// whose thumbnail and screen tests can tell by their pixels.
#include <cstdint>

#include "support/GifBuilder.h"

namespace testsupport {

// top and bottom as 0x00RRGGBB; a title's screen size unless told otherwise.
inline Bytes TwoColourGif(std::uint32_t top, std::uint32_t bottom, int width = 600, int height = 420) {
    auto rgb = [](std::uint32_t c) {
        return Bytes{std::uint8_t(c >> 16 & 0xFF), std::uint8_t(c >> 8 & 0xFF), std::uint8_t(c & 0xFF)};
    };
    Bytes palette = rgb(top);
    const Bytes second = rgb(bottom);
    palette.insert(palette.end(), second.begin(), second.end());
    FrameSpec frame;
    frame.width = width;
    frame.height = height;
    frame.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    for (std::size_t i = static_cast<std::size_t>(width) * (height / 2); i < frame.pixels.size(); ++i)
        frame.pixels[i] = 1;
    return GifBuilder().Header().Screen(width, height, 1, palette).Image(frame).Trailer().Data();
}

}  // namespace testsupport
