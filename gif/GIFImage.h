#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Stream.h"
#include "platform/forms/Controls.h"
#include "platform/services/Thread.h"

namespace platform {
class TBitmap;
}
namespace components {
class TTimerEx;
}

namespace gif {

class LzwDecoder;
class TGIFImage;

using TGIFImageBase = platform::TGraphicControl;

enum TGIFVersion { gvGIF87a, gvGIF89a };

// LastError values.
inline constexpr std::uint8_t geNone = 0;          // success
inline constexpr std::uint8_t geAborted = 1;       // an OnProgress handler stopped the load
inline constexpr std::uint8_t geEmptyStream = 2;   // the stream had no bytes
inline constexpr std::uint8_t geInvalidData = 3;   // not a loadable GIF, reading failed, or out of memory
inline constexpr std::uint8_t geFrameRange = 5;    // a frame number outside 1..FrameCount
inline constexpr std::uint8_t geFileNotFound = 7;  // LoadFromFile of a missing name

// Limits on what a file may make the component allocate. A frame larger than kMaxFramePixels,
// frames adding up to more than kMaxTotalFramePixels, or a logical screen larger than
// kMaxScreenPixels fail the load as invalid data (geInvalidData, component reset).
inline constexpr std::size_t kMaxFramePixels = std::size_t{1} << 26;       // e.g. 8192 x 8192
inline constexpr std::size_t kMaxTotalFramePixels = std::size_t{1} << 28;  // all frames of a file
inline constexpr std::size_t kMaxScreenPixels = std::size_t{1} << 26;      // the 32-bit screen bitmap

using TProgressEvent = platform::TEvent<void(platform::TObject* Sender, int BytesProcessed, int BytesToProcess,
                                             int PercentageProcessed, bool& KeepOnProcessing)>;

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
    // 256 RGB entries: the frame's own block or the image's GlobalPalette.
    const std::uint8_t* Palette = nullptr;
    std::unique_ptr<platform::TBitmap> Bitmap;      // 8 bits per pixel, frame-sized
    std::unique_ptr<platform::TBitmap> Mask;        // 1 bit, white where transparent; Transparent only
    std::unique_ptr<platform::TBitmap> SaveBitmap;  // disposal method 3 only
    std::unique_ptr<platform::TBitmap> SaveMask;    // disposal method 3 only, monochrome

private:
    friend class TGIFImage;
    std::unique_ptr<std::array<std::uint8_t, 768>> ownPalette_;
};

// The GIF control. This part reads GIF files (87a and 89a) into frames with 8-bit bitmaps and
// masks, hands out a still bitmap of frame 1 and stores the file in a form's layout as "Data".
// Loads never raise for bad data: they return false and leave a status in LastError.
// UI thread only.
class TGIFImage : public TGIFImageBase {
public:
    static constexpr int kMaxFrames = 256;

    explicit TGIFImage(platform::TComponent* owner);
    ~TGIFImage() override;
    const char* ClassName() const override { return "TGIFImage"; }

    // Loads a GIF, replacing the current one. A missing file or a folder: geFileNotFound,
    // nothing changed. A file that cannot be opened or read raises the toolkit's file error.
    // Bad data, and running out of memory while parsing, fail the load (false, geInvalidData).
    bool LoadFromFile(const std::string& fileName);
    // Loads from the stream's first byte whatever its position; it ends at the stream's end.
    bool LoadFromStream(platform::TStream& stream);
    // Discards all frames and load state (the screen bitmaps stay).
    void Clear();
    // Clear, then the screen bitmaps too: an empty control.
    void Reset();
    // Frame 1's bitmap (8 bits, its colour table, frame-sized), owned by the component until
    // the next Clear; nullptr when nothing is loaded.
    platform::TBitmap* GetStillBitmap();

    // No source or an empty TGIFImage: Reset. Another TGIFImage: load its data.
    void Assign(const platform::TPersistent* source) override;
    void DefineProperties(platform::TFiler& filer) override;
    void Loaded() override;
    bool ReadProperty(std::string_view name, platform::TReader& reader) override;
    void WriteProperties(platform::TWriter& writer) override;

    // ---- decoded image ----
    bool MultiFrame() const { return FMultiFrame; }
    bool Empty() const { return FEmpty; }
    int ScreenWidth() const { return FScreenWidth; }
    int ScreenHeight() const { return FScreenHeight; }
    int FrameCount() const { return FFrameCount; }
    int LoopCount() const { return FLoopCount; }
    bool AnyTransparent() const { return FAnyTransparent; }
    TGIFVersion Version() const { return FVersion; }
    int ColorBits() const { return FColorBits; }
    const std::array<std::uint8_t, 768>& GlobalPalette() const { return FGlobalPalette; }
    // Frame index (1..kMaxFrames), or nullptr for an empty slot or a number out of range.
    TGIFFrame* Frames(int index) const;
    std::uint8_t LastError() const { return FLastError; }
    bool KeepOnProcessing() const { return FKeepOnProcessing; }
    // The composed screen (32 bits) and its mask (1 bit, white where transparent; only when
    // some frame is transparent), as drawn so far; owned by the component.
    platform::TBitmap* ScreenBuffer() const;
    platform::TBitmap* ScreenMask() const;
    platform::TMemoryStream& DataStream() { return FDataStream; }
    int CurrentFrame() const { return FCurrentFrame; }

