// libFuzzer target: loading any bytes as a GIF returns a result and a status, never crashes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "gif/GIFImage.h"
#include "platform/core/Stream.h"
#include "platform/graphics/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One component for every input, as an application reuses it; smaller limits keep single
    // inputs fast, the checks are the same.
    static const auto image = [] {
        auto g = std::make_unique<gif::TGIFImage>(nullptr);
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
