#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

// Virtual-key codes of the keys the toolkit names (Win32 values); letters and digits are their
// upper-case ASCII codes.
inline constexpr unsigned VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_ESCAPE = 0x1B, VK_SPACE = 0x20;
inline constexpr unsigned VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24;
inline constexpr unsigned VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28;
inline constexpr unsigned VK_NUMPAD0 = 0x60, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_F11 = 0x7A;
inline constexpr unsigned VK_OEM_PLUS = 0xBB, VK_OEM_MINUS = 0xBD;

// How windows show their forms (see Presentation): the integer scale of the client area (0: the
// largest that fits the screen) and whether they start fullscreen.
struct DisplayOptions {
    int scale = 0;
    bool fullScreen = false;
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
    // A key went down (VK_* code; kShift / kCtrl / kAlt). The keys the window's presentation
    // takes (zoom, fullscreen) do not arrive here, nor do the repeats of a held key.
    virtual void HostKey(unsigned key, unsigned shift) = 0;
    // The wheel turned one notch or more (120 a notch, negative towards the user) with the
    // pointer at (x, y).
    virtual void HostWheel(int delta, unsigned shift, int x, int y) = 0;
    // The client area needs painting; the client paints into its surface and presents it.
    virtual void HostPaint(const TRect& dirty) = 0;
    // A close request from the window system (close box, Alt+F4); true lets the window close.
    virtual bool HostCloseRequest() = 0;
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
};

// Message-box flags and results (Win32 values).
inline constexpr unsigned MB_OK = 0x0000, MB_OKCANCEL = 0x0001, MB_ABORTRETRYIGNORE = 0x0002, MB_YESNOCANCEL = 0x0003,
                          MB_YESNO = 0x0004, MB_RETRYCANCEL = 0x0005;
inline constexpr unsigned MB_ICONERROR = 0x0010, MB_ICONQUESTION = 0x0020, MB_ICONWARNING = 0x0030,
                          MB_ICONINFORMATION = 0x0040;
inline constexpr unsigned MB_DEFBUTTON1 = 0x0000, MB_DEFBUTTON2 = 0x0100, MB_DEFBUTTON3 = 0x0200;
inline constexpr unsigned MB_APPLMODAL = 0x0000, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000;
inline constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

// The OS-facing services. Exactly one is installed at a time (Qt for the player, headless for
// tests). All calls come from the UI thread unless marked otherwise.
class Backend {
public:
    virtual ~Backend() = default;

    virtual std::unique_ptr<HostWindow> CreateHostWindow(HostWindowClient& client) = 0;
    // Modal box; returns IDOK, IDYES, IDNO, ...
    virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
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

private:
    DisplayOptions displayOptions_;
};

// The installed backend; asserts that one is installed.
Backend& CurrentBackend();
bool HasBackend();
// Installs backend (not owned) and returns the previous one.
Backend* SetBackend(Backend* backend);

}  // namespace platform
