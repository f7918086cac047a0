// The screen flow through the real controls, with synthetic mouse input on the headless backend.
#include "tests/app/PlayerFixture.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <stdexcept>

#include "app/Loaders.h"
#include "components/IniGT.h"
#include "platform/core/Consts.h"
#include "platform/graphics/Picture.h"
#include "support/JpegFixtures.h"

using namespace apptest;
using platform::MouseButton;

namespace {

// The visibility flags are each control's own setting, not what the user can see: a visible panel
// may lie wholly beneath another one.
struct FlowState {
    bool openVisible, lineUpVisible, topVisible, viewVisible, commentVisible;
    std::uint8_t showMode;
    std::int32_t pageNo;
};

// Uses EXPECT rather than ASSERT, so one wrong transition reports each differing field and the
// test goes on. Failures point at these lines, not at the caller, so loops add a SCOPED_TRACE.
void ExpectState(app::TFrmMain& f, const FlowState& s) {
    EXPECT_EQ(f.POpen->Visible(), s.openVisible);
    EXPECT_EQ(f.PLineUp->Visible(), s.lineUpVisible);
    EXPECT_EQ(f.HSTop->Visible(), s.topVisible);
    EXPECT_EQ(f.HSView->Visible(), s.viewVisible);
    EXPECT_EQ(f.HSComment->Visible(), s.commentVisible);
    EXPECT_EQ(f.ShowMode, s.showMode);
    EXPECT_EQ(f.PageNo, s.pageNo);
}

// All three layers are visible from the start, the opening on top of the line-up on top of the
// show. Going forward only hides the upper one: a click hides POpen, the line-up button then hides
// PLineUp. ShowMode is already smTop before the show has been reached.
constexpr FlowState kOpening{true, true, true, false, false, app::smTop, 0};
constexpr FlowState kLineUp{false, true, true, false, false, app::smTop, 0};
constexpr FlowState kTop{false, false, true, false, false, app::smTop, 0};
constexpr FlowState kComment{false, false, false, false, true, app::smComment, 0};
// While a page is shown HSTop is hidden too, so the page number is the only part of this state
// that changes from click to click.
FlowState Page(int n) { return {false, false, false, true, false, app::smView, n}; }

// A title file that exists but cannot be opened as a file: a socket bound in its place (file
// permissions do not stop root). The file is put back as the sample has it when this goes.
class UnopenableFile {
public:
    // The socket must exist before Start() or before the click that loads the picture, since the
    // program opens the file only then. The original must be a different file from path, because
    // path is deleted first.
    UnopenableFile(fs::path path, fs::path original) : path_(std::move(path)), original_(std::move(original)) {
        fs::remove(path_);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string p = path_.string();
        // The equal case is refused as well, because the copy below takes size() + 1 bytes to
        // include the terminating null. A 108-byte sun_path, as on Linux, therefore holds at most
        // 107 characters.
        if (p.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + p);
        std::memcpy(address.sun_path, p.c_str(), p.size() + 1);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // bind() is what creates the entry on disk. Opening such an entry as a file fails although
        // a check for its existence succeeds.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot bind a socket at " + p);
    }
    // Closing the descriptor leaves the socket's name in the folder, and copy_file() refuses an
    // existing target by default, so the entry is removed before the copy.
    ~UnopenableFile() {
        if (fd_ >= 0) ::close(fd_);
        fs::remove(path_);
        fs::copy_file(original_, path_);
    }
    // A copy would close the same descriptor and put the file back a second time.
    UnopenableFile(const UnopenableFile&) = delete;
    UnopenableFile& operator=(const UnopenableFile&) = delete;

private:
    fs::path path_, original_;
    // Stays negative until socket() succeeds, so the destructor can tell whether there is a
    // descriptor to close.
    int fd_ = -1;
};

}  // namespace

