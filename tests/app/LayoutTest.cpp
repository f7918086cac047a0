// The main form's control tree as its stored layout builds it, LayoutControls, the embedded
// button pictures, and the picture loaders.
#include "tests/app/PlayerFixture.h"

#include <regex>

#include "app/Layout.h"
#include "app/Loaders.h"
#include "components/ClickWav.h"
#include "components/IniGT.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streaming.h"
#include "platform/graphics/Picture.h"
#include "platform/services/ErrorLine.h"

using namespace apptest;
using controls::TImagePanel;
using platform::TControl;

namespace {

// Every control of the tree, in creation order, as the layout and LayoutControls make it.
struct ControlRow {
    // Also the key for FindComponent, so it must be the component's exact name.
    const char* name;
    const char* className;
    const char* parent;
    // Relative to the parent, not the window: BBack is at 0, 0 because it fills PBack, which
    // itself lies at 513, 281.
    int left, top, width, height;
    // The control's own flag, not whether it can be seen: PVimoShow, PLineUp and POpen are all
    // visible at the same 600 x 420 place, and the order of creation decides which one shows.
    bool visible;
    platform::TCursor cursor;
    int kind;  // TControlType, or -1 for controls that are no image panel
};
// Three tests share these rows. The two that check places alone skip BufLineUp and BufGif, which
// are no TImagePanel. MP, ClickWav and Ini have no row here and appear only in kCreationOrder.
const ControlRow kControls[] = {
    {"BufLineUp", "TImage", "FrmMain", 0, 0, 105, 105, false, platform::crDefault, -1},
    {"BufGif", "TGIFImage", "FrmMain", 0, 0, 105, 105, true, platform::crDefault, -1},
    {"PVimoShow", "TImagePanel", "FrmMain", 0, 0, 600, 420, true, platform::crDefault, controls::ctPanel},
    {"HSComment", "TImagePanel", "PVimoShow", 161, 133, 206, 214, false, platform::crDefault, controls::ctPanel},
    {"PBack", "TImagePanel", "PVimoShow", 513, 281, 74, 61, true, platform::crDefault, controls::ctPanel},
    {"BBack", "TImagePanel", "PBack", 0, 0, 74, 61, true, platform::crHandPoint, controls::ctButton},
    {"BQuitVimoShow", "TImagePanel", "PVimoShow", 516, 351, 71, 57, true, platform::crHandPoint, controls::ctButton},
    {"HSView", "TImagePanel", "PVimoShow", 34, 63, 460, 345, false, platform::crHandPoint, controls::ctPanel},
    {"HSTop", "TImagePanel", "PVimoShow", 34, 63, 460, 345, true, platform::crDefault, controls::ctPanel},
    {"BHSView", "TImagePanel", "HSTop", 4, 295, 163, 22, true, platform::crHandPoint, controls::ctButton},
    {"BHSComment", "TImagePanel", "HSTop", 273, 295, 184, 22, true, platform::crHandPoint, controls::ctButton},
    {"PLineUp", "TImagePanel", "FrmMain", 0, 0, 600, 420, true, platform::crDefault, controls::ctPanel},
    {"BQuitLineUp", "TImagePanel", "PLineUp", 516, 351, 71, 57, true, platform::crHandPoint, controls::ctButton},
    {"LineUp", "TImagePanel", "PLineUp", 168, 63, 208, 157, true, platform::crHandPoint, controls::ctPanel},
    {"POpen", "TImagePanel", "FrmMain", 0, 0, 600, 420, true, platform::crHandPoint, controls::ctPanel},
};

// Every component the form owns, including those without a row in kControls. The order matters as
// much as the names: moving PLineUp or POpen forward would put it under PVimoShow.
const char* const kCreationOrder[] = {"BufLineUp",     "BufGif",      "PVimoShow", "HSComment", "PBack",      "BBack",
                                      "BQuitVimoShow", "HSView",      "HSTop",     "BHSView",   "BHSComment", "MP",
                                      "PLineUp",       "BQuitLineUp", "LineUp",    "POpen",     "ClickWav",   "Ini"};

// Handler names bound to (OnMouseDown, OnMouseMove, OnMouseUp).
struct Binding {
    // An empty handler name is a check too: HandlerName() must then be empty, so a handler bound
    // by mistake fails the test.
    const char* name;
    const char* down;
    const char* move;
    const char* up;
};
// Some handlers serve several controls, so renaming one touches several rows: HSView and BHSView
// share BHSMouseUp, both quit buttons share BQuitMouseUp, and LineUp shares its move and up
// handlers with the PLineUp panel around it.
const Binding kBindings[] = {
    {"POpen", "BClickOn", "", "POpenMouseUp"},
    {"BBack", "BClickOn", "", "BBackMouseUp"},
    {"BQuitVimoShow", "BClickOn", "", "BQuitMouseUp"},
    {"HSView", "BClickOn", "", "BHSMouseUp"},
    {"BHSView", "BClickOn", "", "BHSMouseUp"},
    {"BHSComment", "BClickOn", "", "BHSCommentMouseUp"},
    {"BQuitLineUp", "BClickOn", "", "BQuitMouseUp"},
    {"LineUp", "LineUpMouseDown", "LineUpMouseMove", "LineUpMouseUp"},
    {"PLineUp", "", "LineUpMouseMove", "LineUpMouseUp"},
    {"PVimoShow", "", "", ""},
    {"HSTop", "", "", ""},
    {"HSComment", "", "", ""},
    {"PBack", "", "", ""},
};

// The sizes are compared as well as the pixels, since a 74 x 61 and a 61 x 74 picture of one
// colour hold equally many equal pixels.
bool SamePixels(const Pixels& a, const Pixels& b) { return a.width == b.width && a.height == b.height && a.px == b.px; }

}  // namespace

