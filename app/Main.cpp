#include "app/Main.h"

#include <cstdio>

#include "app/Layout.h"
#include "app/Startup.h"

namespace app {

using namespace platform;

TFrmMain* FrmMain = nullptr;

namespace {

// app/Main.layout as bytes, generated at build time (see app/CMakeLists.txt).
constexpr char kMainLayout[] = {
#include "MainLayout.inc"
};

struct Registrar {
    Registrar() { RegisterFormLayout("TFrmMain", std::string_view(kMainLayout, sizeof kMainLayout)); }
} registrar;

} // namespace

TFrmMain::TFrmMain(TComponent* owner) : TForm(owner) {
    Publish("FormCreate", &TFrmMain::FormCreate);
    Publish("FormShow", &TFrmMain::FormShow);
    Publish("FormCloseQuery", &TFrmMain::FormCloseQuery);
    Publish("FormClose", &TFrmMain::FormClose);
    Publish("FormDestroy", &TFrmMain::FormDestroy);
}

void TFrmMain::FormCreate(TObject* Sender) {
    Application->SetTitle("ORVANTIS");
    if (!IsHighColor()) {
        // At 8 bits the desktop may not be able to draw the box: say it on stderr as well.
        std::fprintf(stderr, "%s\n", SHighColorOnly);
        // MB_OK | MB_ICONWARNING | MB_TASKMODAL
        Application->MessageBox(SHighColorOnly, Application->Title(), 0x2030);
        Application->Terminate();
    }
    SetupForm(*static_cast<TForm*>(Sender));
    LayoutControls();
}

void TFrmMain::FormShow(TObject* /*Sender*/) {}

void TFrmMain::FormCloseQuery(TObject* /*Sender*/, bool& CanClose) { CanClose = ConfirmQuit(); }

void TFrmMain::FormClose(TObject* /*Sender*/, TCloseAction& /*Action*/) {}

void TFrmMain::FormDestroy(TObject* /*Sender*/) {}

} // namespace app
