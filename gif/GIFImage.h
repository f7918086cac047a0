#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gif/reader/GifReader.h"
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

// LastError values.
inline constexpr std::uint8_t geNone = 0;          // success
inline constexpr std::uint8_t geAborted = 1;       // an OnProgress handler stopped the load
inline constexpr std::uint8_t geEmptyStream = 2;   // the stream had no bytes
inline constexpr std::uint8_t geInvalidData = 3;   // not a loadable GIF, reading failed, or out of memory
inline constexpr std::uint8_t geFrameRange = 5;    // a frame number outside 1..FrameCount
inline constexpr std::uint8_t geFileNotFound = 7;  // LoadFromFile of a missing name

// The LastError a load leaves when the reader ends with status.
std::uint8_t LastErrorOf(ReadStatus status);

using TProgressEvent = platform::TEvent<void(platform::TObject* Sender, int BytesProcessed, int BytesToProcess,
                                             int PercentageProcessed, bool& KeepOnProcessing)>;

// The GIF control: loads a GIF (through GifReader), shows it placed, scaled or tiled, and plays
// its animation (composed by GifComposer) from a threaded timer. Hands out a still bitmap of
// frame 1 and stores the file in a form's layout as "Data". Loads never raise for bad data:
// they return false and leave a status in LastError. UI thread only.
class TGIFImage : public platform::TGraphicControl {
public:
    explicit TGIFImage(platform::TComponent* owner);
    ~TGIFImage() override;
    const char* ClassName() const override { return "TGIFImage"; }

    // Loads a GIF, replacing the current one. The name is used as given. A missing file or a
    // folder: geFileNotFound, nothing changed. A file that cannot be opened or read raises the
    // toolkit's file error. Bad data, and running out of memory while parsing, fail the load
    // (false, geInvalidData; the control is reset).
    bool LoadFromFile(const std::string& fileName);
    // Loads from the stream's first byte whatever its position; it ends at the stream's end.
    // The bytes are copied once, into Data.
    bool LoadFromStream(platform::TStream& stream);
    // Loads the GIF in bytes, which become Data without a copy.
    bool LoadFromBytes(std::vector<std::uint8_t> bytes);
    // Loads the GIF in bytes, shared with the caller as Data (never written through); nullptr
    // loads as an empty stream.
    bool LoadFromShared(std::shared_ptr<const std::vector<std::uint8_t>> bytes);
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
    int ScreenWidth() const;
    int ScreenHeight() const;
    int FrameCount() const;
    int LoopCount() const;
    bool AnyTransparent() const;
    TGIFVersion Version() const;
    int ColorBits() const;
    const std::array<std::uint8_t, 768>& GlobalPalette() const;
    // Frame index (1..kMaxFrames), or nullptr for an empty slot or a number out of range.
    TGIFFrame* Frames(int index) const;
    std::uint8_t LastError() const { return FLastError; }
    bool KeepOnProcessing() const { return FKeepOnProcessing; }
    // The composed screen (32 bits) and its mask (1 bit, white where transparent; only when
    // some frame is transparent), as drawn so far; owned by the component.
    platform::TBitmap* ScreenBuffer() const;
    platform::TBitmap* ScreenMask() const;
    // The loaded file's bytes, stored in a form's layout as "Data"; empty when nothing is loaded.
    std::span<const std::uint8_t> Data() const;
    int CurrentFrame() const { return FCurrentFrame; }

    // ---- published properties ----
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

    // Immediate double-buffered redraw of DestRect only, through the parent's erase and paint.
    void Repaint() override;

    platform::TNotifyEvent OnChanging;
    platform::TNotifyEvent OnChange;
    TProgressEvent OnProgress;
    platform::TNotifyEvent OnWrapAnimation;

protected:
    void AssignTo(platform::TPersistent* dest) const override;

    virtual void ReadData(platform::TStream& stream);
    virtual void WriteData(platform::TStream& stream);
    // Parses Data (set by the load operations) into frames and draws frame 1.
    virtual bool ParseStream();
    virtual void Changing();
    virtual void Change();
    // Reports the reading position in Data to OnProgress; raises EAbort when the handler asks to stop.
    virtual void Progress();

    // The paint message: opacity check, drawing (or an invalidate when the opacity changed),
    // then the timer is enabled when the picture should animate.
    void PaintMessage(platform::HDC dc) override;
    void Paint() override;

    // Sets the opaque style flag when frame 1 (or the Opaque colour) covers the whole client
    // area, and computes NeedsStretch.
    void UpdateOpacity();
    // Where the logical screen goes, in control coordinates.
    platform::TRect DestRect() const;
    // Paints the control (Opaque fill, then the picture as placed by DestRect or tiled) onto dc.
    void DrawImage(platform::HDC dc);
    // Palette of frame CurrentFrame's bitmap; nullptr when there is none to offer.
    platform::HPALETTE GetPalette() const;
    // The Timer's OnTimer handler: one animation step (UI thread).
    void AnimationTick(platform::TObject* Sender);
    // Milliseconds frame index stays on screen: max(1, max(Delay, 50) * 100 div Speed).
    int FrameInterval(int index) const;
    // Draws frame CurrentFrame / applies the disposal of frame index (geFrameRange when out of
    // range), and draws the composed picture scaled to rect of dc.
    void DrawFrame();
    void DisposeFrame(int index);
    void DrawScreenAt(platform::HDC dc, const platform::TRect& rect);

    components::TTimerEx* Timer() const { return FTimer; }
    bool NeedsStretch() const { return FNeedsStretch; }
    bool Repainting() const { return FRepainting; }
    int LoopsDone() const { return FLoopsDone; }
    bool FirstTick() const { return FFirstTick; }

private:
    struct Parts;
    class LoadObserver;

    // Runs ParseStream on Data; any failure (also running out of memory) resets the
    // component and gives false.
    bool ParseData();
    // Clear without completing the screen; for a load, the frames stay for the reader to take over.
    void ClearFrames(bool forLoad = false);
    void SetTimerInterval(int milliseconds);
    void SetTimerEnabled(bool enabled);

    bool FMultiFrame = false;
    bool FAnimate = false;
    bool FAutoSize = false;
    std::unique_ptr<platform::TBitmap> FStillBitmap;
    bool FCenter = false;
    int FCurrentFrame = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> FData;  // null or the bytes loaded
    bool FDoubleBuffered = true;
    bool FEmpty = true;
    bool FFirstImageOnly = false;
    bool FLoop = false;
    bool FOpaque = false;
    int FSpeed = 100;
    bool FStretch = false, FStretchRatio = false, FTile = false;
    bool FVisible = true;
    int FLoopsDone = 1;
    bool FFirstTick = true;
    bool FRepainting = false;
    bool FNeedsStretch = false;
    std::int64_t FProgressPosition = 0;  // bytes of Data read, for OnProgress
    bool FKeepOnProcessing = true;
    components::TTimerEx* FTimer = nullptr;  // owned through the component tree, freed first
    std::uint8_t FLastError = geNone;
    // The reader, its decoded image and the composer over it; Repaint's off-screen bitmap.
    std::unique_ptr<Parts> parts_;
};

}  // namespace gif
