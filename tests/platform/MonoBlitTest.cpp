// Transfers between 1-bit bitmaps (fills and S/D operations) against a pixel-by-pixel model,
// at every bit alignment of source and destination.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"

using namespace platform;

namespace {

// The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 with mask 0x20.
bool Bit(const TBitmap& b, int x, int y) { return (b.ScanLine(y)[x / 8] & (0x80 >> (x % 8))) != 0; }

// Fills whole rows, including the unused bits past the width, so a transfer that reads beyond the
// source's last column picks up noise instead of zeros.
void Randomise(TBitmap& b, std::mt19937& rng) {
    for (int y = 0; y < b.Height(); ++y)
        for (int i = 0; i < b.RowStride(); ++i) b.ScanLine(y)[i] = static_cast<std::uint8_t>(rng());
}

TEST(MonoBlit, OneBitTransfersMatchThePixelModelAtEveryAlignment) {
    std::mt19937 rng(7);
    const std::uint32_t rops[] = {SRCCOPY, SRCAND, SRCINVERT, SRCPAINT, BLACKNESS, WHITENESS};
    for (int trial = 0; trial < 400; ++trial) {
        TBitmap src, dst;
        src.SetPixelFormat(pf1bit);
        dst.SetPixelFormat(pf1bit);
        src.SetSize(1 + static_cast<int>(rng() % 40), 1 + static_cast<int>(rng() % 4));
        dst.SetSize(1 + static_cast<int>(rng() % 40), 1 + static_cast<int>(rng() % 4));
        Randomise(src, rng);
        Randomise(dst, rng);
        // The rectangles can hang over the edges or be empty: x runs from -2 to 41 while a bitmap
        // is 1 to 40 pixels wide, and w and h can be 0.
        const int x = static_cast<int>(rng() % 44) - 2, y = static_cast<int>(rng() % 5) - 1;
        const int w = static_cast<int>(rng() % 42), h = static_cast<int>(rng() % 5);
        const int sx = static_cast<int>(rng() % 44) - 2, sy = static_cast<int>(rng() % 5) - 1;
        const std::uint32_t rop = rops[rng() % 6];
        // The model is worked out before BitBlt runs because it needs the destination's old bits.
        std::vector<bool> want;
        for (int py = 0; py < dst.Height(); ++py)
            for (int px = 0; px < dst.Width(); ++px) {
                bool d = Bit(dst, px, py);
                const int qx = px - x + sx, qy = py - y + sy;
                const bool inside = px >= x && px < x + w && py >= y && py < y + h;
                const bool hasSource = qx >= 0 && qx < src.Width() && qy >= 0 && qy < src.Height();
                // The two fills need no source, so they cover the whole rectangle. The other
                // operations leave a pixel without a source as it was: with x = 3 and sx = -1, px
                // = 3 would read source column -1 and keeps its bit.
                if (inside && (rop == BLACKNESS || rop == WHITENESS)) {
                    d = rop == WHITENESS;
                } else if (inside && hasSource) {
                    const bool s = Bit(src, qx, qy);
                    d = rop == SRCCOPY ? s : rop == SRCAND ? (d && s) : rop == SRCINVERT ? (d != s) : (d || s);
                }
                want.push_back(d);
            }
        ASSERT_TRUE(BitBlt(dst.Canvas()->Handle(), x, y, w, h, src.Canvas()->Handle(), sx, sy, rop));
        std::size_t i = 0;
        for (int py = 0; py < dst.Height(); ++py)
            for (int px = 0; px < dst.Width(); ++px, ++i)
                ASSERT_EQ(Bit(dst, px, py), want[i]) << "trial " << trial << " pixel " << px << "," << py;
    }
}

}  // namespace