// Walks kControls over a freshly started form, then checks what the table cannot express:
// alignment, the two quit buttons, creation order, and the links and settings of the components
// that are no panels.
TEST_F(PlayerTest, ControlTreeAfterLayoutControls) {
    Start();
    app::TFrmMain& f = F();
    for (const ControlRow& r : kControls) {
        SCOPED_TRACE(r.name);
        // Null both for a missing component and for one that is no control; the assertion below
        // stops the test before it is used.
        auto* c = dynamic_cast<TControl*>(f.FindComponent(r.name));
        ASSERT_NE(c, nullptr);
        EXPECT_STREQ(c->ClassName(), r.className);
        ASSERT_NE(c->Parent(), nullptr);
        EXPECT_EQ(c->Parent()->Name(), r.parent);
        EXPECT_EQ(c->Left(), r.left);
        EXPECT_EQ(c->Top(), r.top);
        EXPECT_EQ(c->Width(), r.width);
        EXPECT_EQ(c->Height(), r.height);
        EXPECT_EQ(c->Visible(), r.visible);
        EXPECT_EQ(c->Cursor(), r.cursor);
        // Only panels have a control type and these settings; rows with kind -1 end here.
        if (auto* p = dynamic_cast<TImagePanel*>(c)) {
            EXPECT_EQ(static_cast<int>(p->ControlType()), r.kind);
            EXPECT_TRUE(p->AutoSize());
            EXPECT_FALSE(p->DoMouseUp());
            EXPECT_EQ(p->BevelOuter(), platform::bvNone);
            // Building a std::string makes this compare text; two const char* would compare
            // addresses.
            const bool ownColour = r.name == std::string("BBack") || r.name == std::string("BHSView") ||
                                   r.name == std::string("BHSComment");
            if (!ownColour)
                EXPECT_EQ(p->Color(), platform::clBlack);
            else
                EXPECT_NE(p->Color(), platform::clBlack);
        }
    }
    EXPECT_EQ(f.BBack->Align(), platform::alClient);
    EXPECT_EQ(f.BHSComment->BoundsRect(), platform::Bounds(273, 295, 184, 22));
    EXPECT_EQ(f.BQuitVimoShow->BoundsRect(), f.BQuitLineUp->BoundsRect());
    // The layout carries a picture for BQuitLineUp but none for BQuitVimoShow, so equal pixels
    // show that the second button was given the first one's picture.
    EXPECT_TRUE(
        SamePixels(FromBitmap(*f.BQuitVimoShow->Picture()->Bitmap()), FromBitmap(*f.BQuitLineUp->Picture()->Bitmap())));
    // Compares addresses: with one shared graphic, a change to either button's picture would show
    // on both.
    EXPECT_NE(f.BQuitVimoShow->Picture()->Graphic(), f.BQuitLineUp->Picture()->Graphic()) << "its own copy";

    // Creation order; among siblings a later control lies above.
    std::vector<std::string> order;
    for (int i = 0; i < f.ComponentCount(); ++i) order.push_back(f.Components(i)->Name());
    EXPECT_EQ(order, std::vector<std::string>(std::begin(kCreationOrder), std::end(kCreationOrder)));

    // The fields are the layout's components.
    EXPECT_EQ(f.POpen, f.FindComponent("POpen"));
    EXPECT_EQ(f.HSView, f.FindComponent("HSView"));
    EXPECT_EQ(f.BufGif, f.FindComponent("BufGif"));
    // The sound component must point at the very player the form owns, not at another of its kind.
    EXPECT_EQ(f.ClickWav->MPlayer(), f.MP);
    EXPECT_EQ(f.Ini->DefaultDir(), components::ddApplication);
    EXPECT_EQ(f.Ini->Fence(), components::fnNone);
    EXPECT_FALSE(f.MP->Visible());
    EXPECT_TRUE(f.BufLineUp->AutoSize());
    gif::TGIFImage& g = *f.BufGif;
    // One check for nine flags: any of them being true fails it, without telling which.
    EXPECT_FALSE(g.Animate() || g.AutoSize() || g.Center() || g.FirstImageOnly() || g.Loop() || g.Opaque() ||
                 g.Stretch() || g.StretchRatio() || g.Tile());
    // Separate from Visible(), which the table expects to be true for BufGif.
    EXPECT_FALSE(g.GIFVisible());
}

