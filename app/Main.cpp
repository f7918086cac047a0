#include "app/Main.h"

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "app/Layout.h"
#include "app/Loaders.h"
#include "app/Startup.h"
#include "components/ClickWav.h"
#include "components/IniGT.h"
#include "controls/ImgPnl.h"
#include "gif/GIFImage.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"
#include "platform/services/MediaPlayer.h"

namespace app {

using namespace platform;
using controls::TImagePanel;

TFrmMain* FrmMain = nullptr;  // the stored layout is registered by app/res/MainLayoutRes.cpp

namespace {

// The layout names its components; the form's fields take them by name and class.
template <class T>
void Bind(TFrmMain& form, T*& field, const char* name) {
    TComponent* c = form.FindComponent(name);
    field = dynamic_cast<T*>(c);
    if (!field) throw EReadError(std::string("stored layout of TFrmMain: no component ") + name + " of its class");
}

// Component names are compared exactly ("LineUp", "BHSView").
bool NameIs(TObject* Sender, const char* name) {
    auto* c = dynamic_cast<TComponent*>(Sender);
    return c && c->Name() == name;
}

}  // namespace

TFrmMain::TFrmMain(TComponent* owner, TitleFolders folders) : TForm(owner), Folders(std::move(folders)) {
    Publish("FormCreate", &TFrmMain::FormCreate);
    Publish("FormShow", &TFrmMain::FormShow);
    Publish("FormCloseQuery", &TFrmMain::FormCloseQuery);
    Publish("FormClose", &TFrmMain::FormClose);
    Publish("FormDestroy", &TFrmMain::FormDestroy);
    Publish("FormKeyDown", &TFrmMain::FormKeyDown);
    Publish("FormMouseWheel", &TFrmMain::FormMouseWheel);
    Publish("BClickOn", &TFrmMain::BClickOn);
    Publish("BQuitMouseUp", &TFrmMain::BQuitMouseUp);
    Publish("POpenMouseUp", &TFrmMain::POpenMouseUp);
    Publish("LineUpMouseDown", &TFrmMain::LineUpMouseDown);
    Publish("LineUpMouseMove", &TFrmMain::LineUpMouseMove);
    Publish("LineUpMouseUp", &TFrmMain::LineUpMouseUp);
    Publish("BBackMouseUp", &TFrmMain::BBackMouseUp);
    Publish("BHSMouseUp", &TFrmMain::BHSMouseUp);
    Publish("BHSCommentMouseUp", &TFrmMain::BHSCommentMouseUp);
}

TFrmMain::~TFrmMain() {
    if (FrmMain == this) FrmMain = nullptr;
}

void TFrmMain::Loaded() {
    TForm::Loaded();
    Bind(*this, POpen, "POpen");
    Bind(*this, ClickWav, "ClickWav");
    Bind(*this, MP, "MP");
    Bind(*this, PLineUp, "PLineUp");
    Bind(*this, BufLineUp, "BufLineUp");
    Bind(*this, PVimoShow, "PVimoShow");
    Bind(*this, PBack, "PBack");
    Bind(*this, BBack, "BBack");
    Bind(*this, BQuitVimoShow, "BQuitVimoShow");
    Bind(*this, HSTop, "HSTop");
    Bind(*this, BHSView, "BHSView");
    Bind(*this, BHSComment, "BHSComment");
    Bind(*this, BQuitLineUp, "BQuitLineUp");
    Bind(*this, LineUp, "LineUp");
    Bind(*this, Ini, "Ini");
    Bind(*this, BufGif, "BufGif");
    Bind(*this, HSComment, "HSComment");
    Bind(*this, HSView, "HSView");
}

void TFrmMain::FormCreate(TObject* Sender) {
    Application->SetTitle(SAppTitle);
    if (!IsHighColor()) {
        // At 8 bits the desktop may not be able to draw the box; the application writes a
        // warning box's text to stderr as well.
        Application->MessageBox(SHighColorOnly, Application->Title(), MB_OK | MB_ICONWARNING | MB_TASKMODAL);
        Application->Terminate();
    }
    SetupForm(*static_cast<TForm*>(Sender));
    LayoutControls();
}

void TFrmMain::FormShow(TObject* /*Sender*/) {}

bool ConfirmQuit() {
    return Application->MessageBox(SQuitQuestion, Application->Title(),
                                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL) == IDYES;
}

void TFrmMain::FormCloseQuery(TObject* /*Sender*/, bool& CanClose) { CanClose = ConfirmQuit(); }

void TFrmMain::FormClose(TObject* /*Sender*/, TCloseAction& /*Action*/) {}

void TFrmMain::FormDestroy(TObject* /*Sender*/) {}

void TFrmMain::FormKeyDown(TObject* /*Sender*/, std::uint16_t& Key, TShiftState Shift) {
    if (Shift.Contains(ssAlt)) return;
    if (!Shift.Contains(ssCtrl) && PageViewActive()) {
        std::optional<std::int32_t> page;
        switch (Key) {
            case VK_LEFT:
            case VK_PRIOR: page = PageNo - 1; break;
            case VK_HOME: page = 1; break;
            case VK_END: page = PageCount; break;
            default: break;
        }
        if (page) {
            Key = 0;
            TurnToPage(*page);
            return;
        }
    }
    // The candidates of a key in screen order; at most one of them is on view at its centre.
    std::vector<TControl*> targets;
    if (Shift.Contains(ssCtrl)) {
        if (Key == 'Q') targets = {BQuitLineUp, BQuitVimoShow};
    } else {
        switch (Key) {
            case VK_RETURN:
            case VK_SPACE:
            case VK_RIGHT:
            case VK_NEXT: targets = {POpen, LineUp, BHSView, HSView}; break;
            case VK_BACK:
            case VK_LEFT: targets = {BBack}; break;
            default: break;
        }
    }
    for (TControl* target : targets)
        if (ClickControl(target)) {
            Key = 0;
            return;
        }
}

void TFrmMain::FormMouseWheel(TObject* /*Sender*/, TShiftState /*Shift*/, int WheelDelta, TPoint MousePos,
                              bool& Handled) {
    if (WheelDelta == 0) return;
    if (WheelDelta > 0) {
        // Over the page, enabled or not: the last page is disabled, and back is the way from it.
        const TRect page = HSView->AreaInForm();
        if (PageViewActive() && MousePos.X >= page.Left && MousePos.X < page.Right && MousePos.Y >= page.Top &&
            MousePos.Y < page.Bottom) {
            Handled = true;
            TurnToPage(PageNo - 1);
        }
        return;
    }
    const TControl* under = ControlAtPos(MousePos, true);
    if (under && (under == HSView || under->Parent() == HSView)) Handled = ClickControl(HSView);
}

bool TFrmMain::PageViewActive() const { return ShowMode == smView && HSView->Showing() && !MouseHeld(); }

void TFrmMain::TurnToPage(std::int32_t N) {
    if (N < 1 || N == PageNo) return;
    const bool forward = N > PageNo;
    ClickWav->Play();
    ShowPage(N);
    HSView->SetEnabled(!(forward && N == PageCount));
}

// ---- screen flow

void TFrmMain::BClickOn(TObject* /*Sender*/, TMouseButton Button, TShiftState /*Shift*/, int /*X*/, int /*Y*/) {
    if (Button == mbLeft) ClickWav->Play();
}

void TFrmMain::BQuitMouseUp(TObject* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/, int /*Y*/) {
    Close();
}

void TFrmMain::POpenMouseUp(TObject* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/, int /*Y*/) {
    POpen->Hide();
    // Nothing shows POpen again: release the opening image.
    POpen->Picture()->Assign(nullptr);
    LoadGif(Folders.DataDir + "Shell01" + ".GDT", PLineUp->Picture());
    LoadGif(Folders.DataDir + "LineUp" + ".GDT", BufLineUp->Picture());
    DrawLineUp(lsNormal);
}

void TFrmMain::DrawLineUp(std::uint8_t State) {
    const int W = LineUp->Width();
    const int H = LineUp->Height();
    TCanvas* target = LineUp->Canvas();
    TCanvas* strip = BufLineUp->Picture()->Bitmap()->Canvas();
    BitBlt(target->Handle(), 0, 0, W, H, strip->Handle(), 0, State * H, SRCCOPY);
    // The block copy notifies nobody.
    LineUp->Repaint();
    LineUpState = State;
}

void TFrmMain::LineUpMouseDown(TObject* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/,
                               int /*Y*/) {
    DrawLineUp(lsPressed);
    LineUpPressed = true;
    // Every button clicks here, unlike BClickOn.
    ClickWav->Play();
}

void TFrmMain::LineUpMouseMove(TObject* Sender, TShiftState /*Shift*/, int X, int Y) {
    std::uint8_t wanted;
    if (!NameIs(Sender, "LineUp"))
        wanted = lsNormal;
    else if (!LineUpPressed)
        wanted = lsHover;
    else if (X >= 0 && X <= LineUp->Width() && Y >= 0 && Y <= LineUp->Height())  // edges inside
        wanted = lsPressed;
    else
        wanted = lsHover;
    if (wanted != LineUpState) DrawLineUp(wanted);
}

void TFrmMain::LineUpMouseUp(TObject* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/,
                             int /*Y*/) {
    if (!LineUpPressed) return;
    DrawLineUp(lsNormal);
    LineUpPressed = false;
    // The show's pictures are read the first time only (retried while still empty).
    if (PVimoShow->Picture()->Bitmap()->Empty()) {
        LoadGif(Folders.DataDir + "Shell02" + ".GDT", PVimoShow->Picture());
        LoadGif(Folders.DataDir + "HS000" + ".GDT", HSTop->Picture());
    }
    PLineUp->Hide();
    ShowMode = smTop;
}

void TFrmMain::BHSMouseUp(TObject* Sender, TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/, int /*Y*/) {
    if (NameIs(Sender, "BHSView")) {
        HSView->SetEnabled(true);
        ShowPage(1);
        HSView->Show();
        HSTop->Hide();
        // Read after page 1 loaded, at every opening: a changed value counts from the next one.
        PageCount = Ini->ReadInteger("VimoShow", "MaxPage", 0);
        ShowMode = smView;
    } else {
        // Equality only: a page beyond the count never disables the view.
        if (PageNo + 1 == PageCount) HSView->SetEnabled(false);
        ShowPage(PageNo + 1);
    }
}

void TFrmMain::ShowPage(std::int32_t N) {
    LoadJpeg(PageFileName(Folders, N), HSView->Picture());
    PageNo = N;
}

void TFrmMain::BHSCommentMouseUp(TObject* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/,
                                 int /*Y*/) {
    if (HSComment->Picture()->Bitmap()->Empty()) LoadGif(Folders.DataDir + "HSCmnt" + ".GDT", HSComment->Picture());
    HSComment->Show();
    HSTop->Hide();
    ShowMode = smComment;
}

void TFrmMain::BBackMouseUp(TObject* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/, int /*Y*/) {
    switch (ShowMode) {
        case smTop: PLineUp->Show(); break;
        case smView:
            PageNo = 0;
            HSView->Hide();
            ShowMode = smTop;
            break;
        case smComment:
            HSComment->Hide();
            ShowMode = smTop;
            break;
        default: break;
    }
    HSTop->Show();
}

}  // namespace app
