#include "gif/composer/GifComposer.h"

#include <cstring>

#include "gif/reader/GifReader.h"
#include "platform/graphics/Bitmap.h"

namespace gif {

using platform::HDC;
using platform::TBitmap;
using platform::TRect;

namespace {

HDC DcOf(TBitmap& bitmap) { return bitmap.Canvas()->Handle(); }

int Depth(HDC dc) {
    return platform::GetDeviceCaps(dc, platform::BITSPIXEL) * platform::GetDeviceCaps(dc, platform::PLANES);
}

void Fill(TBitmap& bitmap, std::uint8_t byte) {
    const std::span<std::uint8_t> bits = bitmap.WritableBits();
    std::memset(bits.data(), byte, bits.size());
}

}  // namespace

struct GifComposer::State {
    DecodedImage* image = nullptr;
    std::unique_ptr<TBitmap> buffer;
    std::unique_ptr<TBitmap> mask;  // only when some frame is transparent

    // Work a new screen still waits for (see CompleteScreen).
    enum class Work { None, Fill, FillAndFrame };
    Work work = Work::None;
    // The frame whose drawing waits, as it was when asked for: its images are shared, so later
    // changes to the frame do not reach the screen.
    TRect pendingRect;
    bool pendingTransparent = false;
    const std::unique_ptr<TBitmap> pendingBitmap = std::make_unique<TBitmap>();
    const std::unique_ptr<TBitmap> pendingMask = std::make_unique<TBitmap>();
    const std::unique_ptr<TBitmap> noImage = std::make_unique<TBitmap>();

