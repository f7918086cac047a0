/*
 * Implements the visual controls: their tree, geometry, alignment, hit testing, painting and
 * stored properties. A control reaches its form through the root of its parent chain, whose host
 * receives invalidated rectangles and supplies the drawing surface. Setters change a field, then
 * invalidate or realign; painting runs from PaintHandler through PaintOn to Paint, and from a
 * windowed control on to its non-windowed children. The order of controls_ is the stacking order,
 * back to front, and hit testing walks it in reverse. While a layout loads, resize events and
 * alignment are held back until Loaded.
 */
#include "platform/forms/Controls.h"

#include <algorithm>
#include <cassert>

#include "platform/backend/Backend.h"
#include "platform/core/AppHooks.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/core/Streaming.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"

namespace platform {

namespace {

TControl* g_capture = nullptr;
// The living TControlRef objects, each entered by its constructor and taken out by its destructor,
// so that a dying control can null the ones that point at it. Being a local static, the list
// exists as soon as the first reference needs it.
std::vector<TControlRef*>& Refs() {
    static std::vector<TControlRef*> refs;
    return refs;
}

// Right and bottom are outside, so controls side by side never share a pixel: with Left 0 and
// Right 10, X = 9 is in and X = 10 is not.
bool PtIn(const TRect& r, TPoint p) { return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom; }

const std::vector<TEnumName> kAlignNames = {{alNone, "alNone"}, {alTop, "alTop"},     {alBottom, "alBottom"},
                                            {alLeft, "alLeft"}, {alRight, "alRight"}, {alClient, "alClient"}};
const std::vector<TEnumName> kCursorNames = {
    {crDefault, "crDefault"}, {crArrow, "crArrow"}, {crHandPoint, "crHandPoint"}};
const std::vector<TEnumName> kBevelNames = {
    {bvNone, "bvNone"}, {bvLowered, "bvLowered"}, {bvRaised, "bvRaised"}, {bvSpace, "bvSpace"}};
// Colours written by name; any other colour is written as its number.
const std::vector<TEnumName> kColorNames = {{static_cast<int>(clBlack), "clBlack"},
                                            {static_cast<int>(clWhite), "clWhite"},
                                            {static_cast<int>(clBtnFace), "clBtnFace"},
                                            {static_cast<int>(clBtnShadow), "clBtnShadow"}};
// Reading knows more names than writing. A colour read by a name such as clRed goes back out as a
// number, unless its value equals one in kColorNames.
const std::vector<TEnumName> kColorReadNames = {{static_cast<int>(clBlack), "clBlack"},
                                                {static_cast<int>(clWhite), "clWhite"},
                                                {static_cast<int>(clWindow), "clWindow"},
                                                {static_cast<int>(clBtnFace), "clBtnFace"},
                                                {static_cast<int>(clBtnShadow), "clBtnShadow"},
                                                {static_cast<int>(RGB(0xC0, 0xC0, 0xC0)), "clSilver"},
                                                {static_cast<int>(RGB(0x80, 0x80, 0x80)), "clGray"},
                                                {static_cast<int>(RGB(0xFF, 0, 0)), "clRed"},
                                                {static_cast<int>(RGB(0, 0x80, 0)), "clGreen"},
                                                {static_cast<int>(RGB(0, 0, 0xFF)), "clBlue"}};

TColor ReadColor(TReader& reader) {
    try {
        return static_cast<TColor>(reader.ReadEnum(kColorReadNames));
    } catch (const EReadError&) {
        // Not a colour name: a number.
    }
    // This second try depends on the failed ReadEnum leaving the value in place. Numbers must fit
    // in 24 bits, 0 to 0xFFFFFF.
    const std::int64_t v = reader.ReadInteger();
    if (v < 0 || v > 0xFFFFFF) reader.Fail("colour out of range");
    return static_cast<TColor>(v);
}

void WriteColor(TWriter& writer, std::string_view name, TColor color) {
    for (const TEnumName& n : kColorNames)
        if (static_cast<TColor>(n.value) == color) return writer.WriteIdent(name, n.name);
    writer.WriteInteger(name, color);
}

}  // namespace

// ---------------------------------------------------------------- references and capture

TControlRef::TControlRef(TControl* control) : control_(control) { Refs().push_back(this); }

TControlRef::~TControlRef() { std::erase(Refs(), this); }

TControl* GetCaptureControl() { return g_capture; }
void SetCaptureControl(TControl* control) { g_capture = control; }

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {}

// Cuts the ties that would otherwise dangle: the mouse capture, the TControlRefs and the parent's
// list. The parent is still alive here, because a dying TWinControl first clears parent_ in its
// children.
TControl::~TControl() {
    if (g_capture == this) g_capture = nullptr;
    for (TControlRef* r : Refs())
        if (r->control_ == this) r->control_ = nullptr;
    if (parent_) parent_->RemoveControl(this);
}

// Negative sizes become 0, and a call that changes nothing stops early. The area is invalidated
// before and after the fields change, so both the old and the new place are redrawn. An aligned
// control then has its parent lay out again, which may replace the bounds just set; when the
// parent's own Realign made this call, its aligning_ flag stops the recursion.
void TControl::SetBounds(int left, int top, int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    const bool sized = width != width_ || height != height_;
    TControl::Invalidate();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    TControl::Invalidate();
    if (parent_ && align_ != alNone) parent_->Realign();
    // The cast needs IsWindowed to be true only for TWinControl descendants. Children are laid out
    // before Resize, so an OnResize handler finds them in place.
    if (sized && IsWindowed()) static_cast<TWinControl*>(this)->Realign();
    if (Loading())
        resizePending_ = true;
    else
        Resize();
}

// Leaves the old parent before joining the new one, so a control is in one list at most; null just
// detaches it. The parent must not be a descendant of this control: the walks up parent_ would
// never end.
void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    assert(parent != this);
    if (parent_) parent_->RemoveControl(this);
    if (parent) parent->InsertControl(this);
}

