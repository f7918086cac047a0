/*
 * Keeps a form's fixed logical picture, its place in the window and the mouse in step. Each change
 * to logical size, window scale, device size, fullscreen state or fill mode ends in
 * UpdatePlacement, which rebuilds the one Placement that painting and input both read, so a click
 * lands on the pixel drawn there. PaintWindow then takes one of two paths: whole squares of device
 * pixels, or PaintFilled's blend when the placement has a fill size. The logical size must be set
 * before a scale is chosen from it, and the device size reported again once the window has really
 * resized.
 */
#include "platform/backend/Presentation.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// Division rounding towards minus infinity (d > 0): device pixels left of the picture belong
// to logical -1, -2, ..., never to 0.
int FloorDiv(int n, int d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

}  // namespace

// ---------------------------------------------------------------- placement

namespace {

// n * num / den rounded down or up (den > 0), in 64 bits.
int MulDivFloor(int n, int num, int den) {
    const std::int64_t p = static_cast<std::int64_t>(n) * num;
    // Integer division drops the fraction towards zero, so a negative product is negated, rounded
    // up and negated back: -3 / 2 gives -((3 + 1) / 2) = -2, not -1.
    return static_cast<int>(p >= 0 ? p / den : -((-p + den - 1) / den));
}
// The ceiling is the negated floor of the negated value: 3 * 1 / 2 becomes -floor(-3 / 2) = 2.
int MulDivCeil(int n, int num, int den) { return -MulDivFloor(-n, num, den); }

}  // namespace

// When filled, both sides are doubled to keep the half-pixel centre in integers. A width of 100
// shown over 250 maps device pixel 2, centre 2.5, to 5 * 100 / 500 = 1. The other path divides by
// scale, which therefore must not be 0; UpdatePlacement keeps it at 1 or more.
TPoint Placement::ToLogical(int x, int y) const {
    if (!Filled()) return {FloorDiv(x - offset.X, scale), FloorDiv(y - offset.Y, scale)};
    // The logical pixel under the device pixel's centre.
    return {MulDivFloor(2 * (x - offset.X) + 1, width, 2 * fillWidth),
            MulDivFloor(2 * (y - offset.Y) + 1, height, 2 * fillHeight)};
}

bool Placement::ShowsPicture(int x, int y) const {
    if (Filled()) return x >= offset.X && y >= offset.Y && x < offset.X + fillWidth && y < offset.Y + fillHeight;
    // Floor division matters here: rounding towards zero would map the device pixels just left of
    // or above the picture to logical 0 and count them as part of it.
    const TPoint p = ToLogical(x, y);
    return p.X >= 0 && p.Y >= 0 && p.X < width && p.Y < height;
}

TRect Placement::ToDevice(const TRect& logical) const {
    // Whole squares need no rounding: logical columns 2 to 5 at scale 3 and offset 10 cover device
    // columns 16 to 25, the right edge excluded.
    if (!Filled())
        return Rect(offset.X + logical.Left * scale, offset.Y + logical.Top * scale, offset.X + logical.Right * scale,
                    offset.Y + logical.Bottom * scale);
    // The extra pixel added on each side below would turn an empty rect into a visible one.
    if (logical.IsEmpty()) return {};
    // A device pixel blends the logical pixels beside the one under it: one more on each side.
    return Rect(offset.X + MulDivFloor(logical.Left, fillWidth, width) - 1,
                offset.Y + MulDivFloor(logical.Top, fillHeight, height) - 1,
                offset.X + MulDivCeil(logical.Right, fillWidth, width) + 1,
                offset.Y + MulDivCeil(logical.Bottom, fillHeight, height) + 1);
}

