/*
 * Makes GIF bytes for tests, from single packed codes up to whole files. Image sends the pixel
 * indices through InterlaceRows if asked, then LzwEncode, then ImageData, which cuts the codes
 * into length-prefixed sub-blocks. The builder methods append to one buffer in call order and do
 * not check that order, so the caller decides whether the file is well formed. Screen has to
 * precede an Image without a local table, because it stores the colour depth that Image falls back
 * on.
 */
#include "GifBuilder.h"

#include <algorithm>
#include <memory>

namespace testsupport {

void CodeWriter::Put(int code, int width) {
    // Fewer than 8 bits are left over between calls, so a 12-bit code needs at most 19 of the 32.
    // For example, codes 4, 1 and 5 at width 3 make 0x14C: byte 0x4C goes out and one bit stays
    // behind.
    acc_ |= static_cast<std::uint32_t>(code) << bits_;
    bits_ += width;
    while (bits_ >= 8) {
        out_.push_back(static_cast<std::uint8_t>(acc_));
        acc_ >>= 8;
        bits_ -= 8;
    }
}

Bytes CodeWriter::Finish() const {
    Bytes out = out_;
    // The unused high bits of the last byte are zero. The members are left alone, so more codes
    // may still be put afterwards.
    if (bits_ > 0) out.push_back(static_cast<std::uint8_t>(acc_));
    return out;
}

// Each index must be below 1 << minCodeSize, otherwise it would be written as the clear code, the
// end code or a table entry.
Bytes LzwEncode(std::span<const std::uint8_t> indices, int minCodeSize) {
    // With minCodeSize 2, clear is 4, end is 5, the first free entry is 6 and codes start 3 bits
    // wide.
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    // child[code * 256 + index]: the code of string(code) + index, 0 when not defined.
    auto child = std::make_unique<std::uint16_t[]>(4096 * 256);
    std::fill_n(child.get(), 4096 * 256, std::uint16_t{0});
    // Remembers the slots that were filled, so a reset clears those few thousand and not the whole
    // table of about a million.
    std::vector<int> used;
    CodeWriter w;
    int width = minCodeSize + 1;
    int next = clear + 2;
    w.Put(clear, width);
    auto reset = [&] {
        for (int slot : used) child[static_cast<std::size_t>(slot)] = 0;
        used.clear();
        width = minCodeSize + 1;
        next = clear + 2;
    };
    // Code of the longest known string matching the input so far; -1 only until the first index is
    // read.
    int cur = -1;
    for (std::uint8_t v : indices) {
        if (cur < 0) {
            cur = v;
            continue;
        }
        const int slot = cur * 256 + v;
        if (child[static_cast<std::size_t>(slot)]) {
            cur = child[static_cast<std::size_t>(slot)];
            continue;
        }
        w.Put(cur, width);
        // Entry 4095 is the last that fits in 12 bits. Once it is taken, the next code written is
        // followed by a clear, and the table starts again.
        if (next < 4096) {
            child[static_cast<std::size_t>(slot)] = static_cast<std::uint16_t>(next);
            used.push_back(slot);
            // With minCodeSize 2, next goes 7, 8, 9 over the first three codes, and 9 > 8 makes
            // the fourth code 4 bits wide.
            ++next;
            // The decoder widens after defining the entry that reaches 2^width; it defines
            // one entry per code, one code behind the encoder.
            if (next > (1 << width) && width < 12) ++width;
        } else {
            // Written before reset, because the decoder still reads at the old width until it has
            // seen the clear code.
            w.Put(clear, width);
            reset();
        }
        cur = v;
    }
    if (cur >= 0) {
        w.Put(cur, width);
        // The decoder adds an entry for the last string too, so next is counted on here to give
        // the end code the width the decoder will use. Empty input skips this and yields only
        // clear and end.
        if (next < 4096) {
            ++next;
            if (next > (1 << width) && width < 12) ++width;
        }
    }
    w.Put(end, width);
    return w.Finish();
}

Bytes SubBlocks(std::span<const std::uint8_t> data, std::size_t blockSize, bool terminator) {
    Bytes out;
    // The length must fit one byte, and 0 would both read as the terminator and keep the loop from
    // advancing.
    blockSize = std::clamp<std::size_t>(blockSize, 1, 255);
    for (std::size_t i = 0; i < data.size(); i += blockSize) {
        const std::size_t n = std::min(blockSize, data.size() - i);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                   data.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    if (terminator) out.push_back(0);
    return out;
}

Bytes ImageData(int minCodeSize, std::span<const std::uint8_t> codeBytes, std::size_t blockSize) {
    Bytes out{static_cast<std::uint8_t>(minCodeSize)};
    const Bytes blocks = SubBlocks(codeBytes, blockSize);
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}

Bytes InterlaceRows(std::span<const std::uint8_t> pixels, int width, int height) {
    Bytes out;
    out.reserve(pixels.size());
    // The four passes for 8 rows give 0, then 4, then 2 6, then 1 3 5 7. pixels must hold width *
    // height indices.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
        for (int r = kStart[p]; r < height; r += kStep[p])
            out.insert(out.end(), pixels.begin() + static_cast<std::ptrdiff_t>(r) * width,
                       pixels.begin() + static_cast<std::ptrdiff_t>(r + 1) * width);
    return out;
}

namespace {
// Low byte first, as GIF stores its numbers; bits above the sixteenth are dropped.
void Put16(Bytes& out, int v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
}  // namespace

GifBuilder& GifBuilder::Header(std::string_view signature) {
    out_.insert(out_.end(), signature.begin(), signature.end());
    return *this;
}

GifBuilder& GifBuilder::Screen(int width, int height, int globalColorBits, const Bytes& palette) {
    Put16(out_, width);
    Put16(out_, height);
    globalBits_ = globalColorBits;
    // The size field holds the bit count less one: 2 bits give 0xF1 and a table of 4 colours, 12
    // bytes.
    out_.push_back(globalColorBits ? static_cast<std::uint8_t>(0x80 | 0x70 | (globalColorBits - 1)) : 0);
    out_.push_back(0);  // background colour index
    out_.push_back(0);  // pixel aspect ratio
    if (globalColorBits) {
        Bytes table = palette.empty() ? TestPalette(globalColorBits) : palette;
        // Pads with zeros or cuts to the declared size, since a reader would otherwise take the
        // following bytes for colours, or colours for blocks.
        table.resize(3u << globalColorBits);
        out_.insert(out_.end(), table.begin(), table.end());
    }
    return *this;
}

GifBuilder& GifBuilder::Control(const ControlSpec& c) {
    Raw({0x21, 0xF9, 4});
    // Disposal sits in bits 2 to 4 and the transparency flag in bit 0, so disposal 2 with
    // transparency gives 9.
    out_.push_back(static_cast<std::uint8_t>((c.disposal & 7) << 2 | (c.transparent ? 1 : 0)));
    Put16(out_, c.delay);
    out_.push_back(static_cast<std::uint8_t>(c.transparentIndex));
    out_.push_back(0);
    return *this;
}

GifBuilder& GifBuilder::Loop(int count) {
    // The 3 is the length of the data sub-block: the 1 and the two count bytes that follow. The 0
    // after them ends the extension.
    Raw({0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1});
    Put16(out_, count);
    out_.push_back(0);
    return *this;
}

GifBuilder& GifBuilder::Comment(std::string_view text) {
    Raw({0x21, 0xFE});
    const Bytes blocks = SubBlocks(Bytes(text.begin(), text.end()));
    out_.insert(out_.end(), blocks.begin(), blocks.end());
    return *this;
}

GifBuilder& GifBuilder::Image(const FrameSpec& f) {
    out_.push_back(0x2C);
    Put16(out_, f.left);
    Put16(out_, f.top);
    Put16(out_, f.width);
    Put16(out_, f.height);
    std::uint8_t packed = f.interlaced ? 0x40 : 0;
    if (f.localColorBits) packed |= static_cast<std::uint8_t>(0x80 | (f.localColorBits - 1));
    out_.push_back(packed);
    if (f.localColorBits) {
        Bytes table = f.localPalette.empty() ? TestPalette(f.localColorBits) : f.localPalette;
        table.resize(3u << f.localColorBits);
        out_.insert(out_.end(), table.begin(), table.end());
    }
    int bits = f.localColorBits ? f.localColorBits : std::max(globalBits_, 1);
    // GIF uses at least 2 here even for two-colour images. A value set in the frame is taken as it
    // is, even if it disagrees with the colour table.
    const int minCodeSize = f.minCodeSize ? f.minCodeSize : std::max(bits, 2);
    const Bytes order = f.interlaced ? InterlaceRows(f.pixels, f.width, f.height) : f.pixels;
    const Bytes codes = LzwEncode(order, minCodeSize);
    const Bytes data = ImageData(minCodeSize, codes, f.blockSize);
    out_.insert(out_.end(), data.begin(), data.end());
    return *this;
}

GifBuilder& GifBuilder::Raw(std::initializer_list<std::uint8_t> bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return *this;
}

GifBuilder& GifBuilder::Raw(std::span<const std::uint8_t> bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return *this;
}

GifBuilder& GifBuilder::Trailer() {
    out_.push_back(0x3B);
    return *this;
}

Bytes TestPalette(int bits) {
    Bytes p;
    const int n = 1 << bits;
    for (int i = 0; i < n; ++i) {
        p.push_back(static_cast<std::uint8_t>(i * 37 + 11));
        p.push_back(static_cast<std::uint8_t>(i * 91 + 7));
        // This channel alone differs for each i up to 255, which keeps the colours distinct even
        // where the wrapped products repeat.
        p.push_back(static_cast<std::uint8_t>(255 - i));
    }
    return p;
}

GifBuilder Start(std::string_view signature, int width, int height, int globalColorBits) {
    GifBuilder b;
    b.Header(signature).Screen(width, height, globalColorBits);
    return b;
}

FrameSpec Frame(int width, int height, std::uint8_t fill) {
    FrameSpec f;
    f.width = width;
    f.height = height;
    f.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
    return f;
}

}  // namespace testsupport
