// The launcher under a real desktop: the program installed as a package lays it out (no title
// beside it, the sample under share/), started with no argument as from the desktop's menu.
// Titles are the sample's files with an opening picture of two known colours each, so that a
// thumbnail in the launcher and the opening screen of the player can be told by their pixels.
#include "e2e/Desktop.h"

#include <algorithm>
#include <optional>

#include "support/TwoColourGif.h"

using namespace e2e;

namespace {

struct Colours {
    std::uint32_t top, bottom;  // 0x00RRGGBB
};

struct Rect {
    int left, top, right, bottom;  // inclusive
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    int CentreX() const { return (left + right) / 2; }
    int CentreY() const { return (top + bottom) / 2; }
};

// Colours that nothing else on the desktop shows.
constexpr Colours kFirst{0x12C45A, 0xC4129A}, kSecond{0x3A5FE1, 0xE1B02C}, kDisc{0x7DE8D0, 0x5A210F},
    kDropped{0xA0F01E, 0x2D1E78};

// A screenshot as 0x00RRGGBB pixels.
struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t At(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
};

// The smallest rectangle holding every pixel of colour, or none.
std::optional<Rect> Extent(const Shot& shot, std::uint32_t colour) {
    int left = shot.width, top = shot.height, right = -1, bottom = -1;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (shot.At(x, y) == colour) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < 0) return std::nullopt;
    return Rect{left, top, right, bottom};
}