// Only the root's formHost_ counts. The result is null while the tree is not attached to a form,
// and callers must expect that.
ControlHost* TControl::TreeHost() const {
    const TControl* c = this;
    while (c->parent_) c = c->parent_;
    return c->formHost_;
}

TForm* TControl::GetParentForm() const {
    ControlHost* host = TreeHost();
    return host ? host->Form() : nullptr;
}

TPoint TControl::FormOrigin() const {
    TPoint p;
    // The loop stops before the root, so the form's own Left and Top are not added: the result is
    // in form coordinates.
    for (const TControl* c = this; c->parent_; c = c->parent_) {
        p.X += c->left_;
        p.Y += c->top_;
    }
    return p;
}

// The part of the control that its ancestors leave uncovered by their edges, in form coordinates;
// empty without a host or when the control or an ancestor below the root is hidden. A 50x50
// control at (10, 10) in a 40x40 panel at (100, 0) starts as 110..160 by 10..60 and is cut to
// 110..140 by 10..40. Siblings lying on top are not subtracted.
TRect TControl::AreaInForm() const {
    if (!TreeHost()) return {};
    if (!parent_) return Rect(0, 0, width_, height_);  // the form itself
    TPoint o = FormOrigin();
    TRect r = Bounds(o.X, o.Y, width_, height_);
    for (const TControl* c = this; c->parent_; c = c->parent_) {
        if (!c->visible_) return {};
        const TControl* p = c->parent_;
        const TPoint po = p->FormOrigin();
        r = IntersectRect(r, Bounds(po.X, po.Y, p->width_, p->height_));
    }
    return r;
}

// Unlike AreaInForm, this also asks the root's own visible_ flag.
bool TControl::Showing() const {
    if (!visible_) return false;
    if (parent_) return parent_->Showing();
    return formHost_ != nullptr;
}

// Invalidate finds an empty area for a hidden control, so it has to run before the flag goes false
// and after it goes true. The parent realigns last, since Realign gives room only to visible
// children.
void TControl::SetVisible(bool visible) {
    if (visible_ == visible) return;
    if (!visible) TControl::Invalidate();  // what the control covered shows again
    visible_ = visible;
    if (visible) TControl::Invalidate();
    VisibleChanged();
    if (parent_ && align_ != alNone) parent_->Realign();
}

void TControl::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The capture is dropped when the capturing control is this one or lies anywhere inside it, so
    // a disabled branch does not keep receiving the mouse.
    if (!enabled)
        for (TControl* c = g_capture; c; c = c->parent_)
            if (c == this) {
                g_capture = nullptr;
                break;
            }
    Invalidate();
}

