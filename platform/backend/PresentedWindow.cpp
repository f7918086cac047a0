/*
 * Ties a native window, reached through the Native calls, to its presentation and to the client
 * that receives input. Keys, mouse and wheel go through presentation_ first, which takes its own
 * shortcuts and turns device points into logical ones; the rest reaches client_. After this code
 * resizes the client area, UpdatePlacement reads back the size and state the window really has.
 * chosen_ collects what the shortcuts change and is handed on through Chosen.
 */
#include "platform/backend/PresentedWindow.h"

namespace platform {

void PresentedWindow::CenterOnScreen() {
    const FrameMargins f = NativeFrame();
    const TRect client = NativeClientRect();
    const TRect outer =
        CentreWithin(NativeScreen().available, client.Width() + f.left + f.right, client.Height() + f.top + f.bottom);
    // The whole window is centred, but the move takes the client's corner, so the frame's left and
    // top margins are added back.
    NativeMoveClient(outer.Left + f.left, outer.Top + f.top);
}

BoxPlacement PresentedWindow::BoxPlacementOver() const {
    // With no window on view the rect stays empty, and PlaceBox then centres the box on the
    // available area.
    if (!Visible()) return {};
    return {presentation_.CurrentPlacement().scale, NativeFullScreen() ? NativeScreen().full : NativeClientRect()};
}

void PresentedWindow::KeyDown(KeyCode key, unsigned shift, bool autoRepeat) {
    // One press, one action: a held key does not repeat a click.
    if (autoRepeat || key == KeyCode::None) return;
    const Presentation::Command command = presentation_.KeyCommand(key, shift);
    if (command != Presentation::Command::None)
        Command(command);
    else
        client_.HostKey(key, shift);
}

void PresentedWindow::Command(Presentation::Command command) {
    switch (command) {
        case Presentation::Command::ToggleFullScreen:
            chosen_.fullScreen = !NativeFullScreen();
            NativeSetFullScreen(chosen_.fullScreen);
            Chosen();
            break;
        case Presentation::Command::LeaveFullScreen:
            chosen_.fullScreen = false;
            NativeSetFullScreen(false);
            Chosen();
            break;
        case Presentation::Command::ToggleFill:
            // In a window the fill mode would not show: the key goes fullscreen in the new mode.
            chosen_.fill = !presentation_.Fill();
            // In a window SetFill returns false, as the placement there does not depend on the
            // mode, so nothing is repainted at this point.
            if (presentation_.SetFill(chosen_.fill)) NativeRepaintAll();
            if (!NativeFullScreen()) {
                chosen_.fullScreen = true;
                NativeSetFullScreen(true);
            }
            Chosen();
            break;
        case Presentation::Command::None: break;
        default: {
            const TRect before = NativeClientRect();
            const ScreenArea screen = NativeScreen();
            const FrameMargins f = NativeFrame();
            // False in fullscreen or when the scale is already at its limit; the window is then
            // neither moved nor reported.
            if (!presentation_.Zoom(command, screen, f)) break;
            // Ctrl+0 goes back to the start choice, which may be "the largest that fits".
            chosen_.scale =
                command == Presentation::Command::ZoomReset ? presentation_.AskedScale() : presentation_.WindowScale();
            // Around the old centre, the frame within the screen's available area.
            const int w = presentation_.WindowWidth(), h = presentation_.WindowHeight();
            // A client 640 wide at 100 that grows to 960 would start at 100 - 160 = -60, and its
            // frame of 8 at -68. On an area starting at 0 the frame is moved to 0, so the client
            // starts at 8.
            const TRect outer = KeepWithin(
                Bounds(before.Left + (before.Width() - w) / 2 - f.left, before.Top + (before.Height() - h) / 2 - f.top,
                       w + f.left + f.right, h + f.top + f.bottom),
                screen.available);
            NativeSetClientRect(Bounds(outer.Left + f.left, outer.Top + f.top, w, h));
            UpdatePlacement();
            Chosen();
            break;
        }
    }
}

void PresentedWindow::Chosen() {
    if (onChosen_) onChosen_(chosen_);
}

void PresentedWindow::MouseInput(MouseAction action, MouseButton button, unsigned shift, int x, int y) {
    const Presentation::Route r = presentation_.Mouse(action, button, shift & (kLeft | kRight | kMiddle), x, y);
    // r.action can differ from action: a move onto the black arrives as Leave.
    if (r.deliver) client_.HostMouse(r.action, button, shift, r.x, r.y);
}

void PresentedWindow::PointerLeft() {
    const Presentation::Route r = presentation_.Mouse(MouseAction::Leave, MouseButton::Left, 0, -1, -1);
    if (r.deliver) client_.HostMouse(MouseAction::Leave, MouseButton::Left, 0, -1, -1);
}

void PresentedWindow::WheelInput(int delta, unsigned shift, int x, int y) {
    // A step is taken per whole notch.
    wheel_ += delta;
    // Deltas smaller than a notch add up over several calls: three of 50 make 150, one notch with
    // 30 kept. Division towards zero treats both directions alike.
    const int notches = wheel_ / 120;
    if (notches == 0) return;
    wheel_ -= notches * 120;
    const Presentation::Route r = presentation_.Wheel(x, y);
    if (r.deliver) client_.HostWheel(notches * 120, shift, r.x, r.y);
}

void PresentedWindow::SetLogicalSize(int width, int height) {
    // Setting the same size again must not reach ChooseScale, which would undo a zoom.
    if (width == presentation_.LogicalWidth() && height == presentation_.LogicalHeight()) return;
    presentation_.SetLogicalSize(width, height);
    // The order matters: the scale is chosen from the new logical size, and the client size
    // follows from that scale.
    presentation_.ChooseScale(NativeScreen(), NativeFrame());
    NativeSetClientSize(presentation_.WindowWidth(), presentation_.WindowHeight());
    UpdatePlacement();
}

bool PresentedWindow::UpdatePlacement() {
    // The window system may not grant the size asked for, so the real one is read. An unchanged
    // placement needs no repaint.
    if (!presentation_.SetDeviceSize(NativeClientWidth(), NativeClientHeight(), NativeFullScreen())) return false;
    NativeRepaintAll();
    return true;
}

}  // namespace platform