    TGIFFrame* Frame(int index) const {
        if (!image || image->frameCount <= 0 || index < 1 || index > image->frameCount) return nullptr;
        return image->Frame(index);
    }
    void Complete();
    void ForgetFrame();
    void Paint(const TRect& r, TBitmap& bitmap, TBitmap* frameMask);
};

GifComposer::GifComposer() : state_(std::make_unique<State>()) {}
GifComposer::~GifComposer() = default;

void GifComposer::Start(DecodedImage& image) {
    State& s = *state_;
    s.ForgetFrame();
    s.image = &image;
    const int w = image.screenWidth, h = image.screenHeight;
    // A screen bitmap of the same size is filled black again instead of being made anew: a
    // composer reused for pictures of one size (as the application's buffer is) saves the
    // allocation of up to hundreds of megabytes each time. With frames, the fill waits for the
    // first use of the screen.
    const bool deferFill = image.frameCount > 0;
    if (s.buffer && s.buffer->Width() == w && s.buffer->Height() == h && s.buffer->BitsPerPixel() == 32 && w > 0 &&
        h > 0) {
        if (!deferFill) Fill(*s.buffer, 0);
    } else if (deferFill) {
        s.buffer = std::make_unique<TBitmap>();
        s.buffer->NewImage(w, h, *s.noImage, TBitmap::TNewPixels::Uninitialised);
    } else {
        s.buffer = std::make_unique<TBitmap>();
        s.buffer->SetSize(w, h);  // new pixels are black
    }
    s.work = deferFill ? State::Work::Fill : State::Work::None;
    s.mask.reset();
    if (image.anyTransparent) {
        s.mask = std::make_unique<TBitmap>();
        s.mask->SetPixelFormat(platform::pf1bit);
        s.mask->SetSize(w, h);
        if (w > 0 && h > 0) Fill(*s.mask, 0xFF);
    }
    // What a frame of disposal method 3 covers is saved when it is drawn, in bitmaps made when it
    // is first drawn: a picture shown still never makes those of its later frames.
    for (int i = 1; i <= image.frameCount; ++i) {
        TGIFFrame& f = *image.Frame(i);
        f.SaveBitmap.reset();
        f.SaveMask.reset();
    }
}

void GifComposer::Release() {
    State& s = *state_;
    s.ForgetFrame();
    s.work = State::Work::None;
    s.mask.reset();
    s.buffer.reset();
    s.image = nullptr;
}

TBitmap* GifComposer::ScreenBuffer() {
    state_->Complete();
    return state_->buffer.get();
}

TBitmap* GifComposer::ScreenMask() {
    state_->Complete();
    return state_->mask.get();
}

void GifComposer::CompleteScreen() { state_->Complete(); }

void GifComposer::ForgetPendingFrame() { state_->ForgetFrame(); }

void GifComposer::State::Complete() {
    if (work == Work::None) return;
    const bool drawFrame = work == Work::FillAndFrame;
    work = Work::None;
    if (!buffer || buffer->Empty()) return;
    // An opaque frame over the whole screen writes every pixel the fill would.
    const bool covered =
        drawFrame && !pendingTransparent && pendingRect == platform::Rect(0, 0, buffer->Width(), buffer->Height());
    if (!covered) Fill(*buffer, 0);
    if (drawFrame) {
        Paint(pendingRect, *pendingBitmap, pendingTransparent ? pendingMask.get() : nullptr);
        ForgetFrame();
    }
}

void GifComposer::State::ForgetFrame() {
    if (work == Work::FillAndFrame) work = Work::Fill;
    pendingBitmap->Assign(noImage.get());
    pendingMask->Assign(noImage.get());
}

void GifComposer::State::Paint(const TRect& r, TBitmap& bitmap, TBitmap* frameMask) {
    HDC screen = DcOf(*buffer);
    if (frameMask) {
        // Mask: the frame's picture pixels become opaque. Buffer: ((D xor S) and M) xor S keeps
        // D where the frame is transparent and takes S elsewhere.
        StretchDrawBitmap(*frameMask, DcOf(*mask), r, platform::SRCAND);
        StretchDrawBitmap(bitmap, screen, r, platform::SRCINVERT);
        StretchDrawBitmap(*frameMask, screen, r, platform::SRCAND);
        StretchDrawBitmap(bitmap, screen, r, platform::SRCINVERT);
    } else {
        if (mask) platform::PatBlt(DcOf(*mask), r.Left, r.Top, r.Width(), r.Height(), platform::BLACKNESS);
        StretchDrawBitmap(bitmap, screen, r, platform::SRCCOPY);
    }
}

bool GifComposer::DrawFrame(int index) {
    State& s = *state_;
    TGIFFrame* frame = s.Frame(index);
    if (!frame) return false;
    TGIFFrame& f = *frame;
    const TRect r = platform::Bounds(f.Left, f.Top, f.Width, f.Height);
    if (s.work == State::Work::Fill && f.Disposal != 3) {
        // Nothing has used the screen yet: the frame is drawn when something does.
        s.pendingRect = r;
        s.pendingTransparent = f.Transparent;
        s.pendingBitmap->Assign(f.Bitmap.get());
        s.pendingMask->Assign(f.Transparent ? f.Mask.get() : s.noImage.get());
        s.work = State::Work::FillAndFrame;
        return true;
    }
    s.Complete();
    if (f.Disposal == 3) {
        // What the frame covers comes back when it is disposed.
        if (!f.SaveBitmap || !f.SaveMask) {
            f.SaveBitmap = std::make_unique<TBitmap>();
            f.SaveBitmap->SetSize(f.Width, f.Height);
            f.SaveMask = std::make_unique<TBitmap>();
            f.SaveMask->SetPixelFormat(platform::pf1bit);
            f.SaveMask->SetSize(f.Width, f.Height);
        }
        if (s.mask)
            platform::BitBlt(DcOf(*f.SaveMask), 0, 0, f.Width, f.Height, DcOf(*s.mask), r.Left, r.Top,
                             platform::SRCCOPY);
        platform::BitBlt(DcOf(*f.SaveBitmap), 0, 0, f.Width, f.Height, DcOf(*s.buffer), r.Left, r.Top,
                         platform::SRCCOPY);
    }
    s.Paint(r, *f.Bitmap, f.Transparent ? f.Mask.get() : nullptr);
    return true;
}

bool GifComposer::DisposeFrame(int index) {
    State& s = *state_;
    TGIFFrame* frame = s.Frame(index);
    if (!frame) return false;
    s.Complete();
    TGIFFrame& f = *frame;
    const TRect r = platform::Bounds(f.Left, f.Top, f.Width, f.Height);
    switch (f.Disposal) {
        case 2:
            // Background: transparent, or black in a picture drawn without the mask. Black under
            // white keeps the buffer black wherever the mask is white.
            if (s.mask) platform::PatBlt(DcOf(*s.mask), r.Left, r.Top, r.Width(), r.Height(), platform::WHITENESS);
            platform::PatBlt(DcOf(*s.buffer), r.Left, r.Top, r.Width(), r.Height(), platform::BLACKNESS);
            break;
        case 3:
            if (!f.SaveBitmap || !f.SaveMask) {
                // Never drawn: what new save bitmaps hold, black in both.
                if (s.mask) platform::PatBlt(DcOf(*s.mask), r.Left, r.Top, r.Width(), r.Height(), platform::BLACKNESS);
                platform::PatBlt(DcOf(*s.buffer), r.Left, r.Top, r.Width(), r.Height(), platform::BLACKNESS);
                break;
            }
            if (s.mask) StretchDrawBitmap(*f.SaveMask, DcOf(*s.mask), r, platform::SRCCOPY);
            StretchDrawBitmap(*f.SaveBitmap, DcOf(*s.buffer), r, platform::SRCCOPY);
            break;
        default: break;
    }
    return true;
}

void GifComposer::DrawScreenAt(HDC dc, const TRect& rect) {
    State& s = *state_;
    s.Complete();
    if (!s.buffer) return;
    const TGIFFrame* first = s.Frame(1);
    if (first && first->Transparent && s.mask) {
        // Mask first blacks out the picture's pixels; the buffer is black wherever the mask is
        // white, so the xor leaves the background there.
        StretchDrawBitmap(*s.mask, dc, rect, platform::SRCAND);
        StretchDrawBitmap(*s.buffer, dc, rect, platform::SRCINVERT);
    } else {
        StretchDrawBitmap(*s.buffer, dc, rect, platform::SRCCOPY);
    }
}

void GifComposer::StretchDrawBitmap(TBitmap& bitmap, HDC dc, const TRect& rect, std::uint32_t rop) {
    HDC source = DcOf(bitmap);
    const platform::HPALETTE palette = bitmap.Palette();
    platform::HPALETTE oldPalette = nullptr;
    if (palette) {
        oldPalette = platform::SelectPalette(dc, palette, true);
        platform::RealizePalette(dc);
    }
    const int width = bitmap.Width(), height = bitmap.Height();
    if (width != rect.Width() || height != rect.Height()) {
        const int destDepth = Depth(dc);
        const int sourceDepth = Depth(source);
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
            platform::SetStretchBltMode(dc, platform::COLORONCOLOR);
        }
    }
    platform::StretchBlt(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), source, 0, 0, width, height, rop);
    if (palette) platform::SelectPalette(dc, oldPalette, true);
}

}  // namespace gif