void TControl::SetColor(TColor color) {
    if (color_ == color) return;
    color_ = color;
    Invalidate();
}

void TControl::SetCursor(TCursor cursor) { cursor_ = cursor; }

// Going back to alNone keeps the present bounds, but the parent still realigns so that the
// siblings can take the freed room.
void TControl::SetAlign(TAlign align) {
    if (align_ == align) return;
    align_ = align;
    if (parent_) parent_->Realign();
}

void TControl::Invalidate() {
    ControlHost* host = TreeHost();
    if (!host) return;
    const TRect r = AreaInForm();
    if (!r.IsEmpty()) host->InvalidateFormRect(r);
}

void TControl::Update() {
    if (ControlHost* host = TreeHost()) host->UpdateNow();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

// The end of the list is the front: it is painted last among its kind and found first by
// ControlAtPos.
void TControl::BringToFront() {
    if (!parent_) return;
    auto& list = parent_->controls_;
    std::erase(list, this);
    list.push_back(this);
    Invalidate();
}

void TControl::SendToBack() {
    if (!parent_) return;
    auto& list = parent_->controls_;
    std::erase(list, this);
    list.insert(list.begin(), this);
    Invalidate();
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

// During a paint this is the canvas PaintOn prepared, and it must not be pointed elsewhere.
// Outside one, each call sets target, origin and clip anew, because the control may have moved
// since the last call. Null when the control has no host, so callers outside Paint must check.
TCanvas* TControl::Canvas() {
    if (painting_) return canvas_.get();
    ControlHost* host = TreeHost();
    if (!host) return nullptr;
    TBitmap* surface = host->DrawingSurface();
    if (!canvas_) canvas_ = std::make_unique<TCanvas>(surface);
    HDC h = canvas_->Handle();
    h->SetTarget(surface);
    h->Origin = FormOrigin();
    h->HasClip = true;
    h->Clip = AreaInForm();
    return canvas_.get();
}

// Gives the control's canvas the target, origin and clip of dc, then paints. painting_ makes
// Canvas() hand back this setup instead of the form's surface; the ScopeExit clears it even when
// Paint throws, or later drawing would use a stale target.
void TControl::PaintOn(HDC dc) {
    if (!canvas_) canvas_ = std::make_unique<TCanvas>(dc->Target());
    HDC h = canvas_->Handle();
    h->SetTarget(dc->Target());
    h->Origin = dc->Origin;
    h->HasClip = dc->HasClip;
    h->Clip = dc->Clip;
    h->ReportedBitsPerPixel = dc->ReportedBitsPerPixel;
    painting_ = true;
    ScopeExit painted([this] { painting_ = false; });
    Paint();
}

void TControl::PaintMessage(HDC dc) { PaintOn(dc); }

// Values go through the setters, so clamping and change checks hold for stored layouts too. True
// means the name was known and its value read; an unknown name passes on to the base class.
bool TControl::ReadProperty(std::string_view name, TReader& reader) {
    if (name == "Left")
        SetLeft(reader.ReadInt32());
    else if (name == "Top")
        SetTop(reader.ReadInt32());
    else if (name == "Width")
        SetWidth(reader.ReadInt32());
    else if (name == "Height")
        SetHeight(reader.ReadInt32());
    else if (name == "Visible")
        SetVisible(reader.ReadBoolean());
    else if (name == "Enabled")
        SetEnabled(reader.ReadBoolean());
    else if (name == "Color")
        SetColor(ReadColor(reader));
    else if (name == "Cursor")
        SetCursor(static_cast<TCursor>(reader.ReadEnum(kCursorNames)));
    else if (name == "Align")
        SetAlign(static_cast<TAlign>(reader.ReadEnum(kAlignNames)));
    else if (name == "OnClick")
        reader.ReadEvent(OnClick);
    else if (name == "OnDblClick")
        reader.ReadEvent(OnDblClick);
    else if (name == "OnResize")
        reader.ReadEvent(OnResize);
    else if (name == "OnMouseDown")
        reader.ReadEvent(OnMouseDown);
    else if (name == "OnMouseMove")
        reader.ReadEvent(OnMouseMove);
    else if (name == "OnMouseUp")
        reader.ReadEvent(OnMouseUp);
    else
        return TComponent::ReadProperty(name, reader);
    return true;
}

// Position and size are always written, the rest only when it differs from the default. Leaving a
// property out works because the reader starts from a freshly constructed control, so the defaults
// tested here must match the constructor's.
void TControl::WriteProperties(TWriter& writer) {
    TComponent::WriteProperties(writer);
    writer.WriteInteger("Left", left_);
    writer.WriteInteger("Top", top_);
    writer.WriteInteger("Width", width_);
    writer.WriteInteger("Height", height_);
    if (!visible_) writer.WriteBoolean("Visible", false);
    if (!enabled_) writer.WriteBoolean("Enabled", false);
    if (color_ != defaultColor_) WriteColor(writer, "Color", color_);
    if (cursor_ != crDefault) writer.WriteEnum("Cursor", cursor_, kCursorNames);
    if (align_ != alNone) writer.WriteEnum("Align", align_, kAlignNames);
    writer.WriteEvent("OnClick", OnClick);
    writer.WriteEvent("OnDblClick", OnDblClick);
    writer.WriteEvent("OnResize", OnResize);
    writer.WriteEvent("OnMouseDown", OnMouseDown);
    writer.WriteEvent("OnMouseMove", OnMouseMove);
    writer.WriteEvent("OnMouseUp", OnMouseUp);
}

TComponent* TControl::GetParentComponent() const { return parent_; }

// A parent that is no TWinControl is ignored and the current parent stays.
void TControl::SetParentComponent(TComponent* parent) {
    if (auto* w = dynamic_cast<TWinControl*>(parent)) SetParent(w);
}

void TControl::Loaded() {
    TComponent::Loaded();
    // Size changes made while loading are reported once, now.
    if (resizePending_) {
        // Cleared first, so the pending resize is not reported again by a later Loaded.
        resizePending_ = false;
        Resize();
    }
}

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
    // Children still here are owned elsewhere; they lose their parent, not their life.
    for (TControl* c : controls_) c->parent_ = nullptr;
    // Emptied before the base destructor runs, which takes this control out of its own parent.
    controls_.clear();
}

// A new child goes in front of its siblings. parent_ must be set before Invalidate, which climbs
// it to find the host.
void TWinControl::InsertControl(TControl* control) {
    controls_.push_back(control);
    control->parent_ = this;
    control->Invalidate();
    if (control->align_ != alNone) Realign();
}

void TWinControl::RemoveControl(TControl* control) {
    // Invalidated while parent_ is still set; afterwards the host could not be found and the old
    // picture would stay. The qualified call avoids overrides, as this also runs from the TControl
    // destructor.
    control->TControl::Invalidate();
    std::erase(controls_, control);
    control->parent_ = nullptr;
    if (control->align_ != alNone) Realign();
}

// Takes p in this control's coordinates and searches front to back, windowed children first: they
// lie above the non-windowed ones whatever their place in the list. With deep, p is shifted into
// the child, so (30, 25) in a child at (20, 20) becomes (10, 5), and the child itself is the
// answer when nothing inside it is hit. Null means that no child takes the point.
TControl* TWinControl::ControlAtPos(TPoint p, bool deep) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* c = *it;
        if (!c->IsWindowed() || !c->visible_ || !PtIn(c->BoundsRect(), p)) continue;
        if (!c->enabled_) continue;  // a disabled window takes no input, nor does anything in it
        if (!deep) return c;
        TControl* inner = static_cast<TWinControl*>(c)->ControlAtPos({p.X - c->left_, p.Y - c->top_}, true);
        return inner ? inner : c;
    }
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* c = *it;
        if (c->IsWindowed() || !c->visible_ || !c->enabled_ || !PtIn(c->BoundsRect(), p)) continue;
        return c;
    }
    return nullptr;
}

