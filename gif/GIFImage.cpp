#include "gif/GIFImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <utility>
#include <vector>

#include "components/TimerEx.h"
#include "gif/Lzw.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streaming.h"
#include "platform/graphics/Bitmap.h"
#include "platform/services/Folders.h"

namespace gif {

using platform::TBitmap;
using platform::TMemoryStream;
using platform::TStream;

namespace {

const bool kRegistered = (platform::RegisterClass<TGIFImage>("TGIFImage"), true);

const std::vector<platform::TEnumName> kPriorities = {{platform::tpIdle, "tpIdle"},
                                                      {platform::tpLowest, "tpLowest"},
                                                      {platform::tpLower, "tpLower"},
                                                      {platform::tpNormal, "tpNormal"},
                                                      {platform::tpHigher, "tpHigher"},
                                                      {platform::tpHighest, "tpHighest"},
                                                      {platform::tpTimeCritical, "tpTimeCritical"}};

int Le16(const std::uint8_t* p) { return p[0] | p[1] << 8; }

// Skips data sub-blocks up to the zero length; a length byte past the end counts as zero.
void SkipSubBlocks(TMemoryStream& s) {
    const auto size = static_cast<std::size_t>(s.Size());
    const auto pos = static_cast<std::size_t>(s.Position());
    s.SetPosition(static_cast<std::int64_t>(LzwDecoder::SkipSubBlocks({s.Memory(), size}, std::min(pos, size))));
}

// Reads one length byte; 0 when the stream has ended.
std::uint8_t ReadLength(TStream& s) {
    std::uint8_t n = 0;
    s.Read(&n, 1);
    return n;
}

// An empty bitmap for a frame to show while its own is filled: the one kept, or a new one.
std::unique_ptr<TBitmap> TakeBlank(std::unique_ptr<TBitmap>& kept) {
    return kept ? std::move(kept) : std::make_unique<TBitmap>();
}

// Keeps a blank for the next frame, empty again whatever a progress handler did to it.
void KeepBlank(std::unique_ptr<TBitmap>& kept, std::unique_ptr<TBitmap> blank, const TBitmap& empty) {
    blank->ResetState();
    blank->Assign(&empty);
    kept = std::move(blank);
}

// Moves forward by count bytes, at most to the end.
void Skip(TMemoryStream& s, std::size_t count) {
    const std::int64_t size = s.Size();
    s.SetPosition(std::min(size, s.Position() + static_cast<std::int64_t>(count)));
}

}  // namespace

// ---- TGIFFrame ----

TGIFFrame::TGIFFrame(TGIFImage* image) : Image(image), Bitmap(std::make_unique<TBitmap>()) {}

TGIFFrame::~TGIFFrame() {
    Mask.reset();
    SaveMask.reset();
    SaveBitmap.reset();
    ownPalette_.reset();
    Bitmap.reset();
}

// ---- TGIFImage ----

TGIFImage::TGIFImage(platform::TComponent* owner)
    : TGIFImageBase(owner),
      decoder_(std::make_unique<LzwDecoder>()),
      frame1Bitmap_(std::make_unique<TBitmap>()),
      frame1Mask_(std::make_unique<TBitmap>()),
      noImage_(std::make_unique<TBitmap>()) {
    SetBounds(Left(), Top(), 105, 105);
    SetControlStyle(ControlStyle() - platform::TControlStyle{platform::csOpaque} +
                    platform::TControlStyle{platform::csReplicatable});
    CreateTimer();
}

TGIFImage::~TGIFImage() {
    DropFrame1Work();
    ClearFrames();
    FreeComponent(FTimer);
    FTimer = nullptr;
    FStillBitmap.reset();
    FScreenMask.reset();
    FScreenBuffer.reset();
}

TGIFFrame* TGIFImage::Frames(int index) const {
    if (index < 1 || index > kMaxFrames) return nullptr;
    return FFrames[static_cast<std::size_t>(index - 1)].get();
}

// ---- loading ----

bool TGIFImage::LoadFromFile(const std::string& fileName) {
    const std::string path = platform::ResolveCaseInsensitive(fileName);
    std::error_code ec;
    // A folder is no file of that name.
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status) || std::filesystem::is_directory(status)) {
        FLastError = geFileNotFound;
        return false;
    }
    FWorkStream.LoadFromFile(path);
    return ParseWorkStream();
}

