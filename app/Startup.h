#pragma once
#include <cstdint>
#include <string>

namespace platform {
class TForm;
}

namespace app {

// The executable's folder, ending in '/' (the full executable path cut after its last '/').
extern std::string ExeDir;
// ExeDir + "Data/": the folder of every picture file.
extern std::string DataDir;

// Module start-up: computes ExeDir and DataDir from the application's executable name, never
// from the working directory. Runs once the application object exists, before any form.
void InitStartup();

// The screen's colour class: 8 bits per pixel -> 0, 16 -> 1, any other depth -> 2.
std::uint8_t GetColorClass();
// GetColorClass() is not 0: only an 8-bit screen is refused.
bool IsHighColor();
// The program's window style: caption = the application title, system menu and minimise box
// only, fixed frame, 600 x 420 client area, centred on the screen, black.
void SetupForm(platform::TForm& Form);
// Asks "終了しますか？" (Yes/No, No the default); true only for Yes.
bool ConfirmQuit();

}  // namespace app
