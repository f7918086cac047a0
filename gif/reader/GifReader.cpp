#include "gif/reader/GifReader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "gif/reader/Lzw.h"
#include "platform/core/System.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PixelPool.h"

namespace gif {

using platform::TBitmap;

namespace {

int Le16(const std::uint8_t* p) { return p[0] | p[1] << 8; }

// Fixed sizes of the blocks the reader needs whole.
constexpr std::size_t kHeaderBytes = 6;            // "GIF" and the version
constexpr std::size_t kScreenDescriptorBytes = 7;  // size, packed byte, background, aspect
constexpr std::size_t kImageDescriptorBytes = 10;  // separator, place, size, packed byte

// What starts each block, and the labels of the extensions the reader knows.
constexpr std::uint8_t kExtensionIntroducer = 0x21;  // '!'
constexpr std::uint8_t kImageSeparator = 0x2C;       // ','
constexpr std::uint8_t kTrailer = 0x3B;              // ';'
constexpr std::uint8_t kPlainTextLabel = 0x01;
constexpr std::uint8_t kGraphicControlLabel = 0xF9;
constexpr std::uint8_t kCommentLabel = 0xFE;
constexpr std::uint8_t kApplicationLabel = 0xFF;
// The application extension that gives the loop count: identifier and authentication code.
constexpr char kLoopingApplication[] = "NETSCAPE2.0";

// The reading position in the input. Reads copy what is there; the exact ones report whether
// all of it was.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t Pos() const { return pos_; }
    std::size_t Size() const { return bytes_.size(); }
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }
    void SetPos(std::size_t pos) { pos_ = std::min(pos, bytes_.size()); }

