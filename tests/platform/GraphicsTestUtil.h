#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Pixels.h"

namespace testutil {

// A 32-bit bitmap from 0x00RRGGBB values given top row first.
inline std::unique_ptr<platform::TBitmap> Make32(int w, int h, const std::vector<std::uint32_t>& px) {
    auto b = std::make_unique<platform::TBitmap>();
    b->SetPixelFormat(platform::pf32bit);
    b->SetSize(w, h);
    for (int y = 0; y < h; ++y)
        platform::pixels::WriteRow(b->ScanLine(y), 0, w, 32, px.data() + std::size_t(y) * std::size_t(w));
    return b;
}

// A monochrome bitmap from rows of '0'/'1' characters, top row first.
inline std::unique_ptr<platform::TBitmap> MakeMono(const std::vector<std::string>& rows) {
    auto b = std::make_unique<platform::TBitmap>();
    b->SetPixelFormat(platform::pf1bit);
    b->SetSize(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < b->Height(); ++y)
        for (int x = 0; x < b->Width(); ++x) {
            const std::uint32_t v = rows[std::size_t(y)][std::size_t(x)] == '1';
            platform::pixels::WriteRow(b->ScanLine(y), x, 1, 1, &v);
        }
    return b;
}

// Raw stored value of one pixel.
inline std::uint32_t Value(const platform::TBitmap& b, int x, int y) {
    std::uint32_t v = 0;
    platform::pixels::ReadRow(b.ScanLine(y), x, 1, b.BitsPerPixel(), &v);
    return v;
}

// Raw values of one row.
inline std::vector<std::uint32_t> Row(const platform::TBitmap& b, int y) {
    std::vector<std::uint32_t> v(std::size_t(b.Width()));
    platform::pixels::ReadRow(b.ScanLine(y), 0, b.Width(), b.BitsPerPixel(), v.data());
    return v;
}

// A mono row back as '0'/'1' characters.
inline std::string MonoRow(const platform::TBitmap& b, int y) {
    std::string s;
    for (std::uint32_t v : Row(b, y)) s += v ? '1' : '0';
    return s;
}

}  // namespace testutil