class LauncherTest : public PlayerDesktopTest {
protected:
    void SetUp() override {
        PlayerDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        root_ = work_ / "launcher" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root_);
        // The program as a package installs it: bin/ and the sample in share/orvantis/sample.
        const fs::path prefix = root_ / "usr";
        fs::create_directories(prefix / "bin");
        fs::copy_file(fs::path(ORV_RUN_DIR) / "orvantis", prefix / "bin" / "orvantis");
        program_ = (prefix / "bin" / "orvantis").string();
        CopyTitle(prefix / "share" / "orvantis" / "sample");
        // A runtime folder, as a desktop session has, so that Qt has nothing to say about it.
        fs::create_directories(root_ / "runtime");
        fs::permissions(root_ / "runtime", fs::perms::owner_all);
        config_ = root_ / "config";
        media_ = root_ / "media";
        fs::create_directories(media_);
    }

    // The sample's files in dir; with colours, an opening picture of those instead.
    static void CopyTitle(const fs::path& dir, std::optional<Colours> colours = std::nullopt) {
        fs::create_directories(dir);
        const fs::path run = ORV_RUN_DIR;
        fs::copy(run / "Data", dir / "Data", fs::copy_options::recursive);
        fs::copy_file(run / "Orvantis.ini", dir / "Orvantis.ini");
        if (colours) {
            const testsupport::Bytes gif = testsupport::TwoColourGif(colours->top, colours->bottom);
            std::ofstream(dir / "Data" / "Shell00.GDT", std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(gif.data()), static_cast<std::streamsize>(gif.size()));
        }
    }
    void WriteList(const std::string& text) {
        fs::create_directories(config_ / "orvantis");
        std::ofstream(config_ / "orvantis" / "titles.list", std::ios::binary) << text;
    }
    std::string ReadList() {
        std::ifstream in(config_ / "orvantis" / "titles.list", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void TearDown() override {
        if (source_ > 0) {
            kill(source_, SIGTERM);
            waitpid(source_, nullptr, 0);
        }
        PlayerDesktopTest::TearDown();
    }

    // Starts the program as from the menu and waits for the launcher's window.
    bool StartLauncher() {
        player_ = Spawn({program_}, (root_ / "program.log").string(), -1, "/",
                        {"QT_QPA_PLATFORM=xcb", "SDL_AUDIODRIVER=dummy", "LANG=C.UTF-8",
                         "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(), "XDG_CONFIG_HOME=" + config_.string(),
                         "ORVANTIS_MEDIA_ROOTS=" + media_.string()});
        return WaitFor([&] { return !(launcher_ = LauncherWindow()).empty(); });
    }
    std::string LauncherWindow() {
        const std::vector<std::string> w = Words(Shell("xdotool search --onlyvisible --name 'Titles$'"));
        return w.empty() ? std::string() : w[0];
    }
    Shot Take(const std::string& window, const std::string& name) {
        Shot shot;
        const auto pixel = ScreenPixels(window, name);
        const std::string info = Shell("xwininfo -id " + window);
        shot.width = InfoValue(info, "Width: ");
        shot.height = InfoValue(info, "Height: ");
        if (shot.width <= 0 || shot.height <= 0) return {};
        shot.px.resize(static_cast<std::size_t>(shot.width) * shot.height);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const std::uint32_t bgr = pixel(x, y);  // 0x00BBGGRR
                shot.px[static_cast<std::size_t>(y) * shot.width + x] =
                    (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
            }
        return shot;
    }
    // Where the launcher shows the thumbnail of colours: the top colour over the bottom one,
    // each half a thumbnail's height, the same width. None until it is drawn so.
    std::optional<Rect> Thumbnail(const Shot& shot, Colours colours) {
        const std::optional<Rect> top = Extent(shot, colours.top), bottom = Extent(shot, colours.bottom);
        if (!top || !bottom) return std::nullopt;
        if (top->Width() < 150 || top->Height() < 50 || bottom->Height() < 50) return std::nullopt;
        if (std::abs(top->left - bottom->left) > 4 || std::abs(top->right - bottom->right) > 4) return std::nullopt;
        if (bottom->top <= top->bottom || bottom->top > top->bottom + 4) return std::nullopt;
        return Rect{top->left, top->top, top->right, bottom->bottom};
    }
    std::optional<Rect> WaitForThumbnail(Colours colours, const std::string& name) {
        std::optional<Rect> at;
        WaitFor([&] { return (at = Thumbnail(Take(launcher_, name), colours)).has_value(); });
        return at;
    }
    // Waits for the player's window and for its opening screen in colours.
    bool WaitForOpening(Colours colours, const std::string& name) {
        return WaitFor([&] {
            const std::vector<std::string> w = Windows();
            if (w.empty()) return false;
            main_ = w[0];
            const Shot shot = Take(main_, name);
            return shot.width >= 600 && shot.height >= 420 && shot.At(300, 100) == colours.top &&
                   shot.At(300, 320) == colours.bottom;
        });
    }
    // Alt+F4 in the player answered Yes; the launcher comes back.
    void QuitTitle() {
        Shell("xdotool windowactivate --sync " + main_ + " key alt+F4");
        const std::string dialog = WaitForDialog(main_);
        ASSERT_FALSE(dialog.empty()) << "no confirmation box";
        Shell("xdotool windowactivate --sync " + dialog + " key Tab Return");
        ASSERT_TRUE(WaitFor([&] { return Windows().empty(); })) << "the title did not end";
        ASSERT_TRUE(WaitFor([&] { return !(launcher_ = LauncherWindow()).empty(); }))
            << "the launcher did not come back";
        ASSERT_TRUE(PlayerRunning()) << "the program ended with the title";
    }
    // Closing the launcher ends the program, with 0.
    void CloseLauncher() {
        Shell("xdotool windowactivate --sync " + launcher_ + " key alt+F4");
        ASSERT_TRUE(WaitFor([&] { return !PlayerRunning(); })) << "the program did not end";
        ASSERT_TRUE(WIFEXITED(exitStatus_));
        EXPECT_EQ(WEXITSTATUS(exitStatus_), 0);
    }
    void DoubleClick(const std::string& window, int x, int y) {
        Shell("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
              " click --repeat 2 --delay 80 1");
    }
    void Keys(const std::string& keys) { Shell("xdotool windowactivate --sync " + launcher_ + " key " + keys); }
    std::string Log() {
        std::ifstream in(root_ / "program.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root_, config_, media_;
    std::string program_, launcher_;
    pid_t source_ = -1;  // the drag source, a program that outlives its drag
};

}  // namespace

TEST_F(LauncherTest, ListsAddedTitlesAndDiscsWithTheirPicturesAndPlaysOneAfterAnother) {
    const fs::path first = root_ / "titles" / "First", second = root_ / "titles" / "Second";
    CopyTitle(first, kFirst);
    CopyTitle(second, kSecond);
    CopyTitle(media_ / "DISC_THREE", kDisc);
    WriteList("orvantis-titles 1\n" + first.string() + "\n" + second.string() + "\n");
    ASSERT_TRUE(StartLauncher()) << "no launcher window; " << Log();

    const std::optional<Rect> firstAt = WaitForThumbnail(kFirst, "launcher-1-first");
    ASSERT_TRUE(firstAt) << "the first title's thumbnail is not drawn";
    const std::optional<Rect> secondAt = Thumbnail(Take(launcher_, "launcher-1-second"), kSecond);
    const std::optional<Rect> discAt = WaitForThumbnail(kDisc, "launcher-1-disc");
    ASSERT_TRUE(secondAt && discAt) << "a thumbnail is missing";
    EXPECT_LT(firstAt->left, secondAt->left) << "added titles in the order added";
    EXPECT_LT(secondAt->left, discAt->left) << "discs after the added titles";

    // The first by a double click; the title plays in the player's window.
    DoubleClick(launcher_, firstAt->CentreX(), firstAt->CentreY());
    ASSERT_TRUE(WaitForOpening(kFirst, "launcher-2-first-playing")) << "the first title's opening is not on view";
    EXPECT_TRUE(LauncherWindow().empty()) << "the launcher stays on view while a title plays";
    QuitTitle();

    // The second by the keyboard alone.
    Keys("Home Right Return");
    ASSERT_TRUE(WaitForOpening(kSecond, "launcher-3-second-playing")) << "the second title's opening is not on view";
    QuitTitle();
    ASSERT_TRUE(WaitForThumbnail(kFirst, "launcher-4-back")) << "the launcher came back without its thumbnails";
    CloseLauncher();
    EXPECT_EQ(Log(), "") << "nothing to say on standard error";
}

TEST_F(LauncherTest, AFolderDroppedFromAnotherProgramIsAddedAndPlayed) {
    const fs::path dropped = root_ / "Dropped Title";
    CopyTitle(dropped, kDropped);
    ASSERT_TRUE(StartLauncher()) << "no launcher window; " << Log();
    // The file manager's part: a window that drags the folder by the desktop's protocol.
    source_ = Spawn({ORV_DRAG_SOURCE, dropped.string()}, (root_ / "drag-source.log").string(), -1, "/",
                    {"QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + (root_ / "runtime").string()});
    std::string sourceWindow;
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<std::string> w = Words(Shell("xdotool search --onlyvisible --name '^drag source$'"));
        return !w.empty() && !(sourceWindow = w[0]).empty();
    })) << "the drag source did not start";
    const std::string info = Shell("xwininfo -id " + launcher_);
    const int targetX = InfoValue(info, "Absolute upper-left X: ") + InfoValue(info, "Width: ") / 2,
              targetY = InfoValue(info, "Absolute upper-left Y: ") + InfoValue(info, "Height: ") / 2;
    Shell("xdotool mousemove --window " + sourceWindow + " 80 60 mousedown 1");
    // A drag follows the pointer's moves; the target answers each before the drop.
    for (int step = 1; step <= 10; ++step) {
        Shell("xdotool mousemove " + std::to_string(targetX * step / 10) + " " + std::to_string(targetY * step / 10));
        std::this_thread::sleep_for(50ms);
    }
    Shell("xdotool mouseup 1");
    const std::string said = "grep -x -E 'dropped|refused' '" + (root_ / "drag-source.log").string() + "'";
    EXPECT_TRUE(WaitFor([&] { return !Shell(said).empty(); })) << "the drag did not end";
    EXPECT_EQ(Shell(said), "dropped\n") << "the launcher refused the drop";
    ASSERT_TRUE(WaitForOpening(kDropped, "drop-1-playing")) << "the dropped title does not play";
    QuitTitle();
    EXPECT_TRUE(WaitForThumbnail(kDropped, "drop-2-listed")) << "the dropped title is not listed";
    EXPECT_EQ(ReadList(), "orvantis-titles 1\n" + dropped.string() + "\n");
    CloseLauncher();
}

TEST_F(LauncherTest, ADamagedListIsSaidAndTheLauncherOpensWithoutIt) {
    const std::string damaged = "orvantis-titles 1\n/ok/one\nnot a path\n";
    WriteList(damaged);
    ASSERT_TRUE(StartLauncher()) << "no launcher window; " << Log();
    // The sample alone, drawn.
    const Shot shot = Take(launcher_, "damaged-1");
    EXPECT_GT(shot.width, 0);
    EXPECT_TRUE(WaitFor([&] { return Log().find("titles.list") != std::string::npos; })) << Log();
    const std::string log = Log();
    EXPECT_NE(log.find("line 3"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "one line: " << log;
    EXPECT_EQ(ReadList(), damaged) << "the damaged list is left for the user to mend";
    CloseLauncher();
}
