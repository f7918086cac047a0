#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/backend/Presentation.h"
#include "platform/backend/PresentedWindow.h"

namespace platform::headless {

class HeadlessBackend;

// A form's window without a screen: it keeps a copy of what the form presented (readable by
// pixel) and takes synthetic input. What the input means (keys, zoom, the wheel, the mouse at
// device pixels) is decided by PresentedWindow, as for the real window: at an integer scale (1
// unless the backend's display options say otherwise), or fullscreen on the backend's screen. Input calls queue the
// event like a real window system and, unless they are Queue*, run ProcessMessages at once; mouse positions are device
// pixels of the client area (the same as logical ones at scale 1, windowed). Held buttons are tracked: presses and
// moves carry ssLeft / ssRight / ssMiddle for the buttons held, a release the ones still held.
class HeadlessWindow : public PresentedWindow {
public:
    HeadlessWindow(HeadlessBackend& backend, HostWindowClient& client);
    ~HeadlessWindow() override;

    void SetCaption(const std::string& caption) override { caption_ = caption; }
    void SetFixedClientSize(int width, int height, bool minimizeBox, bool maximizeBox) override;
    void CenterOnScreen() override;
    void Show() override;
    void Hide() override { visible_ = false; }
    bool Visible() const override { return visible_; }
    void Present(const SurfaceView& surface, const TRect& rect) override;
    void Invalidate(const TRect& rect) override;
    void SetCursor(CursorShape cursor) override { cursor_ = cursor; }

    // ---- test controls ----
    const std::string& Caption() const { return caption_; }
    // The form's client size (logical pixels).
    int ClientWidth() const { return width_; }
    int ClientHeight() const { return height_; }
    bool MinimizeBox() const { return minimizeBox_; }
    bool MaximizeBox() const { return maximizeBox_; }
    // The client area's top-left on the screen (device pixels); set by CenterOnScreen, kept on
    // the screen's available area by zooming.
    int ScreenLeft() const;
    int ScreenTop() const;
    bool Centered() const { return centered_; }
    CursorShape Cursor() const { return cursor_; }
    // The client area in device pixels, and how the picture lies in it.
    int DeviceWidth() const { return CurrentPresentation().DeviceWidth(); }
    int DeviceHeight() const { return CurrentPresentation().DeviceHeight(); }
    const Placement& CurrentPlacement() const { return CurrentPresentation().CurrentPlacement(); }
    int Scale() const { return CurrentPlacement().scale; }
    bool FullScreen() const { return CurrentPresentation().FullScreen(); }
    // A presented logical pixel (0x00BBGGRR; the top-left device pixel of its square, or, when the
    // picture fills the screen smoothly, the device pixel under its centre), or 0xFFFFFFFF
    // outside the client area.
    std::uint32_t Pixel(int x, int y) const;
    // A device pixel of the client area: the picture, black beside it, 0xFFFFFFFF outside.
    std::uint32_t DevicePixel(int x, int y) const;
    // How many Present calls arrived, and the union of their (logical) rectangles since
    // ResetPresented.
    int PresentCount() const { return presentCount_; }
    TRect PresentedRect() const { return presentedRect_; }
    void ResetPresented();

    void Press(int x, int y, MouseButton button = MouseButton::Left, unsigned shift = 0);
    void DoubleClick(int x, int y, MouseButton button = MouseButton::Left, unsigned shift = 0);
    void Move(int x, int y, unsigned shift = 0);
    void Release(int x, int y, MouseButton button = MouseButton::Left, unsigned shift = 0);
    // Press and release at the same point.
    void Click(int x, int y, MouseButton button = MouseButton::Left);
    void Leave();
    // The close box or Alt+F4.
    void RequestClose();
    // Queues without running the loop (input that arrives while a handler works).
    void Queue(MouseAction action, int x, int y, MouseButton button = MouseButton::Left, unsigned shift = 0);
    // A key press (kShift / kCtrl / kAlt): the presentation's keys (zoom, fullscreen) act on the
    // window, the others go to the form.
    void Key(KeyCode key, unsigned shift = 0);
    void QueueKey(KeyCode key, unsigned shift = 0);
    // The wheel at device pixel (x, y): delta 120 a notch, negative towards the user.
    void Wheel(int x, int y, int delta);
    // The window manager makes the window fullscreen, or normal again (its own menu or keys).
    void WindowManagerFullScreen(bool on);

    static constexpr int kScreenWidth = 1280, kScreenHeight = 1024;

protected:
    ScreenArea NativeScreen() const override;
    FrameMargins NativeFrame() const override;
    int NativeClientWidth() const override;
    int NativeClientHeight() const override;
    bool NativeFullScreen() const override { return fullScreen_; }
    void NativeSetFullScreen(bool on) override;
    TRect NativeClientRect() const override { return windowed_; }
    void NativeSetClientSize(int width, int height) override;
    void NativeSetClientRect(const TRect& rect) override;
    void NativeMoveClient(int left, int top) override;
    void NativeRepaintAll() override;

private:
    void PostPaint();
    // Gives the client area its device size for the state and scale now; a new placement
    // means a new picture, painted whole.
    void UpdateDevice();
    SurfaceView FrameView() const;

