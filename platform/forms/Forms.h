#pragma once
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/backend/Backend.h"
#include "platform/forms/Controls.h"
#include "platform/forms/ToolkitCodes.h"

namespace platform {

class TBitmap;

enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = TEvent<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TEvent<void(TObject* Sender, bool& CanClose)>;
using TKeyEvent = TEvent<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;
using TMouseWheelEvent =
    TEvent<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;

// A top-level window hosting a control tree. The form owns one native window of the backend
// (created on first need) and one 32-bit surface the size of its client area, into which it
// paints its tree; it routes the window's input to its controls (see TControl).
//
// A form's Width and Height are its client size; the frame is the window system's. The window
// is never resizable by the user: every border style gives a fixed client area, and the border
// icons only decide the minimise and maximise boxes. Left and Top are not applied to the
// window; with Position poScreenCenter the window is centred when it is first shown.
//
// Stored layout: a form class supplies its layout text through FormLayout(), which by default
// returns the text registered for its class name with RegisterFormLayout. TApplication::
// CreateForm reads it into the new form ("object FrmMain: TFrmMain ... end"); its handlers are
// bound by name from the form's method table (Publish).
class TForm : public TWinControl, private HostWindowClient, private ControlHost {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;
    const char* ClassName() const override { return "TForm"; }

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons icons);
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position);
    void SetClientWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
    void SetClientHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
    void SetBounds(int left, int top, int width, int height) override;

    // Asks OnCloseQuery; when it allows, runs OnClose with the action caHide, then: caNone does
    // nothing; the application's main form terminates the application (the window stays until
    // the loop ends); another form hides (caHide, caFree) or stays (caMinimize).
    void Close();
    // OnCloseQuery's answer (true when no handler is bound).
    bool CloseQuery();

    // A left click at the centre of control through the mouse's own path (the controls' press
    // and release rules, their events, the capture), made only when a click there would reach
    // control: it is on this form, showing, enabled and not covered at its centre (a windowless
    // child filling it, as a panel's inner image does, counts as the control). Nothing while a
    // mouse button is held. Returns whether the click was made.
    bool ClickControl(TControl* control);
    // A mouse button is held on this form: its press owns the mouse until the release.
    bool MouseHeld() const;

    // The native window; created on first call.
    HostWindow* Handle();
    bool HandleAllocated() const { return host_ != nullptr; }
    // The surface the form paints into (32 bits per pixel; client-sized once painted).
    const TBitmap& Surface() const { return *surface_; }

    // The stored layout TApplication::CreateForm reads into a new form of this class (empty:
    // none). Default: the text registered for ClassName().
    virtual std::string_view FormLayout() const;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseQueryEvent OnCloseQuery;
    TCloseEvent OnClose;
    TNotifyEvent OnDestroy;
    // A key pressed in the form's window (VK_* codes). Never while a message box is open: the
    // box takes the keys then.
    TKeyEvent OnKeyDown;
    // The wheel turned over the form's client area (MousePos) while no mouse button is held;
    // never while a message box is open.
    TMouseWheelEvent OnMouseWheel;

    // Caption, ClientWidth, ClientHeight, BorderIcons, BorderStyle, Position and the form events,
    // besides the control properties. Visible is not read: forms are shown by the program.
    bool ReadProperty(std::string_view name, TReader& reader) override;
    void WriteProperties(TWriter& writer) override;
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

    // Runs OnCreate; a failure goes to the application's handler (the form stays).
    void DoCreate();
    // Runs OnDestroy once (the application calls it before it frees the form).
    void DoDestroy();

protected:
    // Offers method under name to this form's stored layout, e.g.
    // Publish("FormCreate", &TFrmMain::FormCreate).
    template <class C, class R, class... A>
    void Publish(const std::string& name, R (C::*method)(A...)) {
        C* self = static_cast<C*>(this);
        Methods().Add<R(A...)>(name, std::function<R(A...)>([self, method](A... args) -> R {
                                   return (self->*method)(std::forward<A>(args)...);
                               }));
    }
    void VisibleChanged() override;

