#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/Graphics.h"

namespace platform {

enum class MouseAction { Down, Move, Up, DoubleClick, Leave };
enum class MouseButton { Left, Right, Middle };
// Bits of the shift state as the backend reports them.
enum ShiftBits : unsigned { kShift = 1, kAlt = 2, kCtrl = 4, kLeft = 8, kRight = 16, kMiddle = 32, kDouble = 64 };
enum class CursorShape { Arrow, HandPoint };

// The held-button bit of a button.
inline unsigned ButtonBit(MouseButton b) {
    switch (b) {
        case MouseButton::Left: return kLeft;
        case MouseButton::Right: return kRight;
        case MouseButton::Middle: return kMiddle;
    }
    return 0;
}

// A key as a window reports it, named for what it is. A backend maps its window system's keys to
// these; the toolkit maps these to the codes its callers know (platform/forms/ToolkitCodes.h).
// Digits, letters and function keys lie in runs: DigitKey, KeypadKey, LetterKey, FunctionKey.
enum class KeyCode : std::uint8_t {
    None,
    Backspace,
    Tab,
    Return,  // either Return or the keypad's Enter
    Escape,
    Space,
    PageUp,
    PageDown,
    End,
    Home,
    Left,
    Up,
    Right,
    Down,
    Plus,  // the main keyboard's "+", which shares the "=" key on many layouts
    Minus,
    KeypadAdd,
    KeypadSubtract,
    Digit0,
    Digit9 = Digit0 + 9,
    Keypad0,
    Keypad9 = Keypad0 + 9,
    A,
    Z = A + 25,
    F1,
    F24 = F1 + 23,
};
constexpr KeyCode DigitKey(int n) { return static_cast<KeyCode>(static_cast<int>(KeyCode::Digit0) + n); }
constexpr KeyCode KeypadKey(int n) { return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad0) + n); }
constexpr KeyCode LetterKey(char upper) { return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (upper - 'A')); }
constexpr KeyCode FunctionKey(int n) { return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + n - 1); }

// How windows show their forms (see Presentation): the integer scale of the client area (0: the
// largest that fits the screen), whether they start fullscreen, and whether the fullscreen
// picture fills the screen smoothly rather than in whole pixels.
struct DisplayOptions {
    int scale = 0;
    bool fullScreen = false;
    bool fill = false;
    friend bool operator==(const DisplayOptions&, const DisplayOptions&) = default;
};

// A form's surface as a window reads it: 32-bit pixels (blue, green, red, unused), row 0 at the
// top. Rows lie step bytes apart, from one row to the one below it (negative when the storage
// holds them bottom-up); the backends never need to know which.
struct SurfaceView {
    const std::uint8_t* top = nullptr;  // row 0
    std::ptrdiff_t step = 0;
    int width = 0, height = 0;
    const std::uint8_t* Row(int y) const { return top + step * y; }
};

// What a form's host window tells the portable side. Coordinates are client coordinates.
class HostWindowClient {
public:
    virtual ~HostWindowClient() = default;
    virtual void HostMouse(MouseAction action, MouseButton button, unsigned shift, int x, int y) = 0;
    // A key went down (kShift / kCtrl / kAlt). The keys the window's presentation takes (zoom,
    // fullscreen) do not arrive here, nor do the repeats of a held key.
    virtual void HostKey(KeyCode key, unsigned shift) = 0;
    // The wheel turned one notch or more (120 a notch, negative towards the user) with the
    // pointer at (x, y).
    virtual void HostWheel(int delta, unsigned shift, int x, int y) = 0;
    // The client area needs painting; the client paints into its surface and presents it.
    virtual void HostPaint(const TRect& dirty) = 0;
    // A close request from the window system (close box, Alt+F4); true lets the window close.
    virtual bool HostCloseRequest() = 0;
};

// The window a box belongs to: the box is drawn at the window's scale (its picture's whole-pixel
// scale) and centred on its client area (device pixels of the screen). An empty area, as when no
// window is on view, gives a box at scale 1 in the middle of the screen.
struct BoxPlacement {
    int scale = 1;
    TRect over;
    friend bool operator==(const BoxPlacement&, const BoxPlacement&) = default;
};

