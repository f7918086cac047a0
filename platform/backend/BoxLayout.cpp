#include "platform/backend/BoxLayout.h"

#include <algorithm>

#include "platform/backend/Presentation.h"

namespace platform {

BoxMetrics BoxMetricsAt(int scale) {
    const int s = std::max(scale, 1);
    // A box at scale 1 as desktops draw one: 12-pixel text on 16-pixel lines up to 480 pixels
    // long, a 32-pixel icon, 75 x 23 buttons.
    return {12 * s, 16 * s, 32 * s, 480 * s, 75 * s, 23 * s, 11 * s, 6 * s};
}

TRect PlaceBox(const BoxPlacement& placement, int width, int height, const TRect& available) {
    if (placement.over.IsEmpty()) return CentreWithin(available, width, height);
    const TRect& w = placement.over;
    return KeepWithin(Bounds(w.Left + (w.Width() - width) / 2, w.Top + (w.Height() - height) / 2, width, height),
                      available);
}

}  // namespace platform
