// libFuzzer target: reading any bytes as a GIF ends in a status, never a crash, and what a good
// read gives is consistent; small pictures are composed too.
#include <cstddef>
#include <cstdint>

#include "gif/composer/GifComposer.h"
#include "gif/reader/GifReader.h"
#include "platform/graphics/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One reader and image for every input, as the application keeps its buffers between
    // loads; smaller limits keep single inputs fast, the checks are the same.
    static gif::GifReader reader;
    static gif::DecodedImage image;
    reader.SetLimits({std::size_t{1} << 22, std::size_t{1} << 24, std::size_t{1} << 22, std::size_t{1} << 26});
    if (reader.Read({data, size}, image) == gif::ReadStatus::Ok) {
        if (gif::ShownBytes(image) > reader.Limits().bytes) __builtin_trap();
        for (int i = 1; i <= image.frameCount; ++i) {
            const gif::TGIFFrame& f = *image.Frame(i);
            if (f.Bitmap->Width() != f.Width || f.Bitmap->Height() != f.Height) __builtin_trap();
            if ((f.Mask != nullptr) != f.Transparent) __builtin_trap();
            if (f.Left + f.Width > image.screenWidth || f.Top + f.Height > image.screenHeight) __builtin_trap();
        }
        if (static_cast<std::size_t>(image.screenWidth) * static_cast<std::size_t>(image.screenHeight) <= 1u << 16) {
            static gif::GifComposer composer;
            composer.Start(image);
            for (int i = 1; i <= image.frameCount; ++i) {
                composer.DrawFrame(i);
                composer.DisposeFrame(i);
            }
            composer.CompleteScreen();
            // Every frame drawn: all the bitmaps the budget counts exist, within it.
            std::size_t held = composer.ScreenBuffer()->Bits().size();
            if (composer.ScreenMask()) held += composer.ScreenMask()->Bits().size();
            for (int i = 1; i <= image.frameCount; ++i) {
                const gif::TGIFFrame& f = *image.Frame(i);
                for (const auto* b : {f.Bitmap.get(), f.Mask.get(), f.SaveBitmap.get(), f.SaveMask.get()})
                    if (b) held += b->Bits().size();
            }
            if (held != gif::ShownBytes(image) || held > reader.Limits().bytes) __builtin_trap();
        }
    } else if (image.frameCount != 0) {
        __builtin_trap();
    }
    return 0;
}
