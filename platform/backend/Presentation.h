#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/backend/Backend.h"

namespace platform {

// A screen as a window sees it, in device pixels (the screen's own pixels: a window system's
// units times its device pixel ratio).
struct ScreenArea {
    TRect full;
    TRect available;  // without panels and docks
};

// The window system's frame around a client area, in device pixels.
struct FrameMargins {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Where a form's picture lies in its window: each logical pixel is a scale x scale square of
// device pixels, the picture's top-left at offset (device pixels from the client's top-left;
// negative when a screen is smaller than the picture). Around the picture the window is black.
// In the fill mode of fullscreen the picture so scaled is then smoothly resized to fillWidth x
// fillHeight (bilinear, sample centres aligned): 0 when there is no such step.
struct Placement {
    int scale = 1;
    TPoint offset;
    int width = 0, height = 0;  // the picture in logical pixels
    int fillWidth = 0, fillHeight = 0;

    bool Filled() const { return fillWidth > 0; }
    // The picture's size in device pixels.
    int ShownWidth() const { return Filled() ? fillWidth : width * scale; }
    int ShownHeight() const { return Filled() ? fillHeight : height * scale; }

    // The logical pixel shown at device pixel (x, y) (filled: the one under its centre); points
    // beside the picture map beyond its edges (floor division, so one device pixel left of it is
    // logical -1).
    TPoint ToLogical(int x, int y) const;
    bool ShowsPicture(int x, int y) const;
    // The device pixels whose colour logical rect takes part in.
    TRect ToDevice(const TRect& logical) const;
    // The logical pixels that take part in device rect, clipped to the picture.
    TRect ToLogical(const TRect& device) const;
    friend bool operator==(const Placement&, const Placement&) = default;
};

// A window's outer rect (frame included) of width x height centred on available, kept within it.
TRect CentreWithin(const TRect& available, int width, int height);
// rect moved as little as needed to lie within available; one larger than available keeps its
// top-left edges on it, so the title bar stays reachable.
TRect KeepWithin(const TRect& rect, const TRect& available);

// The largest integer scale (at least 1) at which width x height fits space.
int LargestScale(int width, int height, int spaceWidth, int spaceHeight);

// Paints device rect area of a window: the picture (logical pixels, at placement) where it lies,
// each logical pixel a scale x scale square of its colour (then, filled, resized smoothly), and
// black around it; every device pixel opaque (0xFF in its fourth byte). window is the first byte
// of the window's device row 0, rows step bytes apart; area must lie within the window.
void PaintWindow(const SurfaceView& picture, const Placement& placement, const TRect& area, std::uint8_t* window,
                 std::ptrdiff_t step);

// The presentation of one form's window, shared by the backends: the form paints a fixed
// logical size; the window shows it at an integer scale with nearest-neighbour sampling.
// - Windowed, the window's client area is exactly the picture. Its scale is chosen at start:
//   the one asked for, or else the largest at which the window with its frame fits the screen's
//   available area; never more than fits, 1 at least. The zoom keys change it within the same
//   bounds; Ctrl+0 returns to the start choice.
// - Fullscreen (F11, the start option, or the window manager), the picture is centred on black:
//   in whole pixels at the largest scale that fits, or, in the fill mode, as large as the screen
//   allows with its aspect kept: the largest whole scale, then one smooth step to the final size,
//   so edges stay sharp. Shift+F11 switches the mode. Escape leaves; the zoom keys do nothing there.
// - Input at device pixels maps back to the logical pixel shown there. Outside the picture
//   (the black of fullscreen) a press does nothing and a move counts as leaving the window;
//   once a press went through, its moves and release go through wherever they are, as a
//   window system delivers them to a window that holds the mouse.
class Presentation {
public:
    explicit Presentation(DisplayOptions options) : options_(options) {}

    // The form's client size in logical pixels.
    void SetLogicalSize(int width, int height);
    int LogicalWidth() const { return width_; }
    int LogicalHeight() const { return height_; }

    // Chooses the window scale on screen for a window with frame; it is also the one Ctrl+0
    // returns to.
    void ChooseScale(const ScreenArea& screen, const FrameMargins& frame);
    // Lowers the window scale until the window with frame fits screen (the frame is known only
    // once the window is on view); true when it changed.
    bool FitScale(const ScreenArea& screen, const FrameMargins& frame);
    int WindowScale() const { return windowScale_; }
    // The windowed client size in device pixels.
    int WindowWidth() const { return width_ * windowScale_; }
    int WindowHeight() const { return height_ * windowScale_; }
    bool StartFullScreen() const { return options_.fullScreen; }
    // The window scale asked for at start (0: the largest that fits).
    int AskedScale() const { return options_.scale; }
    // The fullscreen picture fills the screen (true) or keeps whole pixels; true when the
    // placement changed.
    bool SetFill(bool fill);
    bool Fill() const { return options_.fill; }

    // The window's client area now has this device size and state; returns true when the
    // placement changed (the window's picture must be drawn again, whole).
    bool SetDeviceSize(int width, int height, bool fullScreen);
    int DeviceWidth() const { return deviceWidth_; }
    int DeviceHeight() const { return deviceHeight_; }
    bool FullScreen() const { return fullScreen_; }
    const Placement& CurrentPlacement() const { return placement_; }

    // The presentation's own keys (kShift / kCtrl / kAlt bits): F11, Shift+F11, Escape when
    // fullscreen, Ctrl with "+", "-" and "0" of either keyboard part.
    enum class Command { None, ZoomIn, ZoomOut, ZoomReset, ToggleFullScreen, LeaveFullScreen, ToggleFill };
    // None: the key is not the presentation's and goes on to the form.
    Command KeyCommand(KeyCode key, unsigned shift) const;
    // Applies ZoomIn / ZoomOut / ZoomReset to the window scale within screen; true when it
    // changed (the window takes the new WindowWidth x WindowHeight).
    bool Zoom(Command command, const ScreenArea& screen, const FrameMargins& frame);

    // A mouse event at device pixel (x, y) of the client area, as the form is to receive it;
    // held is the buttons (kLeft / kRight / kMiddle) the window system reports held after it.
    struct Route {
        bool deliver = false;
        MouseAction action = MouseAction::Move;
        int x = 0, y = 0;  // logical
    };
    Route Mouse(MouseAction action, MouseButton button, unsigned held, int x, int y);
    // A wheel turn at device pixel (x, y): delivered at the logical point when it is over the
    // picture and no press is held.
    Route Wheel(int x, int y) const;

private:
    int MaxWindowScale(const ScreenArea& screen, const FrameMargins& frame) const;
    void UpdatePlacement();

    DisplayOptions options_;
    int width_ = 0, height_ = 0;
    int windowScale_ = 1;
    int startScale_ = 1;
    int deviceWidth_ = 0, deviceHeight_ = 0;
    bool fullScreen_ = false;
    Placement placement_;
    unsigned pressed_ = 0;  // buttons whose press went through to the form
    bool pointerIn_ = false;
};

}  // namespace platform
