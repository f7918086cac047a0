#pragma once
namespace app {

class TFrmMain;

// The one source of the panels' places: sets the bounds (and BBack's alignment) of every image
// panel of form. The stored layout carries none of its own; the build writes these into the
// compiled-in copy (layout-embed), and LayoutControls sets them again once it has been read,
// after its embedded pictures have sized their panels.
void PlaceControls(TFrmMain& form);

// Places every control of FrmMain (PlaceControls), gives the quit button of the show its picture
// and shows the opening picture. Works on the form through the global FrmMain; called once, at
// the end of FormCreate.
void LayoutControls();

}  // namespace app
