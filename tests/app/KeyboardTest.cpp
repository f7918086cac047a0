// The keyboard and the wheel on the real player (headless backend): each key clicks the control
// a reader would click for it, through the controls' own mouse rules, and nothing when that
// control is hidden, covered or disabled, while a button is held or while a box is open.
#include <string>
#include <vector>

#include "tests/app/PlayerFixture.h"

using namespace apptest;
using namespace platform;

namespace {

enum class At { Opening, LineUp, Top, Page1, LastPage, Comment };

const char* Name(At at) {
    switch (at) {
        case At::Opening: return "opening";
        case At::LineUp: return "line-up";
        case At::Top: return "show top";
        case At::Page1: return "page 1";
        case At::LastPage: return "page 2";  // the last one: "MaxPage=2"
        case At::Comment: return "comment";
    }
    return "?";
}

struct KeyPress {
    const char* name;
    KeyCode key;
    unsigned shift;
};
constexpr KeyPress kReturnKey{"Return", KeyCode::Return, 0}, kSpaceKey{"Space", KeyCode::Space, 0},
    kRightKey{"Right", KeyCode::Right, 0}, kPageDownKey{"PageDown", KeyCode::PageDown, 0},
    kBackspaceKey{"Backspace", KeyCode::Backspace, 0}, kLeftKey{"Left", KeyCode::Left, 0},
    kCtrlQKey{"Ctrl+Q", LetterKey('Q'), kCtrl};
// Keys that mean nothing to the player, and the action keys with other modifiers.
constexpr KeyPress kIdle[] = {{"Escape", KeyCode::Escape, 0},
                              {"Tab", KeyCode::Tab, 0},
                              {"Up", KeyCode::Up, 0},
                              {"Down", KeyCode::Down, 0},
                              {"Q", LetterKey('Q'), 0},
                              {"Alt+Right", KeyCode::Right, kAlt},
                              {"Ctrl+Right", KeyCode::Right, kCtrl},
                              {"Alt+Ctrl+Q", LetterKey('Q'), kCtrl | kAlt},
                              {"F1", FunctionKey(1), 0}};
// The page view's own keys: nothing on the other screens.
constexpr KeyPress kPageKeys[] = {{"PageUp", KeyCode::PageUp, 0}, {"Home", KeyCode::Home, 0}, {"End", KeyCode::End, 0}};

class KeyboardTest : public PlayerTest {
protected:
    // A fresh program on the given screen, with every mouse event of the clickable controls logged
    // ("BBack down", "BBack up") before their handlers run.
    void StartAt(At at, int maxPage = 2) {
        application.reset();
        WriteIni("[VimoShow]\r\nMaxPage=" + std::to_string(maxPage) + "\r\n");
        Start();
        if (at != At::Opening) W().Click(300, 200);
        if (at != At::Opening && at != At::LineUp) W().Click(kLineUpX, kLineUpY);
        if (at == At::Page1 || at == At::LastPage) W().Click(kBHSViewX, kBHSViewY);
        if (at == At::LastPage) W().Click(kPageX, kPageY);
        if (at == At::Comment) W().Click(kBHSCommentX, kBHSCommentY);
        log_.clear();
        for (controls::TImagePanel* c : {F().POpen, F().PLineUp, F().LineUp, F().BQuitLineUp, F().BQuitVimoShow,
                                         F().BBack, F().BHSView, F().BHSComment, F().HSView}) {
            const std::string name = c->Name();
            TMouseEvent down = c->OnMouseDown, up = c->OnMouseUp;
            c->OnMouseDown = TMouseEvent([this, name, down](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
                log_.push_back(name + " down");
                if (down) down(s, b, sh, x, y);
            });
            c->OnMouseUp = TMouseEvent([this, name, up](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
                log_.push_back(name + " up");
                if (up) up(s, b, sh, x, y);
            });
        }
        boxes_ = Boxes();
    }
    // The screen now, as StartAt names them (or "?").
    std::string Screen() {
        if (F().POpen->Visible()) return Name(At::Opening);
        if (F().PLineUp->Visible()) return Name(At::LineUp);
        if (F().HSTop->Visible()) return Name(At::Top);
        if (F().HSComment->Visible()) return Name(At::Comment);
        if (F().HSView->Visible() && F().PageNo == 1) return Name(At::Page1);
        if (F().HSView->Visible() && F().PageNo == 2) return "page 2";
        return "?";
    }
    std::string Log() const {
        std::string s;
        for (const std::string& e : log_) s += (s.empty() ? "" : ", ") + e;
        return s;
    }

