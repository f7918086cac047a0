#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Set.h"
#include "platform/graphics/Graphics.h"

namespace platform {

class TBitmap;
class TCanvas;
class TForm;
class TGraphic;
class TPicture;
class TWinControl;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
// The bit order matches the backend's ShiftBits (ssShift = 1 << 0 ... ssDouble = 1 << 6).
enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TCursor : int { crDefault = 0, crArrow = -2, crHandPoint = -21 };
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// Style flags of a control class.
// csCaptureMouse: a press captures the mouse until every button is up.
// csClickEvents: a left press and release inside fire Click; a double click fires DblClick.
// csDoubleClicks: a double click arrives as a press with ssDouble (else as a plain press).
// csOpaque: the control covers its client area whole; the parent's background behind it is
//           not needed (it is still painted first: rendering goes to an off-screen surface).
enum TControlStyleItem {
    csAcceptsControls,
    csCaptureMouse,
    csClickEvents,
    csDoubleClicks,
    csOpaque,
    csReplicatable,
    csSetCaption
};
using TControlStyle = TSet<TControlStyleItem>;

// What the controls need of the form at the top of their tree, to be painted and drawn on.
// TForm is the one implementation; through it the controls need not know the form's class.
class ControlHost {
public:
    virtual TForm* Form() = 0;
    // Marks rect (form client coordinates) for repainting.
    virtual void InvalidateFormRect(const TRect& rect) = 0;
    // Paints and presents everything pending, when the window is on view.
    virtual void UpdateNow() = 0;
    // The surface the form paints into, sized to its client area: for drawing outside painting.
    virtual TBitmap* DrawingSurface() = 0;
    // Ends a drawing outside painting on window's area rect (form client coordinates): paints
    // again what lies above window's own painting there, then presents rect.
    virtual void FinishDrawing(const TRect& rect, const TWinControl* window) = 0;

protected:
    ~ControlHost() = default;
};

using TMouseEvent = TEvent<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = TEvent<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// The base of every visible element. A control has bounds in its parent's client area, a
// parent (a windowed control, up to a form), visibility, an enabled flag, a colour, a cursor
// and an alignment. Rendering and input belong to the form at the top of the parent chain:
//
// - Z-order: among siblings, a later child (creation order, i.e. the order SetParent was
//   called) lies above an earlier one; windowless controls (TGraphicControl) lie beneath every
//   windowed sibling (TWinControl).
// - Painting: the form paints its tree into one 32-bit surface and presents it. Invalidate asks
//   for a repaint of the control's area from the message loop; Update paints what is pending
//   now; Repaint does both. Changing visibility or bounds repaints what is uncovered.
// - Input: the topmost visible, enabled control under the pointer receives it (a disabled
//   control is passed over, and a disabled windowed control with everything in it). A press on
//   a control with csCaptureMouse captures the mouse: moves and the release go to that control,
//   in its client coordinates, even outside its bounds, outside the window or while it is
//   invisible, until every button is up. Disabling or destroying it drops the capture.
//
// All members are for the UI thread.
class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;
    const char* ClassName() const override { return "TControl"; }

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int value) { SetBounds(value, top_, width_, height_); }
    void SetTop(int value) { SetBounds(left_, value, width_, height_); }
    void SetWidth(int value) { SetBounds(left_, top_, value, height_); }
    void SetHeight(int value) { SetBounds(left_, top_, width_, value); }
    // Sets all four in one call. Negative sizes count as 0. Fires Resize when anything changed
    // (not while loading: then once from Loaded), repaints the old and the new area and
    // re-applies the parent's alignment.
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
    // (0, 0, Width, Height).
    virtual TRect ClientRect() const { return Rect(0, 0, width_, height_); }
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }

    TWinControl* Parent() const { return parent_; }
    // Takes the control out of its old parent and puts it on top of the new one's children.
    virtual void SetParent(TWinControl* parent);
    // The form at the top of the parent chain (the control itself when it is a form), or nullptr.
    TForm* GetParentForm() const;
    // Where this control's client (0, 0) lies in its form's client area.
    TPoint FormOrigin() const;
    // The part of the control inside all its parents, in form client coordinates; empty when
    // the control or a parent below the form is invisible, or the control is on no form.
    TRect AreaInForm() const;

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible, and so are all its parents up to a visible form.
    bool Showing() const;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);
    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    TControlStyle ControlStyle() const { return style_; }
    void SetControlStyle(TControlStyle style) { style_ = style; }

    // Asks for a repaint of the control's area from the message loop.
    virtual void Invalidate();
    // Paints every pending area of the control's form now and presents it.
    virtual void Update();
    // Invalidate, then Update: on screen before the call returns.
    virtual void Repaint();
    void Refresh() { Repaint(); }
    void BringToFront();
    void SendToBack();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

    // Stored layout: Left, Top, Width, Height, Visible, Enabled, Color, Cursor, Align and the
    // events above. Controls nest under their parent (HasParent); reading a control inside
    // another object's block makes that object (a windowed control) its parent.
    bool ReadProperty(std::string_view name, TReader& reader) override;
    void WriteProperties(TWriter& writer) override;
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* parent) override;
    void Loaded() override;

