/*
 * Drives a form and its child controls through a headless window and checks the result as pixels,
 * event logs and message boxes. The fixture shows a black form of 100 by 80; tests add panels to
 * it, send pointer input through the window and compare what the handlers wrote to a shared log.
 * Input reaches the handlers during the call, while changed colours, places and visibility show
 * only once ProcessMessages has run the pending paint, so pixel checks usually follow that call.
 * The last part builds a second form from a layout text registered at program start and checks its
 * properties, its events and the way back to text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Streaming.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"
#include "support/HeadlessApp.h"

using namespace platform;
using platform::headless::HeadlessWindow;

namespace {

// RGB keeps red in the lowest byte, so kRed is the number 255, which the stored layout below uses
// for the same colour.
constexpr TColor kRed = RGB(255, 0, 0);
constexpr TColor kBlue = RGB(0, 0, 255);
constexpr TColor kGreen = RGB(0, 255, 0);

// A windowless control that fills itself with one colour.
class TFill : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    // A plain field: changing it after the first paint shows nothing until the control is
    // invalidated.
    TColor fill = kGreen;
    void Paint() override {
        Canvas()->SetBrushColor(fill);
        Canvas()->FillRect(ClientRect());
    }
};

// Records every event of a control as text.
void Record(TControl* c, std::vector<std::string>& log, const std::string& name) {
    // The handlers hold the log by reference, so it must outlive them, and the name by copy.
    // Positions are relative to the control, and the button is logged as its number: 0 left, 1
    // right, 2 middle. Assigning an event replaces its handler, so a test that wants its own sets
    // it after Record.
    c->OnMouseDown = TMouseEvent([&log, name](TObject*, TMouseButton b, TShiftState s, int x, int y) {
        log.push_back(name + " down " + std::to_string(b) + (s.Contains(ssDouble) ? " dbl" : "") + " " +
                      std::to_string(x) + "," + std::to_string(y));
    });
    // "L" marks a move with the left button held, which tells a drag from a plain move.
    c->OnMouseMove = TMouseMoveEvent([&log, name](TObject*, TShiftState s, int x, int y) {
        log.push_back(name + " move " + (s.Contains(ssLeft) ? "L " : "") + std::to_string(x) + "," + std::to_string(y));
    });
    c->OnMouseUp = TMouseEvent([&log, name](TObject*, TMouseButton b, TShiftState, int x, int y) {
        log.push_back(name + " up " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    });
    c->OnClick = TNotifyEvent([&log, name](TObject*) { log.push_back(name + " click"); });
    c->OnDblClick = TNotifyEvent([&log, name](TObject*) { log.push_back(name + " dblclick"); });
}

class ControlsTest : public testsupport::HeadlessAppTest {
protected:
    void SetUp() override {
        // The title serves as the caption of the error boxes, which one test compares.
        App().SetTitle("TITLE");
        ShowForm(100, 80, clBlack);
        // Runs the first paint now, so that a test starts from a window that is already black.
        backend.ProcessMessages();
    }
    // The form owns each panel whatever its parent is, so nesting changes where a panel shows but
    // not who frees it. Position and size are relative to the parent.
    TPanel* NewPanel(TWinControl* parent, int l, int t, int w, int h, TColor color) {
        auto* p = TComponent::Make<TPanel>(*form);
        // Without a bevel the panel's colour reaches its outermost pixels, and tests can probe
        // right up to the edge.
        p->SetBevelOuter(bvNone);
        p->SetColor(color);
        p->SetBounds(l, t, w, h);
        p->SetParent(parent);
        return p;
    }

    std::vector<std::string> log;
};

}  // namespace

TEST_F(ControlsTest, FormPaintsItsColourIntoTheWindow) {
    EXPECT_EQ(window->ClientWidth(), 100);
    EXPECT_EQ(window->ClientHeight(), 80);
    EXPECT_EQ(window->Pixel(0, 0), clBlack);
    // With a client area of 100 by 80 the last pixel is 99,79, so both far corners are covered.
    EXPECT_EQ(window->Pixel(99, 79), clBlack);
    form->SetColor(kBlue);
    backend.ProcessMessages();
    EXPECT_EQ(window->Pixel(50, 40), kBlue);
}

TEST_F(ControlsTest, CaptureKeepsMovesAndReleaseOutsideBoundsAndWindow) {
    // The panel starts at 10,10, so the window point 60,20 reaches it as 50,10, and -30,200 as
    // -40,190. Once released, the same 60,20 belongs to the other panel, which starts at 50,10 and
    // sees 10,10.
    TPanel* p = NewPanel(form, 10, 10, 20, 20, kRed);
    TPanel* other = NewPanel(form, 50, 10, 20, 20, kBlue);
    Record(p, log, "p");
    Record(other, log, "o");
    window->Press(15, 16);
    window->Move(60, 20);    // over the other panel
    window->Move(-30, 200);  // outside the window
    window->Release(-30, 200);
    window->Move(60, 20);  // no button: the control under the pointer again
    const std::vector<std::string> want = {"p down 0 5,6", "p move L 50,10", "p move L -40,190", "p up 0 -40,190",
                                           "o move 10,10"};
    EXPECT_EQ(log, want);
    // The release ended the capture without any call by the test.
    EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST_F(ControlsTest, CaptureHoldsWhileTheControlIsInvisible) {
    TPanel* p = NewPanel(form, 10, 10, 20, 20, kRed);
    Record(p, log, "p");
    // Replaces the handler Record has just set, so the log opens with "hide" and has no "p down".
    p->OnMouseDown = TMouseEvent([&](TObject*, TMouseButton, TShiftState, int, int) {
        log.push_back("hide");
        p->Hide();
    });
    window->Press(15, 15);
    window->Move(16, 16);
    window->Release(17, 17);
    // The release at 17,17 is still within the panel's bounds, so it counts as a click although
    // the panel is hidden by then. The click comes before the mouse-up event.
    const std::vector<std::string> want = {"hide", "p move L 6,6", "p click", "p up 0 7,7"};
    EXPECT_EQ(log, want);
}

TEST_F(ControlsTest, HidingRepaintsTheUncoveredArea) {
    TPanel* back = NewPanel(form, 0, 0, 60, 60, kBlue);
    TPanel* front = NewPanel(back, 10, 10, 20, 20, kRed);
    backend.ProcessMessages();
    EXPECT_EQ(window->Pixel(15, 15), kRed);
    EXPECT_EQ(window->Pixel(35, 35), kBlue);
    // Forgets what was presented so far; otherwise the rectangle below would include the first
    // paint.
    window->ResetPresented();
    front->Hide();
    backend.ProcessMessages();
    EXPECT_EQ(window->Pixel(15, 15), kBlue);
    EXPECT_EQ(window->Pixel(29, 29), kBlue);
    // Only what the control covered was painted again.
    EXPECT_EQ(window->PresentedRect(), Rect(10, 10, 30, 30));
    front->Show();
    backend.ProcessMessages();
    EXPECT_EQ(window->Pixel(15, 15), kRed);
}

TEST_F(ControlsTest, MovingAControlRepaintsOldAndNewPlace) {
    TPanel* p = NewPanel(form, 0, 0, 10, 10, kRed);
    backend.ProcessMessages();
    // A move has to invalidate two places: the old one, where the form must show again, and the
    // new one.
    p->SetBounds(50, 50, 10, 10);
    backend.ProcessMessages();
    EXPECT_EQ(window->Pixel(5, 5), clBlack);
    EXPECT_EQ(window->Pixel(55, 55), kRed);
}

TEST_F(ControlsTest, LaterSiblingsLieAboveAndWindowlessOnesBeneathWindowed) {
    // The panels overlap from 20 to 39 in both directions, and the fill spans 30 to 69. So 25,25
    // tests panel against panel, 35,35 a panel against the fill, and 65,65 lies on the fill alone.
    TPanel* first = NewPanel(form, 0, 0, 40, 40, kRed);
    TPanel* second = NewPanel(form, 20, 20, 40, 40, kBlue);
    auto* fill = TComponent::Make<TFill>(*form);  // created last, but windowless
    fill->SetBounds(30, 30, 40, 40);
    fill->SetParent(form);
    backend.ProcessMessages();
    EXPECT_EQ(window->Pixel(25, 25), kBlue);  // second over first
    EXPECT_EQ(window->Pixel(10, 10), kRed);
    EXPECT_EQ(window->Pixel(35, 35), kBlue);   // the windowed panel over the later windowless fill
    EXPECT_EQ(window->Pixel(65, 65), kGreen);  // the fill where nothing covers it
    Record(first, log, "first");
    Record(second, log, "second");
    Record(fill, log, "fill");
    // The same three questions asked of input: a click must land on the control that is seen at
    // that point. The fill starts at 30, so 65,65 arrives as 35,35.
    window->Click(25, 25);
    window->Click(35, 35);
    window->Click(65, 65);
    const std::vector<std::string> want = {"second down 0 5,5",   "second click", "second up 0 5,5",
                                           "second down 0 15,15", "second click", "second up 0 15,15",
                                           "fill down 0 35,35",   "fill click",   "fill up 0 35,35"};
    EXPECT_EQ(log, want);
    // Changes the order only; the bounds stay, and the shared area turns red after the next paint.
    first->BringToFront();
    backend.ProcessMessages();
    EXPECT_EQ(window->Pixel(25, 25), kRed);
}

TEST_F(ControlsTest, DisabledControlsGetNoInputAndPassItBeneath) {
    TPanel* back = NewPanel(form, 0, 0, 60, 60, kBlue);
    TPanel* front = NewPanel(back, 10, 10, 20, 20, kRed);
    TPanel* inner = NewPanel(front, 0, 0, 5, 5, kGreen);
    Record(back, log, "back");
    Record(front, log, "front");
    Record(inner, log, "inner");
    // Only front is disabled. Inner stays enabled itself, yet gets nothing, because a disabled
    // parent shuts out its children as well.
    front->SetEnabled(false);
    window->Click(12, 12);  // on inner, inside the disabled front
    window->Move(25, 25);
    window->Click(25, 25, MouseButton::Right);
    // Back lies at 0,0 of the form, so its positions equal those of the window. The right button
    // gives down and up but no click.
    const std::vector<std::string> want = {"back down 0 12,12", "back click",        "back up 0 12,12",
                                           "back move 25,25",   "back down 1 25,25", "back up 1 25,25"};
    EXPECT_EQ(log, want);
}

TEST_F(ControlsTest, DisablingTheCapturedControlDropsTheCapture) {
    TPanel* p = NewPanel(form, 10, 10, 20, 20, kRed);
    Record(p, log, "p");
    window->Press(15, 15);
    // The button is still held here. The move and the release at 16,16 lie over the panel, but it
    // is disabled, so neither the capture nor the pointer's place brings them to it.
    p->SetEnabled(false);
    window->Move(16, 16);
    window->Release(16, 16);
    const std::vector<std::string> want = {"p down 0 5,5"};
    EXPECT_EQ(log, want);
}

TEST_F(ControlsTest, ClickNeedsPressAndReleaseInsideAndTheLeftButton) {
    TPanel* p = NewPanel(form, 10, 10, 20, 20, kRed);
    Record(p, log, "p");
    window->Press(15, 15);
    window->Release(30, 15);  // x = Width: one past the last column, outside
    window->Click(15, 15, MouseButton::Right);
    window->Click(15, 15, MouseButton::Middle);
    // The panel is 20 wide, so its columns run from 0 to 19 and the release at 30 - 10 = 20 misses
    // by one. The mouse-up still arrives through the capture; only the click is left out.
    const std::vector<std::string> want = {"p down 0 5,5", "p up 0 20,5",  "p down 1 5,5",
                                           "p up 1 5,5",   "p down 2 5,5", "p up 2 5,5"};
    EXPECT_EQ(log, want);
}

TEST_F(ControlsTest, DoubleClickFiresClickOnceThenDblClickAndAPressWithDouble) {
    TPanel* p = NewPanel(form, 10, 10, 20, 20, kRed);
    Record(p, log, "p");
    window->Click(15, 15);
    // Sends the second press without its release, so the test sends that itself. The release gives
    // a mouse-up and no second click.
    window->DoubleClick(15, 15);
    window->Release(15, 15);
    const std::vector<std::string> want = {"p down 0 5,5", "p click",          "p up 0 5,5",
                                           "p dblclick",   "p down 0 dbl 5,5", "p up 0 5,5"};
    EXPECT_EQ(log, want);
}

TEST_F(ControlsTest, AlignClientFillsTheParentAndFollowsItsSize) {
    TPanel* parent = NewPanel(form, 5, 5, 50, 40, kBlue);
    TPanel* child = NewPanel(parent, 3, 3, 10, 10, kRed);
    int resizes = 0;
    child->OnResize = TNotifyEvent([&](TObject*) { ++resizes; });
    child->SetAlign(alClient);
    // The bounds given at creation no longer matter: the child takes the whole client area of its
    // parent, starting at 0,0.
    EXPECT_EQ(child->BoundsRect(), Rect(0, 0, 50, 40));
    EXPECT_EQ(resizes, 1);
    parent->SetBounds(5, 5, 30, 20);
    EXPECT_EQ(child->BoundsRect(), Rect(0, 0, 30, 20));
    // One more Resize for one change of the parent. A layout pass that set the size twice would
    // show up in this count.
    EXPECT_EQ(resizes, 2);
    backend.ProcessMessages();
    EXPECT_EQ(window->Pixel(6, 6), kRed);
    // The parent now ends at 5 + 30 = 35 across and 5 + 20 = 25 down, so 34,24 is the last pixel
    // the child fills.
    EXPECT_EQ(window->Pixel(34, 24), kRed);
    EXPECT_EQ(window->Pixel(36, 26), clBlack);
}

TEST_F(ControlsTest, ProcessMessagesDrainsTheQueueAndReturns) {
    std::vector<int> order;
    // The inner call is queued while the first one runs, when the second is already waiting, so it
    // goes behind that one and the order is 1, 2, 3.
    backend.Post([&] {
        order.push_back(1);
        backend.Post([&] { order.push_back(3); });  // queued while draining: handled too
    });
    backend.Post([&] { order.push_back(2); });
    application->ProcessMessages();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    application->ProcessMessages();  // nothing queued: returns at once
    EXPECT_EQ(order.size(), 3u);
}

TEST_F(ControlsTest, FailureInAHandlerShowsAnErrorBoxAndInputGoesOn) {
    TPanel* p = NewPanel(form, 10, 10, 20, 20, kRed);
    int ups = 0;
    // The button chooses the failure, so one panel covers the toolkit's own exception, the
    // library's out-of-memory exception and the silent abort.
    p->OnMouseDown = TMouseEvent([](TObject*, TMouseButton b, TShiftState, int, int) {
        if (b == mbLeft) throw EInvalidOperation("broken");
        if (b == mbMiddle) throw std::bad_alloc();
        Abort();
    });
    p->OnMouseUp = TMouseEvent([&](TObject*, TMouseButton, TShiftState, int, int) { ++ups; });
    window->Click(15, 15);
    window->Click(15, 15, MouseButton::Right);  // EAbort: silent
    // Two clicks failed but only one box was asked for: the abort raised by the right button shows
    // none.
    ASSERT_EQ(backend.AskedBoxes().size(), 1u);
    EXPECT_EQ(backend.AskedBoxes()[0].text, "broken");
    EXPECT_EQ(backend.AskedBoxes()[0].caption, "TITLE");
    EXPECT_EQ(backend.AskedBoxes()[0].buttons, BoxButtons::Ok);
    EXPECT_EQ(backend.AskedBoxes()[0].icon, BoxIcon::Error);
    EXPECT_EQ(ups, 2);  // the releases still arrived
    // A posted call's failure reaches the same handler.
    backend.Post([] { throw EReadError("posted"); });
    application->ProcessMessages();
    ASSERT_EQ(backend.AskedBoxes().size(), 2u);
    EXPECT_EQ(backend.AskedBoxes()[1].text, "posted");
    // Running out of memory says so in the toolkit's words, never with a library's class name.
    window->Click(15, 15, MouseButton::Middle);
    // One element more than a vector can ever hold makes the constructor throw a length error
    // before it asks for memory. It is a different exception from bad_alloc, and must lead to the
    // same text.
    backend.Post([] { (void)std::vector<std::uint64_t>(std::vector<std::uint64_t>().max_size() + 1); });
    application->ProcessMessages();
    ASSERT_EQ(backend.AskedBoxes().size(), 4u);
    EXPECT_EQ(backend.AskedBoxes()[2].text, "Out of system resources");
    EXPECT_EQ(backend.AskedBoxes()[3].text, "Out of system resources");
}

namespace {

// A panel whose painting fails while broken is set.
class TBrokenPanel : public TPanel {
public:
    using TPanel::TPanel;
    bool broken = false;
    void Paint() override {
        // Thrown before the inherited painting, so nothing of this panel is drawn in a failing
        // pass.
        if (broken) throw EOutOfResources("cannot paint");
        TPanel::Paint();
    }
};

}  // namespace

TEST_F(ControlsTest, AControlThatFailsToPaintKeepsNoOtherFromTheScreen) {
    // The three siblings are made in this order so that one lies before the failing panel and one
    // after it in the paint order.
    TPanel* before = NewPanel(form, 10, 10, 20, 20, kRed);
    auto* broken = TComponent::Make<TBrokenPanel>(*form);
    broken->SetBevelOuter(bvNone);
    broken->SetBounds(40, 10, 20, 20);
    broken->SetParent(form);
    TPanel* after = NewPanel(form, 70, 10, 20, 20, kGreen);
    backend.ProcessMessages();
    // Shows that the third panel was painted once while nothing failed, so the blue expected later
    // must come from the failing pass.
    ASSERT_EQ(window->Pixel(75, 15), kGreen);
    broken->broken = true;
    // Both neighbours need a new paint in the same pass as the broken panel; unchanged ones would
    // show the right colour even if the pass had stopped early.
    before->SetColor(kBlue);
    after->SetColor(kBlue);
    broken->Invalidate();
    backend.ProcessMessages();
    ASSERT_EQ(backend.AskedBoxes().size(), 1u);
    EXPECT_EQ(backend.AskedBoxes()[0].text, "cannot paint");
    EXPECT_EQ(window->Pixel(15, 15), kBlue) << "painted before the failure, and shown";
    EXPECT_EQ(window->Pixel(75, 15), kBlue) << "painted after the failure, and shown";
    // The failure is raised once, not at every paint after it.
    broken->broken = false;
    // A sound paint must not bring the old failure up again, so the number of boxes stays at one.
    broken->Invalidate();
    backend.ProcessMessages();
    EXPECT_EQ(backend.AskedBoxes().size(), 1u);
}

TEST_F(ControlsTest, RepaintIsOnScreenBeforeItReturns) {
    TPanel* p = NewPanel(form, 10, 10, 20, 20, kRed);
    backend.ProcessMessages();
    p->SetColor(kBlue);
    EXPECT_EQ(window->Pixel(15, 15), kRed);  // only invalidated
    // No messages are processed between this call and the check, so the new colour can only come
    // from Repaint itself.
    p->Repaint();
    EXPECT_EQ(window->Pixel(15, 15), kBlue);
}

TEST_F(ControlsTest, CursorFollowsTheControlUnderThePointer) {
    TPanel* p = NewPanel(form, 10, 10, 20, 20, kRed);
    TPanel* inner = NewPanel(p, 0, 0, 5, 5, kBlue);
    p->SetCursor(crHandPoint);
    window->Move(2, 2);
    EXPECT_EQ(window->Cursor(), CursorShape::Arrow);
    window->Move(12, 12);  // inner has crDefault: its parent's hand applies
    EXPECT_EQ(window->Cursor(), CursorShape::HandPoint);
    // An arrow set on purpose is not the same as crDefault: it stops the search at this control,
    // so the parent's hand no longer applies.
    inner->SetCursor(crArrow);
    window->Move(13, 13);
    EXPECT_EQ(window->Cursor(), CursorShape::Arrow);
}

TEST_F(ControlsTest, WindowDCDrawsOnTheSurfaceUnderWindowedChildren) {
    TPanel* back = NewPanel(form, 0, 0, 60, 60, kBlue);
    TPanel* cover = NewPanel(back, 20, 0, 10, 10, kRed);
    (void)cover;
    backend.ProcessMessages();
    {
        // The inner block ends the life of this context before the pixels are checked.
        TWindowDC dc(back);
        // A copy of the context, so the green brush is set on the copy and the control's own
        // context keeps its brush.
        TDeviceContext fill = *dc.Handle();
        fill.BrushColor = kGreen;
        // The fill is 60 wide and runs across the red panel at 20 to 29, yet the pixel at 25,5
        // must stay red.
        PatBlt(&fill, 0, 0, 60, 10, PATCOPY);
    }
    // Presented at once; the windowed child above stays on top.
    EXPECT_EQ(window->Pixel(5, 5), kGreen);
    EXPECT_EQ(window->Pixel(25, 5), kRed);
    EXPECT_EQ(window->Pixel(35, 5), kGreen);
    // Without a control the context stands for the screen. It takes the colour depth when it is
    // made: the first one still reports 32 after the backend has changed to 16, and only the
    // second reports 16.
    TWindowDC screen(nullptr);
    backend.SetScreenBitsPerPixel(16);
    TWindowDC screen16(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen.Handle(), BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(screen16.Handle(), BITSPIXEL), 16);
}

TEST_F(ControlsTest, CloseRequestAsksTheFormAndTheMainFormTerminates) {
    int asked = 0;
    bool allow = false;
    // The answer comes from a variable, so the same handler refuses the first request and grants
    // the second.
    form->OnCloseQuery = TCloseQueryEvent([&](TObject* sender, bool& canClose) {
        EXPECT_EQ(sender, form);
        ++asked;
        canClose = allow;
    });
    TCloseAction seen = caNone;
    form->OnClose = TCloseEvent([&](TObject*, TCloseAction& action) { seen = action; });
    window->RequestClose();
    EXPECT_EQ(asked, 1);
    // Still the starting value: after a refusal the close event has not changed it, and the
    // program is not asked to quit.
    EXPECT_EQ(seen, caNone);
    EXPECT_FALSE(backend.QuitPosted());
    allow = true;
    window->RequestClose();
    EXPECT_EQ(asked, 2);
    // The action offered to the handler is caHide, and closing the main form this way also ends
    // the application.
    EXPECT_EQ(seen, caHide);
    EXPECT_TRUE(backend.QuitPosted());
    EXPECT_TRUE(application->Terminated());
    EXPECT_TRUE(form->Visible());  // the window goes when the loop ends, not before
}

TEST_F(ControlsTest, DestroyingTheCapturedControlDropsTheCapture) {
    TPanel* p = NewPanel(form, 10, 10, 20, 20, kRed);
    Record(form, log, "form");
    window->Press(15, 15);
    EXPECT_EQ(GetCaptureControl(), p);
    // Deletes the panel while it holds the capture, so p must not be used after this line.
    form->FreeComponent(p);
    EXPECT_EQ(GetCaptureControl(), nullptr);
    window->Move(16, 16);
    window->Release(16, 16);
    // The button is still down, hence the "L", and the form now gets the input in its own
    // positions. It gets no click, because the press did not go to it.
    const std::vector<std::string> want = {"form move L 16,16", "form up 0 16,16"};
    EXPECT_EQ(log, want);
    EXPECT_EQ(form->ControlCount(), 0);
    backend.ProcessMessages();
    EXPECT_EQ(window->Pixel(15, 15), clBlack);
}

// ---- stored layout

namespace {

class TLayoutForm : public TForm {
public:
    // The layout names its handlers as text, so each method it refers to is published under that
    // name. A handler added to the layout needs a line here too.
    explicit TLayoutForm(TComponent* owner) : TForm(owner) {
        Publish("PanelResize", &TLayoutForm::PanelResize);
        Publish("FormCreate", &TLayoutForm::FormCreate);
        Publish("PanelDown", &TLayoutForm::PanelDown);
    }
    // Matches the name on the first line of the layout and the one it is registered under; the
    // three have to change together.
    const char* ClassName() const override { return "TLayoutForm"; }
    // The cast is unchecked and holds because the layout ties this handler to panels only.
    void PanelResize(TObject* Sender) { resized.push_back(static_cast<TComponent*>(Sender)->Name()); }
    // Notes how many components exist when OnCreate runs. The starting value -1 would show that it
    // never ran.
    void FormCreate(TObject*) { createdWithChildren = ComponentCount(); }
    // Does nothing; it is there so that the test can see a mouse event bound by name.
    void PanelDown(TObject*, TMouseButton, TShiftState, int, int) {}
    std::vector<std::string> resized;
    int createdWithChildren = -1;
};

// Inner is stored as 5 by 5 but aligned to fill Outer, so its size changes during loading. That
// gives the test for a single Resize per panel something to count.
constexpr const char* kLayout = R"(object Layout: TLayoutForm
  Left = 0
  Top = 0
  Width = 200
  Height = 100
  Color = clBlack
  Caption = "Layout"
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Position = poScreenCenter
  OnCreate = FormCreate
  object Outer: TPanel
    Left = 10
    Top = 20
    Width = 80
    Height = 60
    Color = 255
    Cursor = crHandPoint
    BevelOuter = bvNone
    OnResize = PanelResize
    OnMouseDown = PanelDown
    object Inner: TPanel
      Left = 0
      Top = 0
      Width = 5
      Height = 5
      Visible = False
      Enabled = False
      Align = alClient
      Caption = "inner"
      OnResize = PanelResize
    end
  end
  object Pic: TImage
    Left = 1
    Top = 2
    Width = 3
    Height = 4
    AutoSize = True
  end
end
)";

struct LayoutRegistrar {
    // Runs while the program's static objects are built, so the layout is registered before a test
    // creates the form. The text is a literal and lives as long as the program.
    LayoutRegistrar() { RegisterFormLayout("TLayoutForm", kLayout); }
} layoutRegistrar;

}  // namespace

TEST_F(ControlsTest, CreateFormReadsTheLayoutBeforeOnCreateAndResizesOnceAfterLoading) {
    TLayoutForm* f = nullptr;
    application->CreateForm(f);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Name(), "Layout");
    // Outer, Inner and Pic: the form owns nested controls too, so Inner counts here although its
    // parent is Outer.
    EXPECT_EQ(f->createdWithChildren, 3);
    EXPECT_EQ(f->Caption(), "Layout");
    EXPECT_EQ(f->ClientWidth(), 200);
    EXPECT_EQ(f->BorderStyle(), bsSingle);
    EXPECT_EQ(f->BorderIcons(), (TBorderIcons{biSystemMenu, biMinimize}));
    auto* outer = dynamic_cast<TPanel*>(f->FindComponent("Outer"));
    auto* inner = dynamic_cast<TPanel*>(f->FindComponent("Inner"));
    ASSERT_TRUE(outer && inner);
    EXPECT_EQ(outer->Parent(), f);
    EXPECT_EQ(inner->Parent(), outer);
    EXPECT_EQ(outer->Color(), kRed);
    EXPECT_EQ(outer->Cursor(), crHandPoint);
    EXPECT_TRUE(outer->OnMouseDown);
    EXPECT_FALSE(inner->Visible());
    EXPECT_FALSE(inner->Enabled());
    // Each panel's size changes while loading give one Resize, after loading.
    EXPECT_EQ(f->resized, (std::vector<std::string>{"Outer", "Inner"}));
    EXPECT_EQ(application->MainForm(), form);  // the first form stays the main form
}

TEST_F(ControlsTest, LayoutRoundTripsThroughTheWriter) {
    TLayoutForm* f = nullptr;
    application->CreateForm(f);
    const std::string text = WriteComponentRes(*f);
    // Made without owner and without CreateForm, then filled from the written text.
    TLayoutForm copy(nullptr);
    ReadComponentRes(copy, text);
    EXPECT_EQ(WriteComponentRes(copy), text);
    // Equal texts alone would not reveal a property that the writer leaves out both times, so a
    // few are looked for by name.
    EXPECT_NE(text.find("Cursor = crHandPoint"), std::string::npos);
    EXPECT_NE(text.find("Align = alClient"), std::string::npos);
    EXPECT_EQ(text.find("BevelInner"), std::string::npos);  // defaults are not written
}

TEST_F(ControlsTest, ImageAutoSizeTakesThePictureSize) {
    auto* image = TComponent::Make<TImage>(*form);
    image->SetBounds(7, 8, 50, 50);
    image->SetParent(form);
    // Set while there is no picture yet, so it is the later SetGraphic that has to bring the new
    // size.
    image->SetAutoSize(true);
    TBitmap bmp;
    bmp.SetPixelFormat(pf32bit);
    bmp.SetSize(3, 2);
    bmp.Canvas()->SetBrushColor(kRed);
    bmp.Canvas()->FillRect(Rect(0, 0, 3, 2));
    image->Picture()->SetGraphic(&bmp);
    // The corner stays at 7,8 and the 50 by 50 shrinks to the picture's 3 by 2, which ends at
    // 10,10. Pixel 9,9 is therefore the last one inside, and 10,9 already shows the form.
    EXPECT_EQ(image->BoundsRect(), Rect(7, 8, 10, 10));
    EXPECT_TRUE(image->ControlStyle().Contains(csOpaque));
    backend.ProcessMessages();
    EXPECT_EQ(window->Pixel(7, 8), kRed);
    EXPECT_EQ(window->Pixel(9, 9), kRed);
    EXPECT_EQ(window->Pixel(10, 9), clBlack);
}

TEST_F(ControlsTest, TerminateEndsRunWithoutAskingToClose) {
    int asked = 0;
    form->OnCloseQuery = TCloseQueryEvent([&](TObject*, bool&) { ++asked; });
    // Comes before Run, which must notice it and return; a loop that waited for input first would
    // hang the test.
    application->Terminate();
    application->Run();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(application->Terminated());
}