// One continuous session: each step starts from the state and pointer position left by the step
// before, so steps cannot be reordered or dropped without changing what follows.
TEST_F(PlayerTest, WalkThroughEveryScreenShowsTheTitlesPicturesAndClicks) {
    Start();
    ExpectState(F(), kOpening);
    EXPECT_SCREEN(W(), OpeningScreen());

    EXPECT_TRUE(Click(300, 200)) << "a left press on the opening picture clicks";
    // Only POpen has changed. HSTop still counts as visible, hidden from the user by the line-up
    // in front of it.
    ExpectState(F(), kLineUp);
    EXPECT_EQ(F().POpen->Picture()->Graphic(), nullptr) << "the opening image is released";
    EXPECT_EQ(F().LineUpState, app::lsNormal);
    EXPECT_SCREEN(W(), LineUpScreen(0));

    W().Move(kLineUpX, kLineUpY);
    EXPECT_EQ(F().LineUpState, app::lsHover);
    // The argument picks the look of the line-up button: 0 at rest, 1 pressed, 2 under the
    // pointer.
    EXPECT_SCREEN(W(), LineUpScreen(2));
    EXPECT_TRUE(Press(kLineUpX, kLineUpY));
    EXPECT_EQ(F().LineUpState, app::lsPressed);
    EXPECT_TRUE(F().LineUpPressed);
    EXPECT_SCREEN(W(), LineUpScreen(1));
    // The press only set LineUpPressed and the look. The release inside the button is what opens
    // the show and clears both.
    W().Release(kLineUpX, kLineUpY);
    ExpectState(F(), kTop);
    EXPECT_FALSE(F().LineUpPressed);
    EXPECT_EQ(F().LineUpState, app::lsNormal);
    EXPECT_SCREEN(W(), ShowTopScreen());

    EXPECT_TRUE(Click(kBHSViewX, kBHSViewY));
    ExpectState(F(), Page(1));
    EXPECT_EQ(F().PageCount, 12);
    EXPECT_SCREEN(W(), PageScreen(1));
    // Eleven clicks lead from page 1 to page 12. The view must still be enabled before each of
    // them, so disabling it one page early fails here with the page number in the trace.
    for (int n = 2; n <= 12; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(F().HSView->Enabled());
        EXPECT_TRUE(Click(kPageX, kPageY));
        ExpectState(F(), Page(n));
        EXPECT_SCREEN(W(), PageScreen(n));
    }
    EXPECT_FALSE(F().HSView->Enabled()) << "the click that showed the last page disabled the view";
    EXPECT_FALSE(Click(kPageX, kPageY)) << "a disabled page neither clicks nor steps";
    ExpectState(F(), Page(12));

    // The back button is not part of the disabled view, so it still works on the last page.
    EXPECT_TRUE(Click(kBBackX, kBBackY));
    ExpectState(F(), kTop);
    EXPECT_SCREEN(W(), ShowTopScreen());

    EXPECT_TRUE(Click(kBHSCommentX, kBHSCommentY));
    ExpectState(F(), kComment);
    EXPECT_SCREEN(W(), CommentScreen());

    EXPECT_TRUE(Click(kBBackX, kBBackY));
    // From the comment, as from a page, the first click goes back to the top picture, and only the
    // next one leaves the show.
    ExpectState(F(), kTop);
    EXPECT_TRUE(Click(kBBackX, kBBackY));
    ExpectState(F(), kLineUp);
    W().Move(20, 20);  // over the background: the button at rest
    EXPECT_SCREEN(W(), LineUpScreen(0));

    // The answer is queued before the click, because the box is asked and answered inside the
    // click itself.
    backend.ScriptAnswers({platform::BoxAnswer::No});
    EXPECT_TRUE(Click(kQuitX, kQuitY));
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_EQ(backend.AskedBoxes()[0].text, "終了しますか？");
    EXPECT_EQ(backend.AskedBoxes()[0].caption, "ORVANTIS");
    EXPECT_FALSE(application->Terminated());
    ExpectState(F(), kLineUp);
    EXPECT_SCREEN(W(), LineUpScreen(0));

    backend.ScriptAnswers({platform::BoxAnswer::Yes});
    EXPECT_TRUE(Click(kQuitX, kQuitY));
    // The recorded boxes add up over the test: the one answered No is still counted.
    EXPECT_EQ(Boxes(), 2u);
    EXPECT_TRUE(application->Terminated());
}

