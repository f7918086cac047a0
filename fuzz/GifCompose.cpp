// libFuzzer target: any bytes loaded into the GIF control, stepped through every frame (dispose
// the frame shown, draw the next) and painted in every placement on a form of the headless
// backend. Nothing crashes, the composed screen stays black wherever its mask is transparent, and
// the control never paints outside its bounds. One form and one control serve every input, as the
// player keeps its one hidden control between loads.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "gif/GIFImage.h"
#include "gif/reader/GifReader.h"
#include "platform/backend/Backend.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Stream.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Bitmap.h"

namespace {

using platform::headless::HeadlessBackend;
using platform::headless::HeadlessWindow;

constexpr platform::TColor kFormColor = platform::RGB(1, 2, 3);  // no GIF palette entry maps here by chance
constexpr int kFormWidth = 40, kFormHeight = 30;
constexpr int kLeft = 7, kTop = 5;

struct Placement {
    bool center, stretch, ratio, tile, opaque;
    int width, height;  // the control's size
    int depth;          // of a second target, beside the form: 8 makes scaling halftone
};
constexpr Placement kPlacements[] = {
    {false, false, false, false, false, 24, 16, 32},  // plain
    {true, false, false, false, false, 24, 16, 32},   // centred
    {true, false, false, false, true, 5, 3, 32},      // centred in a smaller control, opaque
    {false, true, false, false, false, 24, 16, 32},   // stretched
    {false, false, true, false, false, 24, 9, 32},    // stretched keeping the ratio
    {false, true, true, false, false, 3, 20, 32},     // both: stretch wins
    {false, false, false, true, false, 24, 16, 32},   // tiled
    {false, true, false, false, true, 2, 2, 8},       // shrunk onto a shallow screen
};

// The control with its painting entry reachable, for a target of another depth than the form's.
class FuzzGIF : public gif::TGIFImage {
public:
    using TGIFImage::DrawImage;
    using TGIFImage::TGIFImage;
};

struct Stage {
    HeadlessBackend backend;
    std::unique_ptr<platform::TApplication> app;
    platform::TForm* form = nullptr;
    HeadlessWindow* window = nullptr;
    FuzzGIF* image = nullptr;
    platform::TBitmap shallow;  // the second target
    // Screens a picture before the control loads it: the control's caps allow pictures of
    // hundreds of megabytes, far too slow to paint eight times per input.
    gif::GifReader screen;
    gif::DecodedImage probe;

    Stage() {
        platform::SetBackend(&backend);
        app = std::make_unique<platform::TApplication>();
        app->CreateForm(form);
        form->SetBounds(0, 0, kFormWidth, kFormHeight);
        form->SetColor(kFormColor);
        form->Show();
        window = static_cast<HeadlessWindow*>(form->Handle());
        image = platform::TComponent::Make<FuzzGIF>(*form);
        image->SetThreaded(false);  // window timers on the manual clock: no worker thread
        image->SetParent(form);
        backend.ProcessMessages();
        shallow.SetSize(kFormWidth, kFormHeight);
        screen.SetLimits({std::size_t{1} << 18, std::size_t{1} << 20, std::size_t{1} << 16, std::size_t{1} << 22});
    }
};

// Wherever the mask is white the buffer is black: painting through the mask relies on it.
void CheckScreen(const gif::TGIFImage& g) {
    platform::TBitmap* buffer = g.ScreenBuffer();
    platform::TBitmap* mask = g.ScreenMask();
    if (!buffer) __builtin_trap();
    if (buffer->Width() != g.ScreenWidth() || buffer->Height() != g.ScreenHeight()) __builtin_trap();
    if (!mask) return;
    if (mask->Width() != buffer->Width() || mask->Height() != buffer->Height()) __builtin_trap();
    if (buffer->Width() * buffer->Height() > 4096) return;
    for (int y = 0; y < buffer->Height(); ++y)
        for (int x = 0; x < buffer->Width(); ++x)
            if (mask->Canvas()->Pixel(x, y) == platform::clWhite && buffer->Canvas()->Pixel(x, y) != platform::clBlack)
                __builtin_trap();
}

void PaintIn(Stage& s, const Placement& p) {
    FuzzGIF& g = *s.image;
    g.SetBounds(kLeft, kTop, p.width, p.height);
    g.SetCenter(p.center);
    g.SetStretch(p.stretch);
    g.SetStretchRatio(p.ratio);
    g.SetTile(p.tile);
    g.SetOpaque(p.opaque);
    s.form->Invalidate();
    s.backend.ProcessMessages();
    for (int y = 0; y < kFormHeight; ++y)
        for (int x = 0; x < kFormWidth; ++x) {
            const bool inside = x >= kLeft && x < kLeft + p.width && y >= kTop && y < kTop + p.height;
            if (!inside && s.window->Pixel(x, y) != kFormColor) __builtin_trap();
        }
    if (p.depth != 32) {
        platform::HDC dc = s.shallow.Canvas()->Handle();
        dc->ReportedBitsPerPixel = p.depth;
        g.DrawImage(dc);
        dc->ReportedBitsPerPixel = 0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Stage* const stage = new Stage;  // lives as long as the process, like the player's form
    Stage& s = *stage;
    if (s.screen.Read({data, size}, s.probe) != gif::ReadStatus::Ok) return 0;

    gif::TGIFImage& g = *s.image;
    platform::TBytesStream stream({data, size});
    if (!g.LoadFromStream(stream)) __builtin_trap();  // what the screening reader took must load
    if (g.FrameCount() != s.probe.frameCount) __builtin_trap();
    CheckScreen(g);

    // Every frame in turn and back to the first, each step disposing the frame shown.
    for (int i = 2; i <= g.FrameCount() + 1; ++i) {
        g.SetCurrentFrame(i > g.FrameCount() ? 1 : i);
        if (g.FrameCount() > 0 && g.CurrentFrame() != (i > g.FrameCount() ? 1 : i)) __builtin_trap();
        CheckScreen(g);
    }
    for (const Placement& p : kPlacements) PaintIn(s, p);
    return 0;
}