TRect Placement::ToLogical(const TRect& device) const {
    if (device.IsEmpty()) return {};
    TRect r;
    // Left and top round down, right and bottom round up, so a square touched in part counts
    // whole. At scale 3 and offset 0, device columns 4 to 7 give 4 / 3 = 1 and (7 + 2) / 3 = 3,
    // logical columns 1 to 3.
    if (!Filled())
        r = Rect(FloorDiv(device.Left - offset.X, scale), FloorDiv(device.Top - offset.Y, scale),
                 FloorDiv(device.Right - offset.X + scale - 1, scale),
                 FloorDiv(device.Bottom - offset.Y + scale - 1, scale));
    else
        r = Rect(MulDivFloor(device.Left - offset.X, width, fillWidth) - 1,
                 MulDivFloor(device.Top - offset.Y, height, fillHeight) - 1,
                 MulDivCeil(device.Right - offset.X, width, fillWidth) + 1,
                 MulDivCeil(device.Bottom - offset.Y, height, fillHeight) + 1);
    // The black around the picture and, when filled, the extra pixel on each side can take r past
    // the picture's edges.
    return IntersectRect(r, Rect(0, 0, width, height));
}

// A size that fits is already inside once centred; KeepWithin changes the result only for a larger
// one, whose left or top edge would otherwise lie outside available.
TRect CentreWithin(const TRect& available, int width, int height) {
    return KeepWithin(Bounds(available.Left + (available.Width() - width) / 2,
                             available.Top + (available.Height() - height) / 2, width, height),
                      available);
}

TRect KeepWithin(const TRect& rect, const TRect& available) {
    // The right and bottom limits are applied first and the left and top ones last, so the latter
    // win when both cannot hold. A rect 140 wide in a space from 0 to 100 is first moved to -40,
    // then back to 0.
    int left = std::min(rect.Left, available.Right - rect.Width());
    int top = std::min(rect.Top, available.Bottom - rect.Height());
    left = std::max(left, available.Left);
    top = std::max(top, available.Top);
    return Bounds(left, top, rect.Width(), rect.Height());
}

int LargestScale(int width, int height, int spaceWidth, int spaceHeight) {
    // Both sizes are 0 until SetLogicalSize is called, and would be divisors below.
    if (width <= 0 || height <= 0) return 1;
    // The tighter direction decides: 320 x 240 in 1920 x 1000 gives min(6, 4) = 4. A space smaller
    // than the picture, or a negative one left after taking off a frame, is raised to 1.
    return std::max(1, std::min(spaceWidth / width, spaceHeight / height));
}

namespace {

// Device pixels are opaque: the fourth byte is 0xFF, as window systems' 32-bit formats want.
constexpr std::uint32_t kOpaque = 0xFF000000u;

std::uint32_t Load(const std::uint8_t* from) {
    // Copying the bytes asks no alignment of from. The opaque bits then replace whatever the
    // picture holds in its fourth byte, which is the top one on a little-endian machine.
    std::uint32_t pixel;
    std::memcpy(&pixel, from, 4);
    return pixel | kOpaque;
}

void Store(std::uint8_t* to, std::uint32_t pixel) { std::memcpy(to, &pixel, 4); }

// Copies n pixels of from into to, each scale times side by side.
void Repeat(const std::uint8_t* from, std::size_t n, int scale, std::uint8_t* to) {
    // i is shared by all the loops: the vector ones advance it in fours, and the plain loop
    // finishes the last 0 to 3 pixels. At scale 3 and above, or without SSE2, the plain loop does
    // the whole row.
    std::size_t i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
    if (scale == 1) {
        for (; i + 4 <= n; i += 4) {
            const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * i)), opaque);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i), v);
        }
    } else if (scale == 2) {
        for (; i + 4 <= n; i += 4) {
            const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * i)), opaque);
            // Interleaving v with itself doubles its pixels: A B C D becomes A A B B from the low
            // half and C C D D from the high half. 16 bytes read make 32 written, hence the offset
            // 8 * i.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8 * i), _mm_unpacklo_epi32(v, v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8 * i + 16), _mm_unpackhi_epi32(v, v));
        }
    }