// A held button hides itself, so the expected screen is the resting one with the covered part of
// the picture beneath put over it. The numbers given to Put are the target position, the source
// position and the size.
TEST_F(PlayerTest, PressedButtonsShowTheirParentsPictureBeneath) {
    Start();
    Click(300, 200);
    // BQuitLineUp held: the line-up background's pressed face.
    Press(kQuitX, kQuitY);
    EXPECT_FALSE(F().BQuitLineUp->Visible());
    EXPECT_SCREEN(W(), LineUpScreen(0).Put(Ref("Shell01.GDT"), 516, 351, 516, 351, 71, 57));
    // Still held, but 200 pixels away in both directions. The button takes its face back at once,
    // without waiting for the release.
    W().Move(kQuitX - 200, kQuitY - 200);
    EXPECT_TRUE(F().BQuitLineUp->Visible()) << "dragged off: the button face again";
    W().Release(kQuitX - 200, kQuitY - 200);  // outside: no quit
    EXPECT_EQ(Boxes(), 0u);
    EXPECT_TRUE(F().BQuitLineUp->Visible());
    W().Move(20, 20);

    Click(kLineUpX, kLineUpY);
    Press(kBHSViewX, kBHSViewY);
    // The source position differs from the target because HS000 does not start at the window's
    // corner: 38 - 4 = 34 and 358 - 295 = 63. The comment button gives the same offset, 307 - 273
    // = 34.
    EXPECT_SCREEN(W(), ShowTopScreen().Put(Ref("HS000.GDT"), 38, 358, 4, 295, 163, 22));
    W().Move(5, 5);  // dragged off: the button face again
    EXPECT_TRUE(F().BHSView->Visible());
    EXPECT_SCREEN(W(), ShowTopScreen());
    W().Release(5, 5);
    ExpectState(F(), kTop);

    Press(kBHSCommentX, kBHSCommentY);
    EXPECT_SCREEN(W(), ShowTopScreen().Put(Ref("HS000.GDT"), 307, 358, 273, 295, 184, 22));
    W().Release(kBHSCommentX, kBHSCommentY);
    Press(kBBackX, kBBackY);
    // PBack is put whole at the button's position, unlike the other held faces, which are cut from
    // a larger picture.
    EXPECT_SCREEN(W(), CommentScreen().Put("PBack", 513, 281));
    W().Release(kBBackX, kBBackY);
    // The button is never released, so the quit box is not asked.
    Press(kQuitX, kQuitY);
    EXPECT_SCREEN(W(), ShowTopScreen().Put(Ref("Shell02.GDT"), 516, 351, 516, 351, 71, 57));
}

// The view is disabled on the click for which PageNo + 1 equals PageCount, an equality and not a
// limit. With MaxPage=5 clicks 1 to 4 show pages 2 to 5, and the fourth disables the view. With a
// count of 0 or 1 no page after the first can match, so stepping goes on.
TEST_F(PlayerTest, PageCountDecidesWhereTheViewStops) {
    struct Case {
        const char* ini;
        std::int32_t pageCount;
        int clicks;    // clicks on the page after opening the view
        int lastPage;  // page shown after them
        bool enabledAfter;
    };
    // In the last row eleven clicks reach page 12 and the twelfth is ignored, which leaves the
    // page number equal to the count.
    const Case cases[] = {
        {"[VimoShow]\r\nMaxPage=5\r\n", 5, 6, 5, false},  // the 5th click finds the view disabled
        {"[VimoShow]\r\nMaxPage=2\r\n", 2, 1, 2, false},
        {"[VimoShow]\r\nMaxPage=1\r\n", 1, 1, 2, true},         // 1 + 1 never equals 1: HS002 is asked for
        {"[VimoShow]\r\nOther=3\r\n", 0, 1, 2, true},           // key missing: 0
        {"", 0, 2, 3, true},                                    // file empty
        {"[VimoShow]\r\nMaxPage=\"2\"\r\n", 2, 1, 2, false},    // quotes around the value
        {"[VimoShow]\r\nMaxPage='12'\r\n", 12, 12, 12, false},  // no click asks for HS013
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        // The file must be in place before the view is opened, which is when the count is read.
        WriteIni(c.ini);
        Start();
        ToShowTop();
        Click(kBHSViewX, kBHSViewY);
        EXPECT_EQ(F().PageCount, c.pageCount);
        for (int i = 0; i < c.clicks; ++i) Click(kPageX, kPageY);
        EXPECT_EQ(F().PageNo, c.lastPage);
        EXPECT_EQ(F().HSView->Enabled(), c.enabledAfter);
        EXPECT_SCREEN(W(), PageScreen(c.lastPage));
        // Back, and in again: page 1, enabled.
        Click(kBBackX, kBBackY);
        ExpectState(F(), kTop);
        Click(kBHSViewX, kBHSViewY);
        ExpectState(F(), Page(1));
        // Opening the view enables it again. Without that, a view once disabled on its last page
        // would be stuck on page 1.
        EXPECT_TRUE(F().HSView->Enabled());
        EXPECT_EQ(Boxes(), 0u);
        // Ends this round's program, so the next row starts with a new form whose count and page
        // number are 0 again.
        application.reset();
    }
}