// The one native window of a form.
class HostWindow {
public:
    virtual ~HostWindow() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    // Fixed client size in logical pixels (the form's): the user cannot resize the window, which
    // shows that size at its presentation's scale (see Presentation).
    virtual void SetFixedClientSize(int width, int height, bool minimizeBox, bool maximizeBox) = 0;
    // Centres the window, frame included, on its screen's available area.
    virtual void CenterOnScreen() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool Visible() const = 0;
    // Puts rect of surface (the size of the client area) on the screen now. The window reads
    // the view before it returns, or, when called from within HostPaint, before that paint is
    // over: the surface must stay as presented until HostPaint has returned. The view is not
    // used afterwards.
    virtual void Present(const SurfaceView& surface, const TRect& rect) = 0;
    // Asks for a HostPaint of rect later, from the message loop.
    virtual void Invalidate(const TRect& rect) = 0;
    virtual void SetCursor(CursorShape cursor) = 0;
    // Where the window's message boxes go and at what scale (see BoxPlacement); none while it is
    // not on view.
    virtual BoxPlacement BoxPlacementOver() const { return {}; }
};

// A modal message box as the program asks for it.
enum class BoxButtons : std::uint8_t { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class BoxIcon : std::uint8_t { None, Error, Question, Warning, Information };
// Which windows the box keeps from input while open: the application's, the task's, the system's.
enum class BoxModality : std::uint8_t { Application, Task, System };
enum class BoxAnswer : std::uint8_t { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

struct MessageBoxRequest {
    std::string text;  // line breaks CR LF or LF
    std::string caption;
    BoxButtons buttons = BoxButtons::Ok;
    BoxIcon icon = BoxIcon::None;
    // The button Return answers, from the left (0); Escape and closing the box answer it too. One
    // beyond the buttons means the last.
    int defaultButton = 0;
    BoxModality modality = BoxModality::Application;
    BoxPlacement placement;
    friend bool operator==(const MessageBoxRequest&, const MessageBoxRequest&) = default;
};

// The answers of a box's buttons, from the left.
std::vector<BoxAnswer> ButtonAnswers(BoxButtons buttons);
// What the default button answers.
BoxAnswer DefaultAnswer(const MessageBoxRequest& request);

// The OS-facing services. Exactly one is installed at a time (Qt for the player, headless for
// tests). All calls come from the UI thread unless marked otherwise.
class Backend {
public:
    virtual ~Backend() = default;

    virtual std::unique_ptr<HostWindow> CreateHostWindow(HostWindowClient& client) = 0;
    // A modal box; returns the answer of the button pressed.
    virtual BoxAnswer MessageBox(const MessageBoxRequest& request) = 0;
    virtual int ScreenBitsPerPixel() = 0;

    // Handles everything queued (input, paints, posted calls, due timers) and returns.
    virtual void ProcessMessages() = 0;
    // Runs the loop until PostQuit has been handled.
    virtual void Run() = 0;
    // Posts a quit request; the loop ends when it reaches it.
    virtual void PostQuit() = 0;

    // Any thread: queues fn to run on the UI thread from the message loop.
    virtual void Post(std::function<void()> fn) = 0;
    // Any thread other than the UI thread: runs fn on the UI thread and waits for it; an
    // exception fn throws is rethrown here. On the UI thread it runs fn directly.
    void RunOnUiThread(const std::function<void()>& fn);
    virtual bool IsUiThread() const = 0;

    // A window timer: onTick runs on the UI thread from the loop every intervalMs (> 0) until
    // killed. Returns 0 when no timer can be had.
    virtual int SetTimer(unsigned intervalMs, std::function<void()> onTick) = 0;
    virtual void KillTimer(int id) = 0;

    // Applies to the windows created afterwards.
    void SetDisplayOptions(DisplayOptions options) { displayOptions_ = options; }
    DisplayOptions GetDisplayOptions() const { return displayOptions_; }
    // Called when the user changes how a window shows its form (zoom, fullscreen, fill mode, by
    // the presentation's keys), with the choice as options to start with: the scale is the one
    // asked for (0 while the start choice stands). The program keeps it for the next run.
    using DisplayChosenHandler = std::function<void(const DisplayOptions&)>;
    void SetDisplayChosenHandler(DisplayChosenHandler handler) { displayChosen_ = std::move(handler); }
    const DisplayChosenHandler& DisplayChosen() const { return displayChosen_; }

private:
    DisplayOptions displayOptions_;
    DisplayChosenHandler displayChosen_;
};

// The installed backend; asserts that one is installed.
Backend& CurrentBackend();
bool HasBackend();
// Installs backend (not owned) and returns the previous one.
Backend* SetBackend(Backend* backend);

}  // namespace platform
