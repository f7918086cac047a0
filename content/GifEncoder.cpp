/*
 * Turns a GifImage into the bytes of a still or animated GIF89a file, checking the image as it
 * goes. EncodeGif writes the header and the global colour table, then takes each frame through the
 * same steps: validation, optional control extension, image descriptor, optional local table, and
 * compressed indices cut into sub-blocks. The compression is EncodeLzw, which looks strings up in
 * a StringTable and hands codes to a BitWriter; both are created anew per call, so frames share no
 * compression state. Inconsistent input ends in std::invalid_argument, and as the output is a
 * local vector, no partial file reaches the caller.
 */
#include "content/GifEncoder.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace content {
namespace {

constexpr int kMaxCodes = 4096;  // LZW codes are at most 12 bits wide

// Packs variable-width codes least significant bit first, as GIF requires.
class BitWriter {
public:
    // At most 7 bits wait in acc_ between calls and a code has at most 12, so 19 bits is the most
    // it holds. Codes 4, 1, 5 at width 3 give 4 + (1 << 3) + (5 << 6) = 0x14C over 9 bits: byte
    // 0x4C goes out and one bit stays.
    void Put(unsigned code, int width) {
        acc_ |= static_cast<std::uint32_t>(code) << bits_;
        bits_ += width;
        while (bits_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(acc_ & 0xFF));
            acc_ >>= 8;
            bits_ -= 8;
        }
    }
    // Pads the last partial byte with zero bits; in Put's example that adds 0x01. The buffer is
    // moved out, so a writer serves one stream.
    std::vector<std::uint8_t> Finish() {
        if (bits_ > 0) out_.push_back(static_cast<std::uint8_t>(acc_ & 0xFF));
        acc_ = 0;
        bits_ = 0;
        return std::move(out_);
    }

private:
    std::vector<std::uint8_t> out_;
    std::uint32_t acc_ = 0;
    int bits_ = 0;
};

// Open-addressing map from (prefix code, next index) to the code of that string.
class StringTable {
public:
    StringTable() : keys_(kSlots), codes_(kSlots) { Clear(); }
    void Clear() { std::fill(keys_.begin(), keys_.end(), -1); }
    // Linear probing, where a free slot ends the search with -1. The loop terminates because at
    // most 4090 strings (codes 6 to 4095) share the 8192 slots between clears, so a free slot is
    // left.
    int Find(int prefix, int index) const {
        // The index takes the low 8 bits and the prefix stays below 4096, so a key is below 2^20
        // and cannot equal the -1 of a free slot. Prefix 5 with index 3 gives 1283.
        const std::int32_t key = (prefix << 8) | index;
        for (std::size_t slot = Hash(key);; slot = (slot + 1) & (kSlots - 1)) {
            if (keys_[slot] == key) return codes_[slot];
            if (keys_[slot] < 0) return -1;
        }
    }
    // Does not look for an existing key, so call it after Find has returned -1 for the same pair.
    void Add(int prefix, int index, int code) {
        const std::int32_t key = (prefix << 8) | index;
        std::size_t slot = Hash(key);
        while (keys_[slot] >= 0) slot = (slot + 1) & (kSlots - 1);
        keys_[slot] = key;
        codes_[slot] = static_cast<std::uint16_t>(code);
    }

private:
    static constexpr std::size_t kSlots = 8192;  // twice the code count keeps probes short
    // The product wraps modulo 2^32 and the shift by 19 keeps its top 13 bits, the range 0..8191.
    // Changing kSlots means changing the shift too.
    static std::size_t Hash(std::int32_t key) {
        return (static_cast<std::uint32_t>(key) * 2654435761u >> 19) & (kSlots - 1);
    }
    std::vector<std::int32_t> keys_;
    std::vector<std::uint16_t> codes_;
};