    // Up to count bytes; returns how many there were.
    std::size_t Read(std::uint8_t* out, std::size_t count) {
        const std::size_t n = std::min(count, bytes_.size() - pos_);
        if (n) std::memcpy(out, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    bool ReadExact(std::uint8_t* out, std::size_t count) { return Read(out, count) == count; }
    // count bytes where they lie (not copied: reading back bytes just copied stalls), or nullptr
    // when fewer remain, the position then at the end as after a short read.
    const std::uint8_t* Take(std::size_t count) {
        if (bytes_.size() - pos_ < count) {
            pos_ = bytes_.size();
            return nullptr;
        }
        const std::uint8_t* p = bytes_.data() + pos_;
        pos_ += count;
        return p;
    }
    // One length byte; 0 when the input has ended.
    std::uint8_t Length() {
        std::uint8_t n = 0;
        Read(&n, 1);
        return n;
    }
    void Skip(std::size_t count) { SetPos(pos_ + std::min(count, bytes_.size() - pos_)); }
    // Data sub-blocks up to the zero length; a length byte past the end counts as zero.
    void SkipSubBlocks() { pos_ = LzwDecoder::SkipSubBlocks(bytes_, pos_); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// The formats of frame bitmaps, made once: every reader's bitmaps are made like them.
const TBitmap& EmptyIndexedModel() {
    static const std::unique_ptr<TBitmap> model = [] {
        auto b = std::make_unique<TBitmap>();
        b->SetPixelFormat(platform::pf8bit);
        return b;
    }();
    return *model;
}

const TBitmap& MaskModel() {
    static const std::unique_ptr<TBitmap> model = [] {
        auto b = std::make_unique<TBitmap>();
        b->SetPixelFormat(platform::pf1bit);
        return b;
    }();
    return *model;
}

// The prototype of the last global colour table read on this thread, with that table (RGB): a
// new reader of a picture with the same table, as a series of pictures has, builds none.
struct GlobalPrototype {
    TBitmap bitmap;
    std::array<std::uint8_t, 768> palette;
    int count = 0;                 // 0: not made yet
    std::uint64_t generation = 1;  // counts the builds from 1
};
GlobalPrototype& LastGlobalPrototype() {
    thread_local GlobalPrototype last;
    return last;
}

// An empty bitmap for a frame to show while its own is filled: the one kept, or a new one.
std::unique_ptr<TBitmap> TakeBlank(std::unique_ptr<TBitmap>& kept) {
    return kept ? std::move(kept) : std::make_unique<TBitmap>();
}

// Keeps a blank for the next frame, empty again whatever an observer did to it.
void KeepBlank(std::unique_ptr<TBitmap>& kept, std::unique_ptr<TBitmap> blank, const TBitmap& empty) {
    blank->ResetState();
    blank->Assign(&empty);
    kept = std::move(blank);
}

}  // namespace

const char* ToText(ReadStatus status) {
    switch (status) {
        case ReadStatus::Ok: return "read";
        case ReadStatus::EmptyInput: return "no bytes";
        case ReadStatus::NotGif: return "not a GIF file";
        case ReadStatus::HeaderCutShort: return "the header cut short";
        case ReadStatus::ScreenDescriptorCutShort: return "the logical screen descriptor cut short";
        case ReadStatus::GlobalTableCutShort: return "the global colour table cut short";
        case ReadStatus::GraphicControlCutShort: return "a graphic control extension cut short";
        case ReadStatus::ImageDescriptorCutShort: return "an image descriptor cut short";
        case ReadStatus::ZeroSizedImage: return "an image of zero width or height";
        case ReadStatus::FrameTooLarge: return "a frame over the reader's pixel limit";
        case ReadStatus::FramesTooLarge: return "frames over the reader's pixel limit for all frames";
        case ReadStatus::ScreenTooLarge: return "a logical screen over the reader's limits";
        case ReadStatus::OverBudget: return "bitmaps over the reader's memory budget";
        case ReadStatus::Stopped: return "stopped by its observer";
        case ReadStatus::OutOfMemory: return "out of memory";
    }
    return "unknown status";
}

// ---- TGIFFrame, DecodedImage ----

TGIFFrame::TGIFFrame(TGIFImage* image) : Image(image), Bitmap(std::make_unique<TBitmap>()) {}

TGIFFrame::~TGIFFrame() {
    Mask.reset();
    SaveMask.reset();
    SaveBitmap.reset();
    ownPalette_.reset();
    Bitmap.reset();
}

DecodedImage::DecodedImage() = default;
DecodedImage::~DecodedImage() {
    // Frames go last to first, as the control's Clear frees them.
    while (!frames.empty()) frames.pop_back();
}

namespace {

std::size_t Stride(int width, int bitsPerPixel) {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 31) / 32 * 4;
}

}  // namespace

std::size_t FrameBytes(int width, int height, bool transparent, int disposal) {
    const std::size_t row = Stride(width, 8) + (transparent ? Stride(width, 1) : 0) +
                            (disposal == 3 ? Stride(width, 32) + Stride(width, 1) : 0);
    return row * static_cast<std::size_t>(height);
}

std::size_t ScreenBytes(int width, int height, bool anyTransparent) {
    return (Stride(width, 32) + (anyTransparent ? Stride(width, 1) : 0)) * static_cast<std::size_t>(height);
}

std::size_t ShownBytes(const DecodedImage& image) {
    std::size_t bytes = ScreenBytes(image.screenWidth, image.screenHeight, image.anyTransparent);
    for (int i = 1; i <= image.frameCount; ++i) {
        const TGIFFrame& f = *image.Frame(i);
        bytes += FrameBytes(f.Width, f.Height, f.Transparent, f.Disposal);
    }
    return bytes;
}

TGIFFrame* DecodedImage::Frame(int index) const {
    if (index < 1 || static_cast<std::size_t>(index) > frames.size()) return nullptr;
    return frames[static_cast<std::size_t>(index - 1)].get();
}

// ---- GifReader ----

struct GifReader::State {
    // User-provided: make_unique would otherwise zero the whole block before the members are set.
    State() {}  // NOLINT
    ReadLimits limits;
    LzwDecoder decoder;
    std::size_t totalFramePixels = 0;
    // What the frames read so far cost (FrameBytes), and the logical screen covering them.
    std::size_t frameBytes = 0;
    int screenWidth = 0, screenHeight = 0;
    // Empty bitmaps of the frame formats, shared into new frame bitmaps (see BuildFrameBitmap).
    TBitmap localPrototype;  // for frames with a table of their own (see BuildFrameBitmap)
    // The last global prototype's build this read found its global table in (0: none yet).
    std::uint64_t globalTableChecked = 0;
    std::unique_ptr<TBitmap> spareBitmap;  // a former frame 1 bitmap, see Discard
    // Empty bitmaps a frame shows while its own are filled (observer only), kept between frames.
    std::unique_ptr<TBitmap> blankBitmap, blankMask;
    const TBitmap noImage;
    // The last read's frames while a read runs, last frame first; empty between reads.
    std::vector<std::unique_ptr<TGIFFrame>> framePool;
    // Small pixel blocks of an animation's later frames, carved from shared chunks: a fresh
    // read of many sprites pays a few allocations instead of two per frame. Retired after
    // every read, so that a reader keeps none of it.
    platform::PixelPool pixelPool;

    ReadStatus ReadAll(Cursor& in, DecodedImage& image, const ReadOptions& options);
    ReadStatus ReadImageBlock(TGIFFrame& frame, Cursor& in, DecodedImage& image, const std::uint8_t* control,
                              const ReadOptions& options);
    std::span<std::uint8_t> BuildFrameBitmap(TBitmap& target, int width, int height, int bitsPerPixel,
                                             const std::uint8_t* palette, int count, const DecodedImage& image,
                                             platform::PixelPool* pool);
    std::unique_ptr<TGIFFrame> TakeFrame(TGIFImage* owner);
    void Recycle(DecodedImage& image);
    void Empty(DecodedImage& image);
};

GifReader::GifReader() : state_(std::make_unique<State>()) {}
GifReader::~GifReader() = default;

void GifReader::SetLimits(const ReadLimits& limits) { state_->limits = limits; }

std::size_t GifReader::KeptBytes() const {
    const State& s = *state_;
    return s.decoder.KeptBytes() + (s.spareBitmap ? s.spareBitmap->Bits().size() : 0);
}
const ReadLimits& GifReader::Limits() const { return state_->limits; }

void GifReader::Discard(DecodedImage& image) {
    // Frame 1's bitmap is kept for the next read, whose frame 1 reuses its pixel block when the
    // size matches (unless someone still shares the image): a large picture read again then
    // faults in no new pages.
    State& s = *state_;
    if (!image.frames.empty() && image.frames[0] && image.frames[0]->Bitmap && !s.spareBitmap &&
        image.frames[0]->Bitmap->Bits().size() <= kMaxKeptScratchBytes) {
        s.spareBitmap = std::move(image.frames[0]->Bitmap);
        s.spareBitmap->ResetState();
    }
    s.Empty(image);
}

void GifReader::State::Empty(DecodedImage& image) {
    while (!image.frames.empty()) image.frames.pop_back();
    image.frameCount = 0;
    image.loopCount = 1;
    image.colorBits = 0;
    image.anyTransparent = false;
}

void GifReader::State::Recycle(DecodedImage& image) {
    // Their objects and same-sized pixel blocks serve the new frames: an animation read again
    // allocates nothing per frame.
    framePool.clear();
    for (auto it = image.frames.rbegin(); it != image.frames.rend(); ++it)
        if (*it) framePool.push_back(std::move(*it));
    Empty(image);
}

ReadStatus GifReader::Read(std::span<const std::uint8_t> bytes, DecodedImage& image, const ReadOptions& options) {
    State& s = *state_;
    ReadStatus status;
    try {
        s.Recycle(image);
        Cursor in(bytes);
        status = s.ReadAll(in, image, options);
    } catch (const std::bad_alloc&) {
        status = ReadStatus::OutOfMemory;
    }
    // Former frames not taken over are freed, whatever way the read ended.
    s.framePool.clear();
    s.pixelPool.Retire();
    if (status != ReadStatus::Ok) Discard(image);
    s.decoder.Trim(kMaxKeptScratchBytes);
    return status;
}

ReadStatus GifReader::State::ReadAll(Cursor& in, DecodedImage& image, const ReadOptions& options) {
    totalFramePixels = 0;
    frameBytes = 0;
    globalTableChecked = 0;
    if (in.Size() == 0) return ReadStatus::EmptyInput;
    ReadObserver* const observer = options.observer;
    auto progress = [&] { return !observer || observer->Progress(in.Pos(), in.Size()); };

    const std::uint8_t* const header = in.Take(kHeaderBytes);
    if (!header) return ReadStatus::HeaderCutShort;
    if (header[0] != 'G' || header[1] != 'I' || header[2] != 'F') return ReadStatus::NotGif;
    // Only the fifth byte is looked at: "GIFx9z" is a GIF89a.
    image.version = header[4] == '9' ? gvGIF89a : gvGIF87a;

    const std::uint8_t* const lsd = in.Take(kScreenDescriptorBytes);
    if (!lsd) return ReadStatus::ScreenDescriptorCutShort;
    screenWidth = Le16(lsd);
    screenHeight = Le16(lsd + 2);
    if (lsd[4] & 0x80) {
        image.colorBits = (lsd[4] & 7) + 1;
        const std::size_t bytes = std::size_t{3} << image.colorBits;
        if (!in.ReadExact(image.globalPalette.data(), bytes)) return ReadStatus::GlobalTableCutShort;
        // Entries past the file's table are only reached by frames counted with a larger
        // local table; they read as black.
        std::fill(image.globalPalette.begin() + static_cast<std::ptrdiff_t>(bytes), image.globalPalette.end(), 0);
    } else {
        image.globalPalette.fill(0);
    }

    std::uint8_t control[kGraphicControlRecordBytes] = {};  // the graphic control record, until the next image
    std::uint8_t intro[2] = {};                             // a short read at the very end keeps the old second byte
    while (!in.AtEnd()) {
        if (!progress()) return ReadStatus::Stopped;
        if (in.Size() - in.Pos() >= 2) {
            const std::uint8_t* two = in.Take(2);
            intro[0] = two[0];
            intro[1] = two[1];
        } else {
            intro[0] = in.Length();
        }
        if (intro[0] == kExtensionIntroducer) {
            switch (intro[1]) {
                case kPlainTextLabel:  // its header block, then its text sub-blocks
                    in.Skip(in.Length());
                    in.SkipSubBlocks();
                    break;
                case kGraphicControlLabel:
                    if (!in.ReadExact(control, sizeof control) && kShortGraphicControlFails)
                        return ReadStatus::GraphicControlCutShort;
                    break;
                case kCommentLabel: in.SkipSubBlocks(); break;
                case kApplicationLabel: {  // identifier and authentication code, then data
                    std::uint8_t id[256] = {};
                    in.Read(id, in.Length());
                    std::uint8_t n = in.Length();
                    if (std::memcmp(id, kLoopingApplication, sizeof kLoopingApplication - 1) == 0) {
                        std::uint8_t block[256] = {};
                        in.Read(block, n);
                        image.loopCount = Le16(block + 1);
                        n = in.Length();
                    }
                    if (n != 0) {
                        in.Skip(n);
                        in.SkipSubBlocks();
                    }
                    break;
                }
                default:
                    if (kSkipUnknownExtensionData) in.SkipSubBlocks();
                    break;
            }
        } else if (intro[0] == kImageSeparator) {
            in.SetPos(in.Pos() - sizeof intro);  // back on the separator
            if (image.frameCount == kMaxFrames) break;
            ++image.frameCount;
            image.frames.push_back(TakeFrame(options.owner));
            auto& slot = image.frames.back();
            const ReadStatus status = ReadImageBlock(*slot, in, image, control, options);
            if (status == ReadStatus::ZeroSizedImage || status == ReadStatus::FrameTooLarge ||
                status == ReadStatus::FramesTooLarge || status == ReadStatus::OverBudget) {
                // The rest of the file is given up: the last report says 100 percent.
                in.SetPos(in.Size());
                progress();
                return status;
            }
            if (status != ReadStatus::Ok) return status;
            image.colorBits = std::max(image.colorBits, slot->ColorBits);
            image.anyTransparent = image.anyTransparent || slot->Transparent;
            if (options.firstImageOnly) {
                in.SetPos(in.Size());
                break;
            }
            std::memset(control, 0, sizeof control);
        } else if (intro[0] == kTrailer) {
            break;
        }
    }

    if (!progress()) return ReadStatus::Stopped;
    // The logical screen covers every frame.
    long long sw = Le16(lsd), sh = Le16(lsd + 2);
    for (int i = 0; i < image.frameCount; ++i) {
        const TGIFFrame& f = *image.frames[static_cast<std::size_t>(i)];
        sw = std::max<long long>(sw, f.Left + f.Width);
        sh = std::max<long long>(sh, f.Top + f.Height);
    }
    if (static_cast<unsigned long long>(sw * sh) > limits.screenPixels || sw > kMaxScreenSide || sh > kMaxScreenSide)
        return ReadStatus::ScreenTooLarge;
    image.screenWidth = static_cast<int>(sw);
    image.screenHeight = static_cast<int>(sh);
    // Each frame was held to the budget as it came; a file without frames has only its screen.
    if (ShownBytes(image) > limits.bytes) return ReadStatus::OverBudget;
    return ReadStatus::Ok;
}

std::unique_ptr<TGIFFrame> GifReader::State::TakeFrame(TGIFImage* owner) {
    if (framePool.empty()) {
        auto frame = std::make_unique<TGIFFrame>(owner);
        if (spareBitmap) frame->Bitmap = std::move(spareBitmap);
        return frame;
    }
    std::unique_ptr<TGIFFrame> frame = std::move(framePool.back());
    framePool.pop_back();
    // Nothing of the former frame shows: its fields are set anew by ReadImageBlock, its
    // bitmaps keep only their pixel blocks, which NewImage reuses when unshared and of the
    // same size.
    TGIFFrame& f = *frame;
    f.Left = f.Top = f.Width = f.Height = 0;
    f.Image = owner;
    f.ColorBits = f.Delay = 0;
    f.Disposal = 0;
    f.OwnPalette = f.Interlaced = f.Transparent = false;
    f.TransparentIndex = 0;
    f.Palette = nullptr;
    if (f.Bitmap)
        f.Bitmap->ResetState();
    else
        f.Bitmap = std::make_unique<TBitmap>();
    if (f.Mask) f.Mask->ResetState();
    f.SaveBitmap.reset();
    f.SaveMask.reset();
    return frame;
}

namespace {

// Reports decoding progress at the reader's position in the input.
class DecodeProgress : public LzwProgress {
public:
    DecodeProgress(ReadObserver* observer, std::size_t base, std::size_t size)
        : observer_(observer), base_(base), size_(size) {}
    bool Report(std::size_t sourcePos) override { return observer_->Progress(base_ + sourcePos, size_); }

private:
    ReadObserver* observer_;
    std::size_t base_, size_;
};

}  // namespace

ReadStatus GifReader::State::ReadImageBlock(TGIFFrame& frame, Cursor& in, DecodedImage& image,
                                            const std::uint8_t* control, const ReadOptions& options) {
    const std::uint8_t* const d = in.Take(kImageDescriptorBytes);
    if (!d) return ReadStatus::ImageDescriptorCutShort;
    frame.Left = Le16(d + 1);
    frame.Top = Le16(d + 3);
    frame.Width = Le16(d + 5);
    frame.Height = Le16(d + 7);
    if (frame.Width == 0 || frame.Height == 0) return ReadStatus::ZeroSizedImage;
    const std::size_t pixels = static_cast<std::size_t>(frame.Width) * static_cast<std::size_t>(frame.Height);
    if (pixels > limits.framePixels) return ReadStatus::FrameTooLarge;
    if (totalFramePixels + pixels > limits.totalFramePixels) return ReadStatus::FramesTooLarge;
    // The whole image as it stands with this frame, its screen grown to cover it, within the
    // budget before anything of the frame is allocated.
    const int disposal = (control[1] >> 2) & 7;
    // A GIF87a file never has a transparent frame.
    const bool transparent = (control[1] & 1) != 0 && image.version == gvGIF89a;
    const std::size_t cost = FrameBytes(frame.Width, frame.Height, transparent, disposal > 3 ? 2 : disposal);
    const int sw = std::max(screenWidth, frame.Left + frame.Width),
              sh = std::max(screenHeight, frame.Top + frame.Height);
    if (frameBytes + cost + ScreenBytes(sw, sh, image.anyTransparent || transparent) > limits.bytes)
        return ReadStatus::OverBudget;
    totalFramePixels += pixels;
    frameBytes += cost;
    screenWidth = sw;
    screenHeight = sh;

    const std::uint8_t packed = d[9];
    if (packed & 0x80) {
        frame.OwnPalette = true;
        frame.ColorBits = (packed & 7) + 1;
        if (!frame.ownPalette_) frame.ownPalette_ = std::make_unique<std::array<std::uint8_t, 768>>();
        frame.ownPalette_->fill(0);
        in.Read(frame.ownPalette_->data(), std::size_t{3} << frame.ColorBits);  // a short table stays 0
        frame.Palette = frame.ownPalette_->data();
    } else {
        frame.OwnPalette = false;
        frame.ownPalette_.reset();
        frame.Palette = image.globalPalette.data();
        frame.ColorBits = 0;
    }
    frame.Interlaced = (packed & 0x40) != 0;

    frame.Disposal = static_cast<std::uint8_t>(disposal > 3 ? 2 : disposal);
    frame.Delay = Le16(control + 2) * 10;
    frame.Transparent = transparent;
    frame.TransparentIndex = control[4];
    if (!frame.Transparent) frame.Mask.reset();
    if (frame.Transparent && !frame.Mask) frame.Mask = std::make_unique<TBitmap>();

    // An observer may look at the frame while its data is decoded: the frame then shows empty
    // bitmaps until its pixels are complete, and its own bitmaps (with their pixel blocks) are
    // filled aside. Without an observer they are filled in place.
    std::unique_ptr<TBitmap> bitmapAside, maskAside;
    if (options.observer) {
        bitmapAside = std::exchange(frame.Bitmap, TakeBlank(blankBitmap));
        if (frame.Transparent) maskAside = std::exchange(frame.Mask, TakeBlank(blankMask));
    }
    TBitmap& bitmap = bitmapAside ? *bitmapAside : *frame.Bitmap;
    const int count = 1 << (frame.OwnPalette ? frame.ColorBits : image.colorBits);
    // A single picture gets blocks of its own; the pool serves the frames after the first.
    platform::PixelPool* const pool = image.frameCount > 1 ? &pixelPool : nullptr;
    const std::span<std::uint8_t> pixelBits =
        BuildFrameBitmap(bitmap, frame.Width, frame.Height, 8, frame.Palette, count, image, pool);
    std::span<std::uint8_t> maskBits;
    if (frame.Transparent)
        maskBits = BuildFrameBitmap(maskAside ? *maskAside : *frame.Mask, frame.Width, frame.Height, 1, nullptr, 2,
                                    image, pool);

    const LzwImage lzwImage{frame.Width, frame.Height, frame.Interlaced, frame.Transparent, frame.TransparentIndex};
    const std::size_t base = in.Pos();
    DecodeProgress progress(options.observer, base, in.Size());
    const LzwResult result =
        decoder.Decode(in.Bytes().subspan(base), lzwImage, pixelBits, maskBits, options.observer ? &progress : nullptr);
    if (bitmapAside) KeepBlank(blankBitmap, std::exchange(frame.Bitmap, std::move(bitmapAside)), noImage);
    if (maskAside) KeepBlank(blankMask, std::exchange(frame.Mask, std::move(maskAside)), noImage);
    if (result.stopped) return ReadStatus::Stopped;
    std::size_t end = base + result.consumed;
    if (result.refused && kSkipRefusedImageData) end = LzwDecoder::SkipSubBlocks(in.Bytes(), end);
    in.SetPos(end);
    return ReadStatus::Ok;
}

std::span<std::uint8_t> GifReader::State::BuildFrameBitmap(TBitmap& target, int width, int height, int bitsPerPixel,
                                                           const std::uint8_t* palette, int count,
                                                           const DecodedImage& image, platform::PixelPool* pool) {
    // The same bitmap as a BMP with this colour table would give (rows stored top-down), made in one
    // allocation from a prototype of the format and table; the decoder writes every byte.
    const TBitmap* model;
    if (bitsPerPixel == 1) {
        model = &MaskModel();
    } else {
        const bool global = palette == image.globalPalette.data();
        GlobalPrototype& last = LastGlobalPrototype();
        TBitmap& prototype = global ? last.bitmap : localPrototype;
        // A read's global table stays as it is: it is compared once per read (and again only
        // when another read on this thread, from an observer, built the prototype anew).
        if (!global || last.count != count ||
            (globalTableChecked != last.generation &&
             std::memcmp(last.palette.data(), palette, 3 * static_cast<std::size_t>(count)) != 0)) {
            std::vector<platform::TRGBQuad> table(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                table[static_cast<std::size_t>(i)] = {palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0};
            if (prototype.PixelFormat() != platform::pf8bit) prototype.Assign(&EmptyIndexedModel());
            prototype.SetColorTable(std::move(table));
            if (global) {
                last.count = count;
                std::memcpy(last.palette.data(), palette, 3 * static_cast<std::size_t>(count));
                ++last.generation;
            }
        }
        if (global) globalTableChecked = last.generation;
        model = &prototype;
    }
    // Top row first, as the decoder produces them.
    target.NewImage(width, height, *model, TBitmap::TNewPixels::Uninitialised, TBitmap::TRowOrder::TopDown, pool);
    const std::span<std::uint8_t> bits = target.WritableBits();
    // The decoder writes it all straight away: a large one's pages come in one call, not a fault each.
    platform::sys::PrefaultForWriting(bits.data(), bits.size());
    return bits;
}

}  // namespace gif
