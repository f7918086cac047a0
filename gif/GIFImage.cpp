/*
 * Loads a GIF from a file, a stream or bytes in memory and shows it in a control that can stretch,
 * centre, tile and animate it. The load calls put the bytes in FData and go through ParseData to
 * ParseStream, where the reader fills the decoded image and the composer starts work on it.
 * PaintMessage then refreshes the opacity, draws, and switches on the timer, whose ticks dispose
 * of one frame, draw the next and set the following interval. DestRect relies on FNeedsStretch, so
 * UpdateOpacity has to run after a change of size or placement. FCurrentFrame counts from 1 and,
 * while the animation runs, names the frame to draw next rather than the one on screen.
 */
#include "gif/GIFImage.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <vector>

#include "components/TimerEx.h"
#include "gif/composer/GifComposer.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Stream.h"
#include "platform/core/Streaming.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"

namespace gif {

using platform::HDC;
using platform::TBitmap;
using platform::TRect;
using platform::TStream;

namespace {

// The comma operator drops the call's result and yields true, so the registration runs as part of
// initialising this constant.
const bool kRegistered = (platform::RegisterClass<TGIFImage>("TGIFImage"), true);

// ReadProperty and WriteProperties share this table, so a name changed here no longer matches
// layouts already stored with the old one.
const std::vector<platform::TEnumName> kPriorities = {{platform::tpIdle, "tpIdle"},
                                                      {platform::tpLowest, "tpLowest"},
                                                      {platform::tpLower, "tpLower"},
                                                      {platform::tpNormal, "tpNormal"},
                                                      {platform::tpHigher, "tpHigher"},
                                                      {platform::tpHighest, "tpHighest"},
                                                      {platform::tpTimeCritical, "tpTimeCritical"}};

// Rounds to the nearest integer, halves to even (the default floating-point rounding mode).
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

// The one place the reader's statuses become the published codes: every defect of the data is
// geInvalidData, as it has always been.
std::uint8_t LastErrorOf(ReadStatus status) {
    // There is no default label, so a compiler that checks enum switches can point out a status
    // added later. A value outside the list still reaches the return at the end.
    switch (status) {
        case ReadStatus::Ok: return geNone;
        case ReadStatus::EmptyInput: return geEmptyStream;
        case ReadStatus::Stopped: return geAborted;
        case ReadStatus::NotGif:
        case ReadStatus::HeaderCutShort:
        case ReadStatus::ScreenDescriptorCutShort:
        case ReadStatus::GlobalTableCutShort:
        case ReadStatus::GraphicControlCutShort:
        case ReadStatus::ImageDescriptorCutShort:
        case ReadStatus::ZeroSizedImage:
        case ReadStatus::FrameTooLarge:
        case ReadStatus::FramesTooLarge:
        case ReadStatus::ScreenTooLarge:
        case ReadStatus::OverBudget:
        // Out of memory within the caps: the file is as unloadable as a broken one.
        case ReadStatus::OutOfMemory: return geInvalidData;
    }
    return geInvalidData;
}

// Members are destroyed in reverse order, so the composer goes before the decoded image it was
// started on. Keep it declared after decoded.
struct TGIFImage::Parts {
    GifReader reader;
    DecodedImage decoded;
    GifComposer composer;
    std::unique_ptr<TBitmap> repaintBuffer;  // Repaint's off-screen bitmap, kept between steps
};

// Hands the reader's progress to Progress. Whatever Progress raises (EAbort when the handler
// asks to stop, or the handler's own exceptions) stops the read and is raised again once the
// reader has returned, so no exception crosses the reader.
class TGIFImage::LoadObserver : public ReadObserver {
public:
    explicit LoadObserver(TGIFImage& image) : image_(image) {}
    // The second argument is ignored because TGIFImage::Progress takes the size from Data(). The
    // position has to be stored before that call, which reads it from FProgressPosition.
    bool Progress(std::size_t position, std::size_t) override {
        try {
            image_.FProgressPosition = static_cast<std::int64_t>(position);
            image_.Progress();
            return true;
        } catch (...) {
            raised_ = std::current_exception();
            return false;
        }
    }
    // Does nothing when no exception was caught, so ParseStream can call it after every read.
    void RaiseAgain() const {
        if (raised_) std::rethrow_exception(raised_);
    }

private:
    TGIFImage& image_;
    std::exception_ptr raised_;
};

// Parts is built in the initialiser list, so the size queries that go through it already work when
// the body runs. FTimer is still null until it is made below, which is why SetTimerInterval and
// SetTimerEnabled test for it.
TGIFImage::TGIFImage(platform::TComponent* owner)
    : platform::TGraphicControl(owner), parts_(std::make_unique<Parts>()) {
    SetBounds(Left(), Top(), 105, 105);
    // The control starts as not opaque; UpdateOpacity adds csOpaque once something covers the
    // client area.
    SetControlStyle(ControlStyle() - platform::TControlStyle{platform::csOpaque} +
                    platform::TControlStyle{platform::csReplicatable});
    FTimer = platform::TComponent::Make<components::TTimerEx>(*this);
    // Switched off before the handler is attached, so that no tick is wanted until a paint or
    // SetAnimate enables the timer.
    FTimer->SetEnabled(false);
    FTimer->SetOnTimer(platform::TNotifyEvent([this](platform::TObject* sender) { AnimationTick(sender); }));
}

// The order matters: the pending frame is dropped so that nothing is left to draw, ClearFrames
// stops the timer while it still exists, and only then is the timer freed. Setting FTimer to null
// turns any later SetTimerInterval or SetTimerEnabled into a no-op.
TGIFImage::~TGIFImage() {
    parts_->composer.ForgetPendingFrame();
    ClearFrames();
    FreeComponent(FTimer);
    FTimer = nullptr;
    FStillBitmap.reset();
    parts_->composer.Release();
}

// ---- decoded image ----

int TGIFImage::ScreenWidth() const { return parts_->decoded.screenWidth; }
int TGIFImage::ScreenHeight() const { return parts_->decoded.screenHeight; }
int TGIFImage::FrameCount() const { return parts_->decoded.frameCount; }
int TGIFImage::LoopCount() const { return parts_->decoded.loopCount; }
bool TGIFImage::AnyTransparent() const { return parts_->decoded.anyTransparent; }
TGIFVersion TGIFImage::Version() const { return parts_->decoded.version; }
int TGIFImage::ColorBits() const { return parts_->decoded.colorBits; }
const std::array<std::uint8_t, 768>& TGIFImage::GlobalPalette() const { return parts_->decoded.globalPalette; }
TGIFFrame* TGIFImage::Frames(int index) const { return parts_->decoded.Frame(index); }
TBitmap* TGIFImage::ScreenBuffer() const { return parts_->composer.ScreenBuffer(); }
TBitmap* TGIFImage::ScreenMask() const { return parts_->composer.ScreenMask(); }

// ---- loading ----

bool TGIFImage::LoadFromFile(const std::string& fileName) {
    // A missing name or a folder: geFileNotFound, and the loaded picture stays.
    if (!platform::FileExists(fileName)) {
        FLastError = geFileNotFound;
        return false;
    }
    // Read whole before anything changes: a file that cannot be read leaves the picture.
    platform::TMemoryStream file;
    file.LoadFromFile(fileName);
    return LoadFromBytes(file.Release());
}

bool TGIFImage::LoadFromStream(TStream& stream) {
    platform::TMemoryStream copy;
    copy.LoadFromStream(stream);
    return LoadFromBytes(copy.Release());
}

bool TGIFImage::LoadFromBytes(std::vector<std::uint8_t> bytes) {
    return LoadFromShared(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
}

bool TGIFImage::LoadFromShared(std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
    // A null pointer becomes an empty vector, so the parse below runs on zero bytes and fails like
    // any other bad load. The parameter is taken by value, which keeps the bytes alive even when
    // the caller passes this control's own FData.
    FData = bytes ? std::move(bytes) : std::make_shared<const std::vector<std::uint8_t>>();
    return ParseData();
}

std::span<const std::uint8_t> TGIFImage::Data() const {
    if (!FData) return {};
    return *FData;
}

bool TGIFImage::ParseData() {
    // The status is settled before Reset runs, and Reset does not write FLastError, so the caller
    // still finds the reason after the control has been emptied.
    try {
        if (ParseStream()) {
            FLastError = geNone;
            return true;
        }
    } catch (const platform::Exception&) {
        // LastError stays as the parse left it: geAborted from Progress, else geInvalidData.
    } catch (const std::bad_alloc&) {
        // Out of memory within the size limits: the file is as unloadable as a broken one.
        FLastError = geInvalidData;
    }
    Reset();
    return false;
}

void TGIFImage::Clear() {
    parts_->composer.CompleteScreen();  // the screen stays, as the frames left it
    ClearFrames();
}

// Stops the timer and puts the playing state back to the start: frame 1, first loop, first tick
// still to come. FMultiFrame keeps its old value, so code that starts the timer has to test FEmpty
// as well.
void TGIFImage::ClearFrames(bool forLoad) {
    FEmpty = true;
    SetTimerEnabled(false);
    // A load must keep FData, which ParseStream is about to read, and leaves the decoded image for
    // the reader to reuse.
    if (!forLoad) {
        parts_->reader.Discard(parts_->decoded);
        FData.reset();
    }
    FProgressPosition = 0;
    FCurrentFrame = 1;
    FLoopsDone = 1;
    FFirstTick = true;
    FKeepOnProcessing = true;
    FStillBitmap.reset();
}

// The pending frame is dropped first, so nothing still waits to be drawn when the decoded frames
// are discarded. UpdateOpacity comes after the release so that it sees the empty state and takes
// csOpaque away unless the Opaque colour applies.
void TGIFImage::Reset() {
    parts_->composer.ForgetPendingFrame();
    ClearFrames();
    parts_->composer.Release();
    UpdateOpacity();
    Invalidate();
}

TBitmap* TGIFImage::GetStillBitmap() {
    if (FEmpty || FrameCount() == 0) return nullptr;
    // Made on first request and kept until ClearFrames drops it, which a new load does too.
    // Callers must not hold the pointer across a load.
    if (!FStillBitmap) {
        FStillBitmap = std::make_unique<TBitmap>();
        FStillBitmap->Assign(Frames(1)->Bitmap.get());
    }
    return FStillBitmap.get();
}

void TGIFImage::Progress() {
    if (!OnProgress) return;
    const std::int64_t pos = FProgressPosition;
    const std::int64_t size = static_cast<std::int64_t>(Data().size());
    // The size test avoids a division by zero for empty data. Halves round to even: 512 of 2048
    // bytes gives 25, and 1 of 8 gives 12.5 and so 12.
    const int percent =
        size > 0 ? static_cast<int>(std::nearbyint(100.0 * static_cast<double>(pos) / static_cast<double>(size))) : 0;
    // The handler gets FKeepOnProcessing by reference and clears it to stop. ClearFrames sets it
    // back to true at the start of the next load.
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
    // Set in advance, so an exception that leaves this method early still reports a failure. Only
    // an abort or a status from the reader replaces it before the load succeeds.
    FLastError = geInvalidData;
    Parts& p = *parts_;
    // A load that succeeds draws the screen anew and one that fails resets it, so the last
    // load's frame 1 need not be drawn; a progress handler, though, may look at the screen.
    if (OnProgress)
        p.composer.CompleteScreen();
    else
        p.composer.ForgetPendingFrame();
    ClearFrames(true);
    // Held here too: a progress handler may load another picture while this one is read.
    const std::shared_ptr<const std::vector<std::uint8_t>> data = FData;

    LoadObserver observer(*this);
    ReadOptions options;
    options.firstImageOnly = FFirstImageOnly;
    options.owner = this;
    options.observer = OnProgress ? &observer : nullptr;
    const ReadStatus status = p.reader.Read(
        data ? std::span<const std::uint8_t>(*data) : std::span<const std::uint8_t>(), p.decoded, options);
    // Must come before the status test: an exception from the handler has to win over the plain
    // status the reader returns when it is told to stop.
    observer.RaiseAgain();
    if (status != ReadStatus::Ok) {
        FLastError = LastErrorOf(status);
        return false;
    }

    // From here on the load has succeeded. The bounds are set before UpdateOpacity, which compares
    // the control's size with the screen's to decide on stretching.
    p.composer.Start(p.decoded);
    if (FAutoSize) SetBounds(Left(), Top(), ScreenWidth(), ScreenHeight());
    FMultiFrame = FrameCount() > 1;
    FEmpty = false;
    UpdateOpacity();
    // Only the interval is set here; PaintMessage enables the timer. The first tick then comes
    // almost at once, draws nothing and sets the real delay of frame 1.
    SetTimerInterval(1);
    Changing();
    DrawFrame();
    Change();
    FLastError = geNone;
    Invalidate();
    return true;
}

// ---- copying and storage ----

void TGIFImage::AssignTo(platform::TPersistent* dest) const {
    if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
        // The cast is needed because GetStillBitmap may create its cached bitmap. An empty control
        // passes nullptr on.
        bitmap->Assign(const_cast<TGIFImage*>(this)->GetStillBitmap());
        return;
    }
    platform::TGraphicControl::AssignTo(dest);
}

void TGIFImage::Assign(const platform::TPersistent* source) {
    if (!source) {
        Reset();
        return;
    }
    // Only the bytes are taken over and parsed again with this control's own settings; Speed, Loop
    // and the other properties of the source are not copied.
    if (auto* other = dynamic_cast<const TGIFImage*>(source)) {
        if (other->FEmpty) {
            Reset();
            return;
        }
        // The bytes are shared, not copied; this may be the source too.
        LoadFromShared(other->FData);
        return;
    }
    platform::TGraphicControl::Assign(source);
}

void TGIFImage::ReadData(TStream& stream) {
    // The stored form is a 32-bit byte count followed by that many bytes, as WriteData writes it.
    // A count of zero or less leaves FData null.
    const std::int32_t count = stream.ReadInt32();
    FData.reset();
    if (count > 0) {
        platform::TMemoryStream bytes;
        bytes.CopyFrom(stream, count);
        // The bytes are only kept here. Loaded parses them later, when FirstImageOnly, AutoSize
        // and the other stored properties are in place.
        FData = std::make_shared<const std::vector<std::uint8_t>>(bytes.Release());
    }
}

void TGIFImage::WriteData(TStream& stream) {
    // With nothing loaded this is an empty span, and the output is a count of 0 with no bytes
    // after it.
    const std::span<const std::uint8_t> bytes = Data();
    stream.WriteInt32(static_cast<std::int32_t>(bytes.size()));
    stream.WriteBuffer(bytes.data(), bytes.size());
}

void TGIFImage::DefineProperties(platform::TFiler& filer) {
    platform::TGraphicControl::DefineProperties(filer);
    // The last argument tells whether there are bytes to store, so an empty control has no "Data"
    // to write.
    filer.DefineBinaryProperty(
        "Data", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, !Data().empty());
}

void TGIFImage::Loaded() {
    platform::TGraphicControl::Loaded();
    // The test keeps a control stored without a picture from running a load that would fail and
    // set LastError.
    if (!Data().empty()) LoadFromShared(FData);
}

// Values go through the setters, so limits such as the minimum Speed hold for stored values too.
// Names not listed here are left to the base class, whose result tells whether the property was
// known.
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
        return platform::TGraphicControl::ReadProperty(name, r);
    return true;
}

// A property is written only when it differs from its default, so the tests here must agree with
// the initial values in the class. Speed 100 is left out and 150 is written; if the initial value
// became 120, an omitted 100 would come back as 120.
void TGIFImage::WriteProperties(platform::TWriter& w) {
    platform::TGraphicControl::WriteProperties(w);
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
    // These two values live in the timer, so an omitted one comes back as whatever a new timer
    // starts with.
    if (!Threaded()) w.WriteBoolean("Threaded", false);
    if (ThreadPriority() != platform::tpNormal) w.WriteEnum("ThreadPriority", ThreadPriority(), kPriorities);
    if (!FVisible) w.WriteBoolean("Visible", false);
    w.WriteEvent("OnChanging", OnChanging);
    w.WriteEvent("OnChange", OnChange);
    w.WriteEvent("OnProgress", OnProgress);
    w.WriteEvent("OnWrapAnimation", OnWrapAnimation);
}

// ---- composition, through the composer ----

void TGIFImage::DrawFrame() {
    // A frame number the composer refuses is reported only through FLastError; nothing is raised.
    // ParseStream sets geNone after its own call.
    if (!parts_->composer.DrawFrame(FCurrentFrame)) FLastError = geFrameRange;
}

void TGIFImage::DisposeFrame(int index) {
    if (!parts_->composer.DisposeFrame(index)) FLastError = geFrameRange;
}

void TGIFImage::DrawScreenAt(HDC dc, const TRect& rect) { parts_->composer.DrawScreenAt(dc, rect); }

// ---- the control ----

void TGIFImage::SetTimerInterval(int milliseconds) {
    // Clamped before the cast, because -1 as an unsigned 32-bit number would be an interval of
    // 4294967295 milliseconds.
    if (FTimer) FTimer->SetInterval(static_cast<std::uint32_t>(std::max(milliseconds, 0)));
}

void TGIFImage::SetTimerEnabled(bool enabled) {
    if (FTimer) FTimer->SetEnabled(enabled);
}

bool TGIFImage::Threaded() const { return FTimer->Threaded(); }
void TGIFImage::SetThreaded(bool value) { FTimer->SetThreaded(value); }
platform::TThreadPriority TGIFImage::ThreadPriority() const { return FTimer->ThreadPriority(); }
void TGIFImage::SetThreadPriority(platform::TThreadPriority value) { FTimer->SetThreadPriority(value); }

void TGIFImage::UpdateOpacity() {
    // Computed first because DestRect below reads it. A control that already has the screen's size
    // needs no stretching, even with Stretch on.
    FNeedsStretch = (FStretch || FStretchRatio) && (Width() != ScreenWidth() || Height() != ScreenHeight());
    const platform::TControlStyle opaque{platform::csOpaque};
    bool covers = false;
    if ((FVisible || Designing()) && (FOpaque || (!FEmpty && FrameCount() > 0 && !Frames(1)->Transparent))) {
        const TRect client = ClientRect();
        // The intersection equals the client area only when DestRect contains all of it. A 60x60
        // picture at the top left of a 100x100 control gives 60x60, so the control stays
        // non-opaque and the background is still erased behind it.
        covers = platform::IntersectRect(DestRect(), client) == client;
    }
    SetControlStyle(covers ? ControlStyle() + opaque : ControlStyle() - opaque);
}

// Stretching wins over tiling, and tiling over centring. Stretch also wins over StretchRatio when
// both are set, and fills the client area without keeping the proportions.
TRect TGIFImage::DestRect() const {
    const int w = ScreenWidth(), h = ScreenHeight();
    const int width = Width(), height = Height();
    if (FNeedsStretch) {
        if (FStretchRatio && !FStretch) {
            // Without a picture the screen size is 0, and the divisions below would have no
            // meaning.
            if (w == 0 || h == 0) return ClientRect();
            const float xr = static_cast<float>(static_cast<double>(width) / w);
            const float yr = static_cast<float>(static_cast<double>(height) / h);
            // The smaller scale decides, so the whole picture fits. A 50x50 picture in a 200x100
            // control has scales 4 and 2; at 2 it is 100 wide, the margin is 50, and the result
            // runs from x 50 to 150 over the full height.
            if (xr > yr) {
                const double margin = (width - w * static_cast<double>(yr)) * 0.5;
                return platform::Rect(RoundEven(margin), 0, RoundEven(width - margin), height);
            }
            // The same with the axes swapped: a 50x50 picture in a 100x200 control has scales 2
            // and 4, so it fills the width and runs from y 50 to 150.
            const double margin = (height - h * static_cast<double>(xr)) * 0.5;
            return platform::Rect(0, RoundEven(margin), width, RoundEven(height - margin));
        }
        return ClientRect();
    }
    if (FTile) return ClientRect();
    // Integer division truncates toward zero: a picture larger than the control gets
    // negative offsets.
    if (FCenter) return platform::Bounds((width - w) / 2, (height - h) / 2, w, h);
    return platform::Bounds(0, 0, w, h);
}

void TGIFImage::DrawImage(HDC dc) {
    if (!FVisible && !Designing()) return;
    if (FOpaque) {
        // A copy of the device context, so the brush colour set for the fill does not change the
        // caller's.
        platform::TDeviceContext fill = *dc;
        fill.BrushColor = Color();
        platform::PatBlt(&fill, 0, 0, ClientWidth(), ClientHeight(), platform::PATCOPY);
    }
    const int w = ScreenWidth(), h = ScreenHeight();
    // The width and height tests also protect the divisions in the tiling loops.
    if (!FEmpty && FrameCount() != 0 && w > 0 && h > 0) {
        if (FNeedsStretch) {
            DrawScreenAt(dc, DestRect());
        } else if (FTile) {
            // The loops include the quotient itself so that a cut-off last tile is drawn. A width
            // of 100 with tiles 40 wide gives 100 / 40 = 2 and columns at 0, 40 and 80; at width
            // 80 the column at 80 falls just outside.
            for (int row = 0; row <= Height() / h; ++row)
                for (int column = 0; column <= Width() / w; ++column)
                    DrawScreenAt(dc, platform::Bounds(column * w, row * h, w, h));
        } else {
            DrawScreenAt(dc, DestRect());
        }
    }
    if (Designing()) {
        // Dotted outline along the client edge, every other pixel.
        platform::TDeviceContext pen = *dc;
        pen.BrushColor = platform::clBtnShadow;
        const int right = Width() - 1, bottom = Height() - 1;
        for (int x = 0; x <= right; x += 2) {
            platform::PatBlt(&pen, x, 0, 1, 1, platform::PATCOPY);
            platform::PatBlt(&pen, x, bottom, 1, 1, platform::PATCOPY);
        }
        for (int y = 0; y <= bottom; y += 2) {
            platform::PatBlt(&pen, 0, y, 1, 1, platform::PATCOPY);
            platform::PatBlt(&pen, right, y, 1, 1, platform::PATCOPY);
        }
    }
}

void TGIFImage::Paint() {
    if (FEmpty && !FOpaque) return;
    if (platform::TCanvas* canvas = Canvas()) DrawImage(canvas->Handle());
}

void TGIFImage::PaintMessage(HDC dc) {
    // Kept to see whether UpdateOpacity changes the style. If it does, this paint draws nothing,
    // since the background was prepared for the old style.
    const platform::TControlStyle style = ControlStyle();
    UpdateOpacity();
    if (ControlStyle() != style) {
        // The parent repaints the area with the right background treatment.
        Invalidate();
    } else if (dc) {
        DrawImage(dc);
    }
    // This is where a loaded animation starts to run. A LoopCount of 0 plays without end; with 3,
    // FLoopsDone goes from 1 to 4 and the timer then stays off unless Loop is on. FEmpty is tested
    // because FMultiFrame outlives a Clear.
    SetTimerEnabled(FMultiFrame && FAnimate && !FEmpty && (FLoopsDone <= LoopCount() || FLoop || LoopCount() == 0));
}

void TGIFImage::Repaint() {
    platform::TWinControl* parent = Parent();
    // FRepainting stops a nested call, as the parent's painting below can lead back to this
    // control.
    if (!parent || FRepainting || (!FVisible && !Designing())) return;
    FRepainting = true;
    // Clears the flag on every way out, including the early return below and an exception;
    // otherwise no later Repaint would run.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{FRepainting};

    platform::TWindowDC screen(parent);
    HDC screenDc = screen.Handle();
    TRect r = DestRect();
    // From control to parent coordinates: a control at Left 30 with a picture from 0 to 50 gives
    // 30 to 80.
    r = {r.Left + Left(), r.Top + Top(), r.Right + Left(), r.Bottom + Top()};
    // Only R of the parent's window is drawn and presented.
    const TRect onScreen = {r.Left + screenDc->Origin.X, r.Top + screenDc->Origin.Y, r.Right + screenDc->Origin.X,
                            r.Bottom + screenDc->Origin.Y};
    screenDc->Clip = screenDc->HasClip ? platform::IntersectRect(screenDc->Clip, onScreen) : onScreen;
    screenDc->HasClip = true;
    if (screenDc->Clip.IsEmpty() || !screenDc->Target()) return;

    HDC drawDc = screenDc;
    TBitmap* buffer = nullptr;
    if (FDoubleBuffered) {
        // A bitmap of the parent's client size, compatible with the screen (32 bits). It is kept
        // for the next step: everything inside R is drawn again each time.
        std::unique_ptr<TBitmap>& kept = parts_->repaintBuffer;
        if (!kept) kept = std::make_unique<TBitmap>();
        buffer = kept.get();
        // Resized only when the parent's client size has changed, which spares an allocation on
        // each animation step.
        if (buffer->Width() != parent->ClientWidth() || buffer->Height() != parent->ClientHeight())
            buffer->SetSize(parent->ClientWidth(), parent->ClientHeight());
        drawDc = buffer->Canvas()->Handle();
        drawDc->ReportedBitsPerPixel = screenDc->ReportedBitsPerPixel;
        drawDc->HasClip = true;
        // R is used as it stands, because the buffer covers the parent's client area from its top
        // left corner.
        drawDc->Clip = r;
    }
    // An opaque control covers its whole client area itself, so erasing first would be wasted work
    // and, without the buffer, could flicker.
    if (!ControlStyle().Contains(platform::csOpaque)) parent->EraseBackground(drawDc);
    parent->PaintHandler(drawDc);
    // Without a buffer the parent has already drawn straight to the screen, and nothing is left to
    // copy.
    if (buffer)
        platform::BitBlt(screenDc, r.Left, r.Top, r.Width(), r.Height(), drawDc, r.Left, r.Top, platform::SRCCOPY);
}

platform::HPALETTE TGIFImage::GetPalette() const {
    if (FEmpty || FrameCount() <= 0 || (!FVisible && !Designing())) return nullptr;
    const TGIFFrame* f = Frames(FCurrentFrame);
    // The upper limit is tested separately because AnimationTick can leave FCurrentFrame at
    // FrameCount + 1, and Frames accepts numbers beyond the frames loaded.
    if (!f || FCurrentFrame > FrameCount() || !f->Bitmap) return nullptr;
    return f->Bitmap->Palette();
}

int TGIFImage::FrameInterval(int index) const {
    const TGIFFrame* f = index >= 1 && index <= FrameCount() ? Frames(index) : nullptr;
    const int delay = f ? f->Delay : 0;
    // Delays under 50 count as 50, also for an index out of range. A delay of 100 at Speed 200
    // gives 50; at Speed 20000 the division gives 0 and the result is raised to 1. SetSpeed keeps
    // FSpeed at 1 or more, so the division is always defined.
    return std::max(1, std::max(delay, 50) * 100 / FSpeed);
}

void TGIFImage::AnimationTick(platform::TObject* /*Sender*/) {
    // A tick that arrives after the picture was cleared or the animation switched off does
    // nothing.
    if (FEmpty || !FAnimate) return;
    // Also the normal way from one finite loop to the next, since the end of a loop leaves the
    // number one past the last frame.
    if (FCurrentFrame > FrameCount() || FCurrentFrame <= 0) FCurrentFrame = 1;
    Changing();
    if (FFirstTick) {
        // Frame 1 was drawn by the load.
        FFirstTick = false;
    } else {
        int previous = FCurrentFrame - 1;
        // Frame 1 follows the last frame, so that one's disposal has to be applied before frame 1
        // is drawn again.
        if (previous <= 0) previous = FrameCount();
        DisposeFrame(previous);
        DrawFrame();
        Repaint();
    }
    // The frame just drawn stays on screen for its own delay.
    SetTimerInterval(FrameInterval(FCurrentFrame));
    ++FCurrentFrame;
    const bool wrapped = FCurrentFrame > FrameCount();
    // With 3 frames and a LoopCount of 2, the first pass ends with FCurrentFrame at 4 and
    // FLoopsDone at 2, so the timer stays on and the next tick begins at frame 1. The second pass
    // makes FLoopsDone 3, the timer stops, and frame 3 stays on screen.
    if (!FLoop && LoopCount() > 0 && wrapped) {
        ++FLoopsDone;
        SetTimerEnabled(FLoopsDone <= LoopCount());
    } else if (wrapped || FCurrentFrame <= 0) {
        FCurrentFrame = 1;
    }
    // Called after the number has moved on, so a handler that reads CurrentFrame sees the frame
    // due next, or FrameCount + 1 at the end of a finite loop.
    Change();
    if (wrapped && OnWrapAnimation) OnWrapAnimation(this);
}

// ---- setters ----

void TGIFImage::SetAnimate(bool value) {
    if (value == FAnimate) return;
    FAnimate = value;
    // The loop count starts afresh on either change, so an animation that had played all its loops
    // can run again.
    FLoopsDone = 1;
    if (FAnimate && FrameCount() > 1) SetTimerInterval(FrameInterval(FCurrentFrame));
    SetTimerEnabled(FAnimate && FMultiFrame && !FEmpty);
    if (!FAnimate && FCurrentFrame > 1) {
        // Switching animation off goes back to frame 1.
        DisposeFrame(FCurrentFrame - 1);
        FCurrentFrame = 1;
        DrawFrame();
        Invalidate();
    }
}

void TGIFImage::SetAutoSize(bool value) {
    if (value == FAutoSize) return;
    FAutoSize = value;
    // An empty control keeps its size; ParseStream applies AutoSize when a picture is loaded.
    // Switching AutoSize off leaves the bounds as they are.
    if (FAutoSize && !FEmpty) {
        SetBounds(Left(), Top(), ScreenWidth(), ScreenHeight());
        Invalidate();
    }
}

void TGIFImage::SetCenter(bool value) {
    if (value == FCenter) return;
    FCenter = value;
    Invalidate();
}

void TGIFImage::SetCurrentFrame(int value) {
    if (value == FCurrentFrame) return;
    // A refused number changes nothing but LastError, and no event is fired. With nothing loaded
    // FrameCount is 0, so the range test refuses any new number.
    if (FrameCount() <= 0 || value < 1 || value > FrameCount()) {
        FLastError = geFrameRange;
        return;
    }
    Changing();
    DisposeFrame(FCurrentFrame);
    FCurrentFrame = value;
    DrawFrame();
    Repaint();
    Change();
}

void TGIFImage::SetLoop(bool value) {
    if (value == FLoop) return;
    FLoop = value;
    // Switching Loop on restarts a finished finite animation.
    if (FLoop && FrameCount() > 0 && LoopCount() > 0 && FLoopsDone > LoopCount()) {
        FCurrentFrame = 1;
        FLoopsDone = 1;
        if (FAnimate && FrameCount() > 1) SetTimerInterval(FrameInterval(1));
        SetTimerEnabled(FAnimate && FMultiFrame);
    }
}

void TGIFImage::SetOpaque(bool value) {
    if (value == FOpaque) return;
    FOpaque = value;
    Invalidate();
}

void TGIFImage::SetSpeed(int value) {
    if (value == FSpeed) return;
    // Zero and negative values become 1, because FrameInterval divides by FSpeed.
    FSpeed = std::max(value, 1);
    // The next tick comes at once and re-times the animation.
    if (FrameCount() > 1 && FAnimate) SetTimerInterval(1);
}

void TGIFImage::SetStretch(bool value) {
    if (value == FStretch) return;
    // FNeedsStretch is not updated here: the paint that Invalidate asks for runs UpdateOpacity,
    // and DestRect gives the old placement until then. SetStretchRatio works the same way.
    FStretch = value;
    Invalidate();
}

void TGIFImage::SetStretchRatio(bool value) {
    if (value == FStretchRatio) return;
    FStretchRatio = value;
    Invalidate();
}

void TGIFImage::SetTile(bool value) {
    if (value == FTile) return;
    FTile = value;
    Invalidate();
}

void TGIFImage::SetGIFVisible(bool value) {
    if (value == FVisible) return;
    // Hiding the picture does not stop the animation: the ticks go on composing frames while
    // Repaint and DrawImage return early, so it reappears at the frame it has reached.
    FVisible = value;
    Invalidate();
}

}  // namespace gif
