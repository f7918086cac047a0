#pragma once
// Helpers shared by the GIF tests: small pictures through the content encoder, pixels and the
// composed screen written as text, and the control with the operations its tests reach.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/GifEncoder.h"
#include "gif/GIFImage.h"
#include "gif/composer/GifComposer.h"
#include "gif/reader/GifReader.h"
#include "platform/core/Stream.h"
#include "platform/graphics/Bitmap.h"

namespace giftest {

// Palette letters: K black, R red, G green, B blue, W white, Y yellow.
inline const std::vector<content::Rgb> kPalette = {{0, 0, 0},       {255, 0, 0},   {0, 255, 0}, {0, 0, 255},
                                                   {255, 255, 255}, {255, 255, 0}, {0, 0, 0},   {0, 0, 0}};
inline constexpr char kLetters[] = "KRGBWY";

// Indices from letters, rows top-down ("RG|BK" style strings without the bars).
inline std::vector<std::uint8_t> Indices(const std::string& letters) {
    std::vector<std::uint8_t> out;
    for (char c : letters) {
        if (c == '|') continue;
        const std::string all = kLetters;
        out.push_back(c == '.' ? 6 : static_cast<std::uint8_t>(all.find(c)));
    }
    return out;
}

// A frame; '.' is colour index 6, the transparent index when transparent is true.
inline content::GifFrame Frame(int left, int top, int width, int height, const std::string& letters,
                               bool transparent = false, content::Disposal disposal = content::Disposal::None,
                               int delayCs = 0) {
    content::GifFrame f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.indices = Indices(letters);
    f.transparentIndex = transparent ? 6 : -1;
    f.disposal = disposal;
    f.delayCs = delayCs;
    f.forceControlExtension = true;
    return f;
}

inline std::vector<std::uint8_t> Encode(int width, int height, std::vector<content::GifFrame> frames,
                                        int loopCount = -1) {
    content::GifImage image;
    image.width = width;
    image.height = height;
    image.palette = kPalette;
    image.loopCount = loopCount;
    image.frames = std::move(frames);
    return content::EncodeGif(image);
}

inline bool Load(gif::TGIFImage& g, const std::vector<std::uint8_t>& bytes) {
    platform::TBytesStream s(bytes);
    return g.LoadFromStream(s);
}

inline char Letter(platform::TColor c) {
    switch (c) {
        case platform::RGB(0, 0, 0): return 'K';
        case platform::RGB(255, 0, 0): return 'R';
        case platform::RGB(0, 255, 0): return 'G';
        case platform::RGB(0, 0, 255): return 'B';
        case platform::RGB(255, 255, 255): return 'W';
        case platform::RGB(255, 255, 0): return 'Y';
        default: return '?';
    }
}

// Index of pixel (x, y), top row 0, of an 8-bit bitmap.
inline int Px(const platform::TBitmap& b, int x, int y) { return b.ScanLine(y)[x]; }

// Whether pixel (x, y) of a 1-bit mask is set (white: transparent).
inline bool MaskBit(const platform::TBitmap& m, int x, int y) {
    return (m.ScanLine(y)[x / 8] & (0x80 >> (x % 8))) != 0;
}

// A 32-bit target filled with one colour.
inline std::unique_ptr<platform::TBitmap> Target(int w, int h, platform::TColor color) {
    auto b = std::make_unique<platform::TBitmap>();
    b->SetSize(w, h);
    b->Canvas()->SetBrushColor(color);
    b->Canvas()->FillRect(platform::Rect(0, 0, w, h));
    return b;
}

// The composed screen as rows of letters joined by '|'; '.' where the mask is white, which
// must coincide with black in the buffer ('!' marks a broken invariant).
inline std::string Screen(platform::TBitmap* buffer, platform::TBitmap* mask) {
    std::string out;
    for (int y = 0; y < buffer->Height(); ++y) {
        if (y) out += '|';
        for (int x = 0; x < buffer->Width(); ++x) {
            const char c = Letter(buffer->Canvas()->Pixel(x, y));
            if (mask && mask->Canvas()->Pixel(x, y) == platform::clWhite)
                out += c == 'K' ? '.' : '!';
            else
                out += c;
        }
    }
    return out;
}
inline std::string Screen(gif::TGIFImage& g) { return Screen(g.ScreenBuffer(), g.ScreenMask()); }
inline std::string Screen(gif::GifComposer& c) { return Screen(c.ScreenBuffer(), c.ScreenMask()); }

// One animation step of the control past the first tick (a picture of two frames or more):
// dispose the frame drawn last, draw the next.
inline void Step(gif::TGIFImage& g) { g.SetCurrentFrame(g.CurrentFrame() % g.FrameCount() + 1); }

// A picture read and composed as a load leaves it: frame 1 drawn on the new screen.
struct Composed {
    gif::GifReader reader;
    gif::DecodedImage image;
    gif::GifComposer composer;
    int shown = 0;  // the frame drawn last

    bool Load(const std::vector<std::uint8_t>& bytes) {
        if (reader.Read(bytes, image) != gif::ReadStatus::Ok) return false;
        composer.Start(image);
        composer.DrawFrame(1);
        shown = 1;
        return true;
    }
    // One animation step past the first tick: dispose the frame drawn last, draw the next.
    void Step() {
        const int next = shown % image.frameCount + 1;
        composer.DisposeFrame(shown);
        composer.DrawFrame(next);
        shown = next;
    }
    std::string Screen() { return giftest::Screen(composer); }
};

// The control with the operations its tests reach into.
class TTestGIF : public gif::TGIFImage {
public:
    using TGIFImage::DestRect;
    using TGIFImage::DisposeFrame;
    using TGIFImage::DrawFrame;
    using TGIFImage::DrawImage;
    using TGIFImage::FrameInterval;
    using TGIFImage::GetPalette;
    using TGIFImage::LoopsDone;
    using TGIFImage::PaintMessage;
    using TGIFImage::Repainting;
    using TGIFImage::TGIFImage;
    using TGIFImage::Timer;
    using TGIFImage::UpdateOpacity;
};

}  // namespace giftest
