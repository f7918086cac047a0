#pragma once
#include <cstdint>
#include <span>
#include <vector>

// A small GIF89a writer for the sample title and for test and benchmark inputs.
// Pure C++, no Qt: output depends only on the input, so equal input gives equal bytes.
namespace content {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// How a frame is left before the next one is drawn (the graphic control extension's field).
enum class Disposal : std::uint8_t { None = 0, Keep = 1, RestoreBackground = 2, RestorePrevious = 3 };

struct GifFrame {
    int left = 0, top = 0;  // position on the logical screen
    int width = 0, height = 0;
    std::vector<std::uint8_t> indices;  // width * height colour indices, rows top-down
    std::vector<Rgb> localPalette;      // empty: use the global colour table
    int delayCs = 0;                    // delay in 1/100 s
    Disposal disposal = Disposal::None;
    int transparentIndex = -1;  // -1: no transparent colour
    bool interlaced = false;    // rows stored in the four interlace passes
    // A graphic control extension is written when any of delay, disposal or
    // transparency is set, or when forceControlExtension is true.
    bool forceControlExtension = false;
};

struct GifImage {
    int width = 0, height = 0;  // logical screen
    std::vector<Rgb> palette;   // global colour table, 1..256 entries (padded to a power of two)
    int backgroundIndex = 0;
    int loopCount = -1;  // -1: no NETSCAPE2.0 block; 0: loop forever; n: n repeats
    std::vector<GifFrame> frames;
};

// A one-frame image covering the whole logical screen, global colour table only.
GifImage SingleFrame(int width, int height, std::vector<Rgb> palette, std::vector<std::uint8_t> indices);

// Encodes a complete GIF89a file. Throws std::invalid_argument when the image is
// inconsistent (sizes out of 1..65535, index data of the wrong length, an index
// outside the frame's colour table, more than 256 colours).
std::vector<std::uint8_t> EncodeGif(const GifImage& image);

// GIF-flavoured variable-width LZW of one frame's indices (clear code first, end code
// last, codes packed LSB first, width growing to 12 bits, a clear when the table is full).
// Returns the raw code bytes, not yet split into sub-blocks. minCodeSize is 2..8.
std::vector<std::uint8_t> EncodeLzw(std::span<const std::uint8_t> indices, int minCodeSize);

// Smallest LZW minimum code size that covers paletteSize colours (at least 2).
int MinCodeSizeFor(std::size_t paletteSize);

}  // namespace content