bool TWinControl::EraseBackground(HDC dc) {
    // Works on a copy, so the caller's context keeps its brush colour.
    TDeviceContext fill = *dc;
    fill.BrushColor = Color();
    PatBlt(&fill, 0, 0, Width(), Height(), PATCOPY);
    return true;
}

// Paints this control, then its visible non-windowed children from back to front over it. Windowed
// children are skipped here.
void TWinControl::PaintHandler(HDC dc) {
    PaintOn(dc);
    if (!dc->Target()) return;
    const pixels::Surface target = dc->Target()->ReadSurface();
    // Without a clip the whole target is the limit, so a child's clip can always be an
    // intersection. Origins add up: a dc at (100, 50) and a child at (10, 5) give (110, 55).
    const TRect base = dc->HasClip ? dc->Clip : Rect(0, 0, target.width, target.height);
    const std::vector<TControl*> children = controls_;  // a paint must not reorder us, but be safe
    for (TControl* c : children) {
        if (c->IsWindowed() || !c->visible_) continue;
        TDeviceContext childDc = *dc;
        childDc.Origin = {dc->Origin.X + c->left_, dc->Origin.Y + c->top_};
        childDc.HasClip = true;
        childDc.Clip = IntersectRect(base, Bounds(childDc.Origin.X, childDc.Origin.Y, c->width_, c->height_));
        if (childDc.Clip.IsEmpty()) continue;
        c->PaintMessage(&childDc);
    }
}