private:
    void HostMouse(MouseAction action, MouseButton button, unsigned shift, int x, int y) override;
    void HostKey(KeyCode key, unsigned shift) override;
    void HostWheel(int delta, unsigned shift, int x, int y) override;
    // Input a form takes now: not while it is going or disabled, nor while a box is open.
    bool TakesInput() const;
    void HostPaint(const TRect& dirty) override;
    bool HostCloseRequest() override;
    void DispatchMouse(MouseAction action, MouseButton button, unsigned shift, int x, int y);

    TForm* Form() override { return this; }
    void InvalidateFormRect(const TRect& rect) override;
    void UpdateNow() override;
    TBitmap* DrawingSurface() override;
    void FinishDrawing(const TRect& rect, const TWinControl* window) override;
    // Paints rect of the tree into the surface. With above set, only what lies above the painting
    // of that windowed control (its windowed children and everything later) is painted.
    void RenderRect(const TRect& rect, const TWinControl* above);
    void PaintTree(TWinControl& control, TPoint origin, TRect clip, TDeviceContext& dc, const TWinControl* above,
                   const TWinControl* start, bool& active);
    // The last windowed control in painting order that paints all of rect opaquely, or nullptr.
    static void FindOpaqueCover(TWinControl& control, TPoint origin, TRect clip, const TRect& rect,
                                const TWinControl*& cover);
    void Present(const TRect& rect);
    // Presents rect, then raises the first failure of a control's painting since the last time.
    void PresentPainted(const TRect& rect);
    void ApplyWindowStyle();
    void ResizeSurface();

    std::string caption_;
    TBorderIcons borderIcons_{biSystemMenu, biMinimize, biMaximize};
    TFormBorderStyle borderStyle_ = bsSizeable;
    TPosition position_ = poDesigned;
    std::unique_ptr<HostWindow> host_;
    std::unique_ptr<TBitmap> surface_;
    TRect dirty_;
    std::exception_ptr paintFailure_;  // the first control that failed to paint, until raised
    unsigned buttonsHeld_ = 0;
    bool shownOnce_ = false;
    bool destroyCalled_ = false;
    CursorShape cursorShape_ = CursorShape::Arrow;
    bool destroyed_ = false;
    bool closing_ = false;
};

// Registers the stored layout of a form class; text must stay valid (a compiled-in array).
void RegisterFormLayout(const std::string& className, std::string_view text);
// The registered layout, or empty.
std::string_view FindFormLayout(std::string_view className);

// The application: title, forms, the message loop, message boxes and the top-level handler of
// failures that escape event handlers. Exactly one exists at a time; it sets the global
// Application while alive and installs its handler through SetApplicationExceptionHandler.
// A backend must be installed first and must outlive it.
class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;  // frees the forms (OnDestroy first), last created first
    const char* ClassName() const override { return "TApplication"; }

    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }
    // Full path of the running executable.
    std::string ExeName() const;

    // Holds start-up work the first frame does not need (HoldDeferredWork) until the main form
    // has first been presented, or until the application goes.
    void Initialize();
    // Creates a form owned by the application: assigns reference, reads the class's stored
    // layout into it (building its controls, binding its handlers), then runs OnCreate. The
    // first form created becomes the main form. A damaged layout raises EReadError. args go to
    // the form's constructor after the owner.
    template <class T, class... Args>
    void CreateForm(T*& reference, Args&&... args) {
        T* form = TComponent::Make<T>(*this, std::forward<Args>(args)...);
        reference = form;
        InitForm(*form);
    }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and runs the message loop until a quit request is handled.
    void Run();
    // Posts a quit request: the loop ends when it reaches it. No close confirmation is asked.
    void Terminate();
    // True once a quit request was posted.
    bool Terminated() const { return terminated_; }
    // Handles everything queued, then returns.
    void ProcessMessages();
    // A modal message box (Win32 flags, MB_*); returns the button pressed (ID*). The text of an
    // error or warning box also goes to standard error as one line (WriteErrorLine), first. The
    // box belongs to the main form's window while it is on view: drawn at its scale, centred on it.
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
    // True while a message box is open.
    bool ModalBoxOpen() const { return modalBoxes_ > 0; }

    // The top-level handler; call from a catch block. EAbort shows nothing; any other failure
    // shows its message in an error box (MB_OK | MB_ICONERROR) captioned with the title. The
    // message loop goes on.
    void HandleException(TObject* Sender);
    void ShowException(const std::exception& error);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TForm;
    void InitForm(TForm& form);
    void HandleError(TObject* sender, std::exception_ptr error);
    // Ends Initialize's hold, once.
    void ReleaseDeferredHold();
    // The main form has presented its first picture: the hold ends once the loop is back.
    void FirstFramePresented();

    std::string title_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    int modalBoxes_ = 0;
    bool holdingDeferred_ = false;
    bool firstFrameSeen_ = false;
};

// The one application object, or nullptr.
extern TApplication* Application;

}  // namespace platform
