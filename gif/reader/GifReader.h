#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "gif/reader/GifCompat.h"
#include "platform/core/Component.h"

namespace platform {
class TBitmap;
}

namespace gif {

class TGIFImage;

enum TGIFVersion { gvGIF87a, gvGIF89a };

// One image of a GIF file: its place on the logical screen, timing, palette and bitmaps.
class TGIFFrame : public platform::TObject {
public:
    explicit TGIFFrame(TGIFImage* image);
    ~TGIFFrame() override;
    TGIFFrame(const TGIFFrame&) = delete;
    TGIFFrame& operator=(const TGIFFrame&) = delete;
    const char* ClassName() const override { return "TGIFFrame"; }

    int Left = 0, Top = 0;
    int Width = 0, Height = 0;
    TGIFImage* Image;
    int ColorBits = 0;  // local colour table exponent 1..8; 0 with the global table
    int Delay = 0;      // milliseconds
    std::uint8_t Disposal = 0;
    bool OwnPalette = false;
    bool Interlaced = false;
    bool Transparent = false;
    std::uint8_t TransparentIndex = 0;
    // 256 RGB entries: the frame's own block or the decoded image's global palette.
    const std::uint8_t* Palette = nullptr;
    std::unique_ptr<platform::TBitmap> Bitmap;  // 8 bits per pixel, frame-sized
    std::unique_ptr<platform::TBitmap> Mask;    // 1 bit, white where transparent; Transparent only
    // Disposal method 3 only, made by the composer when it first draws the frame.
    std::unique_ptr<platform::TBitmap> SaveBitmap;
    std::unique_ptr<platform::TBitmap> SaveMask;  // monochrome

private:
    friend class GifReader;
    std::unique_ptr<std::array<std::uint8_t, 768>> ownPalette_;
};

// What a read found in a GIF file: its logical screen, colour tables and frames. A frame's
// Palette may point into globalPalette, so an image stays where it was made.
struct DecodedImage {
    DecodedImage();
    ~DecodedImage();
    DecodedImage(const DecodedImage&) = delete;
    DecodedImage& operator=(const DecodedImage&) = delete;

    // Frame index (1..kMaxFrames), or nullptr for an empty slot or a number out of range.
    TGIFFrame* Frame(int index) const;

    TGIFVersion version = gvGIF87a;
    int screenWidth = 0, screenHeight = 0;  // the header's size raised to cover every frame
    int frameCount = 0;                     // frames in slots 1..frameCount
    int loopCount = 1;                      // from the looping extension; 0 is endless
    int colorBits = 0;                      // the global table's exponent, raised by local ones
    bool anyTransparent = false;
    std::array<std::uint8_t, 768> globalPalette{};   // 256 RGB entries
    std::vector<std::unique_ptr<TGIFFrame>> frames;  // frameCount of them, at most kMaxFrames
};

// How a read ended: one status for each way a file can fail. Every status but Ok leaves the
// image discarded (see GifReader::Discard).
enum class ReadStatus : std::uint8_t {
    Ok,
    EmptyInput,                // no bytes at all
    NotGif,                    // no "GIF" signature
    HeaderCutShort,            // fewer than the header's 6 bytes
    ScreenDescriptorCutShort,  // the logical screen descriptor's 7 bytes cut short
    GlobalTableCutShort,       // the global colour table cut short
    GraphicControlCutShort,    // a graphic control record cut short (kShortGraphicControlFails)
    ImageDescriptorCutShort,   // an image descriptor's 10 bytes cut short
    ZeroSizedImage,            // an image of width or height 0
    FrameTooLarge,             // a frame of more pixels than ReadLimits::framePixels
    FramesTooLarge,            // frames of more pixels in all than ReadLimits::totalFramePixels
    ScreenTooLarge,            // a logical screen over ReadLimits::screenPixels, or a side over kMaxScreenSide
    OverBudget,                // bitmaps to read and show it past ReadLimits::bytes
    Stopped,                   // the observer asked to stop
    OutOfMemory,               // an allocation failed within the limits
};
// A short English phrase for the status ("not a GIF file", ...), one of its own for each.
const char* ToText(ReadStatus status);

// Sizes a file may make the reader (and a composer after it) allocate; see GifCompat.h.
struct ReadLimits {
    std::size_t framePixels = kMaxFramePixels;
    std::size_t totalFramePixels = kMaxTotalFramePixels;
    std::size_t screenPixels = kMaxScreenPixels;
    std::size_t bytes = kMaxImageBytes;  // ShownBytes of the whole image
};

// Bytes of the bitmaps one frame needs once read and shown: its 8-bit bitmap, its mask when
// transparent, and for disposal method 3 its 32-bit save bitmap and 1-bit save mask.
std::size_t FrameBytes(int width, int height, bool transparent, int disposal);
// Bytes of the composer's screen: 32 bits per pixel, and a 1-bit mask when some frame is transparent.
std::size_t ScreenBytes(int width, int height, bool anyTransparent);
// What an image read costs in all (every frame's FrameBytes and the ScreenBytes): the sum
// ReadLimits::bytes bounds.
std::size_t ShownBytes(const DecodedImage& image);

// Told how far a read has got, at every block and every 32 or 64 rows of a large image.
class ReadObserver {
public:
    virtual ~ReadObserver() = default;
    // position: bytes of the input read so far. Returns false to stop the read (Stopped).
    // Must not throw. A frame being decoded shows empty bitmaps until it is complete.
    virtual bool Progress(std::size_t position, std::size_t size) = 0;
};

struct ReadOptions {
    bool firstImageOnly = false;       // stop after the first image
    TGIFImage* owner = nullptr;        // what each frame's Image names
    ReadObserver* observer = nullptr;  // none: no progress, frames filled in place
};

// Reads GIF files (87a and 89a) into frames with 8-bit bitmaps and 1-bit masks. Nothing throws:
// bad data and a failed allocation end in a status. A reader keeps its scratch state (LZW tables,
// bitmap prototypes) between reads, and a read takes over the frames already in the image, so
// reading pictures of the same sizes into one image allocates no new pixel blocks. One thread at
// a time per reader.
class GifReader {
public:
    GifReader();
    ~GifReader();
    GifReader(const GifReader&) = delete;
    GifReader& operator=(const GifReader&) = delete;

    void SetLimits(const ReadLimits& limits);
    const ReadLimits& Limits() const;

    // Replaces image's frames with those of the GIF in bytes (read from its first byte; the
    // bytes are not kept). On Ok the screen size covers every frame. On any other status the
    // image is discarded; its version, screen size and global palette stay as the read left them.
    // A file cut short in image data, a local colour table or an extension other than a graphic
    // control is read as far as it goes (pixels not reached index 0, colours missing black).
    ReadStatus Read(std::span<const std::uint8_t> bytes, DecodedImage& image, const ReadOptions& options = {});

    // Bytes of the buffers kept for the next read (decoder scratch, a spare pixel block); after
    // any read each of them is at most kMaxKeptScratchBytes.
    std::size_t KeptBytes() const;

    // Empties image: no frames, loop count 1, colour bits 0, nothing transparent. Its version,
    // screen size and global palette stay. Frame 1's pixel block is kept for the next read
    // unless it is larger than kMaxKeptScratchBytes.
    void Discard(DecodedImage& image);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace gif