protected:
    // The toolkit's handling of input; each fires its event. Overrides call the base to keep it.
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void Click();
    virtual void DblClick();
    // Fires OnResize. Called after the bounds changed, never while the control is loading.
    virtual void Resize();

    // Draws the control through Canvas(). Default: nothing.
    virtual void Paint() {}
    // The surface being painted, with logical (0, 0) at this control's client top-left and
    // clipped to the part being painted. Outside painting: the form's surface at the control's
    // place (not presented until the next paint), or nullptr when the control is on no form.
    TCanvas* Canvas();
    // The paint message of a windowless control: dc is the parent's painting context with its
    // origin moved to this control and its clip narrowed to it. Default: Paint on Canvas().
    virtual void PaintMessage(HDC dc);
    // Runs Paint with Canvas() drawing on dc (its target, origin and clip).
    void PaintOn(HDC dc);

    // The colour a new control of this class has; Color is stored only when it differs.
    void SetDefaultColor(TColor color) {
        color_ = color;
        defaultColor_ = color;
    }
    virtual bool IsWindowed() const { return false; }
    // Called after Visible changed (forms show or hide their window here).
    virtual void VisibleChanged() {}

private:
    friend class TWinControl;
    friend class TForm;
    friend class TWindowDC;

    // The host of the tree this control is in (its top control's), or nullptr.
    ControlHost* TreeHost() const;

    ControlHost* formHost_ = nullptr;  // set on a form: the form itself
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    bool clicked_ = false;  // a left press that may become a click
    bool painting_ = false;
    bool resizePending_ = false;  // bounds changed while loading
    TColor color_ = clWindow;
    TColor defaultColor_ = clWindow;
    TCursor cursor_ = crDefault;
    TAlign align_ = alNone;
    TControlStyle style_{csCaptureMouse, csClickEvents, csDoubleClicks, csSetCaption};
    std::unique_ptr<TCanvas> canvas_;
};

// A pointer to a control that turns to nullptr when the control is destroyed (UI thread).
class TControlRef {
public:
    explicit TControlRef(TControl* control = nullptr);
    ~TControlRef();
    TControlRef(const TControlRef&) = delete;
    TControlRef& operator=(const TControlRef&) = delete;
    TControl* Get() const { return control_; }
    void Reset(TControl* control) { control_ = control; }

private:
    friend class TControl;
    TControl* control_;
};

// The control holding the mouse capture, or nullptr.
TControl* GetCaptureControl();
// Gives the capture to control (nullptr releases it).
void SetCaptureControl(TControl* control);

// A control that is a window of its own: it has children, erases its background and lies
// above every windowless sibling. Its children are not owned: the owner tree frees them.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;
    const char* ClassName() const override { return "TWinControl"; }

    // Children in z-order, bottom first (creation order).
    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_[static_cast<std::size_t>(index)]; }
    // The topmost visible child at client point p that can take input (enabled), searching
    // windowed children first, or nullptr. Descends into windowed children when deep is true.
    TControl* ControlAtPos(TPoint p, bool deep) const;

    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order) { tabOrder_ = order; }

    // The erase-background message: paints the client background into dc (logical (0, 0) at the
    // client top-left). Returns true when the background counts as erased. Default: fills
    // the client area with Color.
    virtual bool EraseBackground(HDC dc);
    // True when erasing and painting this control covers its whole client area, so nothing
    // beneath it needs painting. Default: EraseBackground fills with Color.
    virtual bool PaintsOpaque() const { return true; }
    // The paint message with a device context: paints this control (Paint) and then its
    // visible windowless children into dc, logical (0, 0) at the client top-left, within dc's
    // clip. Windowed children are not painted.
    void PaintHandler(HDC dc);
    // Lays the aligned children out again (done automatically on every relevant change).
    void Realign();

    bool ReadProperty(std::string_view name, TReader& reader) override;
    void WriteProperties(TWriter& writer) override;
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;
    void Loaded() override;

