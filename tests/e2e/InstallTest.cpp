// `cmake --install` into a prefix of the test's own, then the installed player started as from
// the desktop menu: no argument, no title beside it, no system folder with a click. Its launcher
// must list the installed sample and play it, with sound, and every file a desktop needs must be
// in its place.
#include "e2e/Desktop.h"

#include <map>

#include "support/TitleScreens.h"

using namespace e2e;
using namespace titlescreens;

namespace {

class InstallTest : public PlayerDesktopTest {};

// Width and height from a PNG file's header chunk; 0, 0 when it is no PNG.
std::pair<int, int> PngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    if (!in || h[1] != 'P' || h[2] != 'N' || h[3] != 'G' || h[12] != 'I' || h[13] != 'H') return {0, 0};
    auto be32 = [&](int at) { return h[at] << 24 | h[at + 1] << 16 | h[at + 2] << 8 | h[at + 3]; };
    return {be32(16), be32(20)};
}

}  // namespace

TEST_F(InstallTest, TheInstalledPlayerLaunchesTheInstalledSampleWithSound) {
    const fs::path prefix = work_ / "prefix";
    fs::remove_all(prefix);
    const std::string install = std::string(ORV_CMAKE_COMMAND) + " --install " + ORV_BINARY_DIR + " --prefix " +
                                prefix.string() + " >" + (work_ / "install.log").string() + " 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << "see " << (work_ / "install.log");

    for (const char* file :
         {"bin/orvantis", "bin/orvantis-tool", "share/applications/orvantis.desktop",
          "share/icons/hicolor/scalable/apps/orvantis.svg", "share/man/man1/orvantis.1.gz",
          "share/man/man1/orvantis-tool.1.gz", "share/doc/orvantis/LICENSE", "share/doc/orvantis/copyright",
          "share/orvantis/sample/Data/Shell00.GDT", "share/orvantis/sample/Data/HS012.JDT",
          "share/orvantis/sample/Orvantis.ini", "share/orvantis/sample/System/CLICKWAV.DAT"})
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    for (int size : {48, 64, 128, 256}) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_EQ(PngSize(prefix / "share/icons/hicolor" / dir / "apps/orvantis.png"), std::make_pair(size, size))
            << dir;
    }
    if (OnPath("desktop-file-validate")) {
        const std::string check =
            "desktop-file-validate " + (prefix / "share/applications/orvantis.desktop").string() + " 2>&1";
        EXPECT_EQ(Shell(check), "") << "the desktop entry";
    }
    EXPECT_EQ(Shell((prefix / "bin/orvantis-tool").string() + " --help").rfind("usage: orvantis-tool", 0), 0u);
    // The man page names the sample where this install put it.
    const std::string man = Shell("zcat " + (prefix / "share/man/man1/orvantis.1.gz").string());
    EXPECT_NE(man.find((prefix / "share/orvantis/sample").string()), std::string::npos);
    EXPECT_EQ(man.find("ORV_INSTALLED_SAMPLE"), std::string::npos);

    // The menu entry passes a chosen file or folder ("Open with"), offers itself for folders,
    // disc images and zip archives, and names the class the program's windows carry.
    std::ifstream entryFile(prefix / "share/applications/orvantis.desktop");
    std::map<std::string, std::string> entry;
    for (std::string line; std::getline(entryFile, line);)
        if (const std::size_t eq = line.find('='); eq != std::string::npos)
            entry[line.substr(0, eq)] = line.substr(eq + 1);
    EXPECT_EQ(entry["Exec"], "orvantis %f");
    for (const char* type : {"inode/directory;", "application/x-cd-image;", "application/x-cue;", "application/zip;"})
        EXPECT_NE(entry["MimeType"].find(type), std::string::npos) << type << " in " << entry["MimeType"];
    // The windows' icon and class, as the window manager sees them: both windows carry the
    // program's icon, and their class is the one the entry names.
    auto iconAndClass = [&](const std::string& window) {
        std::string said;
        WaitFor([&] {
            said = Shell("xprop -id " + window + " _NET_WM_ICON WM_CLASS");
            return said.find("Icon (48 x 48)") != std::string::npos;
        });
        EXPECT_NE(said.find("Icon (48 x 48)"), std::string::npos) << "no icon: " << said.substr(0, 200);
        EXPECT_NE(said.find("WM_CLASS(STRING) = \"" + entry["StartupWMClass"] + "\""), std::string::npos) << said;
    };

    const fs::path sound = work_ / "installed-click.raw", noSystem = work_ / "no-system",
                   config = work_ / "installed-config";
    fs::remove(sound);
    fs::remove_all(config);
    fs::create_directories(noSystem);
    // From the menu the program opens its launcher, which lists the installed sample; Return
    // plays it in a child process of the same program.
    player_ = Spawn(
        {(prefix / "bin/orvantis").string()}, (work_ / "installed-player.log").string(), -1, "/",
        {"QT_QPA_PLATFORM=xcb", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound.string(),
         "ORVANTIS_SYSTEM_DIR=" + noSystem.string(), "XDG_CONFIG_HOME=" + config.string(), "ORVANTIS_MEDIA_ROOTS="});
    std::string launcher;
    auto findLauncher = [&] {
        const std::vector<std::string> w = Words(Shell("xdotool search --onlyvisible --name 'Titles$'"));
        if (w.empty()) return false;
        launcher = w[0];
        return true;
    };
    ASSERT_TRUE(WaitFor(findLauncher)) << "no launcher window";
    iconAndClass(launcher);
    Shell("xdotool windowactivate --sync " + launcher + " key Return");
    ASSERT_TRUE(WaitFor([&] { return !Windows().empty(); })) << "no window titled ORVANTIS";
    main_ = Windows()[0];
    iconAndClass(main_);
    Shell("xdotool windowactivate --sync " + main_);
    MoveTo(300, 200);
    ExpectScreen("installed-1-opening", OpeningScreen());
    ClickAt(300, 200);
    MoveTo(20, 20);
    ExpectScreen("installed-2-lineup", LineUpScreen(0));
    // Quit answered Yes: back in the launcher; closing it ends the program with 0.
    Shell("xdotool windowactivate --sync " + main_ + " key alt+F4");
    const std::string dialog = WaitForDialog(main_);
    ASSERT_FALSE(dialog.empty()) << "no confirmation box";
    Shell("xdotool windowactivate --sync " + dialog + " key Tab Return");
    ASSERT_TRUE(WaitFor([&] { return Windows().empty(); })) << "the title did not end";
    ASSERT_TRUE(WaitFor(findLauncher)) << "the launcher did not come back";
    Shell("xdotool windowactivate --sync " + launcher + " key alt+F4");
    ASSERT_TRUE(WaitFor([&] { return !PlayerRunning(); })) << "the program did not end";
    ASSERT_TRUE(WIFEXITED(exitStatus_));
    EXPECT_EQ(WEXITSTATUS(exitStatus_), 0);
    // One press: a 70 ms click, a few hundred loud samples in the sink's file.
    EXPECT_GT(LoudSamples(sound), 100u) << "no click was heard";
}