// Spoils the places, a colour and a picture of a started form, then expects one call of
// LayoutControls to put them all back. This keeps its result independent of what the stored layout
// says.
TEST_F(PlayerTest, LayoutControlsPlacesEveryControlWhateverItsStoredBounds) {
    Start();
    app::TFrmMain& f = F();
    // A stored layout of another design: every panel elsewhere, BBack not aligned, PLineUp of
    // another colour, BQuitVimoShow without a picture.
    for (const ControlRow& r : kControls) {
        if (auto* p = dynamic_cast<TImagePanel*>(f.FindComponent(r.name))) {
            // Alignment goes first, so that BBack is free to take the odd bounds; it also gives
            // the alClient check at the end something to prove.
            p->SetAlign(platform::alNone);
            // No row has these bounds, so a panel that LayoutControls forgets cannot pass by
            // chance.
            p->SetBounds(1, 2, 3, 4);
        }
    }
    f.PLineUp->SetColor(platform::clWhite);
    // With the picture gone, the pixel comparison below passes only if LayoutControls supplies it
    // again.
    f.BQuitVimoShow->Picture()->SetGraphic(static_cast<const platform::TGraphic*>(nullptr));

    // It takes no form: it works on the running program's main form, which is f here.
    app::LayoutControls();
    for (const ControlRow& r : kControls) {
        if (auto* p = dynamic_cast<TImagePanel*>(f.FindComponent(r.name))) {
            SCOPED_TRACE(r.name);
            EXPECT_EQ(p->BoundsRect(), platform::Bounds(r.left, r.top, r.width, r.height));
        }
    }
    EXPECT_EQ(f.BBack->Align(), platform::alClient);
    EXPECT_EQ(f.PLineUp->Color(), platform::clBlack);
    EXPECT_TRUE(
        SamePixels(FromBitmap(*f.BQuitVimoShow->Picture()->Bitmap()), FromBitmap(*f.BQuitLineUp->Picture()->Bitmap())));
}

// Compares handlers by name and calls none, so a swapped pair such as BBackMouseUp and
// BQuitMouseUp shows up without a click.
TEST_F(PlayerTest, EventBindingsByHandlerName) {
    Start();
    for (const Binding& b : kBindings) {
        SCOPED_TRACE(b.name);
        auto* c = dynamic_cast<TControl*>(F().FindComponent(b.name));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->OnMouseDown.HandlerName(), b.down);
        EXPECT_EQ(c->OnMouseMove.HandlerName(), b.move);
        EXPECT_EQ(c->OnMouseUp.HandlerName(), b.up);
    }
}

TEST_F(PlayerTest, AGifOfAnotherSizeSizesItsPanelAtTheLayoutsPlace) {
    // A 500 x 300 opening: POpen takes it at 0, 0.
    gif::TGIFImage g(nullptr);
    // Makes sure the file is a readable GIF first. LoadGif does not throw on a bad one, so a
    // broken test file would otherwise look like a sizing error below.
    ASSERT_TRUE(g.LoadFromFile(Data("HSCmnt.GDT").string()));
    Start();
    // HSTop starts as 460 x 345 at 34, 63. The picture is 206 x 214, so the panel must take that
    // size and keep its corner.
    app::LoadGif(Data("HSCmnt.GDT").string(), F().HSTop->Picture());
    EXPECT_EQ(F().HSTop->BoundsRect(), platform::Bounds(34, 63, 206, 214));
}

