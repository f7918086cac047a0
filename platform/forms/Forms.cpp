/*
 * Paints a tree of controls into a bitmap and hands it to a backend window, routes that window's
 * input back to the controls, and runs the application that owns the forms. The backend calls the
 * Host* methods, which run under RunHandled; mouse events go on to DispatchMouse, which picks a
 * target by capture or hit test. Invalid areas gather in dirty_ until UpdateNow renders them with
 * RenderRect and shows them through PresentPainted. The native window is created on demand by
 * Handle(), so setters store their value first and touch the window only if it exists. The
 * application reads a form's layout before OnCreate, and the first form it initialises decides
 * when the program ends.
 */
#include "platform/forms/Forms.h"

#include <cassert>
#include <map>
#include <new>
#include <stdexcept>
#include <utility>

#include "platform/core/AppHooks.h"
#include "platform/core/Consts.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/core/Streaming.h"
#include "platform/graphics/Bitmap.h"
#include "platform/services/DeferredStart.h"
#include "platform/services/ErrorLine.h"
#include "platform/services/Folders.h"

namespace platform {

// Set by the constructor of TApplication and cleared by its destructor; form code tests it for
// null before each use.
TApplication* Application = nullptr;

namespace {

// ReadProperty and WriteProperties share these tables, so a name that is written is also one that
// can be read back.
const std::vector<TEnumName> kBorderStyleNames = {
    {bsNone, "bsNone"},     {bsSingle, "bsSingle"},         {bsSizeable, "bsSizeable"},
    {bsDialog, "bsDialog"}, {bsToolWindow, "bsToolWindow"}, {bsSizeToolWin, "bsSizeToolWin"}};
const std::vector<TEnumName> kPositionNames = {{poDesigned, "poDesigned"},
                                               {poDefault, "poDefault"},
                                               {poDefaultPosOnly, "poDefaultPosOnly"},
                                               {poDefaultSizeOnly, "poDefaultSizeOnly"},
                                               {poScreenCenter, "poScreenCenter"},
                                               {poDesktopCenter, "poDesktopCenter"},
                                               {poMainFormCenter, "poMainFormCenter"},
                                               {poOwnerFormCenter, "poOwnerFormCenter"}};
// Indexed by the value of TBorderIcon, so the order must match the enum; the loops over it run to
// a literal 4.
const char* const kBorderIconNames[] = {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"};

// A function-local static is built on first use, so a registration made during static
// initialisation of another file finds a ready map. The transparent comparator lets a string_view
// be looked up without building a string.
std::map<std::string, std::string_view, std::less<>>& Layouts() {
    static std::map<std::string, std::string_view, std::less<>> layouts;
    return layouts;
}

TMouseButton ToMouseButton(MouseButton b) {
    switch (b) {
        case MouseButton::Left: return mbLeft;
        case MouseButton::Right: return mbRight;
        case MouseButton::Middle: return mbMiddle;
    }
    return mbLeft;
}

}  // namespace

// A second registration under the same name replaces the first. The map copies the name but keeps
// only a view of the text.
void RegisterFormLayout(const std::string& className, std::string_view text) { Layouts()[className] = text; }

// An empty result also stands for "not registered"; InitForm then reads no layout at all.
std::string_view FindFormLayout(std::string_view className) {
    auto it = Layouts().find(className);
    return it == Layouts().end() ? std::string_view() : it->second;
}

// ---------------------------------------------------------------- TForm

TForm::TForm(TComponent* owner) : TWinControl(owner), surface_(std::make_unique<TBitmap>()) {
    // The form is its own host. ControlHost is a private base, so the conversion has to be made
    // inside the class.
    formHost_ = static_cast<ControlHost*>(this);
    // The field is written directly, without Show or Hide, so building a form creates no native
    // window.
    visible_ = false;
    SetDefaultColor(clBtnFace);
    SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
    surface_->SetPixelFormat(pf32bit);
    // A virtual call in a constructor reaches this class's version, even when a derived form is
    // being built.
    SetBounds(0, 0, 320, 240);
}

TForm::~TForm() {
    // Must come first: taking the controls apart can ask for repaints or input, and
    // InvalidateFormRect, UpdateNow, DispatchMouse and TakesInput all do nothing once this is set.
    destroyed_ = true;
    // Walks up from the control holding the capture; meeting this form on the way means the holder
    // is the form or lies inside it, so the capture is dropped before the control is freed.
    for (TControl* c = GetCaptureControl(); c; c = c->Parent())
        if (c == this) SetCaptureControl(nullptr);
    // The controls leave while this form is still whole.
    DestroyComponents();
    // Members are destroyed in reverse order of declaration, which would free surface_ before
    // host_. The explicit reset makes the native window go first, while the form it calls back
    // into still has its fields.
    host_.reset();
}

void TForm::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (host_) host_->SetCaption(caption_);
}

// An unchanged value returns early and spares the window a restyle. Without a window only the
// field changes, because Handle() applies the complete style on creation.
void TForm::SetBorderIcons(TBorderIcons icons) {
    if (borderIcons_ == icons) return;
    borderIcons_ = icons;
    if (host_) ApplyWindowStyle();
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
    if (borderStyle_ == style) return;
    borderStyle_ = style;
    if (host_) ApplyWindowStyle();
}

// A form not yet shown is not moved here; VisibleChanged centres it on its first show.
void TForm::SetPosition(TPosition position) {
    if (position_ == position) return;
    position_ = position;
    if (host_ && visible_ && (position_ == poScreenCenter || position_ == poDesktopCenter)) host_->CenterOnScreen();
}

void TForm::SetBounds(int left, int top, int width, int height) {
    // Has to be worked out before the base call changes the size. Negative sizes compare as zero:
    // on a form 0 wide, a width of -5 counts as no change. A pure move ends after the base call,
    // without a repaint.
    const bool sized = std::max(width, 0) != Width() || std::max(height, 0) != Height();
    TWinControl::SetBounds(left, top, width, height);
    if (!sized) return;
    // The surface follows when it is next painted: sizes set while loading cost nothing.
    if (host_) ApplyWindowStyle();
    InvalidateFormRect(ClientRect());
}

// Equal sizes leave the bitmap alone. Partial paints depend on that, since they redraw only one
// rectangle and keep the rest of the picture.
void TForm::ResizeSurface() {
    if (surface_->Width() != Width() || surface_->Height() != Height()) surface_->SetSize(Width(), Height());
}

TBitmap* TForm::DrawingSurface() {
    ResizeSurface();
    return surface_.get();
}

// Completes direct drawing into DrawingSurface(). Whatever overlaps the window has just been drawn
// over, so the controls above it are painted again before rect is presented.
void TForm::FinishDrawing(const TRect& rect, const TWinControl* window) {
    RenderRect(rect, window);
    PresentPainted(rect);
}

void TForm::PresentPainted(const TRect& rect) {
    Present(rect);
    // Raised after presenting, so the picture reaches the screen even if one control failed. The
    // exchange empties the field before the throw, so one failure is not raised again by the next
    // paint.
    if (paintFailure_) std::rethrow_exception(std::exchange(paintFailure_, nullptr));
}

// Needs host_ to exist; callers check that or have just created it.
void TForm::ApplyWindowStyle() {
    host_->SetCaption(caption_);
    // The boxes need the system menu, and dialog and tool windows have neither.
    const bool boxes = borderIcons_.Contains(biSystemMenu) && borderStyle_ != bsDialog &&
                       borderStyle_ != bsToolWindow && borderStyle_ != bsSizeToolWin;
    // With biMinimize set but biSystemMenu missing, boxes is false and neither box is given; with
    // both set on a bsSizeable form, the minimise box is.
    host_->SetFixedClientSize(Width(), Height(), boxes && borderIcons_.Contains(biMinimize),
                              boxes && borderIcons_.Contains(biMaximize));
}

HostWindow* TForm::Handle() {
    if (!host_) {
        // host_ must be assigned before ApplyWindowStyle, which uses it. That call brings over the
        // caption, size and boxes set before the window existed.
        host_ = CurrentBackend().CreateHostWindow(*this);
        ApplyWindowStyle();
    }
    return host_.get();
}

void TForm::VisibleChanged() {
    if (Visible()) {
        HostWindow* host = Handle();
        // Centred before Show, so the window does not jump on screen. Later shows leave it where
        // it is.
        if (!shownOnce_ && (position_ == poScreenCenter || position_ == poDesktopCenter)) host->CenterOnScreen();
        shownOnce_ = true;
        // Runs before the window is on view, so what the handler changes is part of the first
        // picture.
        if (OnShow) OnShow(this);
        // The whole client area is marked, since UpdateNow paints nothing while dirty_ is empty.
        dirty_ = ClientRect();
        host->Show();
        host->Invalidate(ClientRect());
    } else {
        // A form that never had a window still gets OnHide.
        if (host_) host_->Hide();
        if (OnHide) OnHide(this);
    }
}

void TForm::Close() {
    // A second request while the first one is still asking is ignored.
    if (closing_) return;
    closing_ = true;
    // Clears the flag on every way out, including an exception from OnCloseQuery or OnClose.
    ScopeExit reset([this] { closing_ = false; });
    if (!CloseQuery()) return;
    // Stays caHide when no OnClose is bound. The main form is tested before the action, so for it
    // anything but caNone terminates the application, caMinimize included.
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    if (action == caNone) return;
    if (Application && Application->MainForm() == this)
        Application->Terminate();
    else if (action == caHide || action == caFree)
        Hide();
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

std::string_view TForm::FormLayout() const { return FindFormLayout(ClassName()); }

void TForm::DoCreate() {
    RunHandled(this, [this] {
        if (OnCreate) OnCreate(this);
    });
}

void TForm::DoDestroy() {
    if (destroyCalled_) return;
    // Set before the handler runs, so a nested call returns at once and a handler that fails is
    // not run again.
    destroyCalled_ = true;
    RunHandled(this, [this] {
        if (OnDestroy) OnDestroy(this);
    });
}

// Names handled here return true; the rest go to the base class, whose answer is passed on.
// ClientWidth and ClientHeight arrive separately, so each one keeps the other dimension as it
// stands.
bool TForm::ReadProperty(std::string_view name, TReader& reader) {
    if (name == "Caption")
        SetCaption(reader.ReadString());
    else if (name == "ClientWidth")
        SetClientWidth(reader.ReadInt32());
    else if (name == "ClientHeight")
        SetClientHeight(reader.ReadInt32());
    else if (name == "BorderStyle")
        SetBorderStyle(static_cast<TFormBorderStyle>(reader.ReadEnum(kBorderStyleNames)));
    else if (name == "Position")
        SetPosition(static_cast<TPosition>(reader.ReadEnum(kPositionNames)));
    else if (name == "BorderIcons") {
        TBorderIcons icons;
        for (const std::string& item : reader.ReadSet()) {
            // The index in the name table is the enum value: "biMaximize" is found at 2. An
            // unknown name keeps -1 and is reported through the reader.
            int found = -1;
            for (int i = 0; i < 4; ++i)
                if (item == kBorderIconNames[i]) found = i;
            if (found < 0) reader.Fail("unknown border icon " + item);
            icons.Include(static_cast<TBorderIcon>(found));
        }
        // The set is replaced as a whole: a layout listing only biSystemMenu switches off the
        // minimise and maximise boxes.
        SetBorderIcons(icons);
    } else if (name == "Visible") {
        // The value must still be read, so that the reader moves past it to the next property.
        reader.ReadBoolean();  // the program shows its forms itself
    } else if (name == "OnCreate")
        reader.ReadEvent(OnCreate);
    else if (name == "OnShow")
        reader.ReadEvent(OnShow);
    else if (name == "OnHide")
        reader.ReadEvent(OnHide);
    else if (name == "OnCloseQuery")
        reader.ReadEvent(OnCloseQuery);
    else if (name == "OnClose")
        reader.ReadEvent(OnClose);
    else if (name == "OnDestroy")
        reader.ReadEvent(OnDestroy);
    else if (name == "OnKeyDown")
        reader.ReadEvent(OnKeyDown);
    else if (name == "OnMouseWheel")
        reader.ReadEvent(OnMouseWheel);
    else
        return TWinControl::ReadProperty(name, reader);
    return true;
}

void TForm::WriteProperties(TWriter& writer) {
    TWinControl::WriteProperties(writer);
    if (!caption_.empty()) writer.WriteString("Caption", caption_);
    // Only values that differ from a new form's are written. The defaults tested here must match
    // the member initialisers, or a layout read back would give a different form.
    if (borderIcons_ != TBorderIcons{biSystemMenu, biMinimize, biMaximize}) {
        std::vector<std::string> names;
        for (int i = 0; i < 4; ++i)
            if (borderIcons_.Contains(static_cast<TBorderIcon>(i))) names.emplace_back(kBorderIconNames[i]);
        writer.WriteSet("BorderIcons", names);
    }
    if (borderStyle_ != bsSizeable) writer.WriteEnum("BorderStyle", borderStyle_, kBorderStyleNames);
    if (position_ != poDesigned) writer.WriteEnum("Position", position_, kPositionNames);
    writer.WriteEvent("OnCreate", OnCreate);
    writer.WriteEvent("OnShow", OnShow);
    writer.WriteEvent("OnHide", OnHide);
    writer.WriteEvent("OnCloseQuery", OnCloseQuery);
    writer.WriteEvent("OnClose", OnClose);
    writer.WriteEvent("OnDestroy", OnDestroy);
    writer.WriteEvent("OnKeyDown", OnKeyDown);
    writer.WriteEvent("OnMouseWheel", OnMouseWheel);
}

void TForm::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
    if (root != this) {
        TWinControl::GetChildren(proc, root);
        return;
    }
    // In creation (owner) order, non-visual components among the controls, so that reading the
    // layout back creates everything in the order it had.
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        // A button inside a panel has the panel as its parent component and is skipped here,
        // though the form may own it. Components without a parent are passed on.
        if (!c->HasParent() || c->GetParentComponent() == this) proc(c);
    }
}

