#pragma once
#include <cstdint>
#include <string>

namespace platform {
class TForm;
}

namespace app {

// The executable's folder, ending in '/' (the full executable path cut after its last '/'), or
// the title folder the program was given in its place (platform::TitleDir()).
extern std::string ExeDir;
// ExeDir + "Data/", its name matched ignoring case as on the title's media: the folder of every
// picture file.
extern std::string DataDir;

// Module start-up: computes ExeDir and DataDir from the title folder or the application's
// executable name, never from the working directory. Runs once the application object exists,
// before any form.
void InitStartup();

// TITLE of the command line as a title folder: the absolute path ending in '/', or, when it is
// no folder, one line saying so (and dir empty).
struct TitleArgument {
    std::string dir;
    std::string error;
};
TitleArgument TitleFolderOf(const std::string& title);

// The title folder when none is given: empty (the executable's folder, exeDir) when a data
// folder sits there; else the sample installed with the program (<prefix>/share/orvantis/sample
// beside <prefix>/bin) when it holds one; else empty.
std::string DefaultTitleDir(const std::string& exeDir);

// What keeps ExeDir from holding a title (checked after InitStartup, before the main form is
// built): it has no data folder, or no opening picture "Shell00.GDT" in it. One line naming the
// folder and what is missing; empty when the title is there.
std::string MissingTitle();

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
