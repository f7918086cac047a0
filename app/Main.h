#pragma once
#include "platform/Forms.h"

namespace app {

// The main form. Its stored layout (app/Main.layout) is compiled into the executable and
// registered for the class name "TFrmMain".
class TFrmMain : public platform::TForm {
public:
    explicit TFrmMain(platform::TComponent* owner);
    const char* ClassName() const override { return "TFrmMain"; }

    // Title, colour-depth gate, window set-up, layout.
    void FormCreate(platform::TObject* Sender);
    void FormShow(platform::TObject* Sender);
    // CanClose := ConfirmQuit().
    void FormCloseQuery(platform::TObject* Sender, bool& CanClose);
    void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
    void FormDestroy(platform::TObject* Sender);
};

// The one main form; assigned by TApplication::CreateForm before FormCreate runs.
extern TFrmMain* FrmMain;

// The refusal shown on an 8-bit screen.
inline constexpr const char* SHighColorOnly = "このコンテンツはハイカラー\r\n以上でお楽しみください。";

} // namespace app
