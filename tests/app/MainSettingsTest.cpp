// The main window's remembered settings: what the file gives whatever it holds, how the command
// line overrides them for one run, and what a run writes back, on the player itself.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/CommandLine.h"
#include "app/MainSettings.h"
#include "support/ScopedEnv.h"
#include "tests/app/PlayerFixture.h"

using namespace apptest;
using namespace platform;

namespace {

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The settings file of a config folder of the test's own.
class SettingsTest : public PlayerTest {
protected:
    void SetUp() override {
        // The base class picks dir_, so it runs first; the override built from dir_ on the next
        // line would otherwise point at a relative "config".
        PlayerTest::SetUp();
        xdg_.emplace("XDG_CONFIG_HOME", (dir_ / "config").string());
    }
    void TearDown() override {
        xdg_.reset();
        PlayerTest::TearDown();
    }
    fs::path File() const { return dir_ / "config" / "orvantis" / "player.conf"; }
    void WriteSettings(const std::string& text) {
        fs::create_directories(File().parent_path());
        // The temporary stream truncates what an earlier case left and closes at the end of the
        // statement, so the text is complete on disk before it is read.
        std::ofstream(File(), std::ios::binary) << text;
    }
    // The remembered options as the file holds them now.
    DisplayOptions Remembered() { return app::ReadWindowSettings(); }

    // Optional, so that the override can begin once dir_ is known and end before the base class
    // deletes that folder.
    std::optional<testenv::ScopedEnv> xdg_;
};

}  // namespace

TEST_F(SettingsTest, TheFileGivesItsSettingsAndDefaultsForWhatCannotBeRead) {
    struct Case {
        const char* what;
        std::string text;
        DisplayOptions want;
        bool complains;
    };
    // A value that cannot be used costs only its own setting: "scale=17" falls back to 0 while
    // "fill=true" beside it still counts. In the junk line the E is written \x45 because a plain E
    // after \x7f would be read as another hex digit.
    const Case cases[] = {
        {"as written", "scale=3\nfullscreen=true\nfill=true\n", {3, true, true}, false},
        {"0: the largest that fits", "scale=0\nfullscreen=false\nfill=false\n", {0, false, false}, false},
        {"other words for yes and no, CR LF, comments, unknown keys",
         "# mine\r\nfullscreen=yes\r\nfill=1\r\nlater=x\r\n",
         {0, true, true},
         false},
        {"a scale beyond the largest", "scale=17\nfill=true\n", {0, false, true}, true},
        {"a negative scale", "scale=-1\n", {0, false, false}, true},
        {"a word for a flag", "fullscreen=maybe\nscale=2\n", {2, false, false}, true},
        {"a line of junk", "scale=2\n\x7f\x45LF\x02\n", {2, false, false}, true},
        {"empty", "", {0, false, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings(c.text);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Remembered(), c.want);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.complains) {
            EXPECT_NE(err.find("settings file \"" + File().string() + "\""), std::string::npos) << err;
            // Exactly one newline means one complaint per read, and the check above wants the
            // file's full path in it.
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
    // Unlike the "empty" case, the file itself is now missing while its folder stays.
    fs::remove(File());
    testing::internal::CaptureStderr();
    EXPECT_EQ(Remembered(), (DisplayOptions{}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a first run has no file";
}

TEST_F(SettingsTest, WhatIsWrittenReadsBack) {
    for (const DisplayOptions o :
         {DisplayOptions{0, false, false}, DisplayOptions{16, true, false}, DisplayOptions{2, false, true}}) {
        ASSERT_TRUE(app::WriteWindowSettings(o));
        EXPECT_EQ(Remembered(), o);
    }
    // The loop's last value is what the file holds now. A search, not a comparison of the whole
    // text, leaves room for other lines around the three settings.
    EXPECT_NE(Slurp(File()).find("scale=2\nfullscreen=false\nfill=true\n"), std::string::npos) << Slurp(File());
}

// A scale of 0 on the command line means none was asked. A scale alone turns remembered fullscreen
// off, {3, true, true} with 2 giving {2, false, true}, but not when fullscreen is asked too. Fill
// comes from the remembered options in each case.
TEST(WindowSettings, TheCommandLineOverridesForOneRun) {
    struct Case {
        const char* what;
        DisplayOptions remembered;
        int scale;
        bool fullScreen;
        DisplayOptions run;
    };
    const Case cases[] = {
        {"nothing asked", {3, true, true}, 0, false, {3, true, true}},
        {"--scale asks for a window", {3, true, true}, 2, false, {2, false, true}},
        {"--fullscreen", {3, false, false}, 0, true, {3, true, false}},
        {"both", {0, false, true}, 2, true, {2, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::Options line;
        line.scale = c.scale;
        line.fullScreen = c.fullScreen;
        EXPECT_EQ(app::OptionsForRun(c.remembered, line), c.run);
    }
}

// The player on the headless backend, its settings used as the program uses them: a run keeps
// what the user changed, and the next run starts so.
TEST_F(SettingsTest, ARunKeepsWhatTheUserChangedAndTheNextStartsSo) {
    backend.SetScreen({Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1080)});
    WriteSettings("scale=1\nfullscreen=false\nfill=false\n");
    app::Options line;
    line.scale = 2;  // for this run only
    app::UseWindowSettings(backend, line);
    Start();
    EXPECT_EQ(W().Scale(), 2);
    EXPECT_FALSE(W().FullScreen());
    // Both flags start false in the file, and this one key turns on both.
    W().Key(FunctionKey(11), kShift);  // fill, fullscreen
    ASSERT_TRUE(W().FullScreen());
    EXPECT_TRUE(W().CurrentPlacement().Filled());
    // Read while the player is still running, so the change is in the file before Stop(). The
    // scale stays the file's 1 although the window ran at 2.
    EXPECT_EQ(Remembered(), (DisplayOptions{1, true, true})) << "the scale of --scale is not kept";
    Stop();

    app::UseWindowSettings(backend, {});
    Start();
    EXPECT_TRUE(W().FullScreen());
    // Height is the limit: 1080 / 420 * 600 gives 1542.86, rounded to 1543, and (1920 - 1543) / 2
    // gives the left offset 188. The 2 is the largest whole scale that fits, as 3 * 420 exceeds
    // 1080.
    EXPECT_EQ(W().CurrentPlacement(), (Placement{2, {188, 0}, 600, 420, 1543, 1080}));
    W().Key(KeyCode::Escape);
    EXPECT_EQ(W().Scale(), 1) << "the remembered window";
    W().Key(KeyCode::Plus, kCtrl);
    // One step up from scale 1. Leaving fullscreen by Escape is remembered as well, while fill
    // stays on for the next time.
    EXPECT_EQ(Remembered(), (DisplayOptions{2, false, true}));
    Stop();

    app::UseWindowSettings(backend, {});
    Start();
    EXPECT_FALSE(W().FullScreen());
    EXPECT_EQ(W().Scale(), 2);
}
