#pragma once
#include <cstdint>
#include <memory>

#include "platform/graphics/Graphics.h"

namespace platform {
class TBitmap;
}

namespace gif {

struct DecodedImage;

// Composes the frames of a decoded image, one after the other, on a screen of its logical size:
// a 32-bit colour buffer and, when some frame is transparent, a 1-bit mask (white where the
// composed picture is transparent, and there the buffer is black). Frames are drawn and
// disposed with whole-rectangle transfers and the ternary raster operations; only
// DrawScreenAt scales. UI thread only.
class GifComposer {
public:
    GifComposer();
    ~GifComposer();
    GifComposer(const GifComposer&) = delete;
    GifComposer& operator=(const GifComposer&) = delete;

    // Starts on image, which must outlive the composer's use of it (until Release or the next
    // Start): a black screen of its size, white in the mask. A frame of disposal method 3 gets
    // its save bitmap and mask when it is first drawn (a frame disposed before that restores
    // black, as new save bitmaps would); Start drops those of an earlier start. A screen bitmap
    // of the same size is reused. Raises the toolkit's EOutOfResources or std::bad_alloc when
    // the screen cannot be had.
    void Start(DecodedImage& image);
    // Frees the screen bitmaps; nothing is composed until the next Start.
    void Release();

    // Draws frame index (1..frameCount) at its place; false, and nothing drawn, outside that.
    bool DrawFrame(int index);
    // Applies the disposal method of frame index; false, and nothing changed, outside 1..frameCount.
    bool DisposeFrame(int index);
    // Draws the composed picture scaled to rect of dc: through the mask when frame 1 is
    // transparent, by one copy otherwise.
    void DrawScreenAt(platform::HDC dc, const platform::TRect& rect);

    // The composed screen and its mask (only when some frame is transparent), owned by the
    // composer; nullptr before Start and after Release.
    platform::TBitmap* ScreenBuffer();
    platform::TBitmap* ScreenMask();

    // The black fill of a new screen and the drawing of the first frame wait until something
    // uses the screen: a load whose screen nobody looks at skips that work. CompleteScreen does
    // it now; ForgetPendingFrame gives up a first frame not yet drawn (the fill stays due), for
    // a caller about to replace the frames and start again.
    void CompleteScreen();
    void ForgetPendingFrame();

    // Draws the whole bitmap into rect of dc with rop, scaling when the sizes differ (halftone
    // onto a shallower device, white on black for a monochrome bitmap, colour on colour
    // otherwise); the stretch mode chosen stays set in dc. The bitmap's palette is selected only
    // while drawing.
    static void StretchDrawBitmap(platform::TBitmap& bitmap, platform::HDC dc, const platform::TRect& rect,
                                  std::uint32_t rop);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace gif