// ---- painting

void TForm::InvalidateFormRect(const TRect& rect) {
    if (destroyed_) return;
    const TRect r = IntersectRect(rect, ClientRect());
    if (r.IsEmpty()) return;
    // The dirty area is a single bounding rectangle: (0,0,10,10) joined with (50,50,60,60) becomes
    // (0,0,60,60). It grows even while there is no window.
    dirty_ = UnionRect(dirty_, r);
    if (host_) host_->Invalidate(r);
}

void TForm::UpdateNow() {
    if (destroyed_ || !Visible() || !host_ || dirty_.IsEmpty()) return;
    // Taken and cleared before painting, so an invalidation made by a paint handler stays pending
    // for the next pass instead of being wiped out.
    const TRect r = dirty_;
    dirty_ = {};
    RenderRect(r, nullptr);
    PresentPainted(r);
}

void TForm::RenderRect(const TRect& rect, const TWinControl* above) {
    const TRect r = IntersectRect(rect, ClientRect());
    if (r.IsEmpty()) return;
    // Comes before the device context is made, so that it draws on a surface of the current size.
    ResizeSurface();
    TDeviceContext dc(surface_.get());
    // Painting starts at the topmost control that hides everything beneath it in r.
    const TWinControl* start = nullptr;
    if (!above) FindOpaqueCover(*this, {0, 0}, r, r, start);
    // Painting begins in one of three places: at the form itself, at the opaque cover, or just
    // after the control given as above. In the last two cases PaintTree walks the tree without
    // drawing until it gets there.
    bool active = above == nullptr && start == nullptr;
    PaintTree(*this, {0, 0}, r, dc, above, start, active);
}

