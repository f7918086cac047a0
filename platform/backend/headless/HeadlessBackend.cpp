/*
 * Simulates a window system in memory: windows are pixel buffers, input and posted calls share one
 * queue, and timers follow a clock moved by hand. ProcessMessages delivers synthetic input to
 * PresentedWindow's input calls or to the client. Invalidate posts a paint; what the form then
 * hands to Present is kept in frame_ (logical pixels) and drawn from there into device_ (device
 * pixels), which Pixel reads back. Queued window calls hold the shared self_ instead of the
 * window, so they do nothing once it is destroyed. The backend must outlive its windows, whose
 * destructors unregister from it.
 */
#include "platform/backend/headless/HeadlessBackend.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>

#include "platform/backend/BoxLayout.h"
#include "platform/core/AppHooks.h"

namespace platform::headless {

namespace {

// Runs one queued call or tick; a failure goes to the application's handler, as the real
// message loop does.
void RunGuarded(const std::function<void()>& fn) { RunHandled(nullptr, fn); }

// The box a window system would draw: icon and text side by side over the row of buttons, at
// the metrics of the placement's scale. Wide (non-ASCII) characters take an em, ASCII half; a
// line wraps where the next character would pass the text's width.
TRect BoxRect(const MessageBoxRequest& request, const TRect& available) {
    const BoxMetrics m = BoxMetricsAt(request.placement.scale);
    int textWidth = 0, lineWidth = 0, lines = 1;
    for (std::size_t i = 0; i < request.text.size(); ++i) {
        const auto c = static_cast<unsigned char>(request.text[i]);
        if (c == '\r') continue;
        if (c == '\n') {
            ++lines;
            lineWidth = 0;
            continue;
        }
        if ((c & 0xC0) == 0x80) continue;  // a UTF-8 continuation byte: counted with its lead
        const int advance = c < 0x80 ? m.fontPixels / 2 : m.fontPixels;
        // With fontPixels 16 and textWidth 40, five ASCII characters of 8 fill a line exactly and
        // the sixth starts the next.
        if (lineWidth + advance > m.textWidth) {
            ++lines;
            lineWidth = 0;
        }
        lineWidth += advance;
        textWidth = std::max(textWidth, lineWidth);
    }
    const int icon = request.icon == BoxIcon::None ? 0 : m.iconSize + m.spacing;
    const int buttons = static_cast<int>(ButtonAnswers(request.buttons).size());
    // The wider of the text row and the button row decides; n buttons have n - 1 gaps between
    // them.
    const int width = 2 * m.margin + std::max(icon + textWidth, buttons * m.buttonWidth + (buttons - 1) * m.spacing);
    const int top = std::max(request.icon == BoxIcon::None ? 0 : m.iconSize, lines * m.lineHeight);
    const int height = 2 * m.margin + top + m.spacing + m.buttonHeight;
    return PlaceBox(request.placement, width, height, available);
}

}  // namespace

// ---------------------------------------------------------------- window

HeadlessWindow::HeadlessWindow(HeadlessBackend& backend, HostWindowClient& client)
    : PresentedWindow(client, backend), backend_(backend), self_(std::make_shared<HeadlessWindow*>(this)) {
    backend_.windows_.push_back(this);
}

HeadlessWindow::~HeadlessWindow() {
    *self_ = nullptr;
    // Keeps Windows() free of dangling pointers; the order of the remaining windows stays as
    // created.
    std::erase(backend_.windows_, this);
}

void HeadlessWindow::SetFixedClientSize(int width, int height, bool minimizeBox, bool maximizeBox) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    minimizeBox_ = minimizeBox;
    maximizeBox_ = maximizeBox;
    // The same size again changes only the box flags above and keeps the picture; a new size
    // starts from a zeroed frame.
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    // The frame must match width_ and height_ before the calls below, because a repaint they cause
    // reads it through FrameView.
    frame_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    SetLogicalSize(width_, height_);
    UpdateDevice();
}

void HeadlessWindow::CenterOnScreen() {
    PresentedWindow::CenterOnScreen();
    centered_ = true;
}

int HeadlessWindow::ScreenLeft() const { return FullScreen() ? backend_.screen_.full.Left : windowed_.Left; }
int HeadlessWindow::ScreenTop() const { return FullScreen() ? backend_.screen_.full.Top : windowed_.Top; }

void HeadlessWindow::Show() {
    if (visible_) return;
    visible_ = true;
    // Only the first Show can start fullscreen; hiding and showing again keeps the state the
    // window has by then.
    if (!shownOnce_ && CurrentPresentation().StartFullScreen()) NativeSetFullScreen(true);
    shownOnce_ = true;
    Invalidate(Rect(0, 0, width_, height_));  // the window system exposes it whole
}

