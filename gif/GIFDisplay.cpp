// The display side of TGIFImage: composition of frames into the screen bitmaps, and the
// control around them (geometry, painting, double-buffered repaint, animation clock).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "components/TimerEx.h"
#include "gif/GIFImage.h"
#include "platform/forms/Controls.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"

namespace gif {

using platform::HDC;
using platform::TBitmap;
using platform::TRect;

namespace {

HDC DcOf(TBitmap& bitmap) { return bitmap.Canvas()->Handle(); }

// Color depth as bits per plane times planes, the figure StretchDrawBitmap compares to pick a
// stretch mode.
int Depth(HDC dc) {
    return platform::GetDeviceCaps(dc, platform::BITSPIXEL) * platform::GetDeviceCaps(dc, platform::PLANES);
}

// Rounds to the nearest integer, halves to even (the default floating-point rounding mode).
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

// ---------------------------------------------------------------- composition

void TGIFImage::StretchDrawBitmap(TBitmap& bitmap, HDC dc, const TRect& rect, std::uint32_t rop) {
    HDC source = DcOf(bitmap);
    const platform::HPALETTE palette = bitmap.Palette();
    platform::HPALETTE oldPalette = nullptr;
    // The palette has to be selected and realized before the blit for the colors to map through
    // it; the previous one goes back in at the end.
    if (palette) {
        oldPalette = platform::SelectPalette(dc, palette, true);
        platform::RealizePalette(dc);
    }
    const int width = bitmap.Width(), height = bitmap.Height();
    // The stretch mode matters only when sizes differ; a 1:1 copy skips the choice.
    if (width != rect.Width() || height != rect.Height()) {
        const int destDepth = Depth(dc);
        const int sourceDepth = Depth(source);
        // Only a shallow target with a deeper source gets here: a 24-bit bitmap on an 8-bit device
        // does, an 8-bit bitmap on the same device does not.
        if (destDepth <= 8 && sourceDepth > destDepth) {
            // HALFTONE resets the brush origin; the pattern alignment of dc is kept.
            platform::TPoint origin;
            platform::GetBrushOrgEx(dc, &origin);
            platform::SetStretchBltMode(dc, platform::HALFTONE);
            platform::SetBrushOrgEx(dc, origin.X, origin.Y, nullptr);
        } else if (bitmap.Monochrome()) {
            // White wins when rows or columns merge: transparent mask pixels survive shrinking.
            platform::SetStretchBltMode(dc, platform::WHITEONBLACK);
        } else {
            // Merged rows and columns are dropped, not combined, so no colors arise that the
            // picture lacks.
            platform::SetStretchBltMode(dc, platform::COLORONCOLOR);
        }
    }
    platform::StretchBlt(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), source, 0, 0, width, height, rop);
    if (palette) platform::SelectPalette(dc, oldPalette, true);
}

// Composition is put off until somebody needs the pixels. The getter is const for its callers, so
// the pending work runs through a const_cast.
TBitmap* TGIFImage::ScreenBuffer() const {
    const_cast<TGIFImage*>(this)->EnsureScreen();
    return FScreenBuffer.get();
}

// The mask needs the same catching up as the buffer, because drawing a pending frame 1 changes
// both.
TBitmap* TGIFImage::ScreenMask() const {
    const_cast<TGIFImage*>(this)->EnsureScreen();
    return FScreenMask.get();
}

// Carries out the work noted in screenWork_: Fill clears the buffer, FillAndFrame1 also draws
// frame 1 from the copies kept for it. Code that touches the screen bitmaps directly must call
// this first.
void TGIFImage::EnsureScreen() {
    if (screenWork_ == ScreenWork::None) return;
    const bool drawFrame1 = screenWork_ == ScreenWork::FillAndFrame1;
    // Cleared before the work starts. If it still said FillAndFrame1, DropFrame1Work below would
    // turn it into Fill, and the next call would wipe the frame just painted.
    screenWork_ = ScreenWork::None;
    if (!FScreenBuffer || FScreenBuffer->Empty()) return;
    // An opaque frame 1 over the whole screen writes every pixel the fill would.
    const bool covered =
        drawFrame1 && !frame1Transparent_ && frame1Rect_ == platform::Rect(0, 0, FScreenWidth, FScreenHeight);
    // Rows are stored bottom-up, so the last scan line has the lowest address and one memset from
    // there clears the whole buffer.
    if (!covered)
        std::memset(
            FScreenBuffer->ScanLine(FScreenBuffer->Height() - 1), 0,
            static_cast<std::size_t>(FScreenBuffer->RowStride()) * static_cast<std::size_t>(FScreenBuffer->Height()));
    if (drawFrame1) {
        PaintFrame(frame1Rect_, *frame1Bitmap_, frame1Transparent_ ? frame1Mask_.get() : nullptr);
        DropFrame1Work();
    }
}

// Gives up the kept copies of frame 1. If its drawing is still pending, the work is reduced to the
// fill, since EnsureScreen could no longer paint the frame from them.
void TGIFImage::DropFrame1Work() {
    if (screenWork_ == ScreenWork::FillAndFrame1) screenWork_ = ScreenWork::Fill;
    frame1Bitmap_->Assign(noImage_.get());
    frame1Mask_->Assign(noImage_.get());
}

// Puts one frame on the screen bitmaps; a null mask means an opaque frame. In masks white is
// transparent and black is opaque. A caller that passes a mask relies on FScreenMask existing.
void TGIFImage::PaintFrame(const TRect& r, TBitmap& bitmap, TBitmap* mask) {
    HDC buffer = DcOf(*FScreenBuffer);
    if (mask) {
        // Mask: the frame's picture pixels become opaque. Buffer: ((D xor S) and M) xor S keeps
        // D where the frame is transparent and takes S elsewhere.
        StretchDrawBitmap(*mask, DcOf(*FScreenMask), r, platform::SRCAND);
        // With D = 0x0F and S = 0x33 the first xor gives 0x3C. Under a white mask the second xor
        // turns that back into 0x0F, the old pixel; under a black mask the value is 0 and becomes
        // 0x33, the frame's pixel.
        StretchDrawBitmap(bitmap, buffer, r, platform::SRCINVERT);
        StretchDrawBitmap(*mask, buffer, r, platform::SRCAND);
        StretchDrawBitmap(bitmap, buffer, r, platform::SRCINVERT);
    } else {
        // An opaque frame covers its whole rectangle, so the mask turns black there. Without any
        // transparent frame the mask is not touched.
        if (FAnyTransparent)
            platform::PatBlt(DcOf(*FScreenMask), r.Left, r.Top, r.Width(), r.Height(), platform::BLACKNESS);
        StretchDrawBitmap(bitmap, buffer, r, platform::SRCCOPY);
    }
}

// Draws the current frame, counted from 1, over what the screen bitmaps hold. The frame before it
// must already have been disposed, or its pixels stay underneath.
void TGIFImage::DrawFrame() {
    if (FFrameCount <= 0 || FCurrentFrame < 1 || FCurrentFrame > FFrameCount) {
        FLastError = geFrameRange;
        return;
    }
    // Pending work comes first: a fill carried out later would erase this frame, and the save
    // below would copy an outdated screen.
    EnsureScreen();
    TGIFFrame& f = *FFrames[static_cast<std::size_t>(FCurrentFrame - 1)];
    const TRect r = platform::Bounds(f.Left, f.Top, f.Width, f.Height);
    // The save must come before PaintFrame, which overwrites the area.
    if (f.Disposal == 3) {
        // What the frame covers comes back when it is disposed.
        if (FAnyTransparent)
            platform::BitBlt(DcOf(*f.SaveMask), 0, 0, f.Width, f.Height, DcOf(*FScreenMask), r.Left, r.Top,
                             platform::SRCCOPY);
        platform::BitBlt(DcOf(*f.SaveBitmap), 0, 0, f.Width, f.Height, DcOf(*FScreenBuffer), r.Left, r.Top,
                         platform::SRCCOPY);
    }
    PaintFrame(r, *f.Bitmap, f.Transparent ? f.Mask.get() : nullptr);
}

// Undoes a drawn frame according to its Disposal, before the next one is drawn. For value 3
// DrawFrame must have run on this frame, since that is what fills SaveBitmap and SaveMask.
void TGIFImage::DisposeFrame(int index) {
    if (FFrameCount < 1 || index < 1 || index > FFrameCount) {
        FLastError = geFrameRange;
        return;
    }
    EnsureScreen();
    TGIFFrame& f = *FFrames[static_cast<std::size_t>(index - 1)];
    const TRect r = platform::Bounds(f.Left, f.Top, f.Width, f.Height);
    switch (f.Disposal) {
        case 2:
            // Background: transparent, or black in a picture drawn without the mask. Black under
            // white keeps the buffer black wherever the mask is white.
            if (FAnyTransparent)
                platform::PatBlt(DcOf(*FScreenMask), r.Left, r.Top, r.Width(), r.Height(), platform::WHITENESS);
            platform::PatBlt(DcOf(*FScreenBuffer), r.Left, r.Top, r.Width(), r.Height(), platform::BLACKNESS);
            break;
        case 3:
            // Mask and buffer go back together; otherwise the mask would describe pixels the
            // buffer no longer holds.
            if (FAnyTransparent) StretchDrawBitmap(*f.SaveMask, DcOf(*FScreenMask), r, platform::SRCCOPY);
            StretchDrawBitmap(*f.SaveBitmap, DcOf(*FScreenBuffer), r, platform::SRCCOPY);
            break;
        // Other values leave the frame in place as the base for the next one.
        default: break;
    }
}

void TGIFImage::DrawScreenAt(HDC dc, const TRect& rect) {
    EnsureScreen();
    if (!FScreenBuffer) return;
    // Frame 1 alone decides. If it is opaque, the screen is copied whole even when later frames
    // are transparent.
    if (FFrameCount > 0 && FFrames[0]->Transparent && FScreenMask) {
        // Mask first blacks out the picture's pixels; the buffer is black wherever the mask is
        // white, so the xor leaves the background there.
        StretchDrawBitmap(*FScreenMask, dc, rect, platform::SRCAND);
        // For a background pixel B and picture pixel S: under white, B survives the and, and B xor
        // 0 is B; under black, the and gives 0, and 0 xor S is S.
        StretchDrawBitmap(*FScreenBuffer, dc, rect, platform::SRCINVERT);
    } else {
        StretchDrawBitmap(*FScreenBuffer, dc, rect, platform::SRCCOPY);
    }
}

// ---------------------------------------------------------------- control

void TGIFImage::CreateTimer() {
    FTimer = platform::TComponent::Make<components::TTimerEx>(*this);
    // Starts switched off; PaintMessage and the setters turn it on once there is something to
    // animate.
    FTimer->SetEnabled(false);
    FTimer->SetOnTimer(platform::TNotifyEvent([this](platform::TObject* sender) { AnimationTick(sender); }));
}

// Negative values become 0. A missing timer is ignored, here and in SetTimerEnabled.
void TGIFImage::SetTimerInterval(int milliseconds) {
    if (FTimer) FTimer->SetInterval(static_cast<std::uint32_t>(std::max(milliseconds, 0)));
}

void TGIFImage::SetTimerEnabled(bool enabled) {
    if (FTimer) FTimer->SetEnabled(enabled);
}

// These four accessors go straight to the timer, so CreateTimer must have run before them.
bool TGIFImage::Threaded() const { return FTimer->Threaded(); }
void TGIFImage::SetThreaded(bool value) { FTimer->SetThreaded(value); }
platform::TThreadPriority TGIFImage::ThreadPriority() const { return FTimer->ThreadPriority(); }
void TGIFImage::SetThreadPriority(platform::TThreadPriority value) { FTimer->SetThreadPriority(value); }

// Brings FNeedsStretch and the csOpaque style in line with the current size and settings.
// FNeedsStretch has to be set first, because DestRect reads it.
void TGIFImage::UpdateOpacity() {
    FNeedsStretch = (FStretch || FStretchRatio) && (Width() != FScreenWidth || Height() != FScreenHeight);
    const platform::TControlStyle opaque{platform::csOpaque};
    bool covers = false;
    if ((FVisible || Designing()) && (FOpaque || (!FEmpty && FFrameCount > 0 && !FFrames[0]->Transparent))) {
        const TRect client = ClientRect();
        // The style is kept only if the picture fills the client area. A 100 x 100 picture
        // centered in a 120 x 100 control covers 10 to 110 across, so csOpaque is taken off.
        covers = platform::IntersectRect(DestRect(), client) == client;
    }
    SetControlStyle(covers ? ControlStyle() + opaque : ControlStyle() - opaque);
}

// Where the picture goes, in the control's coordinates. Stretching wins over tiling and tiling
// over centering. The answer is as current as FNeedsStretch, which UpdateOpacity sets.
TRect TGIFImage::DestRect() const {
    const int w = FScreenWidth, h = FScreenHeight;
    const int width = Width(), height = Height();
    if (FNeedsStretch) {
        // FStretch wins when both are set: the picture then fills the client area without keeping
        // its proportions.
        if (FStretchRatio && !FStretch) {
            // An empty screen would make the divisions below divide by zero.
            if (w == 0 || h == 0) return ClientRect();
            const float xr = static_cast<float>(static_cast<double>(width) / w);
            const float yr = static_cast<float>(static_cast<double>(height) / h);
            // The smaller ratio limits the size. Here that is the height, so the free space is
            // split between left and right.
            if (xr > yr) {
                const double margin = (width - w * static_cast<double>(yr)) * 0.5;
                return platform::Rect(RoundEven(margin), 0, RoundEven(width - margin), height);
            }
            // A 100 x 50 picture in a 200 x 200 control has ratios 2 and 4. The margin is (200 -
            // 50 * 2) / 2 = 50, so the picture takes rows 50 to 150.
            const double margin = (height - h * static_cast<double>(xr)) * 0.5;
            return platform::Rect(0, RoundEven(margin), width, RoundEven(height - margin));
        }
        return ClientRect();
    }
    // The tiles together fill the client area; DrawImage places the single ones.
    if (FTile) return ClientRect();
    // Integer division truncates toward zero: a picture larger than the control gets
    // negative offsets.
    if (FCenter) return platform::Bounds((width - w) / 2, (height - h) / 2, w, h);
    return platform::Bounds(0, 0, w, h);
}

void TGIFImage::DrawImage(HDC dc) {
    if (!FVisible && !Designing()) return;
    if (FOpaque) {
        // The brush color is changed on a copy of the context, so the caller's brush stays as it
        // was.
        platform::TDeviceContext fill = *dc;
        fill.BrushColor = Color();
        platform::PatBlt(&fill, 0, 0, ClientWidth(), ClientHeight(), platform::PATCOPY);
    }
    // The size test also protects the tile loops, which divide by the screen's width and height.
    if (!FEmpty && FFrameCount != 0 && FScreenWidth > 0 && FScreenHeight > 0) {
        if (FNeedsStretch) {
            DrawScreenAt(dc, DestRect());
        } else if (FTile) {
            const int w = FScreenWidth, h = FScreenHeight;
            // The <= adds the partly visible tile at the edge: for width 250 and tiles of 100,
            // columns 0 to 2 reach 300. At an exact multiple the extra tile falls outside the
            // control.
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
    // An empty image still has work to do when FOpaque is set, as DrawImage then fills the area
    // with the control's color.
    if (FEmpty && !FOpaque) return;
    if (platform::TCanvas* canvas = Canvas()) DrawImage(canvas->Handle());
}

// Settles the opacity before drawing. If the style changed, this paint draws nothing and asks for
// a new one.
void TGIFImage::PaintMessage(HDC dc) {
    const platform::TControlStyle style = ControlStyle();
    UpdateOpacity();
    if (ControlStyle() != style) {
        // The parent repaints the area with the right background treatment.
        Invalidate();
    } else if (dc) {
        DrawImage(dc);
    }
    // Each paint decides again whether the timer runs. A finished finite animation stays stopped,
    // as FLoopsDone is then above FLoopCount; FLoop or a count of 0 means endless.
    SetTimerEnabled(FMultiFrame && FAnimate && !FEmpty && (FLoopsDone <= FLoopCount || FLoop || FLoopCount == 0));
}

// Shows the current state at once through the parent's window instead of waiting for a paint
// message. FRepainting turns away a nested call made while the parent paints.
void TGIFImage::Repaint() {
    platform::TWinControl* parent = Parent();
    if (!parent || FRepainting || (!FVisible && !Designing())) return;
    FRepainting = true;
    // The destructor clears the flag on every way out, including the early return below and an
    // exception.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{FRepainting};

    platform::TWindowDC screen(parent);
    HDC screenDc = screen.Handle();
    TRect r = DestRect();
    // From the control's coordinates to those of the parent's client area. The clip is in device
    // coordinates, so the origin is added separately below.
    r = {r.Left + Left(), r.Top + Top(), r.Right + Left(), r.Bottom + Top()};
    // Only R of the parent's window is drawn and presented.
    const TRect onScreen = {r.Left + screenDc->Origin.X, r.Top + screenDc->Origin.Y, r.Right + screenDc->Origin.X,
                            r.Bottom + screenDc->Origin.Y};
    // An existing clip is only narrowed, never widened.
    screenDc->Clip = screenDc->HasClip ? platform::IntersectRect(screenDc->Clip, onScreen) : onScreen;
    screenDc->HasClip = true;
    if (screenDc->Clip.IsEmpty() || !screenDc->Target()) return;

    HDC drawDc = screenDc;
    TBitmap* buffer = nullptr;
    if (FDoubleBuffered) {
        // A bitmap of the parent's client size, compatible with the screen (32 bits). It is kept
        // for the next step: everything inside R is drawn again each time.
        if (!repaintBuffer_) repaintBuffer_ = std::make_unique<TBitmap>();
        buffer = repaintBuffer_.get();
        // The buffer has the parent's full client size, so painting uses the same coordinates as
        // in the window. It is resized only when that size changes.
        if (buffer->Width() != parent->ClientWidth() || buffer->Height() != parent->ClientHeight())
            buffer->SetSize(parent->ClientWidth(), parent->ClientHeight());
        drawDc = DcOf(*buffer);
        drawDc->ReportedBitsPerPixel = screenDc->ReportedBitsPerPixel;
        // Limits painting to the part presented below. The rest of the buffer may hold old pixels,
        // which are not copied.
        drawDc->HasClip = true;
        drawDc->Clip = r;
    }
    // Without csOpaque some pixels of the area may not be covered, and the kept buffer would show
    // the previous step through them.
    if (!ControlStyle().Contains(platform::csOpaque)) parent->EraseBackground(drawDc);
    parent->PaintHandler(drawDc);
    if (buffer)
        platform::BitBlt(screenDc, r.Left, r.Top, r.Width(), r.Height(), drawDc, r.Left, r.Top, platform::SRCCOPY);
}

platform::HPALETTE TGIFImage::GetPalette() const {
    if (FEmpty || FFrameCount <= 0 || (!FVisible && !Designing())) return nullptr;
    const TGIFFrame* f = Frames(FCurrentFrame);
    // After the last tick of a finite animation FCurrentFrame stands one past the last frame,
    // which has no palette to give.
    if (!f || FCurrentFrame > FFrameCount || !f->Bitmap) return nullptr;
    return f->Bitmap->Palette();
}

int TGIFImage::FrameInterval(int index) const {
    const TGIFFrame* f = index >= 1 && index <= FFrameCount ? Frames(index) : nullptr;
    const int delay = f ? f->Delay : 0;
    // Delays below 50 count as 50, and FSpeed is a percentage. A delay of 20 at speed 200 gives 50
    // * 100 / 200 = 25. The outer max keeps very high speeds from giving 0.
    return std::max(1, std::max(delay, 50) * 100 / FSpeed);
}

// One animation step: dispose the previous frame, draw the current one, set the time until the
// next. On entry FCurrentFrame is the frame to draw; on leaving it is the one for the next tick.
void TGIFImage::AnimationTick(platform::TObject* /*Sender*/) {
    if (FEmpty || !FAnimate) return;
    // A finite animation with passes left arrives here one past the last frame and starts over at
    // 1.
    if (FCurrentFrame > FFrameCount || FCurrentFrame <= 0) FCurrentFrame = 1;
    Changing();
    if (FFirstTick) {
        // Frame 1 was drawn by the load.
        FFirstTick = false;
    } else {
        // The frame before the first is the last: with 5 frames, 1 gives 0, which becomes 5.
        int previous = FCurrentFrame - 1;
        if (previous <= 0) previous = FFrameCount;
        DisposeFrame(previous);
        DrawFrame();
        Repaint();
    }
    // The frame just drawn stays on screen for its own delay.
    SetTimerInterval(FrameInterval(FCurrentFrame));
    ++FCurrentFrame;
    // Remembered now, because FCurrentFrame may be set back to 1 before the event at the end needs
    // to know.
    const bool wrapped = FCurrentFrame > FFrameCount;
    // FLoopsDone starts at 1. With FLoopCount 2 the first wrap makes it 2 and the timer goes on;
    // the second makes it 3 and stops it, after two passes.
    if (!FLoop && FLoopCount > 0 && wrapped) {
        ++FLoopsDone;
        SetTimerEnabled(FLoopsDone <= FLoopCount);
    } else if (wrapped || FCurrentFrame <= 0) {
        FCurrentFrame = 1;
    }
    Change();
    if (wrapped && OnWrapAnimation) OnWrapAnimation(this);
}

// ---------------------------------------------------------------- setters

void TGIFImage::SetAnimate(bool value) {
    if (value == FAnimate) return;
    FAnimate = value;
    // Either switch starts the loop count afresh.
    FLoopsDone = 1;
    if (FAnimate && FFrameCount > 1) SetTimerInterval(FrameInterval(FCurrentFrame));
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
    // Only switching on resizes the control; switching off keeps its size.
    if (FAutoSize && !FEmpty) {
        SetBounds(Left(), Top(), FScreenWidth, FScreenHeight);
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
    if (FFrameCount <= 0 || value < 1 || value > FFrameCount) {
        FLastError = geFrameRange;
        return;
    }
    Changing();
    // The old frame must go before the number changes, since DrawFrame takes its frame from
    // FCurrentFrame.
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
    if (FLoop && FFrameCount > 0 && FLoopCount > 0 && FLoopsDone > FLoopCount) {
        // The finished animation left the number past the last frame and the loop count above its
        // limit; both go back to their start before the timer runs.
        FCurrentFrame = 1;
        FLoopsDone = 1;
        if (FAnimate && FFrameCount > 1) SetTimerInterval(FrameInterval(1));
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
    // At least 1, because FrameInterval divides by it.
    FSpeed = std::max(value, 1);
    // The next tick comes at once and re-times the animation.
    if (FFrameCount > 1 && FAnimate) SetTimerInterval(1);
}

void TGIFImage::SetStretch(bool value) {
    if (value == FStretch) return;
    FStretch = value;
    // FNeedsStretch is not updated here; PaintMessage recomputes it through UpdateOpacity.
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
    FVisible = value;
    // The next PaintMessage also takes csOpaque off a hidden image, except at design time, so the
    // parent's background shows in its place.
    Invalidate();
}

}  // namespace gif
