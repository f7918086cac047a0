/*
 * Works out which folder a title is played from, says in one line why a title cannot be shown, and
 * gives a form the program's window look. TitleFolderOf or DefaultTitleDir names the title folder
 * for the caller to set. InitStartup then builds the TitleFolders from ApplicationDir(), and
 * MissingTitle checks them.
 */
#include "app/Startup.h"

#include <filesystem>

#include "app/Loaders.h"
#include "platform/core/Mount.h"
#include "platform/forms/Forms.h"
#include "platform/services/Folders.h"
#include "platform/services/TitleSource.h"

namespace app {

using namespace platform;
namespace fs = std::filesystem;

// dir must bring its own ending, since "Data/" is joined on as it is: "/t/" gives "/t/Data/",
// "/u/disc.iso:" gives "/u/disc.iso:Data/".
TitleFolders FoldersOf(const std::string& dir) { return {dir, ResolveCaseInsensitive(dir + "Data/")}; }

TitleFolders InitStartup() { return FoldersOf(ApplicationDir()); }

namespace {
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

bool IsFolder(const std::string& path) { return KindAt(path) == PathKind::Folder; }

bool HasDataFolder(const std::string& dir) { return IsFolder(ResolveCaseInsensitive(dir + "Data")); }
}  // namespace

TitleArgument TitleFolderOf(const std::string& title, const std::string& subfolder) {
    OpenedTitle opened = OpenTitle(title, subfolder);
    if (!opened.source) return {{}, opened.error, opened.notATitle, nullptr};
    // Braced values are evaluated left to right, so Root() is read before source is moved away.
    return {opened.source->Root(), {}, false, std::move(opened.source)};
}

std::string DefaultTitleDir(const std::string& exeDir) {
    if (exeDir.empty() || HasDataFolder(exeDir)) return {};
    // Works on the text alone: "/usr/bin/" joined with "../share/x" becomes "/usr/share/x".
    std::string sample = (fs::path(exeDir) / ORV_SAMPLE_FROM_BIN).lexically_normal().string();
    if (sample.back() != '/') sample += '/';
    return HasDataFolder(sample) ? sample : std::string();
}

std::string MissingTitle(const TitleFolders& folders) {
    const std::string& exeDir = folders.ExeDir;
    const std::string& dataDir = folders.DataDir;
    if (!IsFolder(dataDir)) return "no title in " + Quoted(exeDir) + ": it has no data folder \"Data\"";
    if (KindAt(DataFile(dataDir + "Shell00.GDT")) == PathKind::None)
        return "no title in " + Quoted(exeDir) + ": its data folder " + Quoted(dataDir) +
               " has no opening picture \"Shell00.GDT\"";
    return {};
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

// Application must exist by now, as the caption is read from it.
void SetupForm(TForm& Form) {
    Form.SetCaption(Application->Title());
    Form.SetBorderIcons({biSystemMenu, biMinimize});
    Form.SetBorderStyle(bsSingle);
    Form.SetClientWidth(600);
    Form.SetClientHeight(420);
    Form.SetPosition(poScreenCenter);
    Form.SetColor(clBlack);
}

}  // namespace app