ScreenArea HeadlessWindow::NativeScreen() const { return backend_.screen_; }
FrameMargins HeadlessWindow::NativeFrame() const { return backend_.frame_; }
int HeadlessWindow::NativeClientWidth() const {
    // Reads fullScreen_, the window's own state, which NativeSetFullScreen changes before the
    // presentation learns of it through UpdatePlacement.
    return fullScreen_ ? backend_.screen_.full.Width() : windowed_.Width();
}
int HeadlessWindow::NativeClientHeight() const {
    return fullScreen_ ? backend_.screen_.full.Height() : windowed_.Height();
}

void HeadlessWindow::NativeSetFullScreen(bool on) {
    fullScreen_ = on;
    UpdateDevice();
}

// Resizes from the top-left corner, which stays in place. The windowed rectangle is kept apart
// from the fullscreen state, so a size given while fullscreen shows on leaving it.
void HeadlessWindow::NativeSetClientSize(int width, int height) {
    windowed_ = Bounds(windowed_.Left, windowed_.Top, width, height);
}

void HeadlessWindow::NativeSetClientRect(const TRect& rect) { windowed_ = rect; }

void HeadlessWindow::NativeMoveClient(int left, int top) {
    windowed_ = Bounds(left, top, windowed_.Width(), windowed_.Height());
}

void HeadlessWindow::UpdateDevice() {
    const std::size_t size =
        static_cast<std::size_t>(NativeClientWidth()) * static_cast<std::size_t>(NativeClientHeight());
    const bool resized = device_.size() != size;
    if (resized) device_.assign(size, 0);
    // UpdatePlacement stands first so that it runs even when the pixel count is unchanged. The
    // repaint here covers the other case: a new, zeroed buffer under an unchanged placement.
    if (!UpdatePlacement() && resized) NativeRepaintAll();
}

void HeadlessWindow::NativeRepaintAll() {
    const int w = NativeClientWidth(), h = NativeClientHeight();
    if (device_.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
        // The placement follows a new size before UpdateDevice has made room for it.
        device_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    }
    // Redraws from the kept frame, so the device picture is whole again at once, without waiting
    // for the form to paint.
    PaintWindow(FrameView(), CurrentPlacement(), Rect(0, 0, w, h), reinterpret_cast<std::uint8_t*>(device_.data()),
                4 * static_cast<std::ptrdiff_t>(w));
    Invalidate(Rect(0, 0, width_, height_));  // the window system exposes it whole
}

// A view into frame_, not a copy: it holds until frame_ is next reassigned. The stride is in
// bytes, four to a pixel.
SurfaceView HeadlessWindow::FrameView() const {
    return {reinterpret_cast<const std::uint8_t*>(frame_.data()), 4 * static_cast<std::ptrdiff_t>(width_), width_,
            height_};
}

void HeadlessWindow::Present(const SurfaceView& surface, const TRect& rect) {
    ++presentCount_;
    // Clipped to both the window and the surface, so the row copies below stay inside the two
    // buffers even when their sizes differ. An empty result still counts as a Present call.
    const TRect r = IntersectRect(rect, Rect(0, 0, std::min(width_, surface.width), std::min(height_, surface.height)));
    presentedRect_ = UnionRect(presentedRect_, r);
    if (r.IsEmpty()) return;
    // Kept as the surface stores a pixel (blue, green, red, unused); Pixel converts on reading.
    const std::size_t bytes = static_cast<std::size_t>(r.Width()) * 4;
    for (int y = r.Top; y < r.Bottom; ++y)
        std::memcpy(
            &frame_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(r.Left)],
            surface.Row(y) + 4 * static_cast<std::size_t>(r.Left), bytes);
    // The logical rectangle is mapped to device pixels and clipped to the client area, so only the
    // part that changed is redrawn.
    const TRect area = IntersectRect(CurrentPlacement().ToDevice(r), Rect(0, 0, DeviceWidth(), DeviceHeight()));
    PaintWindow(FrameView(), CurrentPlacement(), area, reinterpret_cast<std::uint8_t*>(device_.data()),
                4 * static_cast<std::ptrdiff_t>(DeviceWidth()));
}

void HeadlessWindow::Invalidate(const TRect& rect) {
    pendingPaint_ = UnionRect(pendingPaint_, IntersectRect(rect, Rect(0, 0, width_, height_)));
    // While the window is hidden the area only accumulates; Show later invalidates the whole
    // client area and posts the paint.
    if (visible_ && !pendingPaint_.IsEmpty()) PostPaint();
}