void TForm::FindOpaqueCover(TWinControl& control, TPoint origin, TRect clip, const TRect& rect,
                            const TWinControl*& cover) {
    // Origins are in form coordinates. The clip shrinks on the way down, so a child never counts
    // for more than its parents let show.
    clip = IntersectRect(clip, Bounds(origin.X, origin.Y, control.Width(), control.Height()));
    if (clip.IsEmpty()) return;
    // Equal only if the control spans all of rect. For (10,10,50,50), a panel over (0,0,40,100)
    // clips to (10,10,40,50) and does not qualify. Controls are visited in painting order, so a
    // later match overwrites an earlier one.
    if (clip == rect && control.PaintsOpaque()) cover = &control;
    for (TControl* c : control.controls_) {
        // Windowless controls are left out, which also makes the cast below valid.
        if (!c->IsWindowed() || !c->Visible()) continue;
        FindOpaqueCover(static_cast<TWinControl&>(*c), {origin.X + c->Left(), origin.Y + c->Top()}, clip, rect, cover);
    }
}

void TForm::PaintTree(TWinControl& control, TPoint origin, TRect clip, TDeviceContext& dc, const TWinControl* above,
                      const TWinControl* start, bool& active) {
    clip = IntersectRect(clip, Bounds(origin.X, origin.Y, control.Width(), control.Height()));
    if (clip.IsEmpty()) return;
    // active is shared by reference across the whole recursion: once true it stays true, so
    // everything later in painting order is drawn.
    if (&control == start) active = true;
    if (active) {
        // One device context serves all controls, so origin and clip are set afresh for each.
        dc.Origin = origin;
        dc.HasClip = true;
        dc.Clip = clip;
        // A control that fails to paint does not keep the others from the screen: the rest is
        // painted and shown, then the first failure goes on (PresentPainted).
        try {
            control.EraseBackground(&dc);
            control.PaintHandler(&dc);
        } catch (...) {
            if (!paintFailure_) paintFailure_ = std::current_exception();
        }
    }
    // Tested after the control's own painting, so the control itself is left out while its
    // children and later siblings are drawn.
    if (&control == above) active = true;
    // A copy, so that a paint handler changing the child list does not invalidate the iteration.
    const std::vector<TControl*> children = control.controls_;
    for (TControl* c : children) {
        if (!c->IsWindowed() || !c->Visible()) continue;
        PaintTree(static_cast<TWinControl&>(*c), {origin.X + c->Left(), origin.Y + c->Top()}, clip, dc, above, start,
                  active);
    }
}

