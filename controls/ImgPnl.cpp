/*
 * A panel that shows a picture through an inner image covering its whole area and can behave as a
 * push button. The image passes its clicks and mouse events up to the panel, which tracks the
 * press and hides or shows itself. A picture change goes through PictureChanged, which may resize
 * the panel; a panel resize in turn resizes the image. For storage, ReadState and WriteState wrap
 * the inherited streaming and exchange a plain bitmap for compressed data held in FCompressed,
 * which both leave empty at the end.
 */
#include "controls/ImgPnl.h"

#include "platform/core/ScopeExit.h"
#include "platform/core/Stream.h"
#include "platform/core/Streaming.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"

namespace controls {

using namespace platform;

namespace {

// Used for both reading and writing ControlType, so stored names and values stay in step.
const std::vector<TEnumName> kControlTypes = {{ctPanel, "ctPanel"}, {ctButton, "ctButton"}};

// The static object registers the class under its stored name during static initialisation, with
// no explicit call needed.
struct Registrar {
    Registrar() { RegisterClass<TImagePanel>("TImagePanel"); }
} registrar;

}  // namespace

// ---------------------------------------------------------------- TInsideImage

TInsideImage::TInsideImage(TComponent* owner) : TImage(owner) {
    SetAutoSize(true);
    OnClick = TNotifyEvent([this](TObject* s) { ParentClick(s); });
    OnDblClick = TNotifyEvent([this](TObject* s) { ParentDblClick(s); });
}

// Null while the image has no parent or sits in some other kind of control; the forwarding methods
// then do nothing more.
TImagePanel* TInsideImage::Panel() const { return dynamic_cast<TImagePanel*>(Parent()); }

void TInsideImage::ParentClick(TObject* /*Sender*/) {
    if (TImagePanel* p = Panel()) p->Click();
}

void TInsideImage::ParentDblClick(TObject* /*Sender*/) {
    if (TImagePanel* p = Panel()) p->DblClick();
}

// The image's own handling runs first. The coordinates are passed on unchanged, which is right
// because Resize keeps the image at 0, 0 of the panel.
void TInsideImage::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TImage::MouseDown(Button, Shift, X, Y);
    if (TImagePanel* p = Panel()) p->MouseDown(Button, Shift, X, Y);
}

void TInsideImage::MouseMove(TShiftState Shift, int X, int Y) {
    TImage::MouseMove(Shift, X, Y);
    if (TImagePanel* p = Panel()) p->MouseMove(Shift, X, Y);
}

void TInsideImage::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TImage::MouseUp(Button, Shift, X, Y);
    if (TImagePanel* p = Panel()) p->MouseUp(Button, Shift, X, Y);
}

// ---------------------------------------------------------------- TImagePanel

TImagePanel::TImagePanel(TComponent* owner) : TPanel(owner) {
    FCompressed.reset();
    FAutoSize = true;
    FImage = TComponent::Make<TInsideImage>(*this);
    FImage->SetParent(this);
    FImage->SetTop(0);
    FImage->SetLeft(0);
    // The handler already on the picture is saved before being replaced, and PictureChanged calls
    // it after sizing the panel.
    FOldPictureChange = FImage->Picture()->OnChange;
    FImage->Picture()->OnChange = TNotifyEvent([this](TObject* s) { PictureChanged(s); });
    SetBevelOuter(bvNone);
    SetWidth(105);
    SetHeight(105);
}

TImagePanel::~TImagePanel() {
    // FImage is cleared before the image is freed, so Resize and ApplyAutoSize, which test it, do
    // nothing if they are reached during the teardown.
    TInsideImage* image = FImage;
    FImage = nullptr;
    FreeComponent(image);
    FCompressed.reset();
}

TPicture* TImagePanel::Picture() const { return FImage->Picture(); }

void TImagePanel::SetPicture(const TPicture* picture) { FImage->Picture()->Assign(picture); }

void TImagePanel::SetAutoSize(bool value) { ApplyAutoSize(value); }

// With a 200 x 80 graphic and value true the panel becomes 200 x 80 at its present position. With
// value false and a graphic loaded, only the flag changes.
void TImagePanel::ApplyAutoSize(bool value) {
    FAutoSize = value;
    if (!FImage) return;
    TGraphic* graphic = FImage->Picture()->Graphic();
    if (!graphic) {
        Resize();  // the inner image fills the panel; the panel keeps its size
    } else if (value) {
        SetBounds(Left(), Top(), graphic->Width(), graphic->Height());
    }
}