    // ---- published properties (display side) ----
    bool Animate() const { return FAnimate; }
    void SetAnimate(bool value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    bool Center() const { return FCenter; }
    void SetCenter(bool value);
    void SetCurrentFrame(int value);
    bool DoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool value) { FDoubleBuffered = value; }
    bool FirstImageOnly() const { return FFirstImageOnly; }
    void SetFirstImageOnly(bool value) { FFirstImageOnly = value; }
    bool Loop() const { return FLoop; }
    void SetLoop(bool value);
    bool Opaque() const { return FOpaque; }
    void SetOpaque(bool value);
    int Speed() const { return FSpeed; }
    void SetSpeed(int value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool value);
    bool StretchRatio() const { return FStretchRatio; }
    void SetStretchRatio(bool value);
    bool Tile() const { return FTile; }
    void SetTile(bool value);
    // Read from and written to Timer.
    bool Threaded() const;
    void SetThreaded(bool value);
    platform::TThreadPriority ThreadPriority() const;
    void SetThreadPriority(platform::TThreadPriority value);
    // The control's own visibility flag (the platform's stays as it is).
    bool GIFVisible() const { return FVisible; }
    void SetGIFVisible(bool value);

    // Lowers or raises the allocation limits for this component (defaults: the k... constants).
    void SetPixelLimits(std::size_t framePixels, std::size_t totalFramePixels, std::size_t screenPixels) {
        maxFramePixels_ = framePixels;
        maxTotalFramePixels_ = totalFramePixels;
        maxScreenPixels_ = screenPixels;
    }

    platform::TNotifyEvent OnChanging;
    platform::TNotifyEvent OnChange;
    TProgressEvent OnProgress;
    platform::TNotifyEvent OnWrapAnimation;

protected:
    void AssignTo(platform::TPersistent* dest) const override;

    virtual void ReadData(platform::TStream& stream);
    virtual void WriteData(platform::TStream& stream);
    // Parses WorkStream (filled by the load operations) into frames.
    virtual bool ParseStream();
    virtual void Changing();
    virtual void Change();
    // Reports the position in WorkStream to OnProgress; raises EAbort when the handler asks to stop.
    virtual void Progress();

    // Reads one image (descriptor through image data) into frame; false for a zero width or
    // height, or a size over the limits.
    bool ReadImageBlock(TGIFFrame& frame, platform::TMemoryStream& stream, const std::uint8_t* globalPalette,
                        const std::uint8_t* control);
    // Makes target an image of width x height at 1 or 8 bits per pixel with the given colour
    // table (RGB triples, count entries; a 1-bit target gets black and white), its pixels not
    // yet written; returns its whole pixel array, bottom row first, for the decoder to fill.
    std::span<std::uint8_t> BuildFrameBitmap(platform::TBitmap& target, int width, int height, int bitsPerPixel,
                                             const std::uint8_t* palette, int count);

    // ---- display side (GIFDisplay.cpp) ----
    // The paint message: opacity check, drawing (or an invalidate when the opacity changed),
    // then the timer is enabled when the picture should animate.
    void PaintMessage(platform::HDC dc) override;
    void Paint() override;
    void SetTimerInterval(int milliseconds);
    void SetTimerEnabled(bool enabled);
    // Creates Timer, disabled, ticking AnimationTick (constructor).
    void CreateTimer();

public:
    // Sets the opaque style flag when frame 1 (or the Opaque colour) covers the whole client
    // area, and computes NeedsStretch.
    void UpdateOpacity();
    // Where the logical screen goes, in control coordinates.
    platform::TRect DestRect() const;
    // Paints the control (Opaque fill, then the picture as placed by DestRect or tiled) onto dc.
    void DrawImage(platform::HDC dc);
    // Immediate double-buffered redraw of DestRect only, through the parent's erase and paint.
    void Repaint() override;
    // Palette of frame CurrentFrame's bitmap; nullptr when there is none to offer.
    platform::HPALETTE GetPalette() const;
    // The Timer's OnTimer handler: one animation step (UI thread).
    void AnimationTick(platform::TObject* Sender);
    // Milliseconds frame index stays on screen: max(1, max(Delay, 50) * 100 div Speed).
    int FrameInterval(int index) const;
    components::TTimerEx* Timer() const { return FTimer; }
    bool NeedsStretch() const { return FNeedsStretch; }
    bool Repainting() const { return FRepainting; }
    int LoopsDone() const { return FLoopsDone; }
    bool FirstTick() const { return FFirstTick; }

