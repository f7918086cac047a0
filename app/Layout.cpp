/*
 * Gives the form's image panels their fixed pixel places, then fills in the pictures known at
 * start-up. LayoutControls works through FrmMain, so that pointer and the form's component fields
 * must be set before it runs.
 */
#include "app/Layout.h"

#include "app/Loaders.h"
#include "app/Main.h"
#include "app/Startup.h"
#include "controls/ImgPnl.h"

namespace app {

using namespace platform;

void PlaceControls(TFrmMain& f) {
    f.POpen->SetBounds(0, 0, 600, 420);
    f.PLineUp->SetBounds(0, 0, 600, 420);
    f.LineUp->SetBounds(168, 63, 208, 157);
    f.PVimoShow->SetBounds(0, 0, 600, 420);
    f.HSTop->SetBounds(34, 63, 460, 345);
    f.HSView->SetBounds(34, 63, 460, 345);
    f.HSComment->SetBounds(161, 133, 206, 214);
    f.BHSView->SetBounds(4, 295, 163, 22);
    f.BHSComment->SetBounds(273, f.BHSView->Top(), 184, f.BHSView->Height());
    f.BQuitLineUp->SetBounds(516, 351, 71, 57);
    // Copies the bounds of BQuitLineUp, which must be placed first: both quit buttons land at 516,
    // 351 with size 71 x 57.
    f.BQuitVimoShow->SetBounds(f.BQuitLineUp->Left(), f.BQuitLineUp->Top(), f.BQuitLineUp->Width(),
                               f.BQuitLineUp->Height());
    f.PBack->SetBounds(513, 281, 74, 61);
    f.BBack->SetBounds(0, 0, f.PBack->Width(), f.PBack->Height());
    f.BBack->SetAlign(alClient);
}

void LayoutControls() {
    TFrmMain& f = *FrmMain;
    PlaceControls(f);
    LoadGif(f.Folders.DataDir + "Shell00" + ".GDT", f.POpen->Picture());
    f.PLineUp->SetColor(clBlack);
    f.BQuitVimoShow->SetPicture(f.BQuitLineUp->Picture());
}

}  // namespace app