TEST_F(PlayerTest, StartupOrderOfLoadsAndTheOpeningIsThePicture) {
    Start();
    EXPECT_EQ(F().POpen->Width(), 600);
    EXPECT_EQ(F().POpen->Height(), 420);
    // A null Graphic() means that nothing has been loaded into the panel yet.
    EXPECT_TRUE(F().PLineUp->Picture()->Graphic() == nullptr) << "the line-up is read when the opening is left";
    EXPECT_TRUE(F().PVimoShow->Picture()->Graphic() == nullptr);
    EXPECT_SCREEN(W(), OpeningScreen());
}

// Reads the layout as text, without building a form, so it tests what is stored and not what
// LayoutControls adds later.
TEST(EmbeddedLayout, CarriesCompressedPicturesForExactlyTheFiveButtonPanels) {
    const std::string text(platform::FindFormLayout("TFrmMain"));
    ASSERT_FALSE(text.empty());
    // The object whose block holds each CompressedData: the nearest "object" line above it.
    std::vector<std::string> owners;
    // The objects open at the current line, outermost first. An object line pushes its name and an
    // "end" line pops it, so back() is the innermost: inside BBack's block it is "BBack", with
    // "PBack" just below.
    std::vector<std::string> stack;
    std::istringstream in(text);
    // Matches a whole line such as "  object BBack: TImagePanel" and captures "BBack".
    const std::regex objectLine(R"(^\s*object (\w+): \w+\s*$)");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, objectLine))
            stack.push_back(m[1]);
        else if (line.find_first_not_of(' ') != std::string::npos && line.substr(line.find_first_not_of(' ')) == "end")
            stack.pop_back();
        else if (line.find("CompressedData = {") != std::string::npos)
            owners.push_back(stack.back());
    }
    // Owners come in text order, and a panel's own picture stands before its nested objects, which
    // is why PBack precedes BBack.
    EXPECT_EQ(owners, (std::vector<std::string>{"PBack", "BBack", "BHSView", "BHSComment", "BQuitLineUp"}));
    // Nor may any picture be stored in the plain property beside the compressed ones.
    EXPECT_EQ(text.find("Picture.Data"), std::string::npos);
}

TEST_F(PlayerTest, CreatedFormShowsTheEmbeddedButtonsPixelForPixel) {
    Start();
    struct Case {
        const char* panel;
        int width, height;
    };
    // The same five panels that own compressed data in the layout; BQuitVimoShow is left out
    // because its picture is a copy.
    for (const Case& c : {Case{"PBack", 74, 61}, Case{"BBack", 74, 61}, Case{"BHSView", 163, 22},
                          Case{"BHSComment", 184, 22}, Case{"BQuitLineUp", 71, 57}}) {
        SCOPED_TRACE(c.panel);
        auto* p = dynamic_cast<TImagePanel*>(F().FindComponent(c.panel));
        ASSERT_NE(p, nullptr);
        platform::TBitmap* b = p->Picture()->Bitmap();
        EXPECT_EQ(b->Width(), c.width);
        EXPECT_EQ(b->Height(), c.height);
        // SamePixels looks at size and pixels only, so the colour depth needs its own check.
        EXPECT_EQ(b->BitsPerPixel(), 24);
        EXPECT_TRUE(SamePixels(FromBitmap(*b), Ref(c.panel)));
    }
}

TEST_F(PlayerTest, LoadJpegFailsWithoutTouchingThePicture) {
    Start();
    platform::TPicture picture;
    app::LoadJpeg(Data("HS002.JDT").string(), &picture);
    ASSERT_STREQ(picture.Graphic()->ClassName(), "TJPEGImage");
    // The address is kept to show later that the picture still holds this very object, not an
    // equal one loaded again.
    const platform::TGraphic* before = picture.Graphic();
    EXPECT_THROW(app::LoadJpeg(Data("HS999.JDT").string(), &picture), platform::EFOpenError);
    Damage("HS003.JDT");
    // The base class is enough here: the test asks that a damaged file throws, not which error it
    // gives.
    EXPECT_THROW(app::LoadJpeg(Data("HS003.JDT").string(), &picture), platform::Exception);
    EXPECT_EQ(picture.Graphic(), before);
    // Still the width of HS002.JDT, the one load that succeeded.
    EXPECT_EQ(picture.Width(), 460);
}