void TForm::Present(const TRect& rect) {
    const TBitmap& surface = *surface_;
    // An empty surface has no first scan line to point to, so nothing is presented for a form of
    // zero width or height.
    if (!host_ || !Visible() || surface.Width() <= 0 || surface.Height() <= 0) return;
    // The view points straight into the bitmap's memory; no pixels are copied here.
    host_->Present(SurfaceView{surface.ScanLine(0), surface.ScanLineStep(), surface.Width(), surface.Height()}, rect);
    if (Application && Application->MainForm() == this) Application->FirstFramePresented();
}

// ---- host window events

void TForm::HostPaint(const TRect& dirty) {
    RunHandled(this, [&] {
        // The area the window system asks for is joined with what is already pending, so one pass
        // paints both. A paint failure raised by UpdateNow ends up in RunHandled.
        dirty_ = UnionRect(dirty_, IntersectRect(dirty, ClientRect()));
        UpdateNow();
    });
}

bool TForm::HostCloseRequest() {
    RunHandled(this, [this] { Close(); });
    // The window goes with the form (or hides through Close), never by itself.
    return false;
}

void TForm::HostMouse(MouseAction action, MouseButton button, unsigned shift, int x, int y) {
    RunHandled(this, [&] { DispatchMouse(action, button, shift, x, y); });
}