// Keeps at most one paint in the queue: further Invalidate calls before it runs just enlarge
// pendingPaint_, and the form gets a single HostPaint with the union.
void HeadlessWindow::PostPaint() {
    if (paintPosted_) return;
    paintPosted_ = true;
    backend_.Post([self = self_] {
        HeadlessWindow* w = *self;
        if (!w) return;
        // The flag and the area are cleared before HostPaint, so an Invalidate made while the form
        // paints queues a new paint instead of being lost.
        w->paintPosted_ = false;
        const TRect r = w->pendingPaint_;
        w->pendingPaint_ = {};
        // If the window was hidden meanwhile the area is dropped, which loses nothing because Show
        // invalidates everything.
        if (w->visible_ && !r.IsEmpty()) w->Client().HostPaint(r);
    });
}

namespace {
// Swaps red and blue: the stored 0x00FF8000 (red FF, green 80, blue 00) comes out as 0x000080FF.
TColor FromSurface(std::uint32_t bgrx) { return RGB(bgrx >> 16 & 0xFF, bgrx >> 8 & 0xFF, bgrx & 0xFF); }
}  // namespace

std::uint32_t HeadlessWindow::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0xFFFFFFFF;
    const Placement& p = CurrentPlacement();
    // A filled picture has no whole-pixel squares, so the centre is scaled in integers. With width
    // 100 and fillWidth 250, x = 1 gives 3 * 250 / 200 = 3, added to the offset.
    if (p.Filled()) {
        // The device pixel under the logical pixel's centre.
        return DevicePixel(p.offset.X + (2 * x + 1) * p.fillWidth / (2 * p.width),
                           p.offset.Y + (2 * y + 1) * p.fillHeight / (2 * p.height));
    }
    const TRect square = p.ToDevice(Bounds(x, y, 1, 1));
    return DevicePixel(square.Left, square.Top);
}

std::uint32_t HeadlessWindow::DevicePixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= DeviceWidth() || y >= DeviceHeight()) return 0xFFFFFFFF;
    return FromSurface(
        device_[static_cast<std::size_t>(y) * static_cast<std::size_t>(DeviceWidth()) + static_cast<std::size_t>(x)]);
}

void HeadlessWindow::ResetPresented() {
    presentCount_ = 0;
    presentedRect_ = {};
}

// The button bits are worked out when the event is delivered, not when it is queued, so several
// queued events each see the buttons as the ones before them left them.
void HeadlessWindow::Queue(MouseAction action, int x, int y, MouseButton button, unsigned shift) {
    backend_.Post([self = self_, action, x, y, button, shift] {
        HeadlessWindow* w = *self;
        if (!w) return;
        // Button bits in the caller's shift are discarded in favour of held_; only the other
        // modifiers pass. With left and right held, releasing left reports right alone.
        unsigned bits = shift & ~(kLeft | kRight | kMiddle);
        if (action == MouseAction::Down || action == MouseAction::DoubleClick) w->held_ |= ButtonBit(button);
        if (action == MouseAction::Up) w->held_ &= ~ButtonBit(button);
        bits |= w->held_;
        if (action == MouseAction::Leave)
            w->PointerLeft();
        else
            w->MouseInput(action, button, bits, x, y);
    });
}

void HeadlessWindow::Press(int x, int y, MouseButton button, unsigned shift) {
    Queue(MouseAction::Down, x, y, button, shift);
    // Runs everything queued, earlier posts included. A handler may destroy the window meanwhile,
    // so nothing here touches it afterwards.
    backend_.ProcessMessages();
}

void HeadlessWindow::DoubleClick(int x, int y, MouseButton button, unsigned shift) {
    Queue(MouseAction::DoubleClick, x, y, button, shift);
    backend_.ProcessMessages();
}

void HeadlessWindow::Move(int x, int y, unsigned shift) {
    Queue(MouseAction::Move, x, y, MouseButton::Left, shift);
    backend_.ProcessMessages();
}

void HeadlessWindow::Release(int x, int y, MouseButton button, unsigned shift) {
    Queue(MouseAction::Up, x, y, button, shift);
    backend_.ProcessMessages();
}

void HeadlessWindow::Click(int x, int y, MouseButton button) {
    // Both events are queued before the loop runs, so if the press destroys the window, the
    // release finds self_ empty and is skipped.
    Queue(MouseAction::Down, x, y, button, 0);
    Queue(MouseAction::Up, x, y, button, 0);
    backend_.ProcessMessages();
}

void HeadlessWindow::Leave() {
    // The position is a placeholder: a Leave is delivered as PointerLeft, which takes none.
    Queue(MouseAction::Leave, -1, -1);
    backend_.ProcessMessages();
}

void HeadlessWindow::RequestClose() {
    backend_.Post([self = self_] {
        if (HeadlessWindow* w = *self) w->Client().HostCloseRequest();
    });
    backend_.ProcessMessages();
}