    std::vector<std::string> log_;
    std::size_t boxes_ = 0;
};

}  // namespace

TEST_F(KeyboardTest, EachKeyClicksTheControlOnViewOrDoesNothing) {
    struct Case {
        At at;
        KeyPress press;
        const char* log;  // the mouse events the key caused
        const char* then;
        bool box;  // the quit confirmation was asked (and answered No)
    };
    std::vector<Case> cases;
    for (const KeyPress& forward : {kReturnKey, kSpaceKey, kRightKey, kPageDownKey}) {
        cases.push_back({At::Opening, forward, "POpen down, POpen up", "line-up", false});
        cases.push_back({At::LineUp, forward, "LineUp down, LineUp up", "show top", false});
        cases.push_back({At::Top, forward, "BHSView down, BHSView up", "page 1", false});
        cases.push_back({At::Page1, forward, "HSView down, HSView up", "page 2", false});
        cases.push_back({At::LastPage, forward, "", "page 2", false});  // the page is disabled
        cases.push_back({At::Comment, forward, "", "comment", false});
    }
    for (const KeyPress& back : {kBackspaceKey, kLeftKey}) {
        cases.push_back({At::Opening, back, "", "opening", false});  // the back button is covered
        cases.push_back({At::LineUp, back, "", "line-up", false});
        cases.push_back({At::Top, back, "BBack down, BBack up", "line-up", false});
        cases.push_back({At::Comment, back, "BBack down, BBack up", "show top", false});
    }
    cases.push_back({At::Page1, kBackspaceKey, "BBack down, BBack up", "show top", false});
    cases.push_back({At::LastPage, kBackspaceKey, "BBack down, BBack up", "show top", false});
    // In the page view Left turns back a page, and stays on page 1; no control is clicked.
    cases.push_back({At::Page1, kLeftKey, "", "page 1", false});
    cases.push_back({At::LastPage, kLeftKey, "", "page 1", false});
    cases.push_back({At::Opening, kCtrlQKey, "", "opening", false});  // no quit button on view
    cases.push_back({At::LineUp, kCtrlQKey, "BQuitLineUp down, BQuitLineUp up", "line-up", true});
    cases.push_back({At::Top, kCtrlQKey, "BQuitVimoShow down, BQuitVimoShow up", "show top", true});
    cases.push_back({At::Page1, kCtrlQKey, "BQuitVimoShow down, BQuitVimoShow up", "page 1", true});
    cases.push_back({At::Comment, kCtrlQKey, "BQuitVimoShow down, BQuitVimoShow up", "comment", true});

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.press.name) + " on the " + Name(c.at));
        StartAt(c.at);
        W().Key(c.press.key, c.press.shift);
        EXPECT_EQ(Log(), c.log);
        EXPECT_EQ(Screen(), c.then);
        ASSERT_EQ(Boxes() - boxes_, c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(backend.AskedBoxes().back().text, "終了しますか？");
        }
        EXPECT_FALSE(application->Terminated());
    }
    for (At at : {At::Opening, At::LineUp, At::Top, At::Page1, At::LastPage, At::Comment}) {
        StartAt(at);
        std::vector<KeyPress> idle(std::begin(kIdle), std::end(kIdle));
        if (at != At::Page1 && at != At::LastPage) idle.insert(idle.end(), std::begin(kPageKeys), std::end(kPageKeys));
        for (const KeyPress& p : idle) {
            SCOPED_TRACE(std::string(p.name) + " on the " + Name(at));
            W().Key(p.key, p.shift);
            EXPECT_EQ(Log(), "");
            EXPECT_EQ(Screen(), Name(at));
        }
        EXPECT_EQ(Boxes(), boxes_);
    }
}

TEST_F(KeyboardTest, AKeyPlaysTheClickSoundAndShowsTheSameScreenAsAClick) {
    StartAt(At::Comment);
    WaitSilent();
    W().Key(KeyCode::Backspace);
    EXPECT_EQ(F().MP->Mode(), mpPlaying) << "the press of the key's click plays the click sound";
    EXPECT_SCREEN(W(), ShowTopScreen());
    W().Key(KeyCode::Left);
    W().Move(20, 20);
    EXPECT_SCREEN(W(), LineUpScreen(0));
    W().Key(KeyCode::Space);
    EXPECT_SCREEN(W(), ShowTopScreen());
    W().Key(KeyCode::Return);
    EXPECT_SCREEN(W(), PageScreen(1));
    // Ctrl+Q answered Yes ends the program like the quit button.
    backend.ScriptAnswers({BoxAnswer::Yes});
    W().Key(LetterKey('Q'), kCtrl);
    EXPECT_TRUE(application->Terminated());
}

