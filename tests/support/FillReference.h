#pragma once
// The fullscreen fill picture made the way its documentation says, one step after the other and
// with nothing shared with the player's code: first every logical pixel becomes a k x k square
// (the whole-pixel picture), then that picture is resized to the final size bilinearly, pixel
// centres aligned and edges clamped, in floating point.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace fillref {

// Colours are 0x00RRGGBB.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // top row first
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline Picture WholePixels(const std::function<std::uint32_t(int, int)>& logical, int width, int height, int k) {
    Picture p{width * k, height * k, {}};
    p.pixels.resize(static_cast<std::size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.pixels[static_cast<std::size_t>(y) * p.width + x] = logical(x / k, y / k);
    return p;
}

inline Picture Bilinear(const Picture& from, int width, int height) {
    Picture p{width, height, {}};
    p.pixels.resize(static_cast<std::size_t>(width) * height);
    auto taps = [](int d, int n, int shown, int& i0, int& i1, double& t) {
        double s = (d + 0.5) * n / shown - 0.5;
        s = std::clamp(s, 0.0, static_cast<double>(n - 1));
        i0 = static_cast<int>(std::floor(s));
        i1 = std::min(i0 + 1, n - 1);
        t = s - i0;
    };
    for (int y = 0; y < height; ++y) {
        int y0, y1;
        double ty;
        taps(y, from.height, height, y0, y1, ty);
        for (int x = 0; x < width; ++x) {
            int x0, x1;
            double tx;
            taps(x, from.width, width, x0, x1, tx);
            std::uint32_t out = 0;
            for (int shift : {0, 8, 16}) {
                auto c = [&](int xx, int yy) { return static_cast<double>(from.At(xx, yy) >> shift & 0xFF); };
                const double top = c(x0, y0) * (1 - tx) + c(x1, y0) * tx;
                const double bottom = c(x0, y1) * (1 - tx) + c(x1, y1) * tx;
                const double v = top * (1 - ty) + bottom * ty;
                out |= static_cast<std::uint32_t>(std::lround(v)) << shift;
            }
            p.pixels[static_cast<std::size_t>(y) * width + x] = out;
        }
    }
    return p;
}

// The larger difference of any channel between two 0x00RRGGBB colours.
inline int ChannelDistance(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return most;
}

}  // namespace fillref