// Click() returning false stands for no click sound. The page number is checked as well, since
// silence alone would not show that the page stayed.
TEST_F(PlayerTest, DisabledLastPageGivesNoSoundAndBackStartsAgainAtPageOne) {
    WriteIni("[VimoShow]\r\nMaxPage=5\r\n");
    Start();
    ToShowTop();
    Click(kBHSViewX, kBHSViewY);
    for (int n = 2; n <= 5; ++n) EXPECT_TRUE(Click(kPageX, kPageY));
    ExpectState(F(), Page(5));
    EXPECT_FALSE(F().HSView->Enabled());
    EXPECT_FALSE(Click(kPageX, kPageY));
    ExpectState(F(), Page(5));
    Click(kBBackX, kBBackY);
    ExpectState(F(), kTop);
    // A changed count counts from the next opening, read after page 1.
    WriteIni("[VimoShow]\r\nMaxPage=2\r\n");
    // The count was 5 before. Were it kept from the first opening, page 2 would leave the view
    // enabled.
    Click(kBHSViewX, kBHSViewY);
    EXPECT_EQ(F().PageCount, 2);
    Click(kPageX, kPageY);
    ExpectState(F(), Page(2));
    EXPECT_FALSE(F().HSView->Enabled());
}

// The same spot is clicked twice, with different results: the first click leaves the page for the
// top picture, the second leaves the show.
TEST_F(PlayerTest, TwoBackClicksFromAPageReachTheLineUp) {
    Start();
    ToShowTop();
    Click(kBHSViewX, kBHSViewY);
    Click(kPageX, kPageY);
    ExpectState(F(), Page(2));
    Click(kBBackX, kBBackY);
    ExpectState(F(), kTop);
    EXPECT_SCREEN(W(), ShowTopScreen());
    Click(kBBackX, kBBackY);
    ExpectState(F(), kLineUp);
    EXPECT_EQ(F().LineUpState, app::lsNormal);
}

// Sends the raw sequence of press, release, double-click press, release. The first press goes from
// page 1 to 2, and the second must count as a press of its own to reach page 3.
TEST_F(PlayerTest, ADoubleClickOnAPageStepsTwoPages) {
    Start();
    ToShowTop();
    Click(kBHSViewX, kBHSViewY);
    W().Click(kPageX, kPageY);
    W().DoubleClick(kPageX, kPageY);  // the second press of a double click
    W().Release(kPageX, kPageY);
    ExpectState(F(), Page(3));
}

// While the button is held, the look follows whether the pointer is inside, and LineUpPressed
// survives the way out and back. Only the place of the release matters, so leaving in between does
// not cancel the click.
TEST_F(PlayerTest, LineUpDragOffAndBackThenReleaseOpensTheShow) {
    Start();
    Click(300, 200);
    Press(kLineUpX, kLineUpY);
    EXPECT_EQ(F().LineUpState, app::lsPressed);
    W().Move(100, 100);  // off the button, still held: captured moves
    EXPECT_EQ(F().LineUpState, app::lsHover);
    EXPECT_SCREEN(W(), LineUpScreen(2));
    // The button is 208 x 157 pixels at (168, 63). Both edges are included in the test, so 376 is
    // inside although the last drawn column is 375, and 377 is the first outside.
    W().Move(168 + 208, 63 + 157);  // the far edges count as inside
    EXPECT_EQ(F().LineUpState, app::lsPressed);
    W().Move(168 + 209, 63 + 157);
    EXPECT_EQ(F().LineUpState, app::lsHover);
    W().Move(kLineUpX, kLineUpY);
    EXPECT_EQ(F().LineUpState, app::lsPressed);
    EXPECT_SCREEN(W(), LineUpScreen(1));
    W().Release(kLineUpX, kLineUpY);
    ExpectState(F(), kTop);
}

// A release outside does not clear LineUpPressed. The flag then acts without a mouse button: the
// button looks pressed under the pointer, and the next click on the background opens the show.
TEST_F(PlayerTest, LineUpReleasedOutsideStaysPressedUntilABackgroundClick) {
    Start();
    Click(300, 200);
    Press(kLineUpX, kLineUpY);
    W().Move(100, 100);
    W().Release(100, 100);
    ExpectState(F(), kLineUp);
    EXPECT_TRUE(F().LineUpPressed);
    EXPECT_EQ(F().LineUpState, app::lsHover) << "the look stays until the pointer crosses the background";
    // One pixel is enough. It is the background receiving a move that resets the look, not the
    // distance.
    W().Move(101, 100);
    EXPECT_EQ(F().LineUpState, app::lsNormal);
    EXPECT_SCREEN(W(), LineUpScreen(0));
    W().Move(kLineUpX, kLineUpY);  // no button held, yet pressed
    EXPECT_EQ(F().LineUpState, app::lsPressed);
    EXPECT_SCREEN(W(), LineUpScreen(1));
    W().Move(100, 100);
    // The click makes no sound, yet it opens the show, because the background's release looks at
    // the same flag as the button's.
    EXPECT_FALSE(Click(50, 300)) << "the background makes no sound";
    ExpectState(F(), kTop);
    EXPECT_FALSE(F().LineUpPressed);
}

