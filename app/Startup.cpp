#include "app/Startup.h"

#include "platform/forms/Forms.h"

namespace app {

using namespace platform;

std::string ExeDir;
std::string DataDir;

void InitStartup() {
    const std::string exe = Application->ExeName();
    ExeDir = exe.substr(0, exe.rfind('/') + 1);
    DataDir = ExeDir + "Data/";
}

std::uint8_t GetColorClass() {
    int bits = 0;
    {
        TWindowDC screen(nullptr);  // released on every path
        bits = GetDeviceCaps(screen.Handle(), BITSPIXEL);
    }
    if (bits == 8) return 0;
    if (bits == 16) return 1;
    return 2;
}

bool IsHighColor() { return GetColorClass() != 0; }

void SetupForm(TForm& Form) {
    Form.SetCaption(Application->Title());
    Form.SetBorderIcons({biSystemMenu, biMinimize});
    Form.SetBorderStyle(bsSingle);
    Form.SetClientWidth(600);
    Form.SetClientHeight(420);
    Form.SetPosition(poScreenCenter);
    Form.SetColor(clBlack);
}

bool ConfirmQuit() {
    // MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL
    return Application->MessageBox("終了しますか？", Application->Title(), 0x2124) == IDYES;
}

}  // namespace app
