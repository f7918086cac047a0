// The Qt window's keyboard: real key events, as Qt delivers them to the window, reach the form as
// the key codes it acts on, once per press.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

#include "platform/backend/qt/QtBackend.h"

using namespace platform;

namespace {

// Only key calls are recorded, in order of arrival. The other callbacks ignore their arguments, so
// mouse, wheel and paint traffic during the test cannot change the counts it checks.
struct Keys : HostWindowClient {
    std::vector<std::pair<KeyCode, unsigned>> got;  // key, shift
    void HostMouse(MouseAction, MouseButton, unsigned, int, int) override {}
    void HostKey(KeyCode key, unsigned shift) override { got.emplace_back(key, shift); }
    void HostWheel(int, unsigned, int, int) override {}
    void HostPaint(const TRect&) override {}
    bool HostCloseRequest() override { return false; }
};

// The window's widget: the one top-level widget the backend made.
QWidget* TheWindow() {
    // With no widget or more than one the result is null, so the test stops at its ASSERT_NE
    // instead of sending keys to a guessed widget.
    const QWidgetList all = QApplication::topLevelWidgets();
    return all.size() == 1 ? all.front() : nullptr;
}

// sendEvent delivers before it returns, so the events can live on the stack and Keys::got can be
// checked right after the call. The repeat flag goes on the release as well, because Qt marks both
// halves of a repeat.
void Press(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(w, &release);
}

}  // namespace

TEST(QtKeys, KeysReachTheFormAsTheirCodesAndAHeldKeyActsOnce) {
    qt::QtBackend backend;
    Keys keys;
    // Declared after backend and keys, so it is destroyed first, while both still exist.
    const std::unique_ptr<HostWindow> window = backend.CreateHostWindow(keys);
    window->SetFixedClientSize(600, 420, true, false);
    window->Show();
    backend.ProcessMessages();
    QWidget* w = TheWindow();
    ASSERT_NE(w, nullptr);

    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        KeyCode want;
        unsigned wantShift;
    };
    // The keypad row checks that Enter arrives as Return and that KeypadModifier adds nothing to
    // the shift state.
    const Case cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, KeyCode::Return, 0},
        {"Enter", Qt::Key_Enter, Qt::KeypadModifier, KeyCode::Return, 0},
        {"Space", Qt::Key_Space, Qt::NoModifier, KeyCode::Space, 0},
        {"Right", Qt::Key_Right, Qt::NoModifier, KeyCode::Right, 0},
        {"Left", Qt::Key_Left, Qt::NoModifier, KeyCode::Left, 0},
        {"PageDown", Qt::Key_PageDown, Qt::NoModifier, KeyCode::PageDown, 0},
        {"PageUp", Qt::Key_PageUp, Qt::NoModifier, KeyCode::PageUp, 0},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, KeyCode::Backspace, 0},
        {"Ctrl+Q", Qt::Key_Q, Qt::ControlModifier, LetterKey('Q'), kCtrl},
        {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier, KeyCode::Right, kShift},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keys.got.clear();
        Press(w, c.key, c.modifiers);
        // This has to be an ASSERT because got[0] is read next. A count of one also shows that the
        // release reported no key of its own.
        ASSERT_EQ(keys.got.size(), 1u);
        EXPECT_EQ(keys.got[0].first, c.want);
        EXPECT_EQ(keys.got[0].second, c.wantShift);
        // Held down: the repeats the window system sends act not at all.
        for (int i = 0; i < 3; ++i) Press(w, c.key, c.modifiers, true);
        // Three repeats are six more events, and the count must still be the one from the first
        // press.
        EXPECT_EQ(keys.got.size(), 1u);
    }
}
