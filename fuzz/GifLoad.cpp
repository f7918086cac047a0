// libFuzzer target: loading any bytes as a GIF returns a result and a status, never crashes.
#include <cstddef>
#include <cstdint>

#include "gif/GIFImage.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static gif::TGIFImage* image = [] {
        auto* g = new gif::TGIFImage(nullptr);
        // Smaller limits keep single inputs fast; the checks are the same.
        g->SetPixelLimits(std::size_t{1} << 22, std::size_t{1} << 24, std::size_t{1} << 22);
        return g;
    }();
    platform::TBytesStream source({data, size});
    if (image->LoadFromStream(source)) {
        platform::TBitmap* still = image->GetStillBitmap();
        if (still && still->Width() != image->Frames(1)->Width) __builtin_trap();
    }
    return 0;
}