void HeadlessWindow::QueueKey(KeyCode key, unsigned shift) {
    backend_.Post([self = self_, key, shift] {
        if (HeadlessWindow* w = *self) w->KeyDown(key, shift);
    });
}

void HeadlessWindow::Key(KeyCode key, unsigned shift) {
    QueueKey(key, shift);
    backend_.ProcessMessages();
}

void HeadlessWindow::Wheel(int x, int y, int delta) {
    backend_.Post([self = self_, x, y, delta] {
        // Carries the buttons held at delivery and no keyboard modifiers.
        if (HeadlessWindow* w = *self) w->WheelInput(delta, w->held_, x, y);
    });
    backend_.ProcessMessages();
}

void HeadlessWindow::WindowManagerFullScreen(bool on) {
    backend_.Post([self = self_, on] {
        // Bypasses the presentation's commands: the native state changes first and the
        // presentation follows through UpdatePlacement.
        if (HeadlessWindow* w = *self) w->NativeSetFullScreen(on);
    });
    backend_.ProcessMessages();
}

// ---------------------------------------------------------------- backend

HeadlessBackend::HeadlessBackend() : uiThread_(std::this_thread::get_id()) { SetDisplayOptions({1, false}); }
HeadlessBackend::~HeadlessBackend() = default;

std::unique_ptr<HostWindow> HeadlessBackend::CreateHostWindow(HostWindowClient& client) {
    return std::make_unique<HeadlessWindow>(*this, client);
}

BoxAnswer HeadlessBackend::MessageBox(const MessageBoxRequest& request) {
    // Runs before the answer is taken: a box opened by a queued handler uses up the script first
    // and is recorded ahead of this one.
    if (pumpInBoxes_) ProcessMessages();
    BoxAnswer answer = DefaultAnswer(request);
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    asked_.push_back({request, answer, BoxRect(request, screen_.available)});
    return answer;
}

// Runs until the queue is empty, including calls posted by the calls it runs, so one that keeps
// reposting itself would hold it here. Calls run in the order posted, and a handler may call this
// again.
void HeadlessBackend::ProcessMessages() {
    for (;;) {
        std::function<void()> fn;
        {
            // The lock covers only taking the call. It is released before the call runs, because a
            // handler that posts would otherwise block on the same mutex.
            std::lock_guard lock(queueMutex_);
            if (queue_.empty()) return;
            fn = std::move(queue_.front());
            queue_.pop_front();
        }
        RunGuarded(fn);
    }
}

void HeadlessBackend::Run() {
    quitHandled_ = false;
    while (!quitHandled_) {
        ProcessMessages();
        // Tested after the queue is drained, so calls posted before the quit still run. The flag
        // stays set, so a later Run drains the queue once and returns.
        if (quitPosted_) {
            quitHandled_ = true;
            break;
        }
        if (onIdle_) {
            RunGuarded(onIdle_);
            continue;
        }
        // Nothing else can arrive without a screen except posts from other threads.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void HeadlessBackend::PostQuit() { quitPosted_ = true; }

// May be called from any thread; the call itself runs on the thread that next runs
// ProcessMessages.
void HeadlessBackend::Post(std::function<void()> fn) {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(fn));
}

int HeadlessBackend::SetTimer(unsigned intervalMs, std::function<void()> onTick) {
    // 0 means no timer, which is why ids start at 1. Refusing a zero interval also keeps Advance
    // finite, since each tick must move its timer's due time on.
    if (intervalMs == 0 || refuseTimers_) return 0;
    const int id = nextTimerId_++;
    timers_[id] = Timer{intervalMs, now_ + intervalMs, std::move(onTick)};
    return id;
}

void HeadlessBackend::KillTimer(int id) { timers_.erase(id); }

// With timers of 30 and 50 ms set at 0, Advance(100) ticks at 30, 50, 60, 90 and 100.
void HeadlessBackend::Advance(std::int64_t ms) {
    const std::int64_t end = now_ + ms;
    for (;;) {
        int next = 0;
        // One past the end, so a timer due exactly at the end still fires. Of timers due together,
        // the lowest id goes first, as the map is ordered and the comparison strict.
        std::int64_t due = end + 1;
        for (auto& [id, t] : timers_)
            if (t.due < due) {
                due = t.due;
                next = id;
            }
        if (next == 0) break;
        // The clock stands at the due time during the tick, so NowMs and timers set by the tick
        // count from there.
        now_ = due;
        Timer& t = timers_[next];
        // Moved on before the tick runs, since t no longer exists if the tick kills its timer.
        t.due += t.interval;
        auto tick = t.onTick;  // the tick may kill or replace its own timer
        RunGuarded(tick);
        // Calls posted by the tick, such as paints, run before the clock moves to the next one.
        ProcessMessages();
    }
    now_ = end;
}

}  // namespace platform::headless
