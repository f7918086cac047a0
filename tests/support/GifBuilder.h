#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// Packs codes of given widths least significant bit first, as GIF image data holds them.
class CodeWriter {
public:
    void Put(int code, int width);
    // The packed bytes (a started byte is included).
    Bytes Finish() const;

private:
    Bytes out_;
    std::uint32_t acc_ = 0;
    int bits_ = 0;
};

// Standard GIF LZW: clear code first, a clear code whenever the table is full, end code last.
Bytes LzwEncode(std::span<const std::uint8_t> indices, int minCodeSize);

// Splits data into sub-blocks of blockSize bytes (the last one shorter) and adds the terminator.
Bytes SubBlocks(std::span<const std::uint8_t> data, std::size_t blockSize = 255, bool terminator = true);

// Minimum code size byte followed by the sub-blocks of data.
Bytes ImageData(int minCodeSize, std::span<const std::uint8_t> codeBytes, std::size_t blockSize = 255);

// Rows of an image (top row first) reordered into the interlaced storage order.
Bytes InterlaceRows(std::span<const std::uint8_t> pixels, int width, int height);

struct FrameSpec {
    int left = 0, top = 0, width = 1, height = 1;
    bool interlaced = false;
    int localColorBits = 0;  // 1..8: a local colour table of 2^bits entries
    Bytes localPalette;      // RGB triples; missing entries are 0
    int minCodeSize = 0;     // 0: chosen from the colour bits
    std::size_t blockSize = 255;
    Bytes pixels;  // width * height indices, top row first
};

struct ControlSpec {
    int disposal = 0;
    int delay = 0;  // hundredths of a second
    bool transparent = false;
    int transparentIndex = 0;
};

// Builds GIF files block by block.
class GifBuilder {
public:
    GifBuilder& Header(std::string_view signature = "GIF89a");
    // globalColorBits 0: no global colour table.
    GifBuilder& Screen(int width, int height, int globalColorBits = 0, const Bytes& palette = {});
    GifBuilder& Control(const ControlSpec& control);
    GifBuilder& Loop(int count);
    GifBuilder& Comment(std::string_view text);
    GifBuilder& Image(const FrameSpec& frame);
    GifBuilder& Raw(std::initializer_list<std::uint8_t> bytes);
    GifBuilder& Raw(std::span<const std::uint8_t> bytes);
    GifBuilder& Trailer();
    const Bytes& Data() const { return out_; }

private:
    Bytes out_;
    int globalBits_ = 0;
};

// A palette of 2^bits entries with distinct colours.
Bytes TestPalette(int bits);

// The start most tests build on: header and logical screen, 8 x 8 with a 2-bit global table
// unless told otherwise.
GifBuilder Start(std::string_view signature = "GIF89a", int width = 8, int height = 8, int globalColorBits = 2);

// A width x height frame at the origin, every pixel the index fill.
FrameSpec Frame(int width, int height, std::uint8_t fill = 1);

}  // namespace testsupport
