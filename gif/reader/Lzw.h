#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace gif {

// What the decoder needs to know of the image it fills.
struct LzwImage {
    int width = 0;   // > 0
    int height = 0;  // > 0
    bool interlaced = false;
    bool transparent = false;  // also produce the mask
    std::uint8_t transparentIndex = 0;
};

// Called when an image row completes whose number is a progress row; gets the source offset
// the reading has reached. Returns false to stop decoding there (LzwResult::stopped).
class LzwProgress {
public:
    virtual ~LzwProgress() = default;
    virtual bool Report(std::size_t sourcePos) = 0;
};

struct LzwResult {
    std::size_t consumed = 0;  // source bytes read: code size byte, sub-blocks, terminator
    bool refused = false;      // minimum code size above kMaxMinCodeSize: only that byte was read
    bool stopped = false;      // the progress hook asked to stop: the rest of the image is index 0
};

// Decodes the image data of one GIF image: the minimum-code-size byte and the chain of data
// sub-blocks after it, up to and including the zero-length terminator.
//
// pixels receives height rows of PixelStride(width) bytes, top row first, padding 0; mask (for
// a transparent image only, else empty) height rows of MaskStride(width) bytes, top row first,
// most significant bit first, 1 where the pixel's index is the transparent index. Both spans
// must be exactly that size. Every byte of both is written. A frame that is not interlaced and
// whose width is a multiple of 4 is decoded straight into pixels.
//
// Never throws for bad data: every defect ends decoding early or is absorbed, and pixels never
// reached keep index 0 and no mask bit. Progress is reported only for images of more than
// 100000 pixels, after image rows 0, 64, 128, ... (width up to 320) or 0, 32, 64, ... (wider).
// One decoder can be reused for any number of images; its tables (about 80 KB, made at the first
// image that needs them: a very small image is decoded with tables on the stack) and buffers are
// kept between calls.
class LzwDecoder {
public:
    LzwDecoder();
    ~LzwDecoder();
    LzwDecoder(const LzwDecoder&) = delete;
    LzwDecoder& operator=(const LzwDecoder&) = delete;

    // Codes are at most 12 bits and start one bit wider than the minimum code size: a larger
    // one is refused and leaves the image at index 0.
    static constexpr int kMaxMinCodeSize = 11;

    LzwResult Decode(std::span<const std::uint8_t> source, const LzwImage& image, std::span<std::uint8_t> pixels,
                     std::span<std::uint8_t> mask, LzwProgress* progress = nullptr);

    static std::size_t PixelStride(int width) { return (static_cast<std::size_t>(width) + 3) & ~std::size_t{3}; }
    static std::size_t MaskStride(int width) { return (static_cast<std::size_t>(width) + 31) / 32 * 4; }

    // Position after the chain of data sub-blocks starting at pos (after its zero-length
    // terminator, or the end of source when it has none).
    static std::size_t SkipSubBlocks(std::span<const std::uint8_t> source, std::size_t pos);

    // Gives back the reused buffers larger than keepBytes (each counted alone), so one large
    // image does not keep its memory for the rest of the decoder's life.
    void Trim(std::size_t keepBytes);
    // Bytes the reused buffers hold now (the fixed tables not counted).
    std::size_t KeptBytes() const;

    struct State;  // tables and reused buffers, in the .cpp

private:
    std::unique_ptr<State> state_;
};

}  // namespace gif