// Lays out the aligned visible children by cutting strips from the client area: tops and bottoms
// first at full width, then left and right sides in the height that remains, then alClient in the
// rest. In 200x100, an alTop child 20 high leaves 20..100, an alLeft child 50 wide takes 0..50 of
// that, and alClient gets 150x80 at (50, 20). Children with the same alignment go in list order;
// several alClient ones get the same rectangle.
void TWinControl::Realign() {
    // aligning_ stops the calls that SetBounds of a child sends back here. While loading, sizes
    // are still incomplete, and Loaded does the work once.
    if (aligning_ || Loading() || (ComponentState() & csDestroying)) return;
    aligning_ = true;
    ScopeExit aligned([this] { aligning_ = false; });
    TRect r = ClientRect();
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
        // A copy, because SetBounds can run an OnResize handler that adds or reorders children.
        const std::vector<TControl*> children = controls_;
        for (TControl* c : children) {
            if (c->align_ != a || !c->visible_) continue;
            switch (a) {
                case alTop:
                    c->SetBounds(r.Left, r.Top, r.Width(), c->height_);
                    // The height is read again after SetBounds, so the strip removed is the one
                    // the child really has.
                    r.Top += c->height_;
                    break;
                case alBottom:
                    c->SetBounds(r.Left, r.Bottom - c->height_, r.Width(), c->height_);
                    r.Bottom -= c->height_;
                    break;
                case alLeft:
                    c->SetBounds(r.Left, r.Top, c->width_, r.Height());
                    r.Left += c->width_;
                    break;
                case alRight:
                    c->SetBounds(r.Right - c->width_, r.Top, c->width_, r.Height());
                    r.Right -= c->width_;
                    break;
                case alClient: c->SetBounds(r.Left, r.Top, r.Width(), r.Height()); break;
                case alNone: break;
            }
        }
    }
}

bool TWinControl::ReadProperty(std::string_view name, TReader& reader) {
    if (name == "TabOrder") {
        SetTabOrder(reader.ReadInt32());
        return true;
    }
    return TControl::ReadProperty(name, reader);
}

void TWinControl::WriteProperties(TWriter& writer) {
    TControl::WriteProperties(writer);
    if (tabOrder_ != 0) writer.WriteInteger("TabOrder", tabOrder_);
}

// Passes on only the children owned by root; the others are left out of the layout. The list is
// copied so that proc may change it.
void TWinControl::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
    for (TControl* c : std::vector<TControl*>(controls_))
        if (c->Owner() == root) proc(c);
}

void TWinControl::Loaded() {
    TControl::Loaded();
    // Makes up for the alignment that Realign refused while loading, so it has to follow the base
    // call.
    Realign();
}

// ---------------------------------------------------------------- TPanel

TPanel::TPanel(TComponent* owner) : TCustomControl(owner) {
    // The default colour is also what WriteProperties compares with, so an unchanged panel stores
    // no Color.
    SetDefaultColor(clBtnFace);
    SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls, csOpaque, csReplicatable});
    SetBounds(0, 0, 185, 41);
}

void TPanel::SetBevelOuter(TBevelCut cut) {
    if (bevelOuter_ == cut) return;
    bevelOuter_ = cut;
    Invalidate();
}

