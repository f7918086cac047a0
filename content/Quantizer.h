#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "content/GifEncoder.h"

// Reduces a true-colour picture to at most 256 colours for GIF output.
// Deterministic: median cut with fixed tie-breaks, no randomness.
namespace content {

enum class Dither : std::uint8_t { None, Ordered, FloydSteinberg };

struct QuantizeOptions {
    int maxColours = 256;  // 2..256, including the fixed colours
    Dither dither = Dither::FloydSteinberg;
    // Colours that must appear exactly in the palette (first entries, in this order).
    // A pixel that already has a palette colour keeps it and takes no dither error,
    // so flat areas and button plates stay clean and match their 24-bit twins.
    std::vector<Rgb> fixedColours;
};

struct IndexedImage {
    int width = 0, height = 0;
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> indices;  // rows top-down
};

// rgb holds width * height pixels as R, G, B bytes, rows top-down.
IndexedImage Quantize(std::span<const std::uint8_t> rgb, int width, int height, const QuantizeOptions& options = {});

// Back to R, G, B bytes (for checks and for building matching button faces).
std::vector<std::uint8_t> Expand(const IndexedImage& image);

// The quantized picture as a one-frame GIF file.
std::vector<std::uint8_t> EncodeIndexed(const IndexedImage& image);

}  // namespace content