TEST_F(KeyboardTest, AKeyQueuedWhileThePageLoadsFindsThePanelBusy) {
    StartAt(At::Page1, 12);
    // Both arrive before the first one is handled: the second is handled in the pump that runs
    // after the first page turn, while the page is busy. Its press gets the event (the click
    // sound) and nothing more, as a second click would.
    W().QueueKey(KeyCode::Right);
    W().QueueKey(KeyCode::Right);
    backend.ProcessMessages();
    EXPECT_EQ(Log(), "HSView down, HSView up, HSView down");
    EXPECT_EQ(F().PageNo, 2);
    W().Key(KeyCode::Right);
    EXPECT_EQ(F().PageNo, 3) << "idle again, the next key turns the page";
}

TEST_F(KeyboardTest, NoKeyReachesTheScreenWhileABoxIsOpenOrAButtonIsHeld) {
    backend.PumpInBoxes(true);  // input queued before a box is handled while it is open
    StartAt(At::LineUp);
    backend.ScriptAnswers({BoxAnswer::No});
    W().QueueKey(LetterKey('Q'), kCtrl);
    W().QueueKey(KeyCode::Right);
    W().QueueKey(KeyCode::Backspace);
    backend.ProcessMessages();
    EXPECT_EQ(Boxes() - boxes_, 1u);
    EXPECT_EQ(Log(), "BQuitLineUp down, BQuitLineUp up") << "Right went to the quit box, not to the line-up";
    EXPECT_EQ(Screen(), "line-up");

    // An error box: page 2 is damaged; Backspace pressed meanwhile is not a click on "もどる".
    Damage("HS002.JDT");
    StartAt(At::Page1);
    W().QueueKey(KeyCode::Right);
    W().QueueKey(KeyCode::Backspace);
    backend.ProcessMessages();
    ASSERT_EQ(Boxes() - boxes_, 1u);
    EXPECT_EQ(backend.AskedBoxes().back().icon, BoxIcon::Error);
    EXPECT_EQ(Log(), "HSView down, HSView up");
    EXPECT_EQ(Screen(), "page 1");
    W().Key(KeyCode::Backspace);
    EXPECT_EQ(Screen(), "show top") << "with the box closed, keys work again";

    // A mouse button held on the page: the key would be mixed into that press.
    W().Key(KeyCode::Return);
    log_.clear();
    W().Press(kPageX, kPageY);
    W().Key(KeyCode::Right);
    W().Key(KeyCode::Backspace);
    EXPECT_EQ(Log(), "HSView down");
    W().Release(kPageX, kPageY);
    EXPECT_EQ(Log(), "HSView down, HSView up");
}

TEST_F(KeyboardTest, TheWheelDownOverAPageTurnsItAndNothingElseDoes) {
    StartAt(At::Top);
    W().Wheel(kPageX, kPageY, -120);
    W().Wheel(kBHSViewX, kBHSViewY, -120);
    EXPECT_EQ(Log(), "") << "the top picture is no page";
    W().Key(KeyCode::Return);
    log_.clear();
    WaitSilent();
    W().Wheel(kPageX, kPageY, -120);
    EXPECT_EQ(F().MP->Mode(), mpPlaying);
    EXPECT_EQ(Log(), "HSView down, HSView up");
    EXPECT_EQ(Screen(), "page 2");
    log_.clear();
    W().Wheel(kBBackX, kBBackY, -120);
    W().Wheel(kQuitX, kQuitY, -240);
    EXPECT_EQ(Log(), "") << "over the buttons";
    EXPECT_EQ(Screen(), "page 2");
    // The last page is disabled: the wheel finds nothing there, as a click does.
    W().Wheel(kPageX, kPageY, -120);
    EXPECT_EQ(Log(), "");
}