bool TForm::TakesInput() const {
    // A task-modal box takes all input of the program's windows while it is open.
    return !destroyed_ && Enabled() && !(Application && Application->ModalBoxOpen());
}

void TForm::HostKey(KeyCode key, unsigned shift) {
    RunHandled(this, [&] {
        if (!TakesInput() || !OnKeyDown) return;
        // A local copy: the handler gets it by reference, and changes to it end with this call.
        std::uint16_t k = VirtualKey(key);
        OnKeyDown(this, k, TShiftState::FromBits(shift & (kShift | kAlt | kCtrl)));
    });
}

void TForm::HostWheel(int delta, unsigned shift, int x, int y) {
    RunHandled(this, [&] {
        if (!TakesInput() || buttonsHeld_ != 0 || !OnMouseWheel) return;
        bool handled = false;
        OnMouseWheel(this, TShiftState::FromBits(shift & 0x7F), delta, TPoint{x, y}, handled);
    });
}

// The capture is not tied to one form, so a control capturing the mouse on another form counts as
// held here too.
bool TForm::MouseHeld() const { return buttonsHeld_ != 0 || GetCaptureControl(); }

bool TForm::ClickControl(TControl* control) {
    if (!control || control->GetParentForm() != this || !control->Showing() || destroyed_ || !Enabled()) return false;
    // A held button owns the mouse: a click now would be mixed into its press.
    if (MouseHeld()) return false;
    const TPoint origin = control->FormOrigin();
    // A 75 by 25 control at (10,20) is clicked at (47,32), as the halves round down to 37 and 12.
    // The area's right and bottom edges are exclusive.
    const TPoint centre{origin.X + control->Width() / 2, origin.Y + control->Height() / 2};
    const TRect area = control->AreaInForm();
    if (centre.X < area.Left || centre.X >= area.Right || centre.Y < area.Top || centre.Y >= area.Bottom) return false;
    TControl* hit = ControlAtPos(centre, true);
    // Apart from the control itself, only a windowless direct child may be hit; anything else at
    // that point is covering it.
    if (!hit || (hit != control && (hit->IsWindowed() || hit->Parent() != control))) return false;
    // The shift bits follow a real click: the left button is among them on the press and gone on
    // the release.
    DispatchMouse(MouseAction::Down, MouseButton::Left, kLeft, centre.X, centre.Y);
    DispatchMouse(MouseAction::Up, MouseButton::Left, 0, centre.X, centre.Y);
    return true;
}

