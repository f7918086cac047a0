// title-check: every file the player would read of a title (folder, disc image or archive) and
// what the player makes of each, for title authors and owners before they play a disc.
#include <cstdio>
#include <exception>
#include <map>
#include <string>

#include "app/Loaders.h"
#include "app/Startup.h"
#include "components/IniGT.h"
#include "gif/GIFImage.h"
#include "platform/backend/WaveFile.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"
#include "platform/core/Mount.h"
#include "platform/core/Stream.h"
#include "platform/graphics/Picture.h"
#include "platform/services/Folders.h"
#include "platform/services/TitleSource.h"
#include "tools/GifFile.h"
#include "tools/Tool.h"

namespace tools {

namespace {

using namespace platform;

constexpr const char* kUsage = "title-check PATH [SUBFOLDER]";
// The screens in the order the player first shows them.
constexpr const char* kScreens[] = {"Shell00.GDT", "Shell01.GDT", "LineUp.GDT",
                                    "Shell02.GDT", "HS000.GDT",   "HSCmnt.GDT"};
// The player's INI is named after it, whatever this tool is called.
constexpr const char* kIniName = "Orvantis.ini";

class Report {
public:
    explicit Report(std::string root) : root_(std::move(root)) {}
    // One line for count files: the first one's name below the title (or its full path when it
    // lies elsewhere), and what the player makes of them.
    void Line(const std::string& path, const std::string& what, bool read, std::int64_t count = 1) {
        const std::string name = path.compare(0, root_.size(), root_) == 0 ? path.substr(root_.size()) : path;
        std::printf("%-22s %s\n", name.c_str(), what.c_str());
        files_ += count;
        if (!read) unread_ += count;
    }
    int Finish() const {
        if (unread_ == 0)
            std::printf("all %lld files read\n", static_cast<long long>(files_));
        else
            std::printf("%lld of %lld files do not read\n", static_cast<long long>(unread_),
                        static_cast<long long>(files_));
        return unread_ == 0 ? 0 : 1;
    }

private:
    std::string root_;
    std::int64_t files_ = 0, unread_ = 0;
};

std::string Bytes(std::size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// What LoadGif makes of a screen: its error box, its line on standard error, or its picture.
void CheckScreen(Report& report, const std::string& path) {
    GifFile gif;
    std::size_t size = 0;
    try {
        CheckPresentFileReadable(path);
        if (platform::FileExists(path)) size = ReadWholeFile(path).size();
        ReadGifFile(path, gif);
    } catch (const Exception& e) {
        report.Line(path, std::string("error box: ") + e.what(), false);
        return;
    }
    if (!gif.Loaded()) {
        const std::string detail = gif.lastError == gif::geFileNotFound ? "" : gif::ToText(gif.status);
        const std::string line = app::ScreenLoadLine(path, gif.lastError, detail);
        std::fprintf(stderr, "orvantis-tool title-check: %s\n", line.c_str());
        const std::string named = "screen picture \"" + path + "\" is ";
        report.Line(path, line.substr(line.compare(0, named.size(), named) == 0 ? named.size() : 0), false);
        return;
    }
    // The player shows the first frame as it is stored, which may be smaller than the screen.
    const gif::TGIFFrame* first = gif.image.Frame(1);
    const int w = first ? first->Width : 0, h = first ? first->Height : 0;
    std::string what = Format("GIF %d x %d", w, h);
    if (gif.image.frameCount > 1) what += Format(", %d frames (the first is shown)", gif.image.frameCount);
    if (w != gif.image.screenWidth || h != gif.image.screenHeight)
        what += Format(", on a %d x %d screen", gif.image.screenWidth, gif.image.screenHeight);
    report.Line(path, what + ", " + Bytes(size), true);
}

// What LoadJpeg makes of a page: its picture, or the error box it raises.
void CheckPage(Report& report, const std::string& path) {
    try {
        TPicture picture;
        app::LoadJpeg(path, &picture);
        const std::size_t size = ReadWholeFile(ResolveCaseInsensitive(path)).size();
        report.Line(ResolveCaseInsensitive(path),
                    Format("JPEG %d x %d, %s", picture.Width(), picture.Height(), Bytes(size).c_str()), true);
    } catch (const Exception& e) {
        report.Line(path, std::string("error box: ") + e.what(), false);
    }
}

// Page numbers present in the data folder: HS + at least three digits + .JDT, as the player
// names them (HS0001.JDT is no page).
std::map<std::int64_t, bool> PagesPresent(const TitleSource& source, const std::string& dataRel) {
    std::map<std::int64_t, bool> pages;
    for (const std::string& name : source.List(dataRel)) {
        if (name.size() < 9) continue;
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (upper.compare(0, 2, "HS") != 0 || upper.compare(upper.size() - 4, 4, ".JDT") != 0) continue;
        const std::string digits = upper.substr(2, upper.size() - 6);
        if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::int64_t n = std::stoll(digits);
        if (n >= 1 && n <= INT32_MAX && Format("%.3d", static_cast<int>(n)) == digits) pages[n] = true;
    }
    return pages;
}

void CheckPages(Report& report, const TitleSource& source, const app::TitleFolders& folders, std::int32_t maxPage) {
    // The show always opens on page 1, whatever the count says.
    const std::int64_t last = std::max<std::int64_t>(1, maxPage);
    const std::map<std::int64_t, bool> present = PagesPresent(source, folders.DataDir.substr(source.Root().size()));
    std::int64_t next = 1;                   // the first page not reported yet
    auto missing = [&](std::int64_t upTo) {  // pages next .. upTo are not there
        if (upTo < next) return;
        const std::string first = app::PageFileName(folders, static_cast<std::int32_t>(next));
        if (upTo == next) {
            report.Line(first, "missing: the page shows an error box", false);
        } else {
            report.Line(
                first,
                Format("missing, and every page after it up to HS%.3d.JDT (%lld pages): each shows an error box",
                       static_cast<int>(upTo), static_cast<long long>(upTo - next + 1)),
                false, upTo - next + 1);
        }
    };
    for (const auto& [n, _] : present) {
        if (n > last) break;
        missing(n - 1);
        CheckPage(report, app::PageFileName(folders, static_cast<std::int32_t>(n)));
        next = n + 1;
    }
    missing(last);
}

// The click sound the player opens: the system folder's, else the title's own.
void CheckClick(Report& report, const std::string& root) {
    std::string path = ResolveCaseInsensitive(SystemDir() + "/CLICKWAV.DAT");
    std::string where = "the system folder's";
    if (KindAt(path) == PathKind::None) {
        path = ResolveCaseInsensitive(root + "System/CLICKWAV.DAT");
        where = "the title's own";
    }
    if (KindAt(path) == PathKind::None) {
        report.Line(path, "missing, here and in the system folder: every click is silent", false);
        return;
    }
    try {
        std::vector<std::uint8_t> bytes = ReadWave(path);
        const WaveFormat f = CheckWave(bytes);
        const double frames = static_cast<double>(f.dataBytes) / (f.channels * (f.bitsPerSample / 8));
        report.Line(path,
                    Format("WAVE %d Hz, %d channel%s, %d-bit%s, %.2f s, %s (%s click sound)", f.sampleRate, f.channels,
                           f.channels == 1 ? "" : "s", f.bitsPerSample, f.isFloat ? " float" : "",
                           frames / f.sampleRate, Bytes(bytes.size()).c_str(), where.c_str()),
                    true);
    } catch (const Exception& e) {
        report.Line(path, std::string("plays as silence: ") + e.what(), false);
    }
}

int TitleCheck(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) return UsageError(kUsage);
    const OpenedTitle opened = OpenTitle(args[0], args.size() == 2 ? args[1] : std::string());
    if (!opened.source) {
        std::fprintf(stderr, "orvantis-tool title-check: %s\n", opened.error.c_str());
        return 1;
    }
    const TitleSource& source = *opened.source;
    MountTitle(opened.source);
    SetTitleDir(source.Root());
    const std::string root = source.Root();
    static const char* const kKinds[] = {"folder", "disc image", "archive"};
    std::printf("title %s (%s, \"%s\")\n", root.c_str(), kKinds[static_cast<int>(source.Kind())],
                source.Label().c_str());

    Report report(root);
    // The player's own names: the data folder as LayoutControls finds it, the INI by TIniGT.
    const app::TitleFolders folders = app::FoldersOf(root);
    if (KindAt(folders.DataDir) != PathKind::Folder) report.Line(folders.DataDir, "missing: no title here", false);
    for (const char* screen : kScreens) CheckScreen(report, app::DataFile(folders.DataDir + screen));

    const std::string ini = ResolveCaseInsensitive(root + kIniName);
    components::TIniGT reader(nullptr);
    reader.SetDefaultDir(components::ddNone);
    reader.SetFileName(root + kIniName);
    const std::int32_t maxPage = reader.ReadInteger("VimoShow", "MaxPage", 0);
    try {
        const std::size_t size = ReadWholeFile(ini).size();
        report.Line(ini, Format("[VimoShow] MaxPage=%d, %s", maxPage, Bytes(size).c_str()), true);
    } catch (const EFOpenError&) {
        report.Line(ini, "missing: the show counts 0 pages", false);
    } catch (const Exception& e) {
        report.Line(ini, std::string("does not read (the show counts 0 pages): ") + e.what(), false);
    }
    CheckPages(report, source, folders, maxPage);
    CheckClick(report, root);
    return report.Finish();
}

const bool registered = RegisterCommand(
    {"title-check", kUsage,
     "list every file the player reads of a title (folder, disc image or archive) and what it makes of each; "
     "status 1 when one does not read",
     TitleCheck});

}  // namespace

}  // namespace tools