bool TGIFImage::LoadFromStream(TStream& stream) {
    FWorkStream.LoadFromStream(stream);
    return ParseWorkStream();
}

bool TGIFImage::ParseWorkStream() {
    try {
        if (!ParseStream()) platform::Abort();
    } catch (const platform::Exception&) {
        Reset();
        return false;
    } catch (const std::bad_alloc&) {
        // Out of memory within the size limits: the file is as unloadable as a broken one.
        FLastError = geInvalidData;
        Reset();
        return false;
    }
    FLastError = geNone;
    return true;
}

void TGIFImage::Clear() {
    EnsureScreen();  // the screen stays, as the frames left it
    ClearFrames();
}

void TGIFImage::ClearFrames(bool forReuse) {
    FEmpty = true;
    SetTimerEnabled(false);
    framePool_.clear();
    if (forReuse) {
        // Their objects and same-sized pixel blocks serve the new frames: an animation loaded
        // again allocates nothing per frame.
        for (int i = FFrameCount; i >= 1; --i)
            if (auto& f = FFrames[static_cast<std::size_t>(i - 1)]) framePool_.push_back(std::move(f));
    }
    // Frame 1's bitmap is kept for the next load, whose frame 1 reuses its pixel block when the
    // size matches (unless someone still shares the image): a large picture loaded again
    // then faults in no new pages.
    if (FFrames[0] && FFrames[0]->Bitmap && !spareBitmap_) {
        spareBitmap_ = std::move(FFrames[0]->Bitmap);
        spareBitmap_->ResetState();
    }
    for (int i = kMaxFrames; i >= 1; --i) FFrames[static_cast<std::size_t>(i - 1)].reset();
    FDataStream.SetSize(0);  // emptied; its buffer is kept for the next load
    FWorkStream.SetPosition(0);
    FFrameCount = 0;
    FCurrentFrame = 1;
    FLoopCount = 1;
    FLoopsDone = 1;
    FFirstTick = true;
    FKeepOnProcessing = true;
    FColorBits = 0;
    FAnyTransparent = false;
    FStillBitmap.reset();
}

void TGIFImage::Reset() {
    DropFrame1Work();
    ClearFrames();
    screenWork_ = ScreenWork::None;
    FScreenMask.reset();
    FScreenBuffer.reset();
    UpdateOpacity();
    Invalidate();
}

TBitmap* TGIFImage::GetStillBitmap() {
    if (FEmpty || FFrameCount == 0) return nullptr;
    if (!FStillBitmap) {
        FStillBitmap = std::make_unique<TBitmap>();
        FStillBitmap->Assign(FFrames[0]->Bitmap.get());
    }
    return FStillBitmap.get();
}

void TGIFImage::Progress() {
    if (!OnProgress) return;
    const std::int64_t pos = FWorkStream.Position();
    const std::int64_t size = FWorkStream.Size();
    const int percent =
        size > 0 ? static_cast<int>(std::nearbyint(100.0 * static_cast<double>(pos) / static_cast<double>(size))) : 0;
    OnProgress(this, static_cast<int>(pos), static_cast<int>(size), percent, FKeepOnProcessing);
    if (!FKeepOnProcessing) {
        FLastError = geAborted;
        platform::Abort();
    }
}

void TGIFImage::Changing() {
    if (OnChanging) OnChanging(this);
}

void TGIFImage::Change() {
    if (OnChange) OnChange(this);
}