#endif
    const std::size_t s = static_cast<std::size_t>(scale);
    for (; i < n; ++i) {
        const std::uint32_t pixel = Load(from + 4 * i);
        for (std::size_t k = 0; k < s; ++k) Store(to + 4 * (i * s + k), pixel);
    }
}

// A count of 0 writes nothing, so callers can pass the width of a bar that may be absent.
void Black(std::uint8_t* to, int pixels) {
    for (int i = 0; i < pixels; ++i) Store(to + 4 * static_cast<std::ptrdiff_t>(i), kOpaque);
}

}  // namespace

namespace {

// Weights of the smooth step, in 1/1024.
constexpr int kWeightBits = 10, kWeightOne = 1 << kWeightBits;

// One device column (or row) of the filled picture: the two logical pixels it blends and the
// second one's weight. Device pixel d (from the picture's edge) samples the whole-pixel picture
// (n pixels of s logical ones each, n = logical x s) at (d + 1/2) n / shown - 1/2, between its
// pixels i0 and i0 + 1, clamped at the edges; those belong to logical pixels i0 / s, (i0 + 1) / s.
struct Tap {
    // second is either first or the logical pixel after it; weight is its share, from 0 to
    // kWeightOne inclusive, and first gets the rest.
    int first, second, weight;
};

// Makes one tap for each device position from from up to, not including, to, both counted from the
// picture's edge. logical and shown set the ratio; available is the surface's real size and only
// limits which pixels may be read.
std::vector<Tap> Taps(int from, int to, int logical, int s, int shown, int available) {
    std::vector<Tap> taps(static_cast<std::size_t>(std::max(to - from, 0)));
    const std::int64_t n = static_cast<std::int64_t>(logical) * s;
    // A surface smaller than the placement repeats its last pixel rather than being read past its
    // end.
    const int last = std::max(std::min(logical, available) - 1, 0);
    for (int d = from; d < to; ++d) {
        // sample = num / (2 shown)
        const std::int64_t num = (2 * static_cast<std::int64_t>(d) + 1) * n - shown;
        Tap t{0, 0, 0};
        // For 2 logical pixels at s = 2 shown over 5, n is 4. Position 0 has num = 4 - 5 = -1 and
        // keeps the first pixel alone. Position 2 has num = 20 - 5 = 15, so i0 = 1 and i1 = 2,
        // logical 0 and 1, with weight (5 * 1024 + 5) / 10 = 512, an even blend. Positions 1, 3
        // and 4 stay within one logical pixel.
        if (num > 0) {
            const std::int64_t i0 = std::min<std::int64_t>(num / (2 * shown), n - 1);
            const std::int64_t i1 = std::min<std::int64_t>(i0 + 1, n - 1);
            t.first = static_cast<int>(i0 / s);
            t.second = static_cast<int>(i1 / s);
            // Two samples inside the same logical pixel have the same colour, so only device
            // pixels across a boundary are blended. Adding shown, half the divisor, rounds the
            // weight to nearest.
            if (t.second != t.first)
                t.weight = static_cast<int>(((num - i0 * 2 * shown) * kWeightOne + shown) / (2 * shown));
            else
                t.weight = 0;
        }
        t.first = std::min(t.first, last);
        t.second = std::min(t.second, last);
        taps[static_cast<std::size_t>(d - from)] = t;
    }
    return taps;
}

// Area of the window, filled: each device pixel blends up to four logical pixels, one row of
// blends made once per logical row it needs.
void PaintFilled(const SurfaceView& picture, const Placement& placement, const TRect& area, std::uint8_t* window,
                 std::ptrdiff_t step) {
    const TPoint o = placement.offset;
    // Only this part of area samples the picture. The taps are made for it alone, so their indices
    // count from x0 and shown.Top, not from the picture's edge.
    const TRect shown = IntersectRect(Bounds(o.X, o.Y, placement.fillWidth, placement.fillHeight), area);
    const int x0 = shown.Left, x1 = shown.Right;
    if (picture.width <= 0 || picture.height <= 0 || shown.IsEmpty()) {
        for (int y = area.Top; y < area.Bottom; ++y)
            Black(window + step * y + 4 * std::ptrdiff_t{area.Left}, area.Width());
        return;
    }
    const std::vector<Tap> columns =
        Taps(x0 - o.X, x1 - o.X, placement.width, placement.scale, placement.fillWidth, picture.width);
    const std::vector<Tap> rows = Taps(shown.Top - o.Y, shown.Bottom - o.Y, placement.height, placement.scale,
                                       placement.fillHeight, picture.height);
    const std::size_t n = columns.size();
    // Two logical rows blended across, three channels a pixel, in 1/1024 units.
    std::vector<std::uint32_t> across[2] = {std::vector<std::uint32_t>(3 * n), std::vector<std::uint32_t>(3 * n)};
    // The logical row held by each buffer; -1 marks one not yet filled.
    int made[2] = {-1, -1};
    // The blend of logicalRow, made unless it is at hand; the row keep stays.
    auto blendRow = [&](int logicalRow, int keep) -> const std::uint32_t* {
        // Device rows next to each other often need the same logical rows, and a row found here is
        // not blended again. keep protects the buffer the caller still points into while it asks
        // for the second row.
        for (int k = 0; k < 2; ++k)
            if (made[k] == logicalRow) return across[k].data();
        // Rows are asked for in order: the older one goes.
        const int k = made[0] == keep ? 1 : made[1] == keep ? 0 : made[0] < made[1] ? 0 : 1;
        made[k] = logicalRow;
        const std::uint8_t* from = picture.Row(logicalRow);
        std::uint32_t* to = across[k].data();
        for (std::size_t i = 0; i < n; ++i) {
            const Tap& t = columns[i];
            const std::uint8_t* a = from + 4 * static_cast<std::ptrdiff_t>(t.first);
            const std::uint8_t* b = from + 4 * static_cast<std::ptrdiff_t>(t.second);
            const std::uint32_t wa = static_cast<std::uint32_t>(kWeightOne - t.weight),
                                wb = static_cast<std::uint32_t>(t.weight);
            // The fourth byte is left out, as the output sets its own. A sum is at most 255 *
            // 1024.
            for (int c = 0; c < 3; ++c) to[3 * i + c] = a[c] * wa + b[c] * wb;
        }
        return to;
    };
    for (int y = area.Top; y < area.Bottom; ++y) {
        std::uint8_t* out = window + step * y;
        if (y < shown.Top || y >= shown.Bottom) {
            Black(out + 4 * static_cast<std::ptrdiff_t>(area.Left), area.Width());
            continue;
        }
        Black(out + 4 * static_cast<std::ptrdiff_t>(area.Left), x0 - area.Left);
        Black(out + 4 * static_cast<std::ptrdiff_t>(x1), area.Right - x1);
        const Tap& r = rows[static_cast<std::size_t>(y - shown.Top)];
        const std::uint32_t* top = blendRow(r.first, -1);
        // The first row must be fetched before the second, which names it as the one to keep. With
        // weight 0 the second adds nothing, so top stands in for it and no further row is blended.
        const std::uint32_t* bottom = r.weight ? blendRow(r.second, r.first) : top;
        const std::uint32_t wt = static_cast<std::uint32_t>(kWeightOne - r.weight),
                            wb = static_cast<std::uint32_t>(r.weight);
        std::uint8_t* px = out + 4 * static_cast<std::ptrdiff_t>(x0);
        for (std::size_t i = 0; i < n; ++i, px += 4) {
            for (int c = 0; c < 3; ++c) {
                const std::uint32_t v = top[3 * i + c] * wt + bottom[3 * i + c] * wb;
                // Both pairs of weights add up to 1024, so v is at most 255 * 1024 * 1024 =
                // 267386880 and fits 32 bits. Adding half of 2^20 before the shift rounds to
                // nearest and cannot push 255 to 256.
                px[c] = static_cast<std::uint8_t>((v + (1u << (2 * kWeightBits - 1))) >> (2 * kWeightBits));
            }
            px[3] = 0xFF;
        }
    }
}

}  // namespace