void TForm::DispatchMouse(MouseAction action, MouseButton button, unsigned shiftBits, int x, int y) {
    if (destroyed_) return;
    const TShiftState shift = TShiftState::FromBits(shiftBits & 0x7F);
    TControl* capture = GetCaptureControl();
    // Another form's capture does not redirect events that arrive at this one.
    if (capture && capture->GetParentForm() != this) capture = nullptr;
    // A disabled form offers no target. Otherwise a point that meets no control belongs to the
    // form itself.
    auto hit = [&]() -> TControl* {
        if (!Enabled()) return nullptr;
        TControl* c = ControlAtPos({x, y}, true);
        return c ? c : this;
    };

    if (action == MouseAction::Leave) return;

    if (action == MouseAction::Move) {
        // The reference is asked again after handlers that might free the control; a null answer
        // ends the dispatch.
        TControlRef target(capture ? capture : hit());
        if (!target.Get()) return;
        if (!capture && host_) {
            // The cursor is the first one set on the way up from the control under the pointer.
            TCursor cursor = crDefault;
            for (TControl* c = target.Get(); c && cursor == crDefault; c = c->Parent()) cursor = c->Cursor();
            const CursorShape shape = cursor == crHandPoint ? CursorShape::HandPoint : CursorShape::Arrow;
            // The window is told only when the shape changes, not on each move.
            if (shape != cursorShape_) {
                cursorShape_ = shape;
                host_->SetCursor(shape);
            }
        }
        const TPoint o = target.Get()->FormOrigin();
        target.Get()->MouseMove(shift, x - o.X, y - o.Y);
        return;
    }

    const TMouseButton mb = ToMouseButton(button);
    if (action == MouseAction::Down || action == MouseAction::DoubleClick) {
        // Recorded before a target is sought, so the later release finds its bit even if nobody
        // took the press.
        buttonsHeld_ |= ButtonBit(button);
        TControlRef target(capture ? capture : hit());
        TControl* t = target.Get();
        if (!t) return;
        // Set before any handler runs, so that moves and the release reach this control even when
        // the pointer has left it.
        if (t->ControlStyle().Contains(csCaptureMouse)) SetCaptureControl(t);
        bool dbl = action == MouseAction::DoubleClick;
        // A control without csDoubleClicks gets the second press as an ordinary one, which can
        // lead to a second Click.
        if (dbl && !t->ControlStyle().Contains(csDoubleClicks)) dbl = false;
        const TPoint o = t->FormOrigin();
        // A double click calls DblClick at once and leaves clicked_ unset, so its release does not
        // add a Click.
        if (mb == mbLeft && t->ControlStyle().Contains(csClickEvents)) {
            if (dbl)
                t->DblClick();
            else
                t->clicked_ = true;
        }
        if (!target.Get()) return;
        TShiftState s = shift;
        if (dbl) s.Include(ssDouble);
        target.Get()->MouseDown(mb, s, x - o.X, y - o.Y);
        return;
    }

    // Release.
    buttonsHeld_ &= ~ButtonBit(button);
    // The target is chosen while the capture still counts, so the pressed control gets its
    // release. The capture itself ends only when the last held button is up.
    TControlRef target(capture ? capture : hit());
    if (capture && buttonsHeld_ == 0) SetCaptureControl(nullptr);
    TControl* t = target.Get();
    if (!t) return;
    const TPoint o = t->FormOrigin();
    const int cx = x - o.X, cy = y - o.Y;
    if (mb == mbLeft && t->clicked_) {
        t->clicked_ = false;
        // Press and release must both fall on the control. With a client width of 80 and its left
        // edge at 100, a release at x = 190 gives cx = 90 and no Click. When there is a Click, it
        // comes before MouseUp.
        if (cx >= 0 && cy >= 0 && cx < t->ClientWidth() && cy < t->ClientHeight()) t->Click();
    }
    if (!target.Get()) return;
    target.Get()->MouseUp(mb, shift, cx, cy);
}

