#include "platform/backend/Presentation.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

void ScaleToPicture(const SurfaceView& surface, const TRect& rect, int scale, std::uint8_t* picture,
                    std::ptrdiff_t step) {
    const TRect r = IntersectRect(rect, Rect(0, 0, surface.width, surface.height));
    if (r.IsEmpty() || scale < 1 || !picture) return;
    const std::size_t n = static_cast<std::size_t>(r.Width());
    const std::size_t s = static_cast<std::size_t>(scale);
    if (scale == 1) {
        for (int y = r.Top; y < r.Bottom; ++y)
            std::memcpy(picture + step * y + 4 * static_cast<std::ptrdiff_t>(r.Left), surface.Row(y) + 4 * r.Left,
                        4 * n);
        return;
    }
    // One device row is made from the logical row, then copied scale times.
    std::vector<std::uint32_t> row(n * s);
    for (int y = r.Top; y < r.Bottom; ++y) {
        const std::uint8_t* from = surface.Row(y) + 4 * static_cast<std::ptrdiff_t>(r.Left);
        std::uint32_t* to = row.data();
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t pixel;
            std::memcpy(&pixel, from + 4 * i, 4);
            for (std::size_t k = 0; k < s; ++k) *to++ = pixel;
        }
        std::uint8_t* first =
            picture + step * (static_cast<std::ptrdiff_t>(y) * scale) + 4 * static_cast<std::ptrdiff_t>(r.Left) * scale;
        for (int k = 0; k < scale; ++k) std::memcpy(first + step * k, row.data(), 4 * n * s);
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

Presentation::Command Presentation::KeyCommand(unsigned key, unsigned shift) const {
    const bool ctrl = (shift & kCtrl) != 0, alt = (shift & kAlt) != 0;
    if (alt) return Command::None;
    if (!ctrl) {
        if (key == VK_F11) return Command::ToggleFullScreen;
        if (key == VK_ESCAPE && fullScreen_) return Command::LeaveFullScreen;
        return Command::None;
    }
    switch (key) {
        case VK_OEM_PLUS:
        case VK_ADD: return Command::ZoomIn;
        case VK_OEM_MINUS:
        case VK_SUBTRACT: return Command::ZoomOut;
        case '0':
        case VK_NUMPAD0: return Command::ZoomReset;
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