void PaintWindow(const SurfaceView& picture, const Placement& placement, const TRect& area, std::uint8_t* window,
                 std::ptrdiff_t step) {
    if (area.IsEmpty() || !window) return;
    if (placement.Filled()) {
        PaintFilled(picture, placement, area, window, step);
        return;
    }
    const int s = std::max(placement.scale, 1);
    const TPoint o = placement.offset;
    // The smaller of the two sizes counts, so a surface smaller than the placement leaves black
    // where it has no pixels instead of being read beyond its end.
    const TRect shown = placement.ToDevice(
        Rect(0, 0, std::min(placement.width, picture.width), std::min(placement.height, picture.height)));
    // x0 can reach or pass x1 when area lies wholly in the black beside the picture; n is then 0
    // and the loop paints its rows black.
    const int x0 = std::max(area.Left, shown.Left), x1 = std::min(area.Right, shown.Right);
    // The logical columns under [x0, x1), made s times as wide once per logical row.
    const int lx0 = FloorDiv(x0 - o.X, s), lx1 = x1 > x0 ? FloorDiv(x1 - 1 - o.X, s) + 1 : lx0;
    const std::size_t n = static_cast<std::size_t>(std::max(lx1 - lx0, 0));
    std::vector<std::uint8_t> row(s > 1 ? 4 * n * static_cast<std::size_t>(s) : 0);
    // The made row starts at a logical pixel's left edge, while area may start in the middle of
    // one. At scale 3 and offset 10, x0 = 15 gives lx0 = 1, whose square starts at device column
    // 13, so skip is 2 pixels, or 8 bytes.
    const std::ptrdiff_t skip = 4 * static_cast<std::ptrdiff_t>(x0 - (o.X + lx0 * s));  // into the made row
    int made = -1;
    for (int y = area.Top; y < area.Bottom; ++y) {
        std::uint8_t* out = window + step * y;
        if (y < shown.Top || y >= shown.Bottom || x0 >= x1) {
            Black(out + 4 * static_cast<std::ptrdiff_t>(area.Left), area.Width());
            continue;
        }
        Black(out + 4 * static_cast<std::ptrdiff_t>(area.Left), x0 - area.Left);
        Black(out + 4 * static_cast<std::ptrdiff_t>(x1), area.Right - x1);
        const int ly = FloorDiv(y - o.Y, s);
        const std::uint8_t* from = picture.Row(ly) + 4 * static_cast<std::ptrdiff_t>(lx0);
        // Nothing is widened at scale 1, so the row goes straight to the window and the buffer
        // stays empty.
        if (s == 1) {
            Repeat(from, n, 1, out + 4 * static_cast<std::ptrdiff_t>(x0));
            continue;
        }
        // A logical row is widened once and copied for each of its device rows: at scale 3, two
        // rows in three cost only the copy below.
        if (ly != made) {
            Repeat(from, n, s, row.data());
            made = ly;
        }
        std::memcpy(out + 4 * static_cast<std::ptrdiff_t>(x0), row.data() + skip,
                    4 * static_cast<std::size_t>(x1 - x0));
    }
}

