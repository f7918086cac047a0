// A form's window at an integer scale and fullscreen, on the headless backend's screen: the
// scale chosen at start, the window's place, the zoom and fullscreen keys and what they leave
// to the form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/forms/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "support/HeadlessApp.h"

using namespace platform;

namespace {

constexpr FrameMargins kFrame{1, 23, 1, 4};  // as openbox draws one
constexpr TColor kRed = RGB(255, 0, 0);

// A windowless control that fills itself with one colour.
class TFill : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    void Paint() override {
        Canvas()->SetBrushColor(kRed);
        Canvas()->FillRect(ClientRect());
    }
};

// A 600 x 420 black form with a red 10 x 10 square at (100, 50), shown on screen with options.
class ScaledWindowTest : public testsupport::HeadlessAppTest {
protected:
    void Open(const ScreenArea& screen, DisplayOptions options) {
        backend.SetScreen(screen);
        backend.SetFrame(kFrame);
        backend.SetDisplayOptions(options);
        NewForm(600, 420);
        form->SetColor(clBlack);
        form->SetBorderStyle(bsSingle);
        form->SetPosition(poScreenCenter);
        auto* square = TComponent::Make<TFill>(*form);
        square->SetParent(form);
        square->SetBounds(100, 50, 10, 10);
        form->OnKeyDown = TKeyEvent([this](TObject*, std::uint16_t& key, TShiftState) { keys.push_back(key); });
        form->OnMouseWheel = TMouseWheelEvent([this](TObject*, TShiftState, int delta, TPoint at, bool&) {
            wheels.push_back({delta, at.X, at.Y});
        });
        form->Show();
        window = &testsupport::WindowOf(*form);
        backend.ProcessMessages();
    }
    // The outer window (frame included) lies on the screen's available area.
    void ExpectOnScreen() {
        const TRect a = backend.Screen().available;
        EXPECT_GE(window->ScreenLeft() - kFrame.left, a.Left);
        EXPECT_GE(window->ScreenTop() - kFrame.top, a.Top);
        EXPECT_LE(window->ScreenLeft() + window->DeviceWidth() + kFrame.right, a.Right);
        EXPECT_LE(window->ScreenTop() + window->DeviceHeight() + kFrame.bottom, a.Bottom);
    }
    // The red square's device pixels, and the black just beside them.
    void ExpectSquare() {
        const Placement& p = window->CurrentPlacement();
        const TRect r = p.ToDevice(Bounds(100, 50, 10, 10));
        EXPECT_EQ(window->DevicePixel(r.Left, r.Top), kRed);
        EXPECT_EQ(window->DevicePixel(r.Right - 1, r.Bottom - 1), kRed);
        EXPECT_EQ(window->DevicePixel(r.Left - 1, r.Top), clBlack);
        EXPECT_EQ(window->DevicePixel(r.Right, r.Bottom - 1), clBlack);
    }

    std::vector<unsigned> keys;
    struct Turn {
        int delta, x, y;
        friend bool operator==(const Turn&, const Turn&) = default;
    };
    std::vector<Turn> wheels;
};

ScreenArea Screen(int w, int h) { return {Rect(0, 0, w, h), Rect(0, 0, w, h)}; }

}  // namespace

TEST_F(ScaledWindowTest, StartsAtTheLargestScaleThatFitsCentredOnItsScreen) {
    struct Case {
        const char* name;
        ScreenArea screen;
        int scale, left, top;  // the client area's place on the screen
    };
    const Case cases[] = {
        {"1920 x 1080", Screen(1920, 1080), 2, 359 + 1, 106 + 23},
        {"1280 x 800", Screen(1280, 800), 1, 339 + 1, 176 + 23},
        // Smaller than the window: its top-left stays on the screen, the title bar reachable.
        {"640 x 400", Screen(640, 400), 1, 19 + 1, 0 + 23},
        {"the second of two screens", {Rect(0, 0, 3840, 1080), Rect(1920, 0, 3840, 1080)}, 2, 1920 + 359 + 1, 106 + 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.screen, {});
        EXPECT_EQ(window->Scale(), c.scale);
        EXPECT_EQ(window->DeviceWidth(), 600 * c.scale);
        EXPECT_EQ(window->DeviceHeight(), 420 * c.scale);
        EXPECT_EQ(form->ClientWidth(), 600);
        EXPECT_EQ(window->ScreenLeft(), c.left);
        EXPECT_EQ(window->ScreenTop(), c.top);
        if (c.screen.available.Height() >= 420 + 27) ExpectOnScreen();
        ExpectSquare();
        TearDown();
    }
}

TEST_F(ScaledWindowTest, ZoomKeysResizeTheWindowAroundItsCentreAndNeverReachTheForm) {
    Open(Screen(2560, 1440), {});
    ASSERT_EQ(window->Scale(), 3);
    struct Step {
        KeyCode key;
        int scale;
    };
    const Step steps[] = {{KeyCode::Minus, 2},  {KeyCode::KeypadSubtract, 1}, {KeyCode::Minus, 1},  {KeyCode::Plus, 2},
                          {KeyCode::Digit0, 3}, {KeyCode::KeypadAdd, 3},      {KeyCode::Keypad0, 3}};
    for (const Step& s : steps) {
        SCOPED_TRACE(static_cast<int>(s.key));
        const int centreX = window->ScreenLeft() + window->DeviceWidth() / 2;
        const int centreY = window->ScreenTop() + window->DeviceHeight() / 2;
        window->Key(s.key, kCtrl);
        EXPECT_EQ(window->Scale(), s.scale);
        EXPECT_EQ(window->DeviceWidth(), 600 * s.scale);
        EXPECT_NEAR(window->ScreenLeft() + window->DeviceWidth() / 2, centreX, 1);
        EXPECT_NEAR(window->ScreenTop() + window->DeviceHeight() / 2, centreY, 1);
        ExpectOnScreen();
        ExpectSquare();
    }
    EXPECT_TRUE(keys.empty());
    window->Key(KeyCode::Plus);  // without Ctrl: the form's
    EXPECT_EQ(keys, std::vector<unsigned>{VK_OEM_PLUS});
}

