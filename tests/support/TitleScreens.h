#pragma once
// The sample title's screens as the player must show them: its own pictures (decoded by our
// GIF and JPEG readers, the buttons from the generated BMPs) composed at the layout's places.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gif/reader/GifReader.h"
#include "platform/core/Stream.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Jpeg.h"

namespace titlescreens {

namespace fs = std::filesystem;

inline const fs::path kRun = ORV_RUN_DIR;
inline const fs::path kButtons = fs::path(ORV_BINARY_DIR) / "content" / "buttons";

// A picture as 0x00BBGGRR pixels, top row first.
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t At(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
};

inline Pixels FromBitmap(const platform::TBitmap& source) {
    platform::TBitmap b;
    b.Assign(&source);
    b.SetPixelFormat(platform::pf32bit);
    Pixels p{b.Width(), b.Height(), {}};
    p.px.resize(static_cast<std::size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y) {
        const std::uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < p.width; ++x)
            p.px[static_cast<std::size_t>(y) * p.width + x] = platform::RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    }
    return p;
}

// Frame 1 of a GIF file as the player shows it (its still bitmap is frame 1 as read).
inline Pixels GifPixels(const fs::path& file) {
    gif::GifReader reader;
    gif::DecodedImage image;
    const std::vector<std::uint8_t> bytes = platform::ReadWholeFile(file.string());
    EXPECT_EQ(reader.Read(bytes, image), gif::ReadStatus::Ok) << file;
    const gif::TGIFFrame* first = image.Frame(1);
    return first ? FromBitmap(*first->Bitmap) : Pixels{};
}

inline Pixels JpegPixels(const fs::path& file) {
    platform::TJPEGImage j;
    j.LoadFromFile(file.string());
    return FromBitmap(j.Bitmap());
}

inline Pixels BmpPixels(const fs::path& file) {
    platform::TBitmap b;
    b.LoadFromFile(file.string());
    return FromBitmap(b);
}

// The sample title's pictures, decoded once.
inline const Pixels& Ref(const std::string& name) {
    static std::map<std::string, Pixels> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    Pixels p;
    if (name.ends_with(".GDT"))
        p = GifPixels(kRun / "Data" / name);
    else if (name.ends_with(".JDT"))
        p = JpegPixels(kRun / "Data" / name);
    else
        p = BmpPixels(kButtons / (name + ".bmp"));
    return cache.emplace(name, std::move(p)).first->second;
}

// An expected 600 x 420 client area, built in layers like the control tree.
struct Screen {
    Pixels p{600, 420, std::vector<std::uint32_t>(600 * 420, 0)};
    // Puts w x h of picture from (sx, sy) at (x, y); -1 sizes take the picture's.
    Screen& Put(const Pixels& pic, int x, int y, int sx = 0, int sy = 0, int w = -1, int h = -1) {
        if (w < 0) w = pic.width;
        if (h < 0) h = pic.height;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                if (x + i >= 0 && x + i < 600 && y + j >= 0 && y + j < 420)
                    p.px[static_cast<std::size_t>(y + j) * 600 + x + i] = pic.At(sx + i, sy + j);
        return *this;
    }
    Screen& Put(const std::string& name, int x, int y) { return Put(Ref(name), x, y); }
};

// The screens of the sample title, as the layout places the pictures.
inline Screen OpeningScreen() { return Screen().Put("Shell00.GDT", 0, 0); }
// look: 0 at rest, 1 pressed, 2 pointer over it.
inline Screen LineUpScreen(int look) {
    Screen s;
    s.Put("Shell01.GDT", 0, 0);
    s.Put(Ref("LineUp.GDT"), 168, 63, 0, look * 157, 208, 157);
    s.Put("BQuitLineUp", 516, 351);
    return s;
}
inline Screen ShowBackground() {
    Screen s;
    s.Put("Shell02.GDT", 0, 0);
    s.Put("BBack", 513, 281);
    s.Put("BQuitLineUp", 516, 351);
    return s;
}
inline Screen ShowTopScreen() {
    Screen s = ShowBackground();
    s.Put("HS000.GDT", 34, 63);
    s.Put("BHSView", 34 + 4, 63 + 295);
    s.Put("BHSComment", 34 + 273, 63 + 295);
    return s;
}
inline std::string PageName(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "HS%03d.JDT", n);
    return name;
}
inline Screen PageScreen(int n) { return ShowBackground().Put(PageName(n), 34, 63); }
inline Screen CommentScreen() { return ShowBackground().Put("HSCmnt.GDT", 161, 133); }

// Pixels that differ from want (pixel(x, y) gives 0x00BBGGRR), on a 3-pixel grid plus the
// last row and column; first describes the first one.
inline int Mismatches(const std::function<std::uint32_t(int, int)>& pixel, const Screen& want,
                      std::string* first = nullptr) {
    int bad = 0;
    auto check = [&](int x, int y) {
        const std::uint32_t got = pixel(x, y), exp = want.p.At(x, y);
        if (got == exp) return;
        if (!bad && first) {
            char text[80];
            std::snprintf(text, sizeof text, "(%d, %d): got %06X, want %06X", x, y, got, exp);
            *first = text;
        }
        ++bad;
    };
    for (int y = 0; y < 420; y += 3)
        for (int x = 0; x < 600; x += 3) check(x, y);
    for (int x = 0; x < 600; ++x) check(x, 419);
    for (int y = 0; y < 420; ++y) check(599, y);
    return bad;
}

}  // namespace titlescreens
