#pragma once
#include <cstdint>

#include "app/Startup.h"
#include "platform/forms/Forms.h"

namespace platform {
class TImage;
class TMediaPlayer;
}  // namespace platform
namespace controls {
class TImagePanel;
}
namespace components {
class TClickWav;
class TIniGT;
}  // namespace components
namespace gif {
class TGIFImage;
}

namespace app {

// ShowMode values: which part of the show is in front.
inline constexpr std::uint8_t smTop = 0;
inline constexpr std::uint8_t smView = 1;
inline constexpr std::uint8_t smComment = 2;
// LineUpState values: the band of the sprite strip drawn in LineUp.
inline constexpr std::uint8_t lsNormal = 0;
inline constexpr std::uint8_t lsPressed = 1;
inline constexpr std::uint8_t lsHover = 2;

// The main form. Its stored layout (app/Main.layout plus the embedded button pictures) is
// compiled into the player and registered for the class name "TFrmMain"; the controls are in
// that layout, their places in PlaceControls (app/Layout).
class TFrmMain : public platform::TForm {
public:
    // folders: the title's, from start-up (none for a form that only reads or writes the layout).
    explicit TFrmMain(platform::TComponent* owner, TitleFolders folders = {});
    // Clears FrmMain when it is this form.
    ~TFrmMain() override;
    const char* ClassName() const override { return "TFrmMain"; }

    // The form's components, assigned from the stored layout by name once it has been read.
    controls::TImagePanel* POpen = nullptr;
    components::TClickWav* ClickWav = nullptr;
    platform::TMediaPlayer* MP = nullptr;
    controls::TImagePanel* PLineUp = nullptr;
    platform::TImage* BufLineUp = nullptr;
    controls::TImagePanel* PVimoShow = nullptr;
    controls::TImagePanel* PBack = nullptr;
    controls::TImagePanel* BBack = nullptr;
    controls::TImagePanel* BQuitVimoShow = nullptr;
    controls::TImagePanel* HSTop = nullptr;
    controls::TImagePanel* BHSView = nullptr;
    controls::TImagePanel* BHSComment = nullptr;
    controls::TImagePanel* BQuitLineUp = nullptr;
    controls::TImagePanel* LineUp = nullptr;
    components::TIniGT* Ini = nullptr;
    gif::TGIFImage* BufGif = nullptr;
    controls::TImagePanel* HSComment = nullptr;
    controls::TImagePanel* HSView = nullptr;

    // Title, colour-depth gate, window set-up, layout.
    void FormCreate(platform::TObject* Sender);
    void FormShow(platform::TObject* Sender);
    // CanClose := ConfirmQuit().
    void FormCloseQuery(platform::TObject* Sender, bool& CanClose);
    void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
    void FormDestroy(platform::TObject* Sender);
    // The keyboard: each key clicks the control a reader would click for it, when that control
    // is on view and enabled (TForm::ClickControl): Return, Space, Right and PageDown the screen's
    // way forward (the opening, the line-up card, the view button, the page); Backspace the back
    // button, and Left too outside the page view; Ctrl+Q the quit button. In the page view Left
    // and PageUp turn back a page (TurnToPage; page 1 stays), Home and End go to the first and
    // the last page.
    void FormKeyDown(platform::TObject* Sender, std::uint16_t& Key, platform::TShiftState Shift);
    // The wheel turned down over a page clicks the page; turned up, it turns back a page.
    void FormMouseWheel(platform::TObject* Sender, platform::TShiftState Shift, int WheelDelta,
                        platform::TPoint MousePos, bool& Handled);
    // The page view is in front and may turn: no mouse button held.
    bool PageViewActive() const;
    // Shows page N of the page view with the click sound, as the keys and the wheel turn pages;
    // nothing for N below 1 or N the page shown. Turning back enables HSView again where the last
    // page had disabled it; reaching page PageCount forwards disables it, as a click there does.
    // A page that fails to load changes nothing (its error escapes, as from ShowPage).
    void TurnToPage(std::int32_t N);

    // ---- screen flow (mouse handlers bound in the stored layout) ----
    // Left button only: the click sound.
    void BClickOn(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y);
    // The close request, through the quit confirmation.
    void BQuitMouseUp(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                      int Y);
    // Leaves the opening for the line-up screen.
    void POpenMouseUp(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                      int Y);
    // Any button on LineUp: pressed look and the click sound.
    void LineUpMouseDown(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                         int Y);
    // Moves over LineUp and over PLineUp: the look follows the pointer and the press.
    void LineUpMouseMove(platform::TObject* Sender, platform::TShiftState Shift, int X, int Y);
    // A click on LineUp or PLineUp after a press on LineUp: into the show.
    void LineUpMouseUp(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                       int Y);
    // Back one step: page or comment to the top picture, the top picture to the line-up.
    void BBackMouseUp(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                      int Y);
    // BHSView opens the page view at page 1; HSView steps to the next page.
    void BHSMouseUp(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                    int Y);
    // Shows the comment picture, read the first time only.
    void BHSCommentMouseUp(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                           int Y);
    // Copies band State of the sprite strip into LineUp, repaints it, records the look.
    void DrawLineUp(std::uint8_t State);
    // Loads page N into HSView; PageNo changes only when the load succeeded.
    void ShowPage(std::int32_t N);

    // Binds the component fields (the toolkit's assignment of a form's published fields).
    void Loaded() override;

    // Where the title's pictures and pages are read from.
    TitleFolders Folders;

    // State of the screen flow, all zero when the form is made (at program start).
    std::uint8_t ShowMode = smTop;
    std::uint8_t LineUpState = lsNormal;
    bool LineUpPressed = false;
    std::int32_t PageNo = 0;     // the page shown in HSView; 0 = none
    std::int32_t PageCount = 0;  // "MaxPage" of "VimoShow", read at each opening of the page view
};

// The one main form; assigned by TApplication::CreateForm before FormCreate runs, cleared when
// the form goes.
extern TFrmMain* FrmMain;

// Asks SQuitQuestion (Yes/No, No the default) before the main form may close; true only for
// Yes.
bool ConfirmQuit();
inline constexpr const char* SQuitQuestion = "終了しますか？";

// The application title: the window's caption and every message box's.
inline constexpr const char* SAppTitle = "ORVANTIS";
// The refusal shown on an 8-bit screen.
inline constexpr const char* SHighColorOnly = "このコンテンツはハイカラー\r\n以上でお楽しみください。";

}  // namespace app