void PutU16(std::vector<std::uint8_t>& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// Smallest bit count, at least 1, whose power of two holds the colours: 2 gives 1, 5 gives 3, 256
// gives 8.
int TableBits(std::size_t colours) {
    int bits = 1;
    while ((std::size_t{1} << bits) < colours) ++bits;
    return bits;
}

// GIF stores table sizes as powers of two, so the remainder is filled with black: 5 colours become
// 8 entries, 24 bytes.
void PutColourTable(std::vector<std::uint8_t>& out, const std::vector<Rgb>& palette) {
    const std::size_t padded = std::size_t{1} << TableBits(palette.size());
    for (std::size_t i = 0; i < padded; ++i) {
        const Rgb c = i < palette.size() ? palette[i] : Rgb{};
        out.insert(out.end(), {c.r, c.g, c.b});
    }
}

void CheckPalette(const std::vector<Rgb>& palette, const char* what) {
    if (palette.empty() || palette.size() > 256)
        throw std::invalid_argument(std::string(what) + ": needs 1..256 colours");
}

// PutU16 would silently drop bits above the sixteenth, so sizes are checked before they are
// written.
void CheckSize(int value, const char* what) {
    if (value < 1 || value > 65535) throw std::invalid_argument(std::string(what) + " out of 1..65535");
}

// Rows in the order of the four interlace passes: every 8th from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
std::vector<std::uint8_t> Interlace(const GifFrame& frame) {
    // Height 10 gives rows 0 8, then 4, then 2 6, then 1 3 5 7 9. The copy relies on indices
    // holding width * height entries, which EncodeGif checks first.
    std::vector<std::uint8_t> out;
    out.reserve(frame.indices.size());
    const std::size_t w = static_cast<std::size_t>(frame.width);
    constexpr std::array<std::pair<int, int>, 4> kPasses{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
    for (const auto& [start, step] : kPasses)
        for (int y = start; y < frame.height; y += step)
            out.insert(out.end(), frame.indices.begin() + static_cast<std::ptrdiff_t>(y * w),
                       frame.indices.begin() + static_cast<std::ptrdiff_t>((y + 1) * w));
    return out;
}

}  // namespace

GifImage SingleFrame(int width, int height, std::vector<Rgb> palette, std::vector<std::uint8_t> indices) {
    GifImage image;
    image.width = width;
    image.height = height;
    image.palette = std::move(palette);
    GifFrame frame;
    frame.width = width;
    frame.height = height;
    frame.indices = std::move(indices);
    image.frames.push_back(std::move(frame));
    return image;
}

// Two colours fit in one bit, but GIF's LZW does not start below 2, hence the floor.
int MinCodeSizeFor(std::size_t paletteSize) { return std::max(2, TableBits(paletteSize)); }

std::vector<std::uint8_t> EncodeLzw(std::span<const std::uint8_t> indices, int minCodeSize) {
    if (minCodeSize < 2 || minCodeSize > 8) throw std::invalid_argument("LZW minimum code size out of 2..8");
    // With minCodeSize 2, codes 0..3 are the colours, 4 clears, 5 ends and 6 is the first free
    // code, starting at width 3.
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    int width = minCodeSize + 1;
    int nextCode = endCode + 1;
    StringTable table;
    BitWriter bits;
    bits.Put(static_cast<unsigned>(clearCode), width);
    if (indices.empty()) {
        bits.Put(static_cast<unsigned>(endCode), width);
        return bits.Finish();
    }
    // The code of the longest string matched so far and not yet written. A single colour is its
    // own code, so no table entry is needed to start.
    int prefix = indices[0];
    if (prefix >= clearCode) throw std::invalid_argument("colour index beyond the code size");
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const int index = indices[i];
        if (index >= clearCode) throw std::invalid_argument("colour index beyond the code size");
        const int found = table.Find(prefix, index);
        if (found >= 0) {
            prefix = found;
            continue;
        }
        bits.Put(static_cast<unsigned>(prefix), width);
        if (nextCode < kMaxCodes) {
            // The decoder widens once the next free code no longer fits, so widen in step.
            if (nextCode == (1 << width)) ++width;
            table.Add(prefix, index, nextCode++);
        } else {
            // Table full: start over rather than keep coding with a frozen table.
            bits.Put(static_cast<unsigned>(clearCode), width);
            // A decoder empties its table on the clear code, so table, width and next code return
            // to their starting values together.
            table.Clear();
            width = minCodeSize + 1;
            nextCode = endCode + 1;
        }
        prefix = index;
    }
    bits.Put(static_cast<unsigned>(prefix), width);
    bits.Put(static_cast<unsigned>(endCode), width);
    return bits.Finish();
}

