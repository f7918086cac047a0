// libFuzzer target: the compressed picture property must fail cleanly on any bytes.
#include <cstddef>
#include <cstdint>

#include "controls/ImgPnlCompress.h"
#include "platform/core/Stream.h"
#include "platform/graphics/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::TBitmap bitmap;
    platform::TBytesStream source({data, size});
    try {
        controls::DecompressImage(bitmap, source);
    } catch (const platform::Exception&) {}
    return 0;
}
