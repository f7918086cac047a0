// The real player given a title folder under Xvfb: a title spelled as on an old disc plays its own
// pictures, pages and click; a folder without a title is refused with a box, a line and status 1.
#include "e2e/Desktop.h"

#include <cctype>

#include "support/TitleScreens.h"

using namespace e2e;
using namespace titlescreens;

namespace {

// Both tests hand the player noSystem_, which holds no files, as its system folder, so nothing a
// title lacks can be supplied from there.
class TitleFolderTest : public PlayerDesktopTest {
protected:
    void SetUp() override {
        PlayerDesktopTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so it has to be checked here
        // before work_ is used.
        if (IsSkipped()) return;
        noSystem_ = work_ / "no-system";
        fs::create_directories(noSystem_);
    }
    // SDL's disk driver writes the played samples to a file, which lets the test measure the click
    // without sound hardware.
    std::vector<std::string> Env(const fs::path& sound) const {
        return {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound.string(),
                "ORVANTIS_SYSTEM_DIR=" + noSystem_.string()};
    }
    fs::path noSystem_;
};

// The title's own opening is the sample's show background, and its three pages are the
// sample's last three in reverse: what the player shows can only have come from this folder.
constexpr int kTitlePages = 3;
// Pages 1, 2 and 3 map to sample pages 12, 11 and 10.
int SamplePageOf(int n) { return 13 - n; }

}  // namespace

TEST_F(TitleFolderTest, ATitleInCapitalsPlaysItsOwnOpeningPagesAndClick) {
    const fs::path title = work_ / "disc";
    fs::remove_all(title);
    fs::create_directories(title / "DATA");
    fs::create_directories(title / "SYSTEM");
    const fs::path data = kRun / "Data";
    // Shell02.GDT is stored as the opening under another name, and the loop below copies it again
    // under its own name in capitals.
    fs::copy_file(data / "Shell02.GDT", title / "DATA" / "SHELL00.GDT");
    for (const char* name : {"Shell01.GDT", "LineUp.GDT", "Shell02.GDT", "HS000.GDT", "HSCmnt.GDT"}) {
        std::string upper = name;
        // std::toupper is undefined for a negative char, hence the cast to unsigned char first.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        fs::copy_file(data / name, title / "DATA" / upper);
    }
    for (int n = 1; n <= kTitlePages; ++n)
        fs::copy_file(data / PageName(SamplePageOf(n)), title / "DATA" / PageName(n));
    // The temporary stream is closed at the end of the statement, so the settings are on disk
    // before the player starts.
    std::ofstream(title / "ORVANTIS.INI", std::ios::binary) << "[VimoShow]\r\nMaxPage=3\r\n";
    fs::copy_file(kRun / "System" / "CLICKWAV.DAT", title / "SYSTEM" / "CLICKWAV.DAT");

    const fs::path sound = work_ / "title-click.raw";
    // An older recording must go first, or its samples could be counted as this run's click.
    fs::remove(sound);
    ASSERT_TRUE(StartPlayer({std::string(ORV_RUN_DIR) + "/orvantis", title.string()}, "title-player.log", Env(sound)))
        << "no window titled ORVANTIS";
    MoveTo(300, 200);
    ExpectScreen("title-1-opening", Screen().Put("Shell02.GDT", 0, 0));
    ClickAt(300, 200);
    MoveTo(20, 20);
    ExpectScreen("title-2-lineup", LineUpScreen(0));
    ClickAt(kLineUpX, kLineUpY);
    ExpectScreen("title-3-show-top", ShowTopScreen());
    ClickAt(kBHSViewX, kBHSViewY);
    MoveTo(200, 200);
    for (int n = 1; n <= kTitlePages; ++n) {
        // Page 1 is already up after the click on the view button; only pages 2 and 3 need a click
        // of their own.
        if (n > 1) ClickAt(200, 200);
        ExpectScreen("title-4-page-" + std::to_string(n), ShowBackground().Put(PageName(SamplePageOf(n)), 34, 63));
    }
    ClickAt(200, 200);  // its MaxPage is 3: the last page stays
    ExpectScreen("title-5-last-page", ShowBackground().Put(PageName(SamplePageOf(kTitlePages)), 34, 63));
    QuitWithYes();
    EXPECT_GT(LoudSamples(sound), 1000u) << "no click was heard";
}

TEST_F(TitleFolderTest, AFolderWithoutATitleGetsABoxTheLineAndStatusOne) {
    const fs::path empty = work_ / "no-title";
    fs::remove_all(empty);
    fs::create_directories(empty / "Data");
    const fs::path log = work_ / "no-title.log";
    // Spawned directly, as StartPlayer expects the main window, which must not appear here.
    player_ = Spawn({std::string(ORV_RUN_DIR) + "/orvantis", empty.string()}, log.string(), -1, "/",
                    {"QT_QPA_PLATFORM=xcb", "ORVANTIS_SYSTEM_DIR=" + noSystem_.string()});
    std::vector<std::string> windows;
    // The condition also stores the window list, so the checks below see the same list that ended
    // the wait.
    ASSERT_TRUE(WaitFor([&] { return !(windows = Windows()).empty(); })) << "no box";
    ASSERT_EQ(windows.size(), 1u) << "the box only, no main window";
    Shell("import -window root " + (work_ / "no-title-box.png").string());
    const std::string info = Shell("xwininfo -id " + windows[0]);
    EXPECT_NE(InfoValue(info, "Width:"), 600) << "not the player's window";
    Shell("xdotool windowactivate --sync " + windows[0] + " key Return");
    ASSERT_TRUE(WaitFor([&] { return !PlayerRunning(); })) << "the player did not end";
    // The status is only read once the player has ended. A player killed by a signal fails here,
    // before WEXITSTATUS is taken from a status that has none.
    ASSERT_TRUE(WIFEXITED(exitStatus_));
    EXPECT_EQ(WEXITSTATUS(exitStatus_), 1);
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The message shows the folder with a slash that the argument did not have, so the expected
    // text adds it.
    const std::string line = "orvantis: no title in \"" + empty.string() + "/\": its data folder \"" + empty.string() +
                             "/Data/\" has no opening picture \"Shell00.GDT\"\n";
    EXPECT_NE(text.find(line), std::string::npos) << text;
}