// ---------------------------------------------------------------- TApplication

TApplication::TApplication() : TComponent(nullptr) {
    assert(!Application && "one application at a time");
    Application = this;
    // The title defaults to the executable's file name.
    const std::string exe = platform::ExeName();
    // "/opt/demo/app" gives "app". Without a slash rfind returns npos, and npos + 1 wraps to 0, so
    // the whole name is kept.
    title_ = exe.substr(exe.rfind('/') + 1);
    SetApplicationExceptionHandler(
        [this](TObject* sender, std::exception_ptr error) { HandleError(sender, std::move(error)); });
}

TApplication::~TApplication() {
    // The count is read again each round, because freeing one component can take others with it.
    while (ComponentCount() > 0) {
        TComponent* last = Components(ComponentCount() - 1);
        // OnDestroy must run before the form is freed: inside ~TForm the derived form's own
        // members are already gone.
        if (auto* form = dynamic_cast<TForm*>(last)) form->DoDestroy();
        FreeComponent(last);
    }
    ReleaseDeferredHold();
    // Removed only after the components are gone, so failures in OnDestroy still reach
    // HandleError. The installed handler captures this and must not outlive the object.
    SetApplicationExceptionHandler({});
    Application = nullptr;
}

void TApplication::Initialize() {
    // A repeated call, or one after the first frame, takes no second hold, so each hold is matched
    // by one release.
    if (holdingDeferred_ || firstFrameSeen_) return;
    holdingDeferred_ = true;
    HoldDeferredWork();
}

