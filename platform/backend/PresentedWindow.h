#pragma once
#include "platform/backend/Backend.h"
#include "platform/backend/Presentation.h"

namespace platform {

// The half of a form's window that is the same on every window system: it shows the form
// through a Presentation and decides what the window's input means. Keys go to the
// presentation's commands (zoom, fullscreen) or on to the form; zooming resizes the window
// around its centre within the screen; centring puts it in the middle of the screen's available
// area; the fill key switches the fullscreen picture between whole pixels and filling the
// screen; mouse and wheel input at device pixels reaches the form at logical ones. A backend's
// window derives from it, reports its window system's events to the input calls and does what
// the Native* calls ask; it keeps nothing of this policy itself.
//
// Coordinates are device pixels: of the client area for input, of the screen for window places.
class PresentedWindow : public HostWindow {
public:
    // Puts the windowed client area in the middle of the screen's available area, its frame
    // within that area.
    void CenterOnScreen() override;
    // At the picture's whole-pixel scale, over the client area (the screen, fullscreen).
    BoxPlacement BoxPlacementOver() const override;

protected:
    // Takes the backend's display options and tells its DisplayChosen handler what the user
    // chooses by the presentation's keys.
    PresentedWindow(HostWindowClient& client, const Backend& backend)
        : client_(client),
          presentation_(backend.GetDisplayOptions()),
          chosen_(backend.GetDisplayOptions()),
          onChosen_(backend.DisplayChosen()) {}

    // ---- the window system's input, as the backend receives it
    // A key went down; a repeat of a held key does nothing (one press, one action).
    void KeyDown(KeyCode key, unsigned shift, bool autoRepeat = false);
    // A mouse event at (x, y); shift carries the modifier bits and the buttons held after it.
    void MouseInput(MouseAction action, MouseButton button, unsigned shift, int x, int y);
    // The pointer left the client area.
    void PointerLeft();
    // The wheel turned by delta (120 a notch; fine wheels report parts, which add up to steps).
    void WheelInput(int delta, unsigned shift, int x, int y);

    // The form's client size (logical pixels): the scale is chosen for the screen, and the
    // windowed client area takes its size.
    void SetLogicalSize(int width, int height);
    // The window's client size or state changed: true when the picture lies elsewhere now and
    // must be drawn again whole (the backend then repaints it).
    bool UpdatePlacement();

    const Presentation& CurrentPresentation() const { return presentation_; }
    Presentation& CurrentPresentation() { return presentation_; }
    HostWindowClient& Client() { return client_; }

    // ---- what the backend's window does
    // The screen the window is on, and the frame around its client area.
    virtual ScreenArea NativeScreen() const = 0;
    virtual FrameMargins NativeFrame() const = 0;
    // The client area's size now (fullscreen or not), and whether it is fullscreen.
    virtual int NativeClientWidth() const = 0;
    virtual int NativeClientHeight() const = 0;
    virtual bool NativeFullScreen() const = 0;
    virtual void NativeSetFullScreen(bool on) = 0;
    // The windowed client area on the screen. Giving it a size fixes the window at that size
    // (while fullscreen, the window takes it on leaving); moving it places the window so that its
    // client area's top-left is there.
    virtual TRect NativeClientRect() const = 0;
    virtual void NativeSetClientSize(int width, int height) = 0;
    virtual void NativeSetClientRect(const TRect& rect) = 0;
    virtual void NativeMoveClient(int left, int top) = 0;
    // The picture moved or took another scale: the whole client area is to be painted again.
    virtual void NativeRepaintAll() = 0;

private:
    void Command(Presentation::Command command);
    void Chosen();

    HostWindowClient& client_;
    Presentation presentation_;
    DisplayOptions chosen_;  // as the user left them, to start the next run with
    Backend::DisplayChosenHandler onChosen_;
    int wheel_ = 0;  // wheel turned, in 120ths of a notch, not yet a whole notch
};

}  // namespace platform
