#pragma once
#include "platform/backend/Backend.h"

namespace platform {

// A message box drawn at its window's scale: every length of a box at scale 1 (the desktop's
// usual text and button sizes) times that scale, in device pixels. The backends draw their boxes
// with these and place them with PlaceBox, so a box keeps its size beside the picture.
struct BoxMetrics {
    int fontPixels = 0;  // the text's pixel height (the em)
    int lineHeight = 0;
    int iconSize = 0;   // a square
    int textWidth = 0;  // a longer line of text wraps
    int buttonWidth = 0, buttonHeight = 0;
    int margin = 0;   // around the contents
    int spacing = 0;  // between icon and text, text and buttons, and button and button
};
// Scales below 1 count as 1.
BoxMetrics BoxMetricsAt(int scale);

// The outer rect of a box of width x height (device pixels): centred on placement.over, or on
// available when that is empty (no window on view); kept within available, its top-left edges
// on it when it is larger.
TRect PlaceBox(const BoxPlacement& placement, int width, int height, const TRect& available);

}  // namespace platform