TEST_F(PlayerTest, LoadGifOfAMissingFileGivesTheBuffersLastImage) {
    // Needed for more than the window: startup loads Shell00.GDT as the opening, and that is the
    // image the missing file below falls back to.
    Start();
    platform::TPicture picture;
    app::LoadGif(Data("Nothing.GDT").string(), &picture);
    EXPECT_TRUE(SamePixels(FromBitmap(*picture.Bitmap()), Ref("Shell00.GDT")));
    // A damaged file differs from a missing one: it gives an empty picture, not the previous
    // image.
    Damage("HSCmnt.GDT");
    app::LoadGif(Data("HSCmnt.GDT").string(), &picture);
    EXPECT_TRUE(picture.Bitmap()->Empty());
    EXPECT_EQ(picture.Width(), 0);
}

// A screen that loads nothing keeps the window as it always was, without a box, but one line on
// standard error names the file and what the screen shows instead.
TEST_F(PlayerTest, AScreenThatLoadsNothingSaysSoOnStandardError) {
    Start();
    Damage("HSCmnt.GDT");
    // Opening the stream for writing creates the file with no bytes in it.
    std::ofstream(Data("Empty.GDT"), std::ios::binary).flush();
    const std::string program = platform::ProgramName();
    struct Case {
        std::string name;
        std::string line;  // after "<program>: screen picture "<path>" "; empty: none
    };
    // Shell02.GDT is the good file and must print nothing. The other three rows tell apart a
    // missing file, one with damaged content and one with no content.
    const Case cases[] = {
        {"Shell02.GDT", ""},
        {"Nothing.GDT", "is missing: the screen shows the picture loaded before it, if any"},
        {"HSCmnt.GDT", "is not a GIF picture: the screen is left empty"},
        {"Empty.GDT", "is not a GIF picture (an empty file): the screen is left empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each row, so no picture is carried over from the row before.
        platform::TPicture picture;
        const std::size_t boxes = Boxes();
        // The capture surrounds LoadGif alone, and reading it below ends it, so the next row can
        // start its own.
        testing::internal::CaptureStderr();
        app::LoadGif(Data(c.name).string(), &picture);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Boxes(), boxes);
        // Compares the whole output, so a second line or a stray warning fails as well.
        EXPECT_EQ(
            err, c.line.empty() ? "" : program + ": screen picture \"" + Data(c.name).string() + "\" " + c.line + "\n");
    }
}

TEST(LayoutEmbed, TheBuiltLayoutCarriesThePlacesOfPlaceControls) {
    // Read as a designing form reads it: nothing runs, no control is placed after reading.
    testsupport::Installed<> backend;
    // Declared after the backend, so it is destroyed first, while the backend is still installed.
    app::TFrmMain form(nullptr);
    // Must come before the reading, which is what the designing state is meant to affect.
    form.SetDesigning(true);
    platform::ReadComponentRes(form, platform::FindFormLayout("TFrmMain"));
    for (const ControlRow& r : kControls) {
        if (auto* p = dynamic_cast<TImagePanel*>(form.FindComponent(r.name))) {
            SCOPED_TRACE(r.name);
            // LayoutControls is not called in this test, so these bounds can only come from the
            // stored text. Together with the test that spoils them, this ties the text and the
            // code to one table.
            EXPECT_EQ(p->BoundsRect(), platform::Bounds(r.left, r.top, r.width, r.height));
        }
    }
    auto* back = dynamic_cast<TControl*>(form.FindComponent("BBack"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Align(), platform::alClient);
}

TEST(LayoutEmbed, ToolWritesTheLayoutItsReaderReadsBack) {
    // The build ran it; reading the result into a designing form gives the same text again.
    const std::string text(platform::FindFormLayout("TFrmMain"));
    testsupport::Installed<> backend;
    app::TFrmMain form(nullptr);
    form.SetDesigning(true);
    platform::ReadComponentRes(form, text);
    // A property that the reader drops or the writer formats differently makes this text differ
    // from the stored one.
    const std::string again = platform::WriteComponentRes(form);
    // The stored text may have lines before the form's object, which the writer does not produce,
    // so the comparison starts at "object FrmMain". If that is not found, substr throws and the
    // test fails.
    EXPECT_EQ(text.substr(text.find("object FrmMain")), again);
}