// ---------------------------------------------------------------- presentation

void Presentation::SetLogicalSize(int width, int height) {
    // The window scale is left as it was, so a caller that wants one suited to the new size calls
    // ChooseScale next.
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    UpdatePlacement();
}

int Presentation::MaxWindowScale(const ScreenArea& screen, const FrameMargins& frame) const {
    // The frame takes its room from the available area first, because the scale applies to the
    // client area alone.
    return LargestScale(width_, height_, screen.available.Width() - frame.left - frame.right,
                        screen.available.Height() - frame.top - frame.bottom);
}

void Presentation::ChooseScale(const ScreenArea& screen, const FrameMargins& frame) {
    const int most = MaxWindowScale(screen, frame);
    // A scale of 0 or less asks for the largest that fits; asking for 5 where 3 fits gives 3.
    windowScale_ = options_.scale > 0 ? std::min(options_.scale, most) : most;
    startScale_ = windowScale_;
    UpdatePlacement();
}

bool Presentation::FitScale(const ScreenArea& screen, const FrameMargins& frame) {
    const int most = MaxWindowScale(screen, frame);
    // The start scale is lowered even when the window scale already fits and false is returned.
    // With start 4, window 2 and room for 3, the start becomes 3 and the window stays at 2.
    startScale_ = std::min(startScale_, most);
    if (windowScale_ <= most) return false;
    windowScale_ = most;
    UpdatePlacement();
    return true;
}