// The counterpart of the test above: the same click, but with LineUpPressed false.
TEST_F(PlayerTest, APlainClickOnTheLineUpBackgroundDoesNothing) {
    Start();
    Click(300, 200);
    W().Move(50, 300);
    EXPECT_FALSE(Click(50, 300)) << "the background makes no sound";
    ExpectState(F(), kLineUp);
    EXPECT_FALSE(F().LineUpPressed);
    // The show's pictures are loaded on the first entry to the show, so an empty picture here
    // means that no entry was even tried.
    EXPECT_EQ(F().PVimoShow->Picture()->Graphic(), nullptr) << "the show's pictures are not read";
    EXPECT_SCREEN(W(), LineUpScreen(0));
}

// The line-up must be hidden only after both pictures have loaded. Each is made to fail in turn,
// since the second failing comes after the first has already succeeded.
TEST_F(PlayerTest, AShowPictureThatCannotBeReadLeavesTheUserOnTheLineUpWithTheBox) {
    for (const char* name : {"Shell02.GDT", "HS000.GDT"}) {
        SCOPED_TRACE(name);
        const UnopenableFile unopenable(Data(name), kRun / "Data" / name);
        Start();
        Click(300, 200);
        // Boxes recorded in the first round remain, so the check is for one more box and not for a
        // total.
        const std::size_t boxes = Boxes();
        Click(kLineUpX, kLineUpY);
        ASSERT_EQ(Boxes(), boxes + 1);
        EXPECT_NE(backend.AskedBoxes().back().text.find(name), std::string::npos) << backend.AskedBoxes().back().text;
        ExpectState(F(), kLineUp);
        // The failed click must not leave the flag set, or a later click on the background would
        // try to open the show again.
        EXPECT_FALSE(F().LineUpPressed);
        EXPECT_EQ(F().LineUpState, app::lsNormal);
        // Cleared although the load failed.
        EXPECT_FALSE(F().LineUp->Busy());
        EXPECT_SCREEN(W(), LineUpScreen(0));
        // The program goes before the socket does: the file is put back only when unopenable is
        // destroyed at the end of the round.
        application.reset();
    }
}

// The press handler takes either mouse button, the release handler only the left one. A right
// click therefore sets LineUpPressed and leaves it set, and a left click on the background then
// opens the show.
TEST_F(PlayerTest, RightPressOnLineUpClicksAndLooksPressedButItsReleaseDoesNothing) {
    Start();
    Click(300, 200);
    EXPECT_TRUE(Press(kLineUpX, kLineUpY, MouseButton::Right));
    EXPECT_EQ(F().LineUpState, app::lsPressed);
    W().Release(kLineUpX, kLineUpY, MouseButton::Right);
    ExpectState(F(), kLineUp);
    EXPECT_TRUE(F().LineUpPressed);
    W().Move(50, 300);
    EXPECT_EQ(F().LineUpState, app::lsNormal);
    W().Move(kLineUpX, kLineUpY);
    EXPECT_EQ(F().LineUpState, app::lsPressed);
    W().Move(50, 300);
    Click(50, 300);
    ExpectState(F(), kTop);
}

// The line-up button is the exception. The opening picture, the quit button and the show's buttons
// ignore the right button altogether.
TEST_F(PlayerTest, RightPressOnOtherButtonsGivesNeitherSoundNorAction) {
    Start();
    EXPECT_FALSE(Press(300, 200, MouseButton::Right));
    W().Release(300, 200, MouseButton::Right);
    ExpectState(F(), kOpening);
    Click(300, 200);
    EXPECT_FALSE(Press(kQuitX, kQuitY, MouseButton::Right));
    EXPECT_TRUE(F().BQuitLineUp->Visible()) << "only the left button presses a button";
    W().Release(kQuitX, kQuitY, MouseButton::Right);
    EXPECT_EQ(Boxes(), 0u);
    Click(kLineUpX, kLineUpY);
    EXPECT_FALSE(Press(kBHSViewX, kBHSViewY, MouseButton::Right));
    W().Release(kBHSViewX, kBHSViewY, MouseButton::Right);
    ExpectState(F(), kTop);
}

// The hover look ends when the background receives a move, not when the button loses the pointer.
// Leaving the window or moving onto the quit button sends the background nothing, so the look
// stays.
TEST_F(PlayerTest, HoverLooksFollowThePointerAndLeavingTheWindowKeepsHover) {
    Start();
    Click(300, 200);
    W().Move(kLineUpX, kLineUpY);
    EXPECT_EQ(F().LineUpState, app::lsHover);
    W().Leave();
    EXPECT_EQ(F().LineUpState, app::lsHover);
    EXPECT_SCREEN(W(), LineUpScreen(2));
    W().Move(kQuitX, kQuitY);  // over the quit button: neither handler, look unchanged
    EXPECT_EQ(F().LineUpState, app::lsHover);
    W().Move(20, 20);
    EXPECT_EQ(F().LineUpState, app::lsNormal);
}

