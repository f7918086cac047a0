// libFuzzer target: TBitmap::LoadFromStream on arbitrary bytes, then the transfers and the writer
// on whatever loaded.
#include <cstddef>
#include <cstdint>

#include "fuzz/PixelCap.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Stream.h"
#include "platform/graphics/Bitmap.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (DeclaresManyPixels(data, size)) return 0;
    TBitmap bitmap;
    TBytesStream stream({data, size});
    try {
        bitmap.LoadFromStream(stream);
    } catch (const Exception&) {
        return 0;
    }
    // Keep the follow-up work small; huge but valid pictures only cost time.
    if (bitmap.Bits().size() > (std::size_t{1} << 20)) return 0;
    TBitmap surface;
    surface.SetSize(17, 9);
    TDeviceContext src(&bitmap), dst(&surface);
    BitBlt(&dst, -3, 1, 40, 40, &src, 1, 0, SRCCOPY);
    BitBlt(&dst, 0, 0, 17, 9, &src, 0, 0, 0x00B8074A);  // a pattern-using ROP3
    SetStretchBltMode(&dst, WHITEONBLACK);
    StretchBlt(&dst, 0, 0, 17, 9, &src, 0, 0, bitmap.Width(), bitmap.Height(), SRCAND);
    SetStretchBltMode(&dst, HALFTONE);
    StretchBlt(&dst, 2, 2, 5, 3, &src, 0, 0, bitmap.Width(), bitmap.Height(), SRCINVERT);
    TBitmap mono;
    mono.SetMonochrome(true);
    mono.SetSize(9, 5);
    TDeviceContext m(&mono);
    BitBlt(&m, 0, 0, 9, 5, &src, 0, 0, SRCCOPY);
    TMemoryStream out;
    bitmap.SaveToStream(out);
    return 0;
}