std::vector<std::uint8_t> EncodeGif(const GifImage& image) {
    CheckSize(image.width, "logical screen width");
    CheckSize(image.height, "logical screen height");
    CheckPalette(image.palette, "global colour table");
    if (image.frames.empty()) throw std::invalid_argument("a GIF needs at least one frame");

    std::vector<std::uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
    PutU16(out, image.width);
    PutU16(out, image.height);
    // The size field stores bits - 1 in three bits: 5 colours need 3 bits, giving the flag byte
    // 0xF2.
    const int globalBits = TableBits(image.palette.size());
    // Global table present, colour resolution 8 bits, not sorted, table size.
    out.push_back(static_cast<std::uint8_t>(0x80 | 0x70 | (globalBits - 1)));
    out.push_back(static_cast<std::uint8_t>(std::clamp(image.backgroundIndex, 0, 255)));
    out.push_back(0);  // no aspect ratio
    PutColourTable(out, image.palette);

    if (image.loopCount >= 0) {
        out.insert(out.end(), {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01});
        PutU16(out, std::min(image.loopCount, 65535));
        out.push_back(0);
    }

    for (const GifFrame& frame : image.frames) {
        CheckSize(frame.width, "frame width");
        CheckSize(frame.height, "frame height");
        if (frame.left < 0 || frame.left > 65535 || frame.top < 0 || frame.top > 65535)
            throw std::invalid_argument("frame position out of 0..65535");
        // Widened before multiplying, since 65535 * 65535 would overflow an int.
        if (frame.indices.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height))
            throw std::invalid_argument("frame index data does not match its size");
        const bool local = !frame.localPalette.empty();
        if (local) CheckPalette(frame.localPalette, "local colour table");
        const std::size_t colours = local ? frame.localPalette.size() : image.palette.size();
        // Compared with the real palette size, not the padded one: 5 colours are written as 8
        // entries, but index 6 is still refused.
        for (std::uint8_t index : frame.indices)
            if (index >= colours) throw std::invalid_argument("colour index outside the colour table");

        const bool transparent = frame.transparentIndex >= 0;
        if (transparent || frame.delayCs != 0 || frame.disposal != Disposal::None || frame.forceControlExtension) {
            // The control extension must precede the image it applies to. Keep with transparency
            // gives flags 1 << 2 | 1 = 5, and a negative delay is written as 0.
            out.insert(out.end(), {0x21, 0xF9, 0x04});
            out.push_back(
                static_cast<std::uint8_t>((static_cast<int>(frame.disposal) & 7) << 2 | (transparent ? 1 : 0)));
            PutU16(out, std::clamp(frame.delayCs, 0, 65535));
            out.push_back(static_cast<std::uint8_t>(transparent ? frame.transparentIndex & 0xFF : 0));
            out.push_back(0);
        }

        out.push_back(0x2C);
        PutU16(out, frame.left);
        PutU16(out, frame.top);
        PutU16(out, frame.width);
        PutU16(out, frame.height);
        const int localBits = local ? TableBits(frame.localPalette.size()) : 0;
        out.push_back(static_cast<std::uint8_t>((local ? 0x80 | (localBits - 1) : 0) | (frame.interlaced ? 0x40 : 0)));
        if (local) PutColourTable(out, frame.localPalette);

        // The code size follows the table actually in use, so every index has a code.
        const int minCodeSize = MinCodeSizeFor(std::size_t{1} << (local ? localBits : globalBits));
        out.push_back(static_cast<std::uint8_t>(minCodeSize));
        // The reordered rows are a temporary that lives until EncodeLzw returns, so the span it
        // receives stays valid.
        const std::vector<std::uint8_t> codes =
            EncodeLzw(frame.interlaced ? Interlace(frame) : frame.indices, minCodeSize);
        // A length byte counts at most 255, so 600 code bytes become blocks of 255, 255 and 90. A
        // zero length would end the image data, so the loop writes no empty block.
        for (std::size_t pos = 0; pos < codes.size(); pos += 255) {
            const std::size_t n = std::min<std::size_t>(255, codes.size() - pos);
            out.push_back(static_cast<std::uint8_t>(n));
            out.insert(out.end(), codes.begin() + static_cast<std::ptrdiff_t>(pos),
                       codes.begin() + static_cast<std::ptrdiff_t>(pos + n));
        }
        out.push_back(0);  // block terminator
    }
    out.push_back(0x3B);  // trailer
    return out;
}

}  // namespace content