void TPanel::SetBevelInner(TBevelCut cut) {
    if (bevelInner_ == cut) return;
    bevelInner_ = cut;
    Invalidate();
}

void TPanel::SetBevelWidth(int width) {
    // At least one pixel; a panel without a bevel is made with bvNone, not with width 0.
    width = std::max(width, 1);
    if (bevelWidth_ == width) return;
    bevelWidth_ = width;
    Invalidate();
}

void TPanel::Paint() {
    TCanvas* canvas = Canvas();
    // What is left to paint: each bevel shrinks it, so the inner one starts where the outer one
    // ended and the final fill covers only the middle.
    TRect r = ClientRect();
    // Each bevel: light top and left edges over dark bottom and right ones (swapped when lowered).
    auto frame = [&](TBevelCut cut) {
        if (cut == bvNone) return;
        TColor light = clWhite, dark = clBtnShadow;
        if (cut == bvLowered) std::swap(light, dark);
        if (cut == bvSpace) light = dark = Color();
        // One ring a pixel thick per turn. The light edges stop a pixel short, which leaves the
        // top right and bottom left corners dark. A 185x41 panel with one bevel of width 1 keeps
        // 1..184 by 1..40; a panel too small for its bevels ends the loop early.
        for (int i = 0; i < bevelWidth_ && !r.IsEmpty(); ++i) {
            canvas->SetBrushColor(light);
            canvas->FillRect(Rect(r.Left, r.Top, r.Right - 1, r.Top + 1));
            canvas->FillRect(Rect(r.Left, r.Top, r.Left + 1, r.Bottom - 1));
            canvas->SetBrushColor(dark);
            canvas->FillRect(Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom));
            canvas->FillRect(Rect(r.Right - 1, r.Top, r.Right, r.Bottom));
            r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
        }
    };
    frame(bevelOuter_);
    frame(bevelInner_);
    if (!r.IsEmpty()) {
        canvas->SetBrushColor(Color());
        canvas->FillRect(r);
    }
}

bool TPanel::ReadProperty(std::string_view name, TReader& reader) {
    if (name == "Caption")
        SetCaption(reader.ReadString());
    else if (name == "BevelOuter")
        SetBevelOuter(static_cast<TBevelCut>(reader.ReadEnum(kBevelNames)));
    else if (name == "BevelInner")
        SetBevelInner(static_cast<TBevelCut>(reader.ReadEnum(kBevelNames)));
    else if (name == "BevelWidth")
        SetBevelWidth(reader.ReadInt32());
    else
        return TCustomControl::ReadProperty(name, reader);
    return true;
}

void TPanel::WriteProperties(TWriter& writer) {
    TCustomControl::WriteProperties(writer);
    if (!caption_.empty()) writer.WriteString("Caption", caption_);
    if (bevelOuter_ != bvRaised) writer.WriteEnum("BevelOuter", bevelOuter_, kBevelNames);
    if (bevelInner_ != bvNone) writer.WriteEnum("BevelInner", bevelInner_, kBevelNames);
    if (bevelWidth_ != 1) writer.WriteInteger("BevelWidth", bevelWidth_);
}

// ---------------------------------------------------------------- TImage

TImage::TImage(TComponent* owner) : TGraphicControl(owner), picture_(std::make_unique<TPicture>()) {
    // The handler captures this, so the destructor takes it off before the picture is destroyed.
    picture_->OnChange = TNotifyEvent([this](TObject* sender) { PictureChanged(sender); });
    SetControlStyle(ControlStyle() + TControlStyle{csReplicatable});
    SetBounds(0, 0, 105, 105);
}

TImage::~TImage() { picture_->OnChange = {}; }

void TImage::SetPicture(const TPicture* picture) { picture_->Assign(picture); }

void TImage::SetAutoSize(bool value) {
    if (autoSize_ == value) return;
    autoSize_ = value;
    PictureChanged(this);
}

void TImage::SetStretch(bool value) {
    if (stretch_ == value) return;
    stretch_ = value;
    PictureChanged(this);
}

void TImage::SetCenter(bool value) {
    if (center_ == value) return;
    center_ = value;
    PictureChanged(this);
}

