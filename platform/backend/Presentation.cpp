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

TPoint Placement::ToLogical(int x, int y) const {
    return {FloorDiv(x - offset.X, scale), FloorDiv(y - offset.Y, scale)};
}

bool Placement::ShowsPicture(int x, int y) const {
    const TPoint p = ToLogical(x, y);
    return p.X >= 0 && p.Y >= 0 && p.X < width && p.Y < height;
}

TRect Placement::ToDevice(const TRect& logical) const {
    return Rect(offset.X + logical.Left * scale, offset.Y + logical.Top * scale, offset.X + logical.Right * scale,
                offset.Y + logical.Bottom * scale);
}

TRect Placement::ToLogical(const TRect& device) const {
    if (device.IsEmpty()) return {};
    const TRect r = Rect(FloorDiv(device.Left - offset.X, scale), FloorDiv(device.Top - offset.Y, scale),
                         FloorDiv(device.Right - offset.X + scale - 1, scale),
                         FloorDiv(device.Bottom - offset.Y + scale - 1, scale));
    return IntersectRect(r, Rect(0, 0, width, height));
}

TRect CentreWithin(const TRect& available, int width, int height) {
    return KeepWithin(Bounds(available.Left + (available.Width() - width) / 2,
                             available.Top + (available.Height() - height) / 2, width, height),
                      available);
}

TRect KeepWithin(const TRect& rect, const TRect& available) {
    int left = std::min(rect.Left, available.Right - rect.Width());
    int top = std::min(rect.Top, available.Bottom - rect.Height());
    left = std::max(left, available.Left);
    top = std::max(top, available.Top);
    return Bounds(left, top, rect.Width(), rect.Height());
}

int LargestScale(int width, int height, int spaceWidth, int spaceHeight) {
    if (width <= 0 || height <= 0) return 1;
    return std::max(1, std::min(spaceWidth / width, spaceHeight / height));
}

namespace {

// Device pixels are opaque: the fourth byte is 0xFF, as window systems' 32-bit formats want.
constexpr std::uint32_t kOpaque = 0xFF000000u;

std::uint32_t Load(const std::uint8_t* from) {
    std::uint32_t pixel;
    std::memcpy(&pixel, from, 4);
    return pixel | kOpaque;
}

void Store(std::uint8_t* to, std::uint32_t pixel) { std::memcpy(to, &pixel, 4); }

// Copies n pixels of from into to, each scale times side by side.
void Repeat(const std::uint8_t* from, std::size_t n, int scale, std::uint8_t* to) {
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

void Black(std::uint8_t* to, int pixels) {
    for (int i = 0; i < pixels; ++i) Store(to + 4 * static_cast<std::ptrdiff_t>(i), kOpaque);
}

}  // namespace

void PaintWindow(const SurfaceView& picture, const Placement& placement, const TRect& area, std::uint8_t* window,
                 std::ptrdiff_t step) {
    if (area.IsEmpty() || !window) return;
    const int s = std::max(placement.scale, 1);
    const TPoint o = placement.offset;
    const TRect shown = placement.ToDevice(
        Rect(0, 0, std::min(placement.width, picture.width), std::min(placement.height, picture.height)));
    const int x0 = std::max(area.Left, shown.Left), x1 = std::min(area.Right, shown.Right);
    // The logical columns under [x0, x1), made s times as wide once per logical row.
    const int lx0 = FloorDiv(x0 - o.X, s), lx1 = x1 > x0 ? FloorDiv(x1 - 1 - o.X, s) + 1 : lx0;
    const std::size_t n = static_cast<std::size_t>(std::max(lx1 - lx0, 0));
    std::vector<std::uint8_t> row(s > 1 ? 4 * n * static_cast<std::size_t>(s) : 0);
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
        if (s == 1) {
            Repeat(from, n, 1, out + 4 * static_cast<std::ptrdiff_t>(x0));
            continue;
        }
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
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    UpdatePlacement();
}

int Presentation::MaxWindowScale(const ScreenArea& screen, const FrameMargins& frame) const {
    return LargestScale(width_, height_, screen.available.Width() - frame.left - frame.right,
                        screen.available.Height() - frame.top - frame.bottom);
}

void Presentation::ChooseScale(const ScreenArea& screen, const FrameMargins& frame) {
    const int most = MaxWindowScale(screen, frame);
    windowScale_ = options_.scale > 0 ? std::min(options_.scale, most) : most;
    startScale_ = windowScale_;
    UpdatePlacement();
}

bool Presentation::FitScale(const ScreenArea& screen, const FrameMargins& frame) {
    const int most = MaxWindowScale(screen, frame);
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
    placement_.scale = fullScreen_ ? fits : std::min(windowScale_, fits);
    placement_.width = width_;
    placement_.height = height_;
    placement_.offset = {(deviceWidth_ - width_ * placement_.scale) / 2,
                         (deviceHeight_ - height_ * placement_.scale) / 2};
}

Presentation::Command Presentation::KeyCommand(KeyCode key, unsigned shift) const {
    const bool ctrl = (shift & kCtrl) != 0, alt = (shift & kAlt) != 0;
    if (alt) return Command::None;
    if (!ctrl) {
        if (key == FunctionKey(11)) return Command::ToggleFullScreen;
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
    if (fullScreen_) return false;
    const int most = MaxWindowScale(screen, frame);
    int next = windowScale_;
    switch (command) {
        case Command::ZoomIn: next = windowScale_ < most ? windowScale_ + 1 : windowScale_; break;
        case Command::ZoomOut: next = std::max(1, windowScale_ - 1); break;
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