bool TGIFImage::ParseStream() {
    FLastError = geInvalidData;
    // A load that succeeds draws the screen anew and one that fails resets it, so the last
    // load's frame 1 need not be drawn; a progress handler, though, may look at the screen.
    if (OnProgress)
        EnsureScreen();
    else
        DropFrame1Work();
    ClearFrames(true);
    // Former frames not taken over are freed when the load ends, whatever way it ends.
    struct DropPoolOnExit {
        std::vector<std::unique_ptr<TGIFFrame>>& pool;
        ~DropPoolOnExit() { pool.clear(); }
    } dropPoolOnExit{framePool_};
    std::uint8_t control[6] = {};  // the graphic-control record kept until the next image
    FDataStream.LoadFromStream(FWorkStream);
    totalFramePixels_ = 0;
    if (FWorkStream.Size() == 0) {
        FLastError = geEmptyStream;
        return false;
    }
    // From here on the work bytes go on every way out.
    struct EmptyOnExit {
        TMemoryStream& s;
        ~EmptyOnExit() { s.SetSize(0); }
    } emptyOnExit{FWorkStream};

    TMemoryStream& ws = FWorkStream;
    ws.SetPosition(0);
    std::uint8_t header[6];
    ws.ReadBuffer(header, 6);
    if (header[0] != 'G' || header[1] != 'I' || header[2] != 'F') return false;
    FVersion = header[4] == '9' ? gvGIF89a : gvGIF87a;

    std::uint8_t lsd[7];
    ws.ReadBuffer(lsd, 7);
    if (lsd[4] & 0x80) {
        FColorBits = (lsd[4] & 7) + 1;
        const std::size_t bytes = std::size_t{3} << FColorBits;
        ws.ReadBuffer(FGlobalPalette.data(), bytes);
        // Entries past the file's table are only reached by frames counted with a larger
        // local table; they read as black.
        std::fill(FGlobalPalette.begin() + static_cast<std::ptrdiff_t>(bytes), FGlobalPalette.end(), 0);
    } else {
        FGlobalPalette.fill(0);
    }

    std::uint8_t intro[2] = {};
    while (ws.Position() < ws.Size()) {
        Progress();
        ws.Read(intro, 2);  // a short read at the very end keeps the old second byte
        if (intro[0] == 0x21) {
            switch (intro[1]) {
                case 0x01: {  // plain text: its header block, then its text sub-blocks
                    Skip(ws, ReadLength(ws));
                    SkipSubBlocks(ws);
                    break;
                }
                case 0xF9:  // graphic control: the 6-byte record (block size unchecked); cut short, it fails
                    ws.ReadBuffer(control, 6);
                    break;
                case 0xFE:  // comment
                    SkipSubBlocks(ws);
                    break;
                case 0xFF: {  // application: identifier and authentication code, then data
                    std::uint8_t id[256] = {};
                    ws.Read(id, ReadLength(ws));
                    std::uint8_t n = ReadLength(ws);
                    if (std::memcmp(id, "NETSCAPE", 8) == 0 && std::memcmp(id + 8, "2.0", 3) == 0) {
                        std::uint8_t block[256] = {};
                        ws.Read(block, n);
                        FLoopCount = Le16(block + 1);
                        n = ReadLength(ws);
                    }
                    if (n != 0) {
                        Skip(ws, n);
                        SkipSubBlocks(ws);
                    }
                    break;
                }
                default:  // unknown extension: its sub-blocks are skipped like a comment's
                    SkipSubBlocks(ws);
                    break;
            }
        } else if (intro[0] == 0x2C) {
            ws.Seek(-2, platform::SeekOrigin::Current);
            if (FFrameCount == kMaxFrames) break;
            ++FFrameCount;
            auto& slot = FFrames[static_cast<std::size_t>(FFrameCount - 1)];
            slot = TakeFrame();
            if (!ReadImageBlock(*slot, ws, FGlobalPalette.data(), control)) {
                ws.Seek(0, platform::SeekOrigin::End);
                Progress();
                return false;
            }
            FColorBits = std::max(FColorBits, slot->ColorBits);
            FAnyTransparent = FAnyTransparent || slot->Transparent;
            if (FFirstImageOnly) {
                ws.Seek(0, platform::SeekOrigin::End);
                break;
            }
            std::memset(control, 0, sizeof control);
        } else if (intro[0] == 0x3B) {
            break;
        }
    }

    Progress();
    // The logical screen covers every frame.
    long long sw = Le16(lsd), sh = Le16(lsd + 2);
    for (int i = 0; i < FFrameCount; ++i) {
        const TGIFFrame& f = *FFrames[static_cast<std::size_t>(i)];
        sw = std::max<long long>(sw, f.Left + f.Width);
        sh = std::max<long long>(sh, f.Top + f.Height);
    }
    if (static_cast<unsigned long long>(sw * sh) > maxScreenPixels_) return false;
    FScreenWidth = static_cast<int>(sw);
    FScreenHeight = static_cast<int>(sh);

    // A screen bitmap of the same size is filled black again instead of being made anew: a
    // component reused for loads of one size (as the application's buffer is) saves the
    // allocation of up to hundreds of megabytes each time. With frames, the fill waits for the
    // first use of the screen (EnsureScreen).
    const bool deferFill = FFrameCount > 0;
    if (FScreenBuffer && FScreenBuffer->Width() == FScreenWidth && FScreenBuffer->Height() == FScreenHeight &&
        FScreenBuffer->BitsPerPixel() == 32 && FScreenWidth > 0 && FScreenHeight > 0) {
        if (!deferFill)
            std::memset(FScreenBuffer->ScanLine(FScreenHeight - 1), 0,
                        static_cast<std::size_t>(FScreenBuffer->RowStride()) * static_cast<std::size_t>(FScreenHeight));
    } else if (deferFill) {
        FScreenBuffer = std::make_unique<TBitmap>();
        FScreenBuffer->NewImage(FScreenWidth, FScreenHeight, *noImage_, TBitmap::TNewPixels::Uninitialised);
    } else {
        FScreenBuffer = std::make_unique<TBitmap>();
        FScreenBuffer->SetSize(FScreenWidth, FScreenHeight);  // new pixels are black
    }
    screenWork_ = deferFill ? ScreenWork::Fill : ScreenWork::None;
    if (FAutoSize) SetBounds(Left(), Top(), FScreenWidth, FScreenHeight);
    FMultiFrame = FFrameCount > 1;
    FEmpty = false;
    UpdateOpacity();
    FScreenMask.reset();
    if (FAnyTransparent) {
        FScreenMask = std::make_unique<TBitmap>();
        FScreenMask->SetPixelFormat(platform::pf1bit);
        FScreenMask->SetSize(FScreenWidth, FScreenHeight);
        if (FScreenHeight > 0 && FScreenWidth > 0)
            std::memset(FScreenMask->ScanLine(FScreenHeight - 1), 0xFF,
                        static_cast<std::size_t>(FScreenMask->RowStride()) * static_cast<std::size_t>(FScreenHeight));
    }
    SetTimerInterval(1);
    Changing();
    const TGIFFrame* first = FFrames[0].get();
    if (screenWork_ == ScreenWork::Fill && FCurrentFrame == 1 && first && first->Disposal != 3) {
        // Nothing has used the screen yet: frame 1 is drawn when something does.
        frame1Rect_ = platform::Bounds(first->Left, first->Top, first->Width, first->Height);
        frame1Transparent_ = first->Transparent;
        frame1Bitmap_->Assign(first->Bitmap.get());
        frame1Mask_->Assign(first->Transparent ? first->Mask.get() : noImage_.get());
        screenWork_ = ScreenWork::FillAndFrame1;
    } else {
        DrawFrame();
    }
    Change();
    FLastError = geNone;
    Invalidate();
    return true;
}