TEST_F(PlayerTest, BackFromTheShowTopShowsTheLineUpAtRestAndReusesTheShowPictures) {
    Start();
    ToShowTop();
    Click(kBBackX, kBBackY);
    ExpectState(F(), kLineUp);
    W().Move(20, 20);
    EXPECT_SCREEN(W(), LineUpScreen(0));
    // Read once: gone from disk, still shown on the second entry.
    fs::remove(Data("Shell02.GDT"));
    // With both files gone a second read would have nothing to show. The proof is the screen, not
    // a count of boxes, as a missing title picture can pass in silence.
    fs::remove(Data("HS000.GDT"));
    Click(kLineUpX, kLineUpY);
    ExpectState(F(), kTop);
    EXPECT_SCREEN(W(), ShowTopScreen());
}

TEST_F(PlayerTest, CommentIsReadOnceAndKeptWhenHidden) {
    Start();
    ToShowTop();
    Click(kBHSCommentX, kBHSCommentY);
    ExpectState(F(), kComment);
    fs::remove(Data("HSCmnt.GDT"));
    Click(kBBackX, kBBackY);
    ExpectState(F(), kTop);
    // A control without a picture has width 0, as the opening has when its file is missing, so a
    // width of 206 shows that the picture was not released.
    EXPECT_EQ(F().HSComment->Width(), 206) << "hidden, picture kept";
    Click(kBHSCommentX, kBHSCommentY);
    ExpectState(F(), kComment);
    EXPECT_SCREEN(W(), CommentScreen());
}

// Whether to load is decided by the picture being empty, not by a note that loading was tried. A
// broken file still switches to the comment screen, with only the background to see, and each
// later entry tries again.
TEST_F(PlayerTest, CommentLoadIsRetriedWhileItsPictureIsEmpty) {
    Damage("HSCmnt.GDT");
    Start();
    ToShowTop();
    Click(kBHSCommentX, kBHSCommentY);
    ExpectState(F(), kComment);
    EXPECT_EQ(Boxes(), 0u) << "a broken GIF gives no message";
    EXPECT_TRUE(F().HSComment->Picture()->Bitmap()->Empty());
    EXPECT_SCREEN(W(), ShowBackground());
    Click(kBBackX, kBBackY);
    // The damaged file is still there, so the copy has to be allowed to overwrite it.
    fs::copy_file(kRun / "Data" / "HSCmnt.GDT", Data("HSCmnt.GDT"), fs::copy_options::overwrite_existing);
    Click(kBHSCommentX, kBHSCommentY);
    EXPECT_SCREEN(W(), CommentScreen());
}

TEST_F(PlayerTest, PagesAreReadAgainEveryTime) {
    Start();
    ToShowTop();
    Click(kBHSViewX, kBHSViewY);
    EXPECT_SCREEN(W(), PageScreen(1));
    Click(kBBackX, kBBackY);
    // The page number stays 1 while the picture of page 7 appears, which a picture kept from the
    // first opening could not do.
    fs::copy_file(Data("HS007.JDT"), Data("HS001.JDT"), fs::copy_options::overwrite_existing);
    Click(kBHSViewX, kBHSViewY);
    ExpectState(F(), Page(1));
    EXPECT_SCREEN(W(), PageScreen(7));
}

TEST_F(PlayerTest, MissingShell01ShowsTheOpeningPictureOnTheLineUpSilently) {
    fs::remove(Data("Shell01.GDT"));
    Start();
    Click(300, 200);
    ExpectState(F(), kLineUp);
    EXPECT_EQ(Boxes(), 0u);
    // Shell00 is put over the whole expected screen and so hides the button and the quit button
    // already drawn there. Both are put again on top, in that order.
    EXPECT_SCREEN(W(), LineUpScreen(0)
                           .Put("Shell00.GDT", 0, 0)
                           .Put(Ref("LineUp.GDT"), 168, 63, 0, 0, 208, 157)
                           .Put("BQuitLineUp", 516, 351));
}