void TImagePanel::PictureChanged(TObject* Sender) {
    ApplyAutoSize(FAutoSize);
    if (FOldPictureChange) FOldPictureChange(Sender);
}

void TImagePanel::Resize() {
    TPanel::Resize();
    if (FImage) FImage->SetBounds(0, 0, Width(), Height());
}

void TImagePanel::Paint() {
    // The panel face is for the designer only; at run time the children draw everything.
    if (Designing()) TPanel::Paint();
}

bool TImagePanel::EraseBackground(HDC /*dc*/) { return true; }

// True only when the picture is certain to cover the panel. Stretching and centring are ruled out,
// and the graphic must reach both far edges: one 100 wide in a panel 105 wide gives false.
bool TImagePanel::PaintsOpaque() const {
    if (Designing()) return true;  // the designer paints the panel face
    if (!FImage || !FImage->Visible() || FImage->Stretch() || FImage->Center()) return false;
    const TGraphic* graphic = FImage->Picture()->Graphic();
    return graphic && !graphic->Empty() && FImage->Left() <= 0 && FImage->Top() <= 0 && graphic->Width() >= Width() &&
           graphic->Height() >= Height();
}

void TImagePanel::ImageRefresh() { FImage->Repaint(); }

// Gives access for drawing, creating a 32-bit bitmap of the panel's size if there is no graphic.
// Any graphic other than a bitmap raises EInvalidOperation.
TCanvas* TImagePanel::Canvas() {
    TPicture* picture = FImage->Picture();
    if (!picture->Graphic()) {
        TBitmap fresh;
        fresh.SetPixelFormat(pf32bit);
        fresh.SetSize(Width(), Height());
        picture->SetGraphic(&fresh);
    }
    // The graphic is fetched from the picture again because fresh is a local that no longer exists
    // here.
    if (auto* bitmap = dynamic_cast<TBitmap*>(picture->Graphic())) return bitmap->Canvas();
    throw EInvalidOperation(SCanvasFailed);
}

void TImagePanel::BitBlt(int X, int Y, int Width, int Height, HDC SourceDC, int XSrc, int YSrc, std::uint32_t Rop,
                         bool Refresh) {
    // Unlike Canvas, this creates no bitmap: without one the call does nothing.
    auto* bitmap = dynamic_cast<TBitmap*>(FImage->Picture()->Graphic());
    if (!bitmap) return;
    // The qualifier is needed because the member function of the same name hides the platform one.
    // Passing Refresh as false lets a caller make several copies and repaint once with
    // ImageRefresh.
    platform::BitBlt(bitmap->Canvas()->Handle(), X, Y, Width, Height, SourceDC, XSrc, YSrc, Rop);
    if (Refresh) ImageRefresh();
}

// ---- button behaviour

void TImagePanel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TPanel::MouseDown(Button, Shift, X, Y);  // the event first: its click sound precedes the look
    // A press during the release handler leaves FPressed false, so the matching MouseUp returns at
    // its first test and the handler is not entered again.
    if (Button == mbLeft && !FBusy) {
        FPressed = true;
        if (FControlType == ctButton) SetVisible(false);
    }
}

void TImagePanel::MouseMove(TShiftState Shift, int X, int Y) {
    TPanel::MouseMove(Shift, X, Y);
    // Dragging a held button off its area shows it again, and dragging back hides it.
    if (FPressed && FControlType == ctButton) SetVisible(!Inside(X, Y));
}

// Only a left release that follows an accepted press counts. Inside the panel the inherited
// MouseUp runs regardless of FDoMouseUp; outside it runs only if that flag is set.
void TImagePanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button != mbLeft || !FPressed) return;
    if (!Inside(X, Y)) {
        // The last move outside has already shown a button again.
        FPressed = false;
        if (FDoMouseUp) TPanel::MouseUp(Button, Shift, X, Y);
        return;
    }
    FPressed = false;
    if (FControlType == ctButton) SetVisible(true);
    FBusy = true;
    // Clears the flag on leaving the method, also when the handler throws; otherwise the panel
    // would ignore later presses.
    ScopeExit idle([this] { FBusy = false; });
    // The released face is on screen before the handler's work. Only what the release
    // changed needs painting (a button shown again): an image panel's face is there already.
    Update();
    TPanel::MouseUp(Button, Shift, X, Y);
    // Clicks queued meanwhile are handled here; presses on this panel find it busy.
    if (Application) Application->ProcessMessages();
}

