#include "app/Startup.h"

#include <filesystem>
#include <system_error>

#include "app/Layout.h"
#include "platform/forms/Forms.h"
#include "platform/services/Folders.h"

namespace app {

using namespace platform;
namespace fs = std::filesystem;

std::string ExeDir;
std::string DataDir;

void InitStartup() {
    ExeDir = ApplicationDir();
    DataDir = ResolveCaseInsensitive(ExeDir + "Data/");
}

namespace {
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool HasDataFolder(const std::string& dir) { return IsFolder(ResolveCaseInsensitive(dir + "Data")); }
}  // namespace

TitleArgument TitleFolderOf(const std::string& title) {
    std::error_code ec;
    const fs::file_status st = fs::status(title, ec);
    if (title.empty() || !fs::exists(st)) return {{}, "no folder " + Quoted(title)};
    if (!fs::is_directory(st)) return {{}, Quoted(title) + " is not a folder"};
    std::string dir = fs::absolute(title, ec).lexically_normal().string();
    if (dir.empty()) return {{}, "cannot find the folder " + Quoted(title) + ": " + ec.message()};
    if (dir.back() != '/') dir += '/';
    return {dir, {}};
}

std::string DefaultTitleDir(const std::string& exeDir) {
    if (exeDir.empty() || HasDataFolder(exeDir)) return {};
    std::string sample = (fs::path(exeDir) / ORV_SAMPLE_FROM_BIN).lexically_normal().string();
    if (sample.back() != '/') sample += '/';
    return HasDataFolder(sample) ? sample : std::string();
}

std::string MissingTitle() {
    if (!IsFolder(DataDir)) return "no title in " + Quoted(ExeDir) + ": it has no data folder \"Data\"";
    std::error_code ec;
    if (!fs::exists(DataFile(DataDir + "Shell00.GDT"), ec))
        return "no title in " + Quoted(ExeDir) + ": its data folder " + Quoted(DataDir) +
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
    return Application->MessageBox("終了しますか？", Application->Title(),
                                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL) == IDYES;
}

}  // namespace app
