#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class TForm;
class TitleSource;
}  // namespace platform

namespace app {

// The title's folders: found once at start-up, then owned by the main form.
struct TitleFolders {
    // The executable's folder, ending in '/' (the full executable path cut after its last '/'),
    // or the title folder the program was given in its place (platform::TitleDir()).
    std::string ExeDir;
    // ExeDir + "Data/", its name matched ignoring case as on the title's media: the folder of
    // every picture file.
    std::string DataDir;
};

// The folders of the title in dir (ending in '/'): ExeDir = dir, DataDir its data folder.
TitleFolders FoldersOf(const std::string& dir);

// Module start-up: the folders of the title folder or of the application's executable name,
// never of the working directory. Runs once the application object exists, before any form.
TitleFolders InitStartup();

// TITLE (and SUBFOLDER) of the command line opened as a title (platform::OpenTitle): a folder,
// disc image or archive. dir is the title folder to play from (an absolute path ending in '/',
// or an image's root such as "/home/u/disc.iso:"), with source behind it; else error is one
// line saying what is wrong, and usage tells a command-line mistake (no such folder, no image
// at all: status 2, no box) from a title that cannot be played (a damaged image, none or
// several titles in it: status 1 and a box).
struct TitleArgument {
    std::string dir;
    std::string error;
    bool usage = false;
    std::shared_ptr<platform::TitleSource> source;
};
TitleArgument TitleFolderOf(const std::string& title, const std::string& subfolder = {});

// The title folder when none is given: empty (the executable's folder, exeDir) when a data
// folder sits there; else the sample installed with the program (<prefix>/share/orvantis/sample
// beside <prefix>/bin) when it holds one; else empty.
std::string DefaultTitleDir(const std::string& exeDir);

// What keeps folders.ExeDir from holding a title (checked after InitStartup, before the main
// form is built): it has no data folder, or no opening picture "Shell00.GDT" in it. One line
// naming the folder and what is missing; empty when the title is there.
std::string MissingTitle(const TitleFolders& folders);

// The screen's colour class: 8 bits per pixel -> 0, 16 -> 1, any other depth -> 2.
std::uint8_t GetColorClass();
// GetColorClass() is not 0: only an 8-bit screen is refused.
bool IsHighColor();
// The program's window style: caption = the application title, system menu and minimise box
// only, fixed frame, 600 x 420 client area, centred on the screen, black.
void SetupForm(platform::TForm& Form);

}  // namespace app