void TApplication::ReleaseDeferredHold() {
    if (!holdingDeferred_) return;
    holdingDeferred_ = false;
    ReleaseDeferredWork();
}

void TApplication::FirstFramePresented() {
    if (firstFrameSeen_) return;
    firstFrameSeen_ = true;
    // Posted: the paint that presented it, and its flush to the window system, go first.
    CurrentBackend().Post([this] {
        // The posted call may run after this application has gone. Comparing the pointers touches
        // no member, so it comes before anything else.
        if (Application == this) ReleaseDeferredHold();
    });
}

std::string TApplication::ExeName() const { return platform::ExeName(); }

void TApplication::InitForm(TForm& form) {
    const std::string_view layout = form.FormLayout();
    // Read before DoCreate: the layout builds the controls and binds OnCreate itself, so the
    // handler finds both in place.
    if (!layout.empty()) ReadComponentRes(form, layout);
    form.DoCreate();
    // Set last, so MainForm() is still null while the first form's own OnCreate runs.
    if (!mainForm_) mainForm_ = &form;
}

void TApplication::Run() {
    // A failure while showing is reported by the handler, and the message loop still starts.
    if (mainForm_) RunHandled(mainForm_, [this] { mainForm_->Show(); });
    CurrentBackend().Run();
    terminated_ = true;
}

void TApplication::Terminate() {
    // True from the request on, although the loop runs until it reaches the quit message.
    terminated_ = true;
    CurrentBackend().PostQuit();
}

void TApplication::ProcessMessages() { CurrentBackend().ProcessMessages(); }

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    // The icon has its own digit in the Win32 flags: MB_YESNO | MB_ICONWARNING is 0x34, and the
    // mask leaves 0x30.
    const unsigned icon = flags & 0xF0;
    if (icon == MB_ICONERROR || icon == MB_ICONWARNING) WriteErrorLine(text);
    // A counter, not a flag, so that closing a nested box leaves the outer one counted as open.
    // The scope guard lowers it even if the backend throws.
    ++modalBoxes_;
    ScopeExit open([this] { --modalBoxes_; });
    MessageBoxRequest request = BoxRequest(text, caption, flags);
    // The box belongs to the main form's window: drawn at its scale, centred on it.
    if (mainForm_ && mainForm_->HandleAllocated()) request.placement = mainForm_->Handle()->BoxPlacementOver();
    return BoxResult(CurrentBackend().MessageBox(request));
}

// Outside a catch block the current exception is null, and HandleError then returns without a box.
void TApplication::HandleException(TObject* Sender) { HandleError(Sender, std::current_exception()); }

void TApplication::ShowException(const std::exception& error) {
    MessageBox(error.what(), title_, MB_OK | MB_ICONERROR);
}

void TApplication::HandleError(TObject* /*sender*/, std::exception_ptr error) {
    if (!error) return;
    try {
        // The inner try sorts the failure by type; the outer one catches whatever showing the box
        // throws. std::bad_alloc and std::length_error derive from std::exception, so their
        // handlers must stand before the general one.
        try {
            std::rethrow_exception(error);
        } catch (const EAbort&) {
        } catch (const std::bad_alloc&) {
            // The user gets the toolkit's text, not the name of a library's exception class.
            MessageBox(consts::SOutOfResources, title_, MB_OK | MB_ICONERROR);
        } catch (const std::length_error&) {
            // A size past what a container can hold: memory asked for that no system has.
            MessageBox(consts::SOutOfResources, title_, MB_OK | MB_ICONERROR);
        } catch (const std::exception& e) {
            ShowException(e);
        } catch (...) {
            MessageBox("Unknown exception", title_, MB_OK | MB_ICONERROR);
        }
    } catch (...) {
        // The handler itself must not fail into the message loop.
    }
}

void TApplication::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // Keeps mainForm_ from pointing at a freed form. The next form initialised then becomes the
    // main form.
    if (operation == TOperation::opRemove && component == mainForm_) mainForm_ = nullptr;
}

}  // namespace platform