TEST_F(ScaledWindowTest, F11TogglesFullscreenAndEscapeLeavesItOnly) {
    Open(Screen(1920, 1080), {1, false});
    const int left = window->ScreenLeft(), top = window->ScreenTop();
    window->Key(KeyCode::Escape);
    EXPECT_EQ(keys, std::vector<unsigned>{VK_ESCAPE}) << "windowed, Escape is the form's";
    keys.clear();

    window->Key(FunctionKey(11));
    ASSERT_TRUE(window->FullScreen());
    EXPECT_EQ(window->ScreenLeft(), 0);
    EXPECT_EQ(window->CurrentPlacement(), (Placement{2, {360, 120}, 600, 420}));
    ExpectSquare();
    window->Key(KeyCode::Minus, kCtrl);  // fullscreen is always the largest scale
    EXPECT_EQ(window->Scale(), 2);
    window->Key(KeyCode::Escape);
    EXPECT_FALSE(window->FullScreen());
    EXPECT_EQ(window->Scale(), 1);
    EXPECT_EQ(window->ScreenLeft(), left);
    EXPECT_EQ(window->ScreenTop(), top);
    ExpectSquare();
    window->Key(FunctionKey(11));
    window->Key(FunctionKey(11));
    EXPECT_FALSE(window->FullScreen());
    EXPECT_TRUE(keys.empty()) << "the presentation's keys never reach the form";
}

TEST_F(ScaledWindowTest, StartingFullscreenLeavesForTheWindowItWouldHaveHad) {
    Open(Screen(1920, 1080), {0, true});
    ASSERT_TRUE(window->FullScreen());
    EXPECT_EQ(window->CurrentPlacement(), (Placement{2, {360, 120}, 600, 420}));
    ExpectSquare();
    window->Key(KeyCode::Escape);
    EXPECT_FALSE(window->FullScreen());
    EXPECT_EQ(window->Scale(), 2);
    EXPECT_EQ(window->ScreenLeft(), 359 + 1);
    ExpectOnScreen();
    ExpectSquare();
}

TEST_F(ScaledWindowTest, TheWheelStepsByWholeNotchesOverThePictureOnly) {
    Open(Screen(1920, 1080), {2, true});
    ASSERT_EQ(window->CurrentPlacement(), (Placement{2, {360, 120}, 600, 420}));
    struct Step {
        int x, y, delta;
        std::vector<Turn> want;  // what the form has received after it
    };
    const Step steps[] = {
        {360 + 201, 120 + 101, -60, {}},  // half a notch of a fine wheel
        {360 + 201, 120 + 101, -60, {{-120, 100, 50}}},
        {360 + 20, 120 + 20, -360, {{-120, 100, 50}, {-360, 10, 10}}},
        {100, 500, -120, {{-120, 100, 50}, {-360, 10, 10}}},  // on the black beside the picture
        {360, 120, 120, {{-120, 100, 50}, {-360, 10, 10}, {120, 0, 0}}},
    };
    for (const Step& s : steps) {
        window->Wheel(s.x, s.y, s.delta);
        EXPECT_EQ(wheels, s.want) << s.x << ", " << s.y << ": " << s.delta;
    }
}

TEST_F(ScaledWindowTest, ShiftF11SwitchesTheFullscreenPictureAndEachChoiceIsReported) {
    std::vector<DisplayOptions> chosen;
    backend.SetDisplayChosenHandler([&](const DisplayOptions& o) { chosen.push_back(o); });
    Open(Screen(1920, 1080), {});
    ASSERT_EQ(window->Scale(), 2);
    // In a window the fill mode would not show: the key goes fullscreen, filled.
    window->Key(FunctionKey(11), kShift);
    ASSERT_TRUE(window->FullScreen());
    EXPECT_EQ(window->CurrentPlacement(), (Placement{2, {188, 0}, 600, 420, 1543, 1080}));
    EXPECT_EQ(window->Pixel(105, 55), kRed);
    EXPECT_EQ(window->DevicePixel(187, 500), clBlack);
    EXPECT_EQ(window->DevicePixel(188 + 1543, 500), clBlack);
    window->Key(FunctionKey(11), kShift);
    EXPECT_TRUE(window->FullScreen()) << "fullscreen already: only the picture changes";
    EXPECT_EQ(window->CurrentPlacement(), (Placement{2, {360, 120}, 600, 420}));
    ExpectSquare();
    window->Key(KeyCode::Escape);
    window->Key(KeyCode::Minus, kCtrl);
    window->Key(KeyCode::Digit0, kCtrl);
    window->Key(FunctionKey(11));
    window->Key(FunctionKey(11));
    EXPECT_EQ(window->Scale(), 2);
    EXPECT_TRUE(keys.empty());
    // Ctrl+0 returns to the start choice: "the largest that fits" (0), not the number it gave.
    const std::vector<DisplayOptions> want = {{0, true, true},   {0, true, false}, {0, false, false}, {1, false, false},
                                              {0, false, false}, {0, true, false}, {0, false, false}};
    EXPECT_EQ(chosen, want);
}
