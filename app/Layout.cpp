#include "app/Layout.h"

namespace app {

// The control tree arrives with the screen layout; until then the window stays empty.
void LayoutControls() {}

} // namespace app