std::unique_ptr<TGIFFrame> TGIFImage::TakeFrame() {
    if (framePool_.empty()) {
        auto frame = std::make_unique<TGIFFrame>(this);
        if (spareBitmap_) frame->Bitmap = std::move(spareBitmap_);
        return frame;
    }
    std::unique_ptr<TGIFFrame> frame = std::move(framePool_.back());
    framePool_.pop_back();
    // Nothing of the former frame shows: its fields are set anew by ReadImageBlock, its
    // bitmaps keep only their pixel blocks, which NewImage reuses when unshared and of the
    // same size.
    TGIFFrame& f = *frame;
    f.Left = f.Top = f.Width = f.Height = 0;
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

// Reports decoding progress at the reader's position in the work stream.
class TGIFImage::DecodeProgress : public LzwProgress {
public:
    DecodeProgress(TGIFImage& image, std::int64_t base) : image_(image), base_(base) {}
    void Report(std::size_t sourcePos) override {
        image_.FWorkStream.SetPosition(base_ + static_cast<std::int64_t>(sourcePos));
        image_.Progress();
    }

private:
    TGIFImage& image_;
    std::int64_t base_;
};

bool TGIFImage::ReadImageBlock(TGIFFrame& frame, TMemoryStream& stream, const std::uint8_t* globalPalette,
                               const std::uint8_t* control) {
    FLastError = geInvalidData;
    std::uint8_t d[10];
    stream.ReadBuffer(d, 10);
    frame.Left = Le16(d + 1);
    frame.Top = Le16(d + 3);
    frame.Width = Le16(d + 5);
    frame.Height = Le16(d + 7);
    if (frame.Width == 0 || frame.Height == 0) return false;
    const std::size_t pixels = static_cast<std::size_t>(frame.Width) * static_cast<std::size_t>(frame.Height);
    if (pixels > maxFramePixels_ || totalFramePixels_ + pixels > maxTotalFramePixels_) return false;
    totalFramePixels_ += pixels;

    const std::uint8_t packed = d[9];
    if (packed & 0x80) {
        frame.OwnPalette = true;
        frame.ColorBits = (packed & 7) + 1;
        if (!frame.ownPalette_) frame.ownPalette_ = std::make_unique<std::array<std::uint8_t, 768>>();
        frame.ownPalette_->fill(0);
        stream.Read(frame.ownPalette_->data(), std::size_t{3} << frame.ColorBits);  // a short table stays 0
        frame.Palette = frame.ownPalette_->data();
    } else {
        frame.OwnPalette = false;
        frame.ownPalette_.reset();
        frame.Palette = globalPalette;
        frame.ColorBits = 0;
    }
    frame.Interlaced = (packed & 0x40) != 0;

    const int disposal = (control[1] >> 2) & 7;
    frame.Disposal = static_cast<std::uint8_t>(disposal > 3 ? 2 : disposal);
    frame.Delay = Le16(control + 2) * 10;
    frame.Transparent = (control[1] & 1) != 0 && FVersion == gvGIF89a;
    frame.TransparentIndex = control[4];
    if (!frame.Transparent) frame.Mask.reset();

    if (frame.Disposal == 3) {
        frame.SaveBitmap = std::make_unique<TBitmap>();
        frame.SaveBitmap->SetSize(frame.Width, frame.Height);
        frame.SaveMask = std::make_unique<TBitmap>();
        frame.SaveMask->SetPixelFormat(platform::pf1bit);
        frame.SaveMask->SetSize(frame.Width, frame.Height);
    }

    if (frame.Transparent && !frame.Mask) frame.Mask = std::make_unique<TBitmap>();
    // A progress handler may look at the frame while its data is decoded: the frame then shows
    // empty bitmaps until its pixels are complete, and its own bitmaps (with their pixel blocks)
    // are filled aside. Without a handler they are filled in place.
    std::unique_ptr<TBitmap> bitmapAside, maskAside;
    if (OnProgress) {
        bitmapAside = std::exchange(frame.Bitmap, TakeBlank(blankBitmap_));
        if (frame.Transparent) maskAside = std::exchange(frame.Mask, TakeBlank(blankMask_));
    }
    TBitmap& bitmap = bitmapAside ? *bitmapAside : *frame.Bitmap;
    const int count = 1 << (frame.OwnPalette ? frame.ColorBits : FColorBits);
    const std::span<std::uint8_t> pixelBits =
        BuildFrameBitmap(bitmap, frame.Width, frame.Height, 8, frame.Palette, count);
    std::span<std::uint8_t> maskBits;
    if (frame.Transparent)
        maskBits = BuildFrameBitmap(maskAside ? *maskAside : *frame.Mask, frame.Width, frame.Height, 1, nullptr, 2);

    const LzwImage image{frame.Width, frame.Height, frame.Interlaced, frame.Transparent, frame.TransparentIndex};
    const std::int64_t base = stream.Position();
    const std::size_t size = static_cast<std::size_t>(stream.Size());
    const std::size_t start = std::min(static_cast<std::size_t>(base), size);
    const std::span<const std::uint8_t> source(stream.Memory() + start, size - start);
    DecodeProgress progress(*this, base);
    const LzwResult result = decoder_->Decode(source, image, pixelBits, maskBits, OnProgress ? &progress : nullptr);
    // When the decoding raises, the half-filled bitmaps go and the frame keeps the empty ones.
    if (bitmapAside) KeepBlank(blankBitmap_, std::exchange(frame.Bitmap, std::move(bitmapAside)), *noImage_);
    if (maskAside) KeepBlank(blankMask_, std::exchange(frame.Mask, std::move(maskAside)), *noImage_);
    std::size_t end = start + result.consumed;
    // Refused image data is passed over as whole sub-blocks, so the blocks after it are found.
    if (result.refused) end = LzwDecoder::SkipSubBlocks({stream.Memory(), size}, end);
    stream.SetPosition(static_cast<std::int64_t>(end));
    return true;
}

std::span<std::uint8_t> TGIFImage::BuildFrameBitmap(TBitmap& target, int width, int height, int bitsPerPixel,
                                                    const std::uint8_t* palette, int count) {
    // The same bitmap as a bottom-up BMP with this colour table would give, made in one
    // allocation from a prototype of the format and table; the decoder writes every byte.
    const TBitmap* model;
    if (bitsPerPixel == 1) {
        if (!maskPrototype_) {
            maskPrototype_ = std::make_unique<TBitmap>();
            maskPrototype_->SetPixelFormat(platform::pf1bit);
        }
        model = maskPrototype_.get();
    } else {
        const bool global = palette == FGlobalPalette.data();
        auto& prototype = global ? framePrototype_ : localPrototype_;
        if (!global || !framePrototype_ || prototypeCount_ != count ||
            std::memcmp(prototypePalette_.data(), palette, 3 * static_cast<std::size_t>(count)) != 0) {
            std::vector<platform::TRGBQuad> table(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                table[static_cast<std::size_t>(i)] = {palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0};
            if (!prototype) {
                prototype = std::make_unique<TBitmap>();
                prototype->SetPixelFormat(platform::pf8bit);
            }
            prototype->SetColorTable(std::move(table));
            if (global) {
                prototypeCount_ = count;
                std::memcpy(prototypePalette_.data(), palette, 3 * static_cast<std::size_t>(count));
            }
        }
        model = prototype.get();
    }
    target.NewImage(width, height, *model, TBitmap::TNewPixels::Uninitialised);
    std::uint8_t* bits = target.ScanLine(height - 1);
    return {bits, static_cast<std::size_t>(target.RowStride()) * static_cast<std::size_t>(height)};
}

// ---- copying and storage ----

void TGIFImage::AssignTo(platform::TPersistent* dest) const {
    if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
        bitmap->Assign(const_cast<TGIFImage*>(this)->GetStillBitmap());
        return;
    }
    TGIFImageBase::AssignTo(dest);
}

void TGIFImage::Assign(const platform::TPersistent* source) {
    if (!source) {
        Reset();
        return;
    }
    if (auto* other = dynamic_cast<const TGIFImage*>(source)) {
        if (other->FEmpty) {
            Reset();
            return;
        }
        // The load copies the source's bytes before parsing, so this may be the source too.
        LoadFromStream(const_cast<TGIFImage*>(other)->FDataStream);
        return;
    }
    TGIFImageBase::Assign(source);
}

void TGIFImage::ReadData(TStream& stream) {
    const std::int32_t count = stream.ReadInt32();
    FDataStream.Clear();
    if (count > 0) FDataStream.CopyFrom(stream, count);
}

void TGIFImage::WriteData(TStream& stream) {
    stream.WriteInt32(static_cast<std::int32_t>(FDataStream.Size()));
    FDataStream.SaveToStream(stream);
}

void TGIFImage::DefineProperties(platform::TFiler& filer) {
    TGIFImageBase::DefineProperties(filer);
    filer.DefineBinaryProperty(
        "Data", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, FDataStream.Size() > 0);
}

void TGIFImage::Loaded() {
    TGIFImageBase::Loaded();
    if (FDataStream.Size() > 0) LoadFromStream(FDataStream);
}

bool TGIFImage::ReadProperty(std::string_view name, platform::TReader& r) {
    if (name == "Animate")
        SetAnimate(r.ReadBoolean());
    else if (name == "AutoSize")
        SetAutoSize(r.ReadBoolean());
    else if (name == "Center")
        SetCenter(r.ReadBoolean());
    else if (name == "DoubleBuffered")
        SetDoubleBuffered(r.ReadBoolean());
    else if (name == "FirstImageOnly")
        SetFirstImageOnly(r.ReadBoolean());
    else if (name == "Loop")
        SetLoop(r.ReadBoolean());
    else if (name == "Opaque")
        SetOpaque(r.ReadBoolean());
    else if (name == "Speed")
        SetSpeed(r.ReadInt32());
    else if (name == "Stretch")
        SetStretch(r.ReadBoolean());
    else if (name == "StretchRatio")
        SetStretchRatio(r.ReadBoolean());
    else if (name == "Tile")
        SetTile(r.ReadBoolean());
    else if (name == "Threaded")
        SetThreaded(r.ReadBoolean());
    else if (name == "ThreadPriority")
        SetThreadPriority(static_cast<platform::TThreadPriority>(r.ReadEnum(kPriorities)));
    else if (name == "Visible")
        SetGIFVisible(r.ReadBoolean());
    else if (name == "OnChanging")
        r.ReadEvent(OnChanging);
    else if (name == "OnChange")
        r.ReadEvent(OnChange);
    else if (name == "OnProgress")
        r.ReadEvent(OnProgress);
    else if (name == "OnWrapAnimation")
        r.ReadEvent(OnWrapAnimation);
    else
        return TGIFImageBase::ReadProperty(name, r);
    return true;
}

void TGIFImage::WriteProperties(platform::TWriter& w) {
    TGIFImageBase::WriteProperties(w);
    if (FAnimate) w.WriteBoolean("Animate", true);
    if (FAutoSize) w.WriteBoolean("AutoSize", true);
    if (FCenter) w.WriteBoolean("Center", true);
    if (!FDoubleBuffered) w.WriteBoolean("DoubleBuffered", false);
    if (FFirstImageOnly) w.WriteBoolean("FirstImageOnly", true);
    if (FLoop) w.WriteBoolean("Loop", true);
    if (FOpaque) w.WriteBoolean("Opaque", true);
    if (FSpeed != 100) w.WriteInteger("Speed", FSpeed);
    if (FStretch) w.WriteBoolean("Stretch", true);
    if (FStretchRatio) w.WriteBoolean("StretchRatio", true);
    if (FTile) w.WriteBoolean("Tile", true);
    if (!Threaded()) w.WriteBoolean("Threaded", false);
    if (ThreadPriority() != platform::tpNormal) w.WriteEnum("ThreadPriority", ThreadPriority(), kPriorities);
    if (!FVisible) w.WriteBoolean("Visible", false);
    w.WriteEvent("OnChanging", OnChanging);
    w.WriteEvent("OnChange", OnChange);
    w.WriteEvent("OnProgress", OnProgress);
    w.WriteEvent("OnWrapAnimation", OnWrapAnimation);
}

}  // namespace gif