bool Presentation::SetDeviceSize(int width, int height, bool fullScreen) {
    deviceWidth_ = std::max(width, 0);
    deviceHeight_ = std::max(height, 0);
    fullScreen_ = fullScreen;
    const Placement before = placement_;
    UpdatePlacement();
    return !(placement_ == before);
}

void Presentation::UpdatePlacement() {
    // A window the window system made smaller than asked shows a smaller picture rather than a
    // cut one; fullscreen shows the largest that fits.
    const int fits = LargestScale(width_, height_, deviceWidth_, deviceHeight_);
    // windowScale_ itself is not lowered, so the picture returns to its chosen scale once the
    // window is large enough again. A device size of 0 gives scale 1.
    placement_.scale = fullScreen_ ? fits : std::min(windowScale_, fits);
    placement_.width = width_;
    placement_.height = height_;
    // Cleared first, so Filled() is false unless the branch below sets a fill size.
    placement_.fillWidth = placement_.fillHeight = 0;
    if (fullScreen_ && options_.fill && width_ > 0 && height_ > 0 && deviceWidth_ > 0 && deviceHeight_ > 0) {
        // The largest size of the picture's aspect within the screen, rounded to whole pixels.
        int w, h;
        // Compares the two aspects by cross-multiplying, without fractions, to find which side
        // limits the picture. For 320 x 240 on 1920 x 1200, 460800 exceeds 384000, so the height
        // limits: h = 1200 and w = (384000 + 120) / 240 = 1600. The added half divisor rounds to
        // nearest.
        if (static_cast<std::int64_t>(deviceWidth_) * height_ <= static_cast<std::int64_t>(deviceHeight_) * width_) {
            w = deviceWidth_;
            h = std::max(1,
                         static_cast<int>((static_cast<std::int64_t>(deviceWidth_) * height_ + width_ / 2) / width_));
        } else {
            h = deviceHeight_;
            w = std::max(1,
                         static_cast<int>((static_cast<std::int64_t>(deviceHeight_) * width_ + height_ / 2) / height_));
        }
        // When the whole scale already gives this size, as 320 x 240 at 4 does on 1280 x 960, no
        // smooth step is set and the exact path is used.
        if (w != width_ * placement_.scale || h != height_ * placement_.scale) {
            placement_.fillWidth = w;
            placement_.fillHeight = h;
        }
    }
    // Comes last because the shown size depends on both the scale and the fill size.
    placement_.offset = {(deviceWidth_ - placement_.ShownWidth()) / 2, (deviceHeight_ - placement_.ShownHeight()) / 2};
}

// The mode is stored in a window too, but only a fullscreen placement uses it, so the result there
// is false.
bool Presentation::SetFill(bool fill) {
    if (fill == options_.fill) return false;
    options_.fill = fill;
    const Placement before = placement_;
    UpdatePlacement();
    return !(placement_ == before);
}

