// `cmake --install` into a prefix of the test's own, then the installed player started as from
// the desktop menu: no argument, no title beside it, no system folder with a click. It must play
// the installed sample, with sound, and every file a desktop needs must be in its place.
#include "e2e/Desktop.h"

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

TEST_F(InstallTest, TheInstalledPlayerPlaysTheInstalledSampleWithSound) {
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

    const fs::path sound = work_ / "installed-click.raw", noSystem = work_ / "no-system";
    fs::remove(sound);
    fs::create_directories(noSystem);
    ASSERT_TRUE(StartPlayer(
        {(prefix / "bin/orvantis").string()}, "installed-player.log",
        {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound.string(), "ORVANTIS_SYSTEM_DIR=" + noSystem.string()}))
        << "no window titled ORVANTIS";
    MoveTo(300, 200);
    ExpectScreen("installed-1-opening", OpeningScreen());
    ClickAt(300, 200);
    MoveTo(20, 20);
    ExpectScreen("installed-2-lineup", LineUpScreen(0));
    QuitWithYes();
    // One press: a 70 ms click, a few hundred loud samples in the sink's file.
    EXPECT_GT(LoudSamples(sound), 100u) << "no click was heard";
}