    HeadlessBackend& backend_;
    std::shared_ptr<HeadlessWindow*> self_;  // lets queued events notice the window is gone
    std::string caption_;
    int width_ = 0, height_ = 0;
    bool minimizeBox_ = true, maximizeBox_ = true;
    TRect windowed_;  // the windowed client area on the screen
    bool centered_ = false;
    bool visible_ = false;
    bool shownOnce_ = false;
    bool fullScreen_ = false;
    CursorShape cursor_ = CursorShape::Arrow;
    // What the form presented (logical pixels) and the client area as the screen shows it
    // (device pixels); top row first, pixels as the surface stores them.
    std::vector<std::uint32_t> frame_, device_;
    int presentCount_ = 0;
    TRect presentedRect_;
    TRect pendingPaint_;
    bool paintPosted_ = false;
    unsigned held_ = 0;  // kLeft / kRight / kMiddle
};

// A backend without a screen, for tests: posted calls queue until ProcessMessages, window
// timers run on a manual clock (Advance), message boxes answer from a script and record what
// was asked, windows are HeadlessWindow. Its display options start at scale 1 (tests that
// scale say so); its screen is kScreenWidth x kScreenHeight, all available, with no frames. A failure escaping a posted
// call or a timer tick goes to the application's handler (HandleApplicationException), as in the real message loop.
class HeadlessBackend : public Backend {
public:
    HeadlessBackend();
    ~HeadlessBackend() override;

    std::unique_ptr<HostWindow> CreateHostWindow(HostWindowClient& client) override;
    BoxAnswer MessageBox(const MessageBoxRequest& request) override;
    int ScreenBitsPerPixel() override { return depth_; }
    void ProcessMessages() override;
    void Run() override;
    void PostQuit() override;
    void Post(std::function<void()> fn) override;
    bool IsUiThread() const override { return std::this_thread::get_id() == uiThread_; }
    int SetTimer(unsigned intervalMs, std::function<void()> onTick) override;
    void KillTimer(int id) override;

    // ---- test controls ----
    void SetScreenBitsPerPixel(int depth) { depth_ = depth; }
    // Answers for the next boxes, in order; when the script is empty a box answers its default.
    void ScriptAnswers(std::vector<BoxAnswer> answers) { answers_.assign(answers.begin(), answers.end()); }
    // A box as asked and where it showed: its outer rect on the screen (device pixels), laid out
    // from BoxMetricsAt(placement.scale) with text measured as whole ems for wide characters and
    // half ems for ASCII, wrapped at the metrics' text width, and placed by PlaceBox.
    struct AskedBox : MessageBoxRequest {
        BoxAnswer answer;
        TRect rect;
    };
    const std::vector<AskedBox>& AskedBoxes() const { return asked_; }
    // Moves the manual clock on, firing due timers in time order (their ticks run here).
    void Advance(std::int64_t ms);
    std::int64_t NowMs() const { return now_; }
    bool QuitPosted() const { return quitPosted_; }
    // While true, SetTimer refuses every timer (returns 0), as a system out of timers does.
    void RefuseTimers(bool refuse) { refuseTimers_ = refuse; }
    int TimerCount() const { return static_cast<int>(timers_.size()); }
    // Windows in creation order (destroyed ones removed).
    const std::vector<HeadlessWindow*>& Windows() const { return windows_; }
    // Called by Run when the queue is empty and no quit is pending, instead of sleeping; a test
    // scripts the user there (for example a close request). Runs on the UI thread.
    void SetIdleHandler(std::function<void()> onIdle) { onIdle_ = std::move(onIdle); }
    // While true, a message box runs the message loop before it answers, as a real box's own
    // loop does: input queued before it reaches the program while the box is open.
    void PumpInBoxes(bool pump) { pumpInBoxes_ = pump; }
    // The screen windows open on, and the frame the window system puts around a window (both
    // in device pixels); windows created afterwards use them.
    void SetScreen(const ScreenArea& screen) { screen_ = screen; }
    const ScreenArea& Screen() const { return screen_; }
    void SetFrame(const FrameMargins& frame) { frame_ = frame; }
    const FrameMargins& Frame() const { return frame_; }

private:
    int depth_ = 32;
    std::deque<BoxAnswer> answers_;
    std::vector<AskedBox> asked_;
    std::mutex queueMutex_;
    std::deque<std::function<void()>> queue_;
    bool quitPosted_ = false;
    bool quitHandled_ = false;
    std::thread::id uiThread_;
    struct Timer {
        unsigned interval;
        std::int64_t due;
        std::function<void()> onTick;
    };
    std::map<int, Timer> timers_;
    int nextTimerId_ = 1;
    bool refuseTimers_ = false;
    std::int64_t now_ = 0;
    std::vector<HeadlessWindow*> windows_;
    std::function<void()> onIdle_;
    bool pumpInBoxes_ = false;
    ScreenArea screen_{Rect(0, 0, HeadlessWindow::kScreenWidth, HeadlessWindow::kScreenHeight),
                       Rect(0, 0, HeadlessWindow::kScreenWidth, HeadlessWindow::kScreenHeight)};
    FrameMargins frame_;
    friend class HeadlessWindow;
};

}  // namespace platform::headless