// Left, PageUp and the wheel turned up go back a page, Home and End to the first and the last;
// going back lets the page be clicked again where the last page had disabled it.
TEST_F(KeyboardTest, PageKeysTurnBackAndJumpWithinThePageView) {
    constexpr int kWheelUp = -1;  // the wheel turned up over the page, in place of a key
    struct Case {
        int maxPage;
        int from;
        int input;     // a KeyCode, or kWheelUp
        int page;      // PageNo after it (0: the top picture)
        bool enabled;  // HSView takes clicks
    };
    auto key = [](KeyCode k) { return static_cast<int>(k); };
    const int left = key(KeyCode::Left), up = key(KeyCode::PageUp), home = key(KeyCode::Home), end = key(KeyCode::End),
              back = key(KeyCode::Backspace);
    const Case kCases[] = {
        // clang-format off
        {5, 1, left,     1, true},   // page 1 stays page 1
        {5, 1, up,       1, true},
        {5, 1, kWheelUp, 1, true},
        {5, 3, left,     2, true},
        {5, 3, up,       2, true},
        {5, 3, kWheelUp, 2, true},
        {5, 5, left,     4, true},   // the last page had disabled the view
        {5, 5, up,       4, true},
        {5, 5, kWheelUp, 4, true},
        {5, 3, home,     1, true},
        {5, 5, home,     1, true},
        {5, 1, end,      5, false},  // reaching the last page disables, as a click there does
        {5, 3, end,      5, false},
        {5, 5, end,      5, false},
        {0, 3, end,      3, true},   // no page count: no last page to go to
        {0, 3, left,     2, true},
        {1, 2, end,      1, true},   // beyond the count, the last page is back
        {5, 3, back,     0, true},   // Backspace: the top picture, as the back button
        // clang-format on
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("MaxPage=" + std::to_string(c.maxPage) + ", page " + std::to_string(c.from) + ", input " +
                     std::to_string(c.input));
        StartAt(At::Page1, c.maxPage);
        for (int p = 1; p < c.from; ++p) W().Click(kPageX, kPageY);
        ASSERT_EQ(F().PageNo, c.from);
        WaitSilent();
        if (c.input == kWheelUp)
            W().Wheel(kPageX, kPageY, 120);
        else
            W().Key(static_cast<KeyCode>(c.input));
        EXPECT_EQ(F().PageNo, c.page);
        EXPECT_EQ(F().HSView->Enabled(), c.enabled);
        EXPECT_EQ(F().ShowMode, c.page == 0 ? app::smTop : app::smView);
        if (c.page != 0) EXPECT_SCREEN(W(), PageScreen(c.page));
        // A turn clicks, but a click may be over once a page has loaded on a busy machine: only
        // the silence of a key that turns nothing is certain.
        if (c.page == c.from) {
            EXPECT_EQ(F().MP->Mode(), mpStopped) << "no turn, no click";
        }
        EXPECT_EQ(Boxes(), boxes_);
    }
}

TEST_F(KeyboardTest, BackFromTheLastPageClicksForwardAgainAndAFailedTurnChangesNothing) {
    StartAt(At::LastPage);  // MaxPage=2: page 2 disabled the view
    log_.clear();
    W().Click(kPageX, kPageY);
    EXPECT_EQ(Log(), "") << "disabled";
    W().Key(KeyCode::PageUp);
    ASSERT_EQ(F().PageNo, 1);
    W().Click(kPageX, kPageY);
    EXPECT_EQ(Log(), "HSView down, HSView up");
    EXPECT_EQ(F().PageNo, 2);
    EXPECT_FALSE(F().HSView->Enabled()) << "the last page again";

    // Page 1 cannot be read now: the box names it, page 2 stays with the view as it was.
    Damage("HS001.JDT");
    W().Key(KeyCode::Left);
    ASSERT_EQ(Boxes() - boxes_, 1u);
    EXPECT_EQ(backend.AskedBoxes().back().icon, BoxIcon::Error);
    EXPECT_EQ(F().PageNo, 2);
    EXPECT_FALSE(F().HSView->Enabled());
    EXPECT_SCREEN(W(), PageScreen(2));

    // The wheel up elsewhere than over the page, and on the top picture, turns nothing.
    Restore("HS001.JDT");
    W().Wheel(kBBackX, kBBackY, 120);
    EXPECT_EQ(F().PageNo, 2);
    W().Key(KeyCode::Backspace);
    W().Wheel(kPageX, kPageY, 120);
    EXPECT_EQ(F().ShowMode, app::smTop);
    EXPECT_TRUE(F().HSTop->Visible());
}