// ---- stored layout

bool TImagePanel::ReadProperty(std::string_view name, TReader& reader) {
    if (name == "AutoSize")
        SetAutoSize(reader.ReadBoolean());
    else if (name == "ControlType")
        SetControlType(static_cast<TControlType>(reader.ReadEnum(kControlTypes)));
    else if (name == "DoMouseUp")
        SetDoMouseUp(reader.ReadBoolean());
    else
        return TPanel::ReadProperty(name, reader);
    return true;
}

void TImagePanel::WriteProperties(TWriter& writer) {
    TPanel::WriteProperties(writer);
    // AutoSize is stored only when false, since the constructor starts it as true, and ControlType
    // only when it is not ctPanel. DoMouseUp is written every time.
    if (!FAutoSize) writer.WriteBoolean("AutoSize", false);
    if (FControlType != ctPanel) writer.WriteEnum("ControlType", FControlType, kControlTypes);
    writer.WriteBoolean("DoMouseUp", FDoMouseUp);
}

void TImagePanel::DefineProperties(TFiler& filer) {
    TPanel::DefineProperties(filer);
    // The last argument of each definition tells whether there is data to store. For a plain
    // bitmap WriteState has removed the graphic and filled FCompressed, so only CompressedData
    // qualifies.
    TPicture* picture = FImage->Picture();
    filer.DefineBinaryProperty(
        "Picture.Data", [picture](TStream& s) { picture->LoadFromStream(s); },
        [picture](TStream& s) { picture->SaveToStream(s); }, picture->Graphic() != nullptr);
    filer.DefineBinaryProperty(
        "CompressedData", [this](TStream& s) { ReadCompressed(s); }, [this](TStream& s) { WriteCompressed(s); },
        FCompressed != nullptr);
}

// The data starts with its length in bytes. A length of zero or less leaves FCompressed null, and
// ReadState then skips decompression.
void TImagePanel::ReadCompressed(TStream& stream) {
    const std::int32_t n = stream.ReadInt32();
    if (n <= 0) return;
    FCompressed = std::make_unique<TMemoryStream>();
    FCompressed->CopyFrom(stream, n);
}

// Needs a non-null FCompressed, which the condition in DefineProperties checks.
void TImagePanel::WriteCompressed(TStream& stream) {
    stream.WriteInt32(static_cast<std::int32_t>(FCompressed->Size()));
    if (FCompressed->Size() > 0) stream.CopyFrom(*FCompressed, 0);
}

void TImagePanel::FreeCompressed() { FCompressed.reset(); }

void TImagePanel::NewCompressed() {
    FreeCompressed();
    FCompressed = std::make_unique<TMemoryStream>();
}

// Old data is dropped first, so a non-null FCompressed after the inherited read means that this
// stream supplied it.
void TImagePanel::ReadState(TReader& reader) {
    FreeCompressed();
    TPanel::ReadState(reader);
    if (FCompressed) {
        TBitmap* bitmap = FImage->Picture()->Bitmap();
        // Filling the stream left its position at the end, so it must be rewound before
        // decompressing.
        FCompressed->SetPosition(0);
        DecompressImage(*bitmap, *FCompressed);
    }
    FreeCompressed();
}

// Takes the bitmap out of the picture while the inherited code writes, then puts it back. With no
// graphic present ApplyAutoSize leaves the panel's bounds alone, so a change notification in
// between does not alter the stored size.
void TImagePanel::WriteState(TWriter& writer) {
    FreeCompressed();
    std::unique_ptr<TMemoryStream> backup;
    TPicture* picture = FImage->Picture();
    TGraphic* graphic = picture->Graphic();
    // Only a plain bitmap: a derived class keeps the ordinary picture form.
    if (graphic && std::string_view(graphic->ClassName()) == "TBitmap") {
        // The uncompressed copy is what restores the picture afterwards, so the restore does not
        // depend on the compressed form.
        backup = std::make_unique<TMemoryStream>();
        graphic->SaveToStream(*backup);
        NewCompressed();
        CompressImage(*graphic, *FCompressed);
        picture->SetGraphic(static_cast<const TGraphic*>(nullptr));
    }
    TPanel::WriteState(writer);
    FreeCompressed();
    if (backup) {
        TBitmap* bitmap = picture->Bitmap();
        backup->SetPosition(0);
        bitmap->LoadFromStream(*backup);
    }
}

}  // namespace controls