Presentation::Command Presentation::KeyCommand(KeyCode key, unsigned shift) const {
    const bool ctrl = (shift & kCtrl) != 0, alt = (shift & kAlt) != 0;
    if (alt) return Command::None;
    // Without Ctrl only F11 and, in fullscreen, Escape are taken; in a window Escape goes to the
    // form. With Ctrl held, F11 falls through to None, and Shift is not looked at.
    if (!ctrl) {
        if (key == FunctionKey(11)) return (shift & kShift) ? Command::ToggleFill : Command::ToggleFullScreen;
        if (key == KeyCode::Escape && fullScreen_) return Command::LeaveFullScreen;
        return Command::None;
    }
    switch (key) {
        case KeyCode::Plus:
        case KeyCode::KeypadAdd: return Command::ZoomIn;
        case KeyCode::Minus:
        case KeyCode::KeypadSubtract: return Command::ZoomOut;
        case KeyCode::Digit0:
        case KeyCode::Keypad0: return Command::ZoomReset;
        default: return Command::None;
    }
}

bool Presentation::Zoom(Command command, const ScreenArea& screen, const FrameMargins& frame) {
    // The fullscreen scale comes from the screen, not from windowScale_.
    if (fullScreen_) return false;
    const int most = MaxWindowScale(screen, frame);
    int next = windowScale_;
    switch (command) {
        // A window scale already above most is left alone rather than lowered by a key that
        // enlarges.
        case Command::ZoomIn: next = windowScale_ < most ? windowScale_ + 1 : windowScale_; break;
        case Command::ZoomOut: next = std::max(1, windowScale_ - 1); break;
        // The start scale may no longer fit the screen the window is on now, so it is limited
        // again.
        case Command::ZoomReset: next = std::min(startScale_, most); break;
        default: return false;
    }
    if (next == windowScale_) return false;
    windowScale_ = next;
    UpdatePlacement();
    return true;
}

Presentation::Route Presentation::Mouse(MouseAction action, MouseButton button, unsigned held, int x, int y) {
    Route route;
    const TPoint p = placement_.ToLogical(x, y);
    route.action = action;
    route.x = p.X;
    route.y = p.Y;
    const bool onPicture = placement_.ShowsPicture(x, y);
    const unsigned bit = ButtonBit(button);
    switch (action) {
        case MouseAction::Down:
        case MouseAction::DoubleClick:
            // A press on the black is dropped and leaves no bit in pressed_, so its release is
            // dropped as well. While another button is held, a press there goes through.
            if (!onPicture && pressed_ == 0) return {};
            pressed_ |= bit;
            route.deliver = true;
            break;
        case MouseAction::Up:
            if (!(pressed_ & bit)) return {};
            pressed_ &= ~bit;
            route.deliver = true;
            break;
        case MouseAction::Move:
            // A release the window never saw must not hold the mouse for ever.
            pressed_ &= held;
            // During a press, moves go through even beside the picture, with logical points that
            // may be negative or past its size. Otherwise the first move onto the black becomes a
            // single Leave, and pointerIn_ holds back the ones after it.
            if (pressed_ != 0 || onPicture) {
                pointerIn_ = onPicture;
                route.deliver = true;
            } else if (pointerIn_) {
                pointerIn_ = false;
                route.action = MouseAction::Leave;
                route.deliver = true;
            }
            break;
        case MouseAction::Leave:
            // pressed_ is kept, so the release of a button still held is delivered after the
            // pointer has left.
            pointerIn_ = false;
            route.deliver = true;
            break;
    }
    return route;
}

Presentation::Route Presentation::Wheel(int x, int y) const {
    Route route;
    if (pressed_ != 0 || !placement_.ShowsPicture(x, y)) return route;
    const TPoint p = placement_.ToLogical(x, y);
    route.deliver = true;
    route.x = p.X;
    route.y = p.Y;
    return route;
}

}  // namespace platform