TEST_F(PlayerTest, MissingShell00LeavesTheOpeningEmptyOverTheBareLineUp) {
    fs::remove(Data("Shell00.GDT"));
    Start();
    EXPECT_EQ(Boxes(), 0u);
    // The panel is visible but covers nothing, so what lies beneath it shows through.
    EXPECT_EQ(F().POpen->Width(), 0);
    EXPECT_EQ(F().POpen->Height(), 0);
    EXPECT_TRUE(F().POpen->Visible());
    // No picture is loaded yet: only the embedded buttons show, the line-up's quit button over
    // the show's, whose panels paint no background of their own.
    EXPECT_SCREEN(W(), Screen()
                           .Put("BBack", 513, 281)
                           .Put("BHSView", 38, 358)
                           .Put("BHSComment", 307, 358)
                           .Put("BQuitLineUp", 516, 351));
}

// The page is loaded before anything else changes: the view is not shown, the count not read and
// the page number not set until it has succeeded. A failure therefore needs nothing undone.
TEST_F(PlayerTest, MissingFirstPageShowsTheErrorAndStaysOnTheTopPicture) {
    fs::remove(Data("HS001.JDT"));
    Start();
    ToShowTop();
    EXPECT_TRUE(Click(kBHSViewX, kBHSViewY));
    ASSERT_EQ(Boxes(), 1u);
    const auto& box = backend.AskedBoxes()[0];
    EXPECT_NE(box.text.find(Data("HS001.JDT").string()), std::string::npos) << box.text;
    EXPECT_EQ(box.caption, "ORVANTIS");
    EXPECT_EQ(box.buttons, platform::BoxButtons::Ok);
    EXPECT_EQ(box.icon, platform::BoxIcon::Error);
    ExpectState(F(), kTop);
    EXPECT_TRUE(F().HSView->Enabled());
    EXPECT_EQ(F().PageCount, 0) << "not read";
    EXPECT_SCREEN(W(), ShowTopScreen());
    // A button left busy would spoil the second click below.
    EXPECT_FALSE(F().BHSView->Busy());
    // The button works again.
    fs::copy_file(kRun / "Data" / "HS001.JDT", Data("HS001.JDT"));
    Click(kBHSViewX, kBHSViewY);
    ExpectState(F(), Page(1));
}

// Unlike a broken GIF, a broken page does raise a box. The old page stays, but the enabled state
// is decided before loading: with MaxPage=3 the step from page 2 finds 2 + 1 = 3 and disables the
// view, and the failure does not enable it again.
TEST_F(PlayerTest, BrokenPageWhileSteppingKeepsThePageShown) {
    struct Case {
        const char* ini;
        bool enabledAfter;
    };
    const Case cases[] = {
        {"[VimoShow]\r\nMaxPage=12\r\n", true},
        {"[VimoShow]\r\nMaxPage=3\r\n", false},  // the failed page was to be the last: disabled before loading
    };
    Damage("HS003.JDT");
    std::size_t boxes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        WriteIni(c.ini);
        Start();
        ToShowTop();
        Click(kBHSViewX, kBHSViewY);
        Click(kPageX, kPageY);
        EXPECT_EQ(Boxes(), boxes);
        Click(kPageX, kPageY);
        // The counter runs across both rounds, because the recorded boxes outlive each round's
        // program.
        ASSERT_EQ(Boxes(), ++boxes);
        EXPECT_EQ(backend.AskedBoxes().back().caption, "ORVANTIS");
        ExpectState(F(), Page(2));
        EXPECT_EQ(F().HSView->Enabled(), c.enabledAfter);
        EXPECT_SCREEN(W(), PageScreen(2));
        application.reset();
    }
}