    // Composition of frames into ScreenBuffer / ScreenMask with whole-rectangle transfers.
    // Draws the whole bitmap into rect of dc with rop, scaling when the sizes differ; the
    // stretch mode it chose stays set in dc.
    static void StretchDrawBitmap(platform::TBitmap& bitmap, platform::HDC dc, const platform::TRect& rect,
                                  std::uint32_t rop);
    // Draws frame CurrentFrame (geFrameRange when out of range).
    void DrawFrame();
    // Applies the disposal method of frame index (geFrameRange when out of range).
    void DisposeFrame(int index);
    // Draws the composed picture scaled to rect of dc; frame 1's Transparent flag decides
    // whether the mask is used.
    void DrawScreenAt(platform::HDC dc, const platform::TRect& rect);

private:
    class DecodeProgress;

    // Runs ParseStream on the filled WorkStream; any failure (also running out of memory)
    // resets the component and gives false.
    bool ParseWorkStream();

    // The screen a load leaves is black with frame 1 drawn on it. That work waits for the first
    // use of the screen bitmaps: a load whose screen nobody looks at skips it.
    enum class ScreenWork { None, Fill, FillAndFrame1 };
    void EnsureScreen();
    // Clear without drawing what the screen still waits for. For a load, the frames go to
    // framePool_ for the new frames to take over (TakeFrame).
    void ClearFrames(bool forReuse = false);
    // A frame for ReadImageBlock: a former one with its fields as new, or a new one.
    std::unique_ptr<TGIFFrame> TakeFrame();
    // Stops waiting for frame 1; a pending fill stays, so the buffer never shows unwritten bytes.
    void DropFrame1Work();
    // Draws a frame's picture (mask: transparent frames only) at r of the screen bitmaps.
    void PaintFrame(const platform::TRect& r, platform::TBitmap& bitmap, platform::TBitmap* mask);

    bool FMultiFrame = false;
    bool FAnimate = false;
    bool FAutoSize = false;
    std::unique_ptr<platform::TBitmap> FStillBitmap;
    bool FCenter = false;
    int FCurrentFrame = 0;
    platform::TMemoryStream FDataStream;
    bool FDoubleBuffered = true;
    bool FEmpty = true;
    bool FFirstImageOnly = false;
    int FScreenWidth = 0, FScreenHeight = 0;
    bool FLoop = false;
    int FFrameCount = 0;
    int FLoopCount = 1;
    bool FOpaque = false;
    int FSpeed = 100;
    bool FStretch = false, FStretchRatio = false, FTile = false;
    bool FAnyTransparent = false;
    bool FVisible = true;
    TGIFVersion FVersion = gvGIF87a;
    std::unique_ptr<platform::TBitmap> FScreenBuffer;
    std::unique_ptr<platform::TBitmap> FScreenMask;
    int FColorBits = 0;
    std::array<std::uint8_t, 768> FGlobalPalette{};
    std::array<std::unique_ptr<TGIFFrame>, kMaxFrames> FFrames;
    int FLoopsDone = 1;
    bool FFirstTick = true;
    platform::TMemoryStream FWorkStream;
    bool FKeepOnProcessing = true;
    std::uint8_t FLastError = geNone;
    bool FRepainting = false;
    bool FNeedsStretch = false;
    components::TTimerEx* FTimer = nullptr;             // owned through the component tree, freed first
    std::unique_ptr<platform::TBitmap> repaintBuffer_;  // Repaint's off-screen bitmap, kept between steps

    std::size_t totalFramePixels_ = 0;
    std::size_t maxFramePixels_ = kMaxFramePixels;
    std::size_t maxTotalFramePixels_ = kMaxTotalFramePixels;
    std::size_t maxScreenPixels_ = kMaxScreenPixels;
    std::unique_ptr<LzwDecoder> decoder_;
    // Empty bitmaps of the frame formats, shared into new frame bitmaps (see BuildFrameBitmap).
    std::unique_ptr<platform::TBitmap> framePrototype_, maskPrototype_, localPrototype_;
    std::unique_ptr<platform::TBitmap> spareBitmap_;  // a former frame bitmap, see Clear
    // Empty bitmaps a frame shows while its own are filled (ReadImageBlock), kept between frames.
    std::unique_ptr<platform::TBitmap> blankBitmap_, blankMask_;
    // The last load's frames while a load runs, last frame first; empty between loads.
    std::vector<std::unique_ptr<TGIFFrame>> framePool_;
    int prototypeCount_ = 0;
    ScreenWork screenWork_ = ScreenWork::None;
    // Frame 1 as loaded while its drawing waits: the images are shared, so later changes to the
    // frame do not reach the screen.
    platform::TRect frame1Rect_;
    bool frame1Transparent_ = false;
    std::unique_ptr<platform::TBitmap> frame1Bitmap_, frame1Mask_, noImage_;
    std::array<std::uint8_t, 768> prototypePalette_{};  // kept between frames and loads for its buffers
};

}  // namespace gif