protected:
    bool IsWindowed() const override { return true; }

private:
    friend class TControl;
    friend class TForm;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);

    std::vector<TControl*> controls_;
    int tabOrder_ = 0;
    bool aligning_ = false;
};

// A windowless control: it draws on its parent's surface and has no children.
class TGraphicControl : public TControl {
public:
    using TControl::TControl;
    const char* ClassName() const override { return "TGraphicControl"; }
};

// A windowed control that paints itself through Canvas().
class TCustomControl : public TWinControl {
public:
    using TWinControl::TWinControl;
    const char* ClassName() const override { return "TCustomControl"; }
};

// A panel: colour, bevels and a caption. Its face is filled with Color (default clBtnFace)
// and framed by the outer and inner bevels (BevelWidth pixels each). The caption is stored but
// not drawn (the toolkit has no text output).
class TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent* owner);
    const char* ClassName() const override { return "TPanel"; }

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption) { caption_ = caption; }
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut cut);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut cut);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int width);

    // Caption, BevelOuter (default bvRaised), BevelInner (bvNone), BevelWidth (1), TabOrder.
    bool ReadProperty(std::string_view name, TReader& reader) override;
    void WriteProperties(TWriter& writer) override;

protected:
    void Paint() override;

private:
    std::string caption_;
    TBevelCut bevelOuter_ = bvRaised;
    TBevelCut bevelInner_ = bvNone;
    int bevelWidth_ = 1;
};

// TPanel and TImage are registered for stored layouts under their class names.

// A windowless control showing a picture at its top-left corner, unscaled (or stretched to
// the control, or centred). With AutoSize, a picture change whose picture is at least 1 x 1
// gives the control the picture's size at its current position. The picture's OnChange is
// wired to PictureChanged; whoever replaces it should keep the old handler and call it.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;
    const char* ClassName() const override { return "TImage"; }

    // The image's own picture object; load into it or replace its graphic directly.
    TPicture* Picture() const { return picture_.get(); }
    // Copies picture into the image's own picture.
    void SetPicture(const TPicture* picture);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool value);
    bool Center() const { return center_; }
    void SetCenter(bool value);
    // Where the picture is drawn, in client coordinates.
    TRect DestRect() const;

    // AutoSize, Stretch, Center (all default False) and "Picture.Data" (the picture's stored
    // form: graphic class name, then its stream form), written when there is a graphic.
    bool ReadProperty(std::string_view name, TReader& reader) override;
    void WriteProperties(TWriter& writer) override;
    void DefineProperties(TFiler& filer) override;

protected:
    void Paint() override;
    // The picture's change handling: auto-size, opacity, repaint.
    virtual void PictureChanged(TObject* Sender);

private:
    std::unique_ptr<TPicture> picture_;
    bool autoSize_ = false;
    bool stretch_ = false;
    bool center_ = false;
};

// A device context on a windowed control as it stands on screen: the form's surface with
// logical (0, 0) at the control's client top-left, clipped to the part of the control that lies
// inside its parents. Drawing through it goes straight onto the surface. On release (the
// destructor) the windowed controls that lie above the control's own painting there (its
// windowed children, later siblings of it and of its parents) are painted again over what was
// drawn, and the result is presented: the effect of drawing on a window that clips its
// children and siblings.
// TWindowDC(nullptr) is the whole screen: nothing can be drawn on it, and GetDeviceCaps
// reports the screen's bits per pixel.
class TWindowDC {
public:
    explicit TWindowDC(TWinControl* window);
    ~TWindowDC();
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;
    HDC Handle() { return &dc_; }

private:
    TWinControl* window_;
    ControlHost* host_ = nullptr;
    TDeviceContext dc_;
};

}  // namespace platform