// The failures come at different points: opening the file, recognising it, decoding it, or coping
// with the size it declares. Each must leave the same state and screen, so a half-loaded picture
// may never reach the control.
TEST_F(PlayerTest, APageThatFailsAtAnyPointLeavesWhatAPageThatCannotBeReadLeaves) {
    using namespace jpegfixtures;
    const auto write = [](Bytes b) {
        // Captures the bytes by copy, because the returned function is called long after the
        // argument of write() is gone.
        return [b](const fs::path& p) {
            std::ofstream(p, std::ios::binary)
                .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        };
    };
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> put;
    };
    const Case cases[] = {
        {"a folder",
         [](const fs::path& p) {
             // The file has to go first, since create_directory() cannot replace it.
             fs::remove(p);
             fs::create_directory(p);
         }},
        {"no JPEG", write({'n', 'o', ' ', 'J', 'P', 'E', 'G'})},
        // The header reads; the decoding fails at its first scan.
        {"no quantisation table", write(WithoutQuantTables(Flat(460, 345, Colour::Rgb, false)))},
        {"65500 x 65500", write(DeclaringSize(Flat(64, 64, Colour::Rgb, false), 65500, 65500))},
        {"progressive CMYK declaring 11585 x 11585",
         write(DeclaringSize(Flat(64, 64, Colour::Cmyk, true), 11585, 11585))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Opening the page view on a page 1 that fails: the show stays on its top picture.
        const std::size_t before = Boxes();
        c.put(Data("HS001.JDT"));
        Start();
        ToShowTop();
        Click(kBHSViewX, kBHSViewY);
        ASSERT_EQ(Boxes(), before + 1);
        EXPECT_NE(LastBox().find(Data("HS001.JDT").string()), std::string::npos) << LastBox();
        ExpectState(F(), kTop);
        EXPECT_TRUE(F().HSView->Enabled());
        EXPECT_EQ(F().PageCount, 0) << "not read";
        EXPECT_SCREEN(W(), ShowTopScreen());
        // What is on screen is what acts: the top picture, on which a click does nothing.
        Click(kPageX, kPageY);
        // Had the hidden view become active in spite of the failure, this click would have tried
        // to step to page 2 and changed the state or asked another box.
        ExpectState(F(), kTop);
        EXPECT_EQ(Boxes(), before + 1);
        // Stepping from page 2 onto a page 3 that fails: page 2 stays, on screen too.
        Restore("HS001.JDT");
        c.put(Data("HS003.JDT"));
        Click(kBHSViewX, kBHSViewY);
        Click(kPageX, kPageY);
        Click(kPageX, kPageY);
        ASSERT_EQ(Boxes(), before + 2);
        EXPECT_NE(LastBox().find(Data("HS003.JDT").string()), std::string::npos) << LastBox();
        ExpectState(F(), Page(2));
        EXPECT_SCREEN(W(), PageScreen(2));
        Click(kBBackX, kBBackY);
        ExpectState(F(), kTop);
        EXPECT_SCREEN(W(), ShowTopScreen());
        // A folder left here would make the next row's ofstream fail to open, which it does
        // without an exception, and the row would test the folder again.
        Restore("HS003.JDT");
        Stop();
    }
}

// A missing Shell01.GDT passes in silence, but one that exists and cannot be opened is reported.
// The opening is hidden all the same, unlike the line-up, which stays when the show's pictures
// fail.
TEST_F(PlayerTest, UnreadableGifReachesTheErrorBoxNamingTheFile) {
    const UnopenableFile unopenable(Data("Shell01.GDT"), kRun / "Data" / "Shell01.GDT");
    Start();
    Click(300, 200);
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_NE(backend.AskedBoxes()[0].text.find("Shell01.GDT"), std::string::npos) << backend.AskedBoxes()[0].text;
    EXPECT_FALSE(F().POpen->Visible());
    EXPECT_FALSE(F().POpen->Busy());
}

// One name is changed to upper case and one to lower, so folding in a single direction would not
// be enough. A missing Shell00 gives no message, which is why the opening is compared on screen.
TEST_F(PlayerTest, DataFileNamesMatchIgnoringCase) {
    fs::rename(Data("Shell00.GDT"), Data("SHELL00.GDT"));
    fs::rename(Data("HS001.JDT"), Data("hs001.jdt"));
    Start();
    EXPECT_SCREEN(W(), OpeningScreen());
    ToShowTop();
    Click(kBHSViewX, kBHSViewY);
    ExpectState(F(), Page(1));
    EXPECT_EQ(Boxes(), 0u);
}

// The number is filled with zeros up to three digits and never cut: 1 becomes 001, 1000 stays
// 1000.
TEST(PageFileName, ThreeDigitsAreAMinimumNotALimit) {
    // Both folders end in a slash, so the file name is simply appended to the second one.
    const app::TitleFolders folders{"/title/", "/title/Data/"};
    struct Case {
        std::int32_t n;
        const char* name;
    };
    for (const Case& c : {Case{1, "/title/Data/HS001.JDT"}, Case{12, "/title/Data/HS012.JDT"},
                          Case{123, "/title/Data/HS123.JDT"}, Case{1000, "/title/Data/HS1000.JDT"}}) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(app::PageFileName(folders, c.n), c.name);
    }
}

// Called directly and not through a click, so the exception reaches the test instead of becoming a
// message box.
TEST_F(PlayerTest, ShowPageAsksForTheNumberedFile) {
    Start();
    ToShowTop();
    for (int n : {123, 1000}) {
        SCOPED_TRACE(n);
        try {
            F().ShowPage(n);
            ADD_FAILURE() << "no such page";
        } catch (const platform::EFOpenError& e) {
            EXPECT_NE(std::string(e.what()).find(app::PageFileName(F().Folders, n)), std::string::npos) << e.what();
        }
        // The number is set only after a page has loaded, so a failed call leaves the value from
        // before.
        EXPECT_EQ(F().PageNo, 0);
    }
}
