// libFuzzer target: a page's way through TJPEGImage on arbitrary bytes: load, draw whole into a
// 32-bit surface (decoded straight into it), draw scaled and clipped, copy into a picture and a
// bitmap, save. The pixels decoded straight into a surface must equal the kept decoded copy.
//
// Every picture the load accepts is decoded, however large: the toolkit's bounds (memory, scans)
// are what keeps one page from costing too much, and an input slower than the run's per-input
// time budget (fuzz/run.sh passes libFuzzer's -timeout) is a finding. Pictures of more than 2^18
// pixels, a little over a 600 x 420 page, are decoded once, as a page is drawn; the smaller ones
// also go through the copies and the second decoding, which would only slow the search down on
// large ones.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/core/Exceptions.h"
#include "platform/core/Stream.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Jpeg.h"
#include "platform/graphics/Picture.h"

using namespace platform;

namespace {

constexpr std::int64_t kMaxCheckedPixels = std::int64_t{1} << 18;

void MakeSurface(TBitmap& b, int width, int height, TPixelFormat format) {
    b.SetPixelFormat(format);
    b.SetSize(width, height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TJPEGImage jpeg;
    TBytesStream source({data, size});
    try {
        jpeg.LoadFromStream(source);
    } catch (const Exception&) {
        return 0;
    }
    const int w = jpeg.Width(), h = jpeg.Height();
    if (w <= 0 || h <= 0) return 0;

    // Saving gives back the bytes loaded.
    TMemoryStream saved;
    jpeg.SaveToStream(saved);
    if (saved.Size() != static_cast<std::int64_t>(size) || (size && std::memcmp(saved.Memory(), data, size) != 0))
        __builtin_trap();

    try {
        // Whole and unscaled inside a 32-bit surface, as a page is painted: one pixel of margin
        // on each side, drawn through an origin and a clip as a form paints its controls.
        TBitmap page;
        MakeSurface(page, w + 2, h + 2, pf32bit);
        TDeviceContext* dc = page.Canvas()->Handle();
        dc->Origin = {1, 0};
        dc->HasClip = true;
        dc->Clip = Rect(1, 1, w + 1, h + 1);
        page.Canvas()->Draw(0, 1, jpeg);
        if (std::int64_t{w} * h > kMaxCheckedPixels) return 0;
        // The decoded copy (a second decode) holds the same pixels.
        const TBitmap& decoded = jpeg.Bitmap();
        if (decoded.Width() != w || decoded.Height() != h || decoded.BitsPerPixel() != 32) __builtin_trap();
        for (int y = 0; y < h; ++y)
            if (std::memcmp(decoded.ScanLine(y), page.ScanLine(y + 1) + 4, 4 * std::size_t(w)) != 0) __builtin_trap();

        // Scaled down and up, partly outside the surface, into 32 and 24 bits.
        TJPEGImage again;
        again.Assign(&jpeg);
        TBitmap small;
        MakeSurface(small, 23, 17, pf32bit);
        small.Canvas()->StretchDraw(Rect(-3, 2, 20, 19), again);
        TBitmap deep;
        MakeSurface(deep, 9, 7, pf24bit);
        deep.Canvas()->StretchDraw(Rect(0, 0, 2 * w + 1 < 64 ? 2 * w + 1 : 64, 7), jpeg);
        deep.Canvas()->Draw(-1, -1, jpeg);

        // Copies: a picture keeps its own, a bitmap takes the decoded pixels and saves them.
        TPicture picture;
        picture.Assign(&jpeg);
        if (picture.Width() != w || picture.Height() != h) __builtin_trap();
        TBitmap copy;
        copy.Assign(picture.Graphic());
        TMemoryStream bmp;
        copy.SaveToStream(bmp);
        bmp.SetPosition(0);
        TBitmap reloaded;
        reloaded.LoadFromStream(bmp);
        if (reloaded.Width() != w || reloaded.Height() != h) __builtin_trap();
    } catch (const Exception&) {
        // A damaged stream raises EJPEG when drawn.
    }
    return 0;
}
