// The real player given the sample title as a disc image or archive under Xvfb: from each format
// it plays its opening, line-up, show and every page to the last, with the click (the title's
// own, read from the image), and quits. A broken image gets its box, its line and status 1.
#include "e2e/Desktop.h"

#include "support/TitleImages.h"
#include "support/TitleScreens.h"

using namespace e2e;
using namespace titlescreens;

namespace {

class ImageTitleTest : public PlayerDesktopTest {
protected:
    void SetUp() override {
        PlayerDesktopTest::SetUp();
        if (IsSkipped()) return;
        images_ = work_ / "images";
        fs::remove_all(images_);
        fs::create_directories(images_);
        noSystem_ = work_ / "no-system";
        fs::create_directories(noSystem_);
    }
    void TearDown() override {
        PlayerDesktopTest::TearDown();
        fs::remove_all(images_);
    }
    std::vector<std::string> Env(const fs::path& sound) const {
        return {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound.string(),
                "ORVANTIS_SYSTEM_DIR=" + noSystem_.string()};
    }
    fs::path images_, noSystem_;
};

// One format: the file the player is given in the images folder, and how it is made there.
struct Format {
    const char* name;
    const char* given;
    void (*make)(const fs::path& folder);
};

const Format kFormats[] = {
    {"iso", "disc.iso",
     [](const fs::path& d) {
         ASSERT_TRUE(
             titleimages::WriteImage(d / "disc.iso", {"iso9660", "volume-id=SAMPLE"}, titleimages::SampleTitle()));
     }},
    {"cue", "disc.cue",
     [](const fs::path& d) {
         ASSERT_TRUE(
             titleimages::WriteImage(d / "track.iso", {"iso9660", "volume-id=SAMPLE"}, titleimages::SampleTitle()));
         titleimages::WrapRaw(d / "track.iso", d / "disc.bin", d / "disc.cue", false, 150);
         fs::remove(d / "track.iso");
     }},
    {"zip", "disc.zip",
     [](const fs::path& d) {
         ASSERT_TRUE(titleimages::WriteImage(d / "disc.zip", {"zip"}, titleimages::SampleTitle()));
     }},
    {"7z", "disc.7z",
     [](const fs::path& d) {
         ASSERT_TRUE(titleimages::WriteImage(d / "disc.7z", {"7zip"}, titleimages::SampleTitle()));
     }},
};

void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

class EachFormat : public ImageTitleTest, public ::testing::WithParamInterface<Format> {};

}  // namespace

TEST_P(EachFormat, PlaysTheSampleTitleToItsLastPageWithTheClick) {
    const Format& f = GetParam();
    f.make(images_);
    const fs::path sound = work_ / (std::string(f.name) + "-click.raw");
    fs::remove(sound);
    const std::string shot = std::string("image-") + f.name + "-";
    ASSERT_TRUE(StartPlayer({std::string(ORV_RUN_DIR) + "/orvantis", (images_ / f.given).string()}, shot + "player.log",
                            Env(sound)))
        << "no window titled ORVANTIS";
    MoveTo(300, 200);
    ExpectScreen(shot + "1-opening", OpeningScreen());
    ClickAt(300, 200);
    MoveTo(20, 20);
    ExpectScreen(shot + "2-lineup", LineUpScreen(0));
    ClickAt(kLineUpX, kLineUpY);
    ExpectScreen(shot + "3-show-top", ShowTopScreen());
    ClickAt(kBHSViewX, kBHSViewY);
    MoveTo(200, 200);
    ExpectScreen(shot + "4-page-1", PageScreen(1));
    // Every page is read from the image; the screen is compared on the way and at the end.
    for (int n = 2; n <= 12; ++n) {
        ClickAt(200, 200);
        if (n == 6 || n == 12) ExpectScreen(shot + "4-page-" + std::to_string(n), PageScreen(n));
    }
    ClickAt(200, 200);  // the last page is disabled: nothing changes
    ExpectScreen(shot + "4-page-12-again", PageScreen(12));
    QuitWithYes();
    EXPECT_GT(LoudSamples(sound), 1000u) << "no click was heard";
}

INSTANTIATE_TEST_SUITE_P(Images, EachFormat, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& p) {
                             return p.param.name[0] == '7' ? std::string("sevenzip") : std::string(p.param.name);
                         });

TEST_F(ImageTitleTest, AnImageCutShortGetsABoxTheLineAndStatusOne) {
    using namespace titleimages;
    const fs::path image = images_ / "cut.iso";
    ASSERT_TRUE(WriteImage(image, {"iso9660", "volume-id=SAMPLE"}, SampleTitle()));
    fs::resize_file(image, fs::file_size(image) / 2);
    const fs::path log = work_ / "cut-image.log";
    player_ = Spawn({std::string(ORV_RUN_DIR) + "/orvantis", image.string()}, log.string(), -1, "/",
                    {"QT_QPA_PLATFORM=xcb", "ORVANTIS_SYSTEM_DIR=" + noSystem_.string()});
    std::vector<std::string> windows;
    ASSERT_TRUE(WaitFor([&] { return !(windows = Windows()).empty(); })) << "no box";
    ASSERT_EQ(windows.size(), 1u) << "the box only, no main window";
    Shell("import -window root " + (work_ / "cut-image-box.png").string());
    Shell("xdotool windowactivate --sync " + windows[0] + " key Return");
    ASSERT_TRUE(WaitFor([&] { return !PlayerRunning(); })) << "the player did not end";
    ASSERT_TRUE(WIFEXITED(exitStatus_));
    EXPECT_EQ(WEXITSTATUS(exitStatus_), 1);
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string line = "orvantis: \"" + image.string() + "\" cannot be read: the image is cut short: \"";
    EXPECT_NE(text.find(line), std::string::npos) << text;
}