// Where the picture lands, in the control's coordinates; Stretch wins over Center. Centring a
// 100-pixel picture in 105 pixels starts it at 2, and one of 200 pixels starts at -47 and is cut
// on both sides.
TRect TImage::DestRect() const {
    if (stretch_) return ClientRect();
    const int w = picture_->Width(), h = picture_->Height();
    if (center_) {
        const int x = (ClientWidth() - w) / 2, y = (ClientHeight() - h) / 2;
        return Bounds(x, y, w, h);
    }
    return Rect(0, 0, w, h);
}

void TImage::Paint() {
    TGraphic* graphic = picture_->Graphic();
    if (!graphic || graphic->Empty()) return;
    TCanvas* canvas = Canvas();
    const TRect d = DestRect();
    if (stretch_)
        canvas->StretchDraw(d, *graphic);
    else
        canvas->Draw(d.Left, d.Top, *graphic);
}

// Runs after a change of the picture or of a setting that moves it. AutoSize comes first, because
// DestRect and the coverage test depend on the new size; an empty picture leaves the size alone.
// csOpaque is set only when the picture's rectangle covers the whole control, so a 100x100 picture
// in a 105x105 control clears it.
void TImage::PictureChanged(TObject* /*Sender*/) {
    if (autoSize_ && picture_->Width() > 0 && picture_->Height() > 0)
        SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
    bool opaque = false;
    if (picture_->Graphic()) {
        const TRect d = DestRect();
        opaque = d.Left <= 0 && d.Top <= 0 && d.Right >= Width() && d.Bottom >= Height();
    }
    TControlStyle style = ControlStyle();
    if (opaque)
        style.Include(csOpaque);
    else
        style.Exclude(csOpaque);
    SetControlStyle(style);
    Invalidate();
}

bool TImage::ReadProperty(std::string_view name, TReader& reader) {
    if (name == "AutoSize")
        SetAutoSize(reader.ReadBoolean());
    else if (name == "Stretch")
        SetStretch(reader.ReadBoolean());
    else if (name == "Center")
        SetCenter(reader.ReadBoolean());
    else
        return TGraphicControl::ReadProperty(name, reader);
    return true;
}

void TImage::WriteProperties(TWriter& writer) {
    TGraphicControl::WriteProperties(writer);
    if (autoSize_) writer.WriteBoolean("AutoSize", true);
    if (stretch_) writer.WriteBoolean("Stretch", true);
    if (center_) writer.WriteBoolean("Center", true);
}

void TImage::DefineProperties(TFiler& filer) {
    TGraphicControl::DefineProperties(filer);
    // The picture's bytes are written only when it has a graphic.
    filer.DefineBinaryProperty(
        "Picture.Data", [this](TStream& s) { picture_->LoadFromStream(s); },
        [this](TStream& s) { picture_->SaveToStream(s); }, picture_->Graphic() != nullptr);
}

// ---------------------------------------------------------------- TWindowDC

TWindowDC::TWindowDC(TWinControl* window) : window_(window), dc_(nullptr) {
    if (!window) {
        // The whole screen: only its capabilities can be asked.
        dc_.ReportedBitsPerPixel = HasBackend() ? CurrentBackend().ScreenBitsPerPixel() : 0;
        return;
    }
    host_ = window->TreeHost();
    // Without a host the context keeps no target, and the destructor has nothing to finish.
    if (!host_) return;
    dc_.SetTarget(host_->DrawingSurface());
    dc_.Origin = window->FormOrigin();
    dc_.HasClip = true;
    dc_.Clip = window->AreaInForm();
}

// Hands the area drawn on to the host when the context goes, so drawing shows at the end of its
// scope. An empty clip means that nothing could be drawn, so there is nothing to report.
TWindowDC::~TWindowDC() {
    if (!host_ || dc_.Clip.IsEmpty()) return;
    RunHandled(window_, [this] { host_->FinishDrawing(dc_.Clip, window_); });
}

namespace {
// Its one static object registers the classes during static initialisation, so that layouts read
// later can create them by name. A new control class that layouts may list needs its line here or
// a registration of its own.
struct Registrar {
    Registrar() {
        RegisterClass<TPanel>("TPanel");
        RegisterClass<TImage>("TImage");
    }
} registrar;
}  // namespace

}  // namespace platform
