#pragma once
namespace app {

// Places every control of FrmMain and shows the opening picture. Works on the form through
// the global FrmMain; called once, at the end of FormCreate.
void LayoutControls();

}  // namespace app
