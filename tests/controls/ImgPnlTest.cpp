/*
 * Drives image panels through a headless window and through the text layout format. The mouse
 * tests lay a red button over a blue parent, so that hiding the button on a press reveals the
 * pressed face, and collect the events in a log whose order is compared. Further tests cover
 * sizing and canvas access. The layout tests write a panel to text and read it back, checking
 * which pictures go into CompressedData and which into Picture.Data. The last test repeats the
 * release-edge checks under window scaling and fullscreen, where device and logical pixels differ.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/ImgPnl.h"
#include "platform/core/Stream.h"
#include "platform/core/Streaming.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Jpeg.h"
#include "platform/graphics/Picture.h"
#include "support/HeadlessApp.h"
#include "support/JpegFixtures.h"

using namespace platform;
using controls::ctButton;
using controls::ctPanel;
using controls::TImagePanel;

namespace {

constexpr TColor kRed = RGB(255, 0, 0);
constexpr TColor kBlue = RGB(0, 0, 255);

// Callers often pass the result's get() straight to SetGraphic. The bitmap then dies at the end of
// that statement, so their later pixel checks rely on the picture holding its own copy.
std::unique_ptr<TBitmap> Solid(int w, int h, TColor c) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(w, h);
    b->Canvas()->SetBrushColor(c);
    b->Canvas()->FillRect(Rect(0, 0, w, h));
    return b;
}

// Shared scene for the mouse tests. The parent sits at (10, 10) and the button fills it, so window
// coordinates are panel coordinates plus 10: a press at (20, 20) is reported as (10, 10). The
// handlers append to log in firing order, and a test that replaces a handler loses that handler's
// entries.
class ImgPnlTest : public testsupport::HeadlessAppTest {
protected:
    void SetUp() override {
        App().SetTitle("TITLE");
        ShowForm(200, 150, clBlack);
        // A parent showing the pressed face (blue), a button on it showing the rest face (red).
        parent = TComponent::Make<TImagePanel>(*form);
        parent->SetParent(form);
        parent->SetBounds(10, 10, 74, 61);
        parent->Picture()->SetGraphic(Solid(74, 61, kBlue).get());
        button = TComponent::Make<TImagePanel>(*form);
        button->SetParent(parent);
        button->SetAlign(alClient);
        button->SetControlType(ctButton);
        button->Picture()->SetGraphic(Solid(74, 61, kRed).get());
        button->OnMouseDown = TMouseEvent([this](TObject* s, TMouseButton b, TShiftState, int x, int y) {
            log.push_back(Who(s) + " down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
        });
        button->OnMouseUp = TMouseEvent([this](TObject* s, TMouseButton b, TShiftState, int x, int y) {
            // Busy is sampled inside the handler, because it is already false again once the
            // release has been dealt with.
            log.push_back(Who(s) + " up " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y) +
                          (button->Busy() ? " busy" : ""));
        });
        button->OnClick = TNotifyEvent([this](TObject* s) { log.push_back(Who(s) + " click"); });
        // Handle the pending messages first, so the tests start from a painted window.
        backend.ProcessMessages();
    }
    std::string Who(TObject* s) const { return s == button ? "button" : "other"; }

    TImagePanel* parent = nullptr;
    TImagePanel* button = nullptr;
    std::vector<std::string> log;
};

}  // namespace

// Follows one press out of the button and back in. Although hidden, the button keeps receiving the
// moves and the release, in its own coordinates: window (30, 30) arrives as (20, 20). The click
// event comes before the mouse-up event, and Busy holds during the latter.
TEST_F(ImgPnlTest, ButtonHidesWhilePressedInsideAndFiresMouseUpOnceOnRelease) {
    EXPECT_EQ(window->Pixel(20, 20), kRed);
    window->Press(20, 20);  // panel (10, 10)
    EXPECT_FALSE(button->Visible());
    EXPECT_EQ(window->Pixel(20, 20), kBlue) << "the parent's pressed face shows";
    // Panel x is 190 here, far beyond the width of 74.
    window->Move(200, 20);
    EXPECT_TRUE(button->Visible()) << "outside: the rest face again";
    EXPECT_EQ(window->Pixel(20, 20), kRed);
    window->Move(30, 30);
    EXPECT_FALSE(button->Visible());
    window->Release(30, 30);
    EXPECT_TRUE(button->Visible());
    EXPECT_FALSE(button->Busy());
    EXPECT_EQ(window->Pixel(20, 20), kRed);
    const std::vector<std::string> want = {"button down 0 10,10", "button click", "button up 0 20,20 busy"};
    EXPECT_EQ(log, want);
}

// The accepted area is one pixel larger than the face at the right and bottom. A 74 x 61 panel has
// pixels 0..73 and 0..60, yet a release at (74, 61) still fires, while x = 75 or y = 62 does not.
// With DoMouseUp set, the position no longer matters.
TEST_F(ImgPnlTest, ReleaseEdgesAreInclusive) {
    struct Case {
        int x, y;  // panel coordinates of the release
        bool doMouseUp;
        bool fires;
    };
    const Case cases[] = {
        {74, 61, false, true},  {0, 0, false, true},  {75, 30, false, false}, {-1, 30, false, false},
        {30, 62, false, false}, {75, 30, true, true}, {-1, -1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + (c.doMouseUp ? " DoMouseUp" : ""));
        log.clear();
        button->SetDoMouseUp(c.doMouseUp);
        window->Press(20, 20);
        // The move matters for the visibility check below: going outside brings the button back
        // before the release, which by itself would leave it hidden.
        window->Move(c.x + 10, c.y + 10);
        window->Release(c.x + 10, c.y + 10);
        // Looks at the last entry because the press has already logged its own events, so a
        // non-empty log does not prove a mouse-up.
        const bool fired = !log.empty() && log.back().find("button up") == 0;
        EXPECT_EQ(fired, c.fires);
        EXPECT_TRUE(button->Visible());
        EXPECT_FALSE(button->Pressed());
    }
}

// The log shows button number 1 for right and 0 for left. No click or mouse-up entry may follow
// the right button's press, even though the release is inside.
TEST_F(ImgPnlTest, RightButtonFiresMouseDownOnlyAndChangesNothing) {
    window->Press(20, 20, MouseButton::Right);
    EXPECT_TRUE(button->Visible());
    EXPECT_FALSE(button->Pressed());
    window->Release(20, 20, MouseButton::Right);
    const std::vector<std::string> want = {"button down 1 10,10"};
    EXPECT_EQ(log, want);
}

TEST_F(ImgPnlTest, ReleasedFaceIsOnScreenWhenTheHandlerStarts) {
    struct Case {
        controls::TControlType type;
        int presentsBeforeHandler;  // a plain panel's face never left the screen
    };
    for (const Case c : {Case{ctButton, 1}, Case{ctPanel, 0}}) {
        SCOPED_TRACE(c.type == ctButton ? "button" : "panel");
        button->SetControlType(c.type);
        // Both start values are wrong on purpose: if the handler never ran, blue and -1 would fail
        // the expectations.
        TColor seen = kBlue;
        int presents = -1;
        button->OnMouseUp = TMouseEvent([&](TObject*, TMouseButton, TShiftState, int, int) {
            seen = window->Pixel(20, 20);
            presents = window->PresentCount();
        });
        window->Press(20, 20);
        // Drop the presents caused by the press, so the count covers just the time from the
        // release to the handler.
        window->ResetPresented();
        window->Release(20, 20);
        EXPECT_EQ(seen, kRed);
        EXPECT_EQ(presents, c.presentsBeforeHandler);
    }
}

// Input queued by a working handler is processed before the panel becomes idle. That second click
// still gives mouse-down and click, but its mouse-up is dropped, so the handler is not entered
// again. The replaced handler writes no log entry, which is why no "up" appears in the expected
// list.
TEST_F(ImgPnlTest, PressDuringTheBusyPumpFiresMouseDownButNoMouseUp) {
    int ups = 0;
    button->OnMouseUp = TMouseEvent([&](TObject*, TMouseButton, TShiftState, int, int) {
        // Queue on the first call alone; otherwise the final click of the test would queue another
        // pair of its own.
        if (++ups == 1) {
            // The user clicks again while the handler works.
            window->Queue(MouseAction::Down, 20, 20);
            window->Queue(MouseAction::Up, 20, 20);
        }
    });
    window->Click(20, 20);
    EXPECT_EQ(ups, 1);
    const std::vector<std::string> want = {"button down 0 10,10", "button click", "button down 0 10,10",
                                           "button click"};
    EXPECT_EQ(log, want);
    EXPECT_TRUE(button->Visible());
    EXPECT_FALSE(button->Busy());
    log.clear();
    window->Click(20, 20);
    EXPECT_EQ(ups, 2) << "idle again afterwards";
}

// The exception must not leave the panel busy, or later mouse-up events would be dropped as in the
// test above. It ends in a message box with the exception's text, captioned with the application
// title given in SetUp.
TEST_F(ImgPnlTest, FailingMouseUpHandlerClearsBusyAndReachesTheErrorBox) {
    button->OnMouseUp =
        TMouseEvent([](TObject*, TMouseButton, TShiftState, int, int) { throw EInvalidOperation("boom"); });
    window->Click(20, 20);
    EXPECT_FALSE(button->Busy());
    // Asserted because back() on an empty list is undefined.
    ASSERT_FALSE(backend.AskedBoxes().empty());
    EXPECT_EQ(backend.AskedBoxes().back().text, "boom");
    EXPECT_EQ(backend.AskedBoxes().back().caption, "TITLE");
}

// A panel of this kind tracks the press and is Busy in its mouse-up handler just as a button is;
// the difference is that its face stays on screen.
TEST_F(ImgPnlTest, PanelKindNeverHidesItself) {
    button->SetControlType(ctPanel);
    window->Press(20, 20);
    EXPECT_TRUE(button->Visible());
    EXPECT_TRUE(button->Pressed());
    window->Release(20, 20);
    EXPECT_EQ(log.back(), "button up 0 10,10 busy");
}

// A handler that reads Visible or the screen on mouse-down must still find the rest face, so
// hiding has to come after the event.
TEST_F(ImgPnlTest, MouseDownEventFiresBeforeTheButtonHides) {
    bool visibleInEvent = false;
    button->OnMouseDown = TMouseEvent([&](TObject*, TMouseButton, TShiftState, int, int) {
        visibleInEvent = button->Visible();  // the click sound plays here, before the pressed look
    });
    window->Press(20, 20);
    EXPECT_TRUE(visibleInEvent);
    EXPECT_FALSE(button->Visible());
}

// A release outside does not show the panel again; a button normally reappears through the move
// that leaves it. Without such a move it stays hidden, and a panel hidden by its own handler is
// not brought back against that handler's wish.
TEST_F(ImgPnlTest, AReleaseOutsideLeavesTheVisibilityAsItIs) {
    struct Case {
        const char* name;
        controls::TControlType type;
        bool hiddenByHandler;  // the mouse-down handler hides the panel
    };
    const Case cases[] = {
        {"a button released outside with no move before", ctButton, false},
        {"a panel its own handler hid", ctPanel, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        button->SetControlType(c.type);
        // Replaces the logging handler, so an empty log at the end means that neither a click nor
        // a mouse-up was fired.
        button->OnMouseDown = TMouseEvent([&](TObject*, TMouseButton, TShiftState, int, int) {
            if (c.hiddenByHandler) button->Hide();
        });
        log.clear();
        window->Press(20, 20);
        ASSERT_FALSE(button->Visible());
        // Panel position (140, 110), outside on both axes.
        window->Release(150, 120);  // outside, straight from the press
        EXPECT_FALSE(button->Visible());
        EXPECT_FALSE(button->Pressed());
        EXPECT_TRUE(log.empty()) << "no mouse-up event";
        // Undo the hiding, since the next case presses the same panel and needs it on screen.
        button->Show();
    }
}

// Goes through the sizing rules in order, each step building on the state left by the one before.
// The top-left corner (5, 6) stays put throughout; just the width and height follow the picture.
TEST_F(ImgPnlTest, AutoSizeFollowsThePicture) {
    auto* p = TComponent::Make<TImagePanel>(*form);
    p->SetParent(form);
    EXPECT_EQ(p->Width(), 105);
    EXPECT_EQ(p->Height(), 105);
    p->SetBounds(5, 6, 300, 300);
    p->Picture()->SetGraphic(Solid(163, 22, kRed).get());
    EXPECT_EQ(p->BoundsRect(), Bounds(5, 6, 163, 22));
    EXPECT_EQ(p->Image()->BoundsRect(), Bounds(0, 0, 163, 22));

    p->SetAutoSize(false);
    p->Picture()->SetGraphic(Solid(40, 10, kRed).get());
    EXPECT_EQ(p->BoundsRect(), Bounds(5, 6, 163, 22)) << "AutoSize off keeps the panel's size";
    EXPECT_EQ(p->Image()->Width(), 40) << "the inner image still takes the picture's size";

    // Switching AutoSize on applies the current picture at once, without waiting for a new one:
    // 163 x 22 becomes 40 x 10.
    p->SetAutoSize(true);
    EXPECT_EQ(p->BoundsRect(), Bounds(5, 6, 40, 10));
    p->Picture()->Bitmap()->SetSize(0, 0);
    p->Picture()->SetGraphic(std::make_unique<TBitmap>());
    EXPECT_EQ(p->Width(), 0) << "a new empty bitmap shrinks an auto-sizing panel";
    EXPECT_EQ(p->Height(), 0);

    // An explicit size holds while AutoSize is on, until a graphic is set. With no graphic there
    // is no size to follow, so the inner image fills the panel instead.
    p->SetBounds(5, 6, 50, 60);
    p->Picture()->SetGraphic(static_cast<const TGraphic*>(nullptr));
    EXPECT_EQ(p->BoundsRect(), Bounds(5, 6, 50, 60)) << "removing the graphic keeps the size";
    EXPECT_EQ(p->Image()->BoundsRect(), Bounds(0, 0, 50, 60));
}

// Asking an empty panel for its canvas creates a bitmap of the panel's size, so there is something
// to draw on. If the picture already holds a graphic that is not a bitmap, Canvas throws and
// leaves it in place, whereas BitBlt does nothing.
TEST_F(ImgPnlTest, CanvasMakesAPanelSizedBitmapAndRefusesOtherGraphics) {
    auto* p = TComponent::Make<TImagePanel>(*form);
    p->SetParent(form);
    p->SetBounds(0, 0, 208, 157);
    TCanvas* canvas = p->Canvas();
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(p->Picture()->Graphic(), nullptr);
    EXPECT_EQ(p->Picture()->Graphic()->Width(), 208);
    EXPECT_EQ(p->Picture()->Graphic()->Height(), 157);

    // Block transfer into the picture, with and without the refresh.
    auto src = Solid(10, 10, kBlue);
    p->BitBlt(0, 0, 10, 10, src->Canvas()->Handle(), 0, 0, SRCCOPY, true);
    EXPECT_EQ(window->Pixel(5, 5), kBlue);

    auto jpeg = std::make_unique<TJPEGImage>();
    p->Picture()->SetGraphic(std::move(jpeg));
    TGraphic* before = p->Picture()->Graphic();
    // Written as try and catch rather than EXPECT_THROW because the message text is compared too.
    try {
        p->Canvas();
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Canvasの取得に失敗しました。");
    }
    EXPECT_EQ(p->Picture()->Graphic(), before);
    p->BitBlt(0, 0, 10, 10, src->Canvas()->Handle(), 0, 0, SRCCOPY, true);  // nothing, no error
}

// The mouse hits the image inside the panel, but handlers must see the panel as sender, since they
// compare or cast it. The positions are the panel's as well: window (40, 40) gives (30, 30).
TEST_F(ImgPnlTest, InnerImageEventsArriveWithThePanelAsSender) {
    std::vector<TObject*> senders;
    button->OnMouseMove = TMouseMoveEvent([&](TObject* s, TShiftState, int, int) { senders.push_back(s); });
    window->Move(40, 40);
    window->Click(40, 40);
    ASSERT_FALSE(senders.empty());
    for (TObject* s : senders) EXPECT_EQ(s, button);
    EXPECT_EQ(log.front(), "button down 0 30,30");
}

// ---------------------------------------------------------------- stored layout

namespace {

// Root for the layout tests. Its ClassName matches the type that PanelLayout writes in the first
// line of its text.
class TLayoutRoot : public TForm {
public:
    using TForm::TForm;
    const char* ClassName() const override { return "TLayoutRoot"; }
};

// A bitmap class derived from the plain one: stored the ordinary way.
class TFancyBitmap : public TBitmap {
public:
    const char* ClassName() const override { return "TFancyBitmap"; }
    // Returns the derived class, so a cloned picture keeps the type by which it is stored.
    std::unique_ptr<TGraphic> Clone() const override {
        auto copy = std::make_unique<TFancyBitmap>();
        copy->Assign(this);
        return copy;
    }
};

// The namespace-scope object registers the class in its constructor, before the tests run. Reading
// Picture.Data back needs a way from the stored class name to a new, empty graphic, and the
// registered function supplies it.
struct FancyRegistrar {
    FancyRegistrar() {
        RegisterGraphicClass("TFancyBitmap",
                             []() -> std::unique_ptr<TGraphic> { return std::make_unique<TFancyBitmap>(); });
    }
} fancyRegistrar;

// props must be whole lines, each with its own line break, because the closing "end" is appended
// directly after it.
std::string PanelLayout(const std::string& props) {
    return "object Root: TLayoutRoot\n  object P: TImagePanel\n" + props + "  end\nend\n";
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    // High half first, two digits for each byte: 0x2F gives "2F". Leading zeros are kept, so the
    // text length is always even.
    for (auto b : bytes) s += std::string{d[b >> 4], d[b & 15]};
    return s;
}

std::string Hex(const TMemoryStream& stream) { return Hex({stream.Bytes().begin(), stream.Bytes().end()}); }

// The bytes of a "CompressedData" value for a graphic: N, then the zlib stream.
std::vector<std::uint8_t> CompressedValue(TGraphic& graphic) {
    TMemoryStream z;
    controls::CompressImage(graphic, z);
    TMemoryStream value;
    // N counts the zlib bytes alone, without its own four. The copy with count 0 then has to bring
    // over the whole of z, whatever its position.
    value.WriteInt32(static_cast<std::int32_t>(z.Size()));
    value.CopyFrom(z, 0);
    return {value.Bytes().begin(), value.Bytes().end()};
}

// A w x h JPEG image from libjpeg's own compressor, all one grey.
std::unique_ptr<TJPEGImage> GreyJpeg(int w, int h) {
    const std::vector<std::uint8_t> bytes =
        jpegfixtures::Encode(w, h, jpegfixtures::Colour::Grey, [](int, int, int) { return std::uint8_t{128}; });
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // Writing left the position at the end; loading starts from the current position.
    m.SetPosition(0);
    auto jpeg = std::make_unique<TJPEGImage>();
    jpeg->LoadFromStream(m);
    return jpeg;
}

// A panel whose ordinary properties fail to write, once its picture has been taken away.
class TFailingPanel : public TImagePanel {
public:
    using TImagePanel::TImagePanel;
    // The base class writes first, so the failure comes in the middle of the component's output
    // and not before it.
    void WriteProperties(TWriter& writer) override {
        TImagePanel::WriteProperties(writer);
        throw EWriteError("disk full");
    }
};

}  // namespace

// Checks the text, the panel that was written and the panel that was read. Writing takes the
// bitmap out of the panel for a while, so the source has to be looked at again afterwards.
TEST_F(ImgPnlTest, LayoutRoundTripStoresABitmapAsCompressedDataAndRestoresThePicture) {
    TLayoutRoot root(nullptr);
    root.SetName("Root");
    auto* p = TComponent::Make<TImagePanel>(root);
    p->SetName("P");
    p->SetParent(&root);
    auto pic = Solid(74, 61, kRed);
    // One pixel of another colour, off both axes, makes a blank, shifted or flipped picture fail.
    pic->Canvas()->SetPixel(3, 4, kBlue);
    p->Picture()->SetGraphic(pic.get());
    const std::string text = WriteComponentRes(root);
    EXPECT_NE(text.find("CompressedData = {"), std::string::npos);
    EXPECT_EQ(text.find("Picture.Data"), std::string::npos);
    EXPECT_NE(text.find("DoMouseUp = False"), std::string::npos) << "always stored";
    EXPECT_EQ(text.find("AutoSize"), std::string::npos) << "default True is not stored";
    // The writer's panel shows the same picture afterwards.
    ASSERT_NE(dynamic_cast<TBitmap*>(p->Picture()->Graphic()), nullptr);
    EXPECT_EQ(p->Width(), 74);
    EXPECT_EQ(p->Picture()->Bitmap()->Canvas()->Pixel(3, 4), kBlue);
    EXPECT_FALSE(p->HasCompressed());

    TLayoutRoot back(nullptr);
    ReadComponentRes(back, text);
    auto* q = dynamic_cast<TImagePanel*>(back.FindComponent("P"));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Width(), 74);
    EXPECT_EQ(q->Height(), 61);
    EXPECT_EQ(q->Picture()->Bitmap()->Canvas()->Pixel(3, 4), kBlue);
    EXPECT_EQ(q->Picture()->Bitmap()->Canvas()->Pixel(0, 0), kRed);
    EXPECT_FALSE(q->HasCompressed()) << "the compressed bytes are not kept";
}

// CompressedData is meant for exactly the plain bitmap class. A derived class has to go the
// ordinary way too, or it would come back as a plain bitmap and lose its type.
TEST_F(ImgPnlTest, NonBitmapPicturesAreStoredTheOrdinaryWay) {
    TFancyBitmap fancy;
    fancy.SetPixelFormat(pf24bit);
    fancy.SetSize(4, 2);
    struct Case {
        const char* name;
        std::unique_ptr<TGraphic> graphic;
    };
    Case cases[] = {{"a class derived from the bitmap", fancy.Clone()}, {"a JPEG image", GreyJpeg(9, 5)}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLayoutRoot root(nullptr);
        root.SetName("Root");
        auto* p = TComponent::Make<TImagePanel>(root);
        p->SetName("P");
        p->SetParent(&root);
        // Name and size are taken now because the graphic is moved into the panel below, which
        // leaves c.graphic null.
        const std::string className = c.graphic->ClassName();
        const int width = c.graphic->Width(), height = c.graphic->Height();
        p->Picture()->SetGraphic(std::move(c.graphic));
        const TGraphic* before = p->Picture()->Graphic();
        const std::string text = WriteComponentRes(root);
        EXPECT_EQ(text.find("CompressedData"), std::string::npos);
        EXPECT_NE(text.find("Picture.Data"), std::string::npos);
        EXPECT_EQ(p->Picture()->Graphic(), before) << "the writer leaves the picture alone";

        TLayoutRoot back(nullptr);
        ReadComponentRes(back, text);
        auto* q = dynamic_cast<TImagePanel*>(back.FindComponent("P"));
        ASSERT_NE(q, nullptr);
        ASSERT_NE(q->Picture()->Graphic(), nullptr);
        EXPECT_EQ(q->Picture()->Graphic()->ClassName(), className);
        EXPECT_EQ(q->Picture()->Graphic()->Width(), width);
        EXPECT_EQ(q->Picture()->Graphic()->Height(), height);
    }

    // Third situation: no graphic at all.
    TLayoutRoot root(nullptr);
    root.SetName("Root");
    TComponent::Make<TImagePanel>(root)->SetName("P");
    const std::string text = WriteComponentRes(root);
    EXPECT_EQ(text.find("CompressedData"), std::string::npos) << "an empty picture writes neither";
    EXPECT_EQ(text.find("Picture.Data"), std::string::npos);
}

// The picture is out of the panel when the writer fails, and it is not restored. The size survives
// because taking a graphic away does not resize an auto-sizing panel.
TEST_F(ImgPnlTest, AFailureWhileWritingLeavesThePictureEmpty) {
    TLayoutRoot root(nullptr);
    root.SetName("Root");
    auto* p = TComponent::Make<TFailingPanel>(root);
    p->SetName("P");
    p->SetParent(&root);
    p->Picture()->SetGraphic(Solid(4, 3, kRed).get());
    EXPECT_THROW(WriteComponentRes(root), EWriteError);
    EXPECT_EQ(p->Picture()->Graphic(), nullptr) << "the backup is freed, not put back";
    EXPECT_EQ(p->BoundsRect(), Bounds(0, 0, 4, 3)) << "the panel keeps its size";
}

TEST_F(ImgPnlTest, CompressedDataEdgeCasesOnReading) {
    // A real value for a 2 x 1 picture.
    const std::vector<std::uint8_t> value = CompressedValue(*Solid(2, 1, kBlue));

    struct Case {
        const char* name;
        std::string value;
        bool throws;
        int width;  // panel width after reading
    };
    // N is stored lowest byte first: FF000000 is 255 with two bytes following, and FFFFFFFF is -1.
    // In the damaged case N = 6 matches the six bytes present, so the length is fine and the
    // inflating itself must fail. 105 is the untouched default width; the width of 0 in the
    // throwing cases is not compared.
    const Case cases[] = {
        {"N = 0 leaves the panel as it was", "00000000", false, 105},
        {"N < 0 as well", "FFFFFFFF", false, 105},
        {"a good value", Hex(value), false, 2},
        {"N beyond the stored bytes", "FF000000789C", true, 0},
        {"damaged zlib", "06000000789C00010203", true, 0},
        {"N cut short", "0100", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLayoutRoot root(nullptr);
        const std::string text = PanelLayout("    CompressedData = {" + c.value + "}\n");
        if (c.throws) {
            // The layout's own reader or the inflater: either way the read fails.
            EXPECT_THROW(ReadComponentRes(root, text), Exception);
            continue;
        }
        ReadComponentRes(root, text);
        auto* p = dynamic_cast<TImagePanel*>(root.FindComponent("P"));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Width(), c.width);
    }
}

// The panel itself is the root of the text here, so one object can be read into repeatedly. A
// panel that remembered having decoded once would still show the 5 x 4 blue picture in the second
// round.
TEST_F(ImgPnlTest, ReadingTheSameLayoutTwiceDecodesTwice) {
    const std::string text =
        "object P: TImagePanel\n  CompressedData = {" + Hex(CompressedValue(*Solid(3, 3, kRed))) + "}\nend\n";
    auto* p = TComponent::Make<TImagePanel>(*form);
    p->SetParent(form);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ReadComponentRes(*p, text);
        EXPECT_EQ(p->Picture()->Bitmap()->Canvas()->Pixel(1, 1), kRed);
        EXPECT_EQ(p->Width(), 3);
        EXPECT_FALSE(p->HasCompressed());
        // Another picture in between: the next reading decodes its own again.
        p->Picture()->SetGraphic(Solid(5, 4, kBlue).get());
    }
}

// The compressed picture wins wherever it stands. In the second order, a panel that decoded it on
// sight would have it overwritten by the blue Picture.Data that follows. Different sizes and
// colours tell which one survived.
TEST_F(ImgPnlTest, CompressedDataReplacesOrdinaryPictureDataInEitherOrder) {
    TMemoryStream ordinary;
    TPicture blue;
    blue.SetGraphic(Solid(5, 4, kBlue).get());
    blue.SaveToStream(ordinary);
    const std::string pictureData = "    Picture.Data = {" + Hex(ordinary) + "}\n";
    const std::string compressedData = "    CompressedData = {" + Hex(CompressedValue(*Solid(2, 1, kRed))) + "}\n";
    for (const std::string& props : {pictureData + compressedData, compressedData + pictureData}) {
        // Twenty characters are enough to show which property comes first.
        SCOPED_TRACE(props.substr(0, 20));
        TLayoutRoot root(nullptr);
        ReadComponentRes(root, PanelLayout(props));
        auto* p = dynamic_cast<TImagePanel*>(root.FindComponent("P"));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->BoundsRect(), Bounds(0, 0, 2, 1));
        EXPECT_EQ(p->Picture()->Bitmap()->Canvas()->Pixel(0, 0), kRed);
    }
}

// Runs without the fixture because each mode needs its own backend, screen and application.
// Positions are worked out in device pixels, while the events must report logical panel
// coordinates.
TEST(ImgPnlScaled, ReleaseEdgesHoldAtEveryScaleAndFullscreen) {
    struct Mode {
        const char* name;
        int screenWidth, screenHeight;
        DisplayOptions options;
        Placement want;
    };
    // Fullscreen takes the largest whole scale that fits and centres the form, whatever scale was
    // asked for. At 1920 x 1080, scale 2 gives 1200 x 840 with margins (1920 - 1200) / 2 = 360 and
    // (1080 - 840) / 2 = 120. At 1280 x 800 the 840 rows no longer fit, so scale 1 leaves margins
    // of 340 and 190.
    const Mode modes[] = {
        {"scale 1", 3840, 2160, {1, false}, {1, {0, 0}, 600, 420}},
        {"scale 2", 3840, 2160, {2, false}, {2, {0, 0}, 600, 420}},
        {"scale 3", 3840, 2160, {3, false}, {3, {0, 0}, 600, 420}},
        {"fullscreen 1920 x 1080", 1920, 1080, {1, true}, {2, {360, 120}, 600, 420}},
        {"fullscreen 1280 x 800", 1280, 800, {2, true}, {1, {340, 190}, 600, 420}},
    };
    struct Case {
        int x, y;   // logical panel coordinates of the release
        bool last;  // at the last device pixel of that logical pixel (else the first)
        bool fires;
    };
    const Case cases[] = {
        {74, 61, true, true},  {74, 30, true, true},   {0, 0, false, true},   {75, 30, false, false},
        {-1, 30, true, false}, {30, 62, false, false}, {30, -1, true, false}, {37, 30, true, true},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        testsupport::Installed<> backend;
        // Screen and options are set before the form exists, so its window is placed by them from
        // the start.
        backend.SetScreen({Rect(0, 0, m.screenWidth, m.screenHeight), Rect(0, 0, m.screenWidth, m.screenHeight)});
        backend.SetDisplayOptions(m.options);
        TApplication app;
        TForm* form = nullptr;
        app.CreateForm(form);
        form->SetBounds(0, 0, 600, 420);
        // The back button's place: a 74 x 61 button filling its parent panel at (513, 281).
        auto* parent = TComponent::Make<TImagePanel>(*form);
        parent->SetParent(form);
        parent->SetBounds(513, 281, 74, 61);
        parent->Picture()->SetGraphic(Solid(74, 61, kBlue).get());
        auto* button = TComponent::Make<TImagePanel>(*form);
        button->SetParent(parent);
        button->SetAlign(alClient);
        button->SetControlType(ctButton);
        button->Picture()->SetGraphic(Solid(74, 61, kRed).get());
        std::vector<std::string> log;
        button->OnMouseUp = TMouseEvent([&log](TObject*, TMouseButton, TShiftState, int x, int y) {
            log.push_back(std::to_string(x) + "," + std::to_string(y));
        });
        form->Show();
        auto& window = testsupport::WindowOf(*form);
        backend.ProcessMessages();
        // The device positions below are computed from this placement, so nothing after it would
        // mean much if it were wrong.
        ASSERT_EQ(window.CurrentPlacement(), m.want);
        const Placement& p = window.CurrentPlacement();
        // A logical pixel covers scale device pixels. At scale 2 with origin 360, panel x = 74 is
        // logical 587; its last device pixel is 360 + 1174 + 1 = 1535, and 1536 already belongs to
        // x = 75.
        auto device = [&](int logical, int origin, bool last) {
            return origin + (logical * p.scale) + (last ? p.scale - 1 : 0);
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + (c.last ? " last" : " first"));
            log.clear();
            // Each case starts with a press near the middle of the button, at panel position (37,
            // 30).
            window.Press(device(513 + 37, p.offset.X, false), device(281 + 30, p.offset.Y, false));
            const int x = device(513 + c.x, p.offset.X, c.last), y = device(281 + c.y, p.offset.Y, c.last);
            window.Move(x, y);
            window.Release(x, y);
            EXPECT_EQ(log.size(), c.fires ? 1u : 0u);
            if (c.fires && !log.empty()) {
                // Both the first and the last device pixel of a logical pixel have to come back as
                // the same coordinates.
                EXPECT_EQ(log[0], std::to_string(c.x) + "," + std::to_string(c.y));
            }
            EXPECT_TRUE(button->Visible());
            EXPECT_FALSE(button->Pressed());
        }
    }
}
