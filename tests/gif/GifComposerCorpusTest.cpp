// The composition of real animations against an independent reference: giflib decodes the
// frames, a few lines below compose them pixel by pixel, and every step must match the
// composer's screen and mask exactly.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GifFixtures.h"
#include "gif/composer/GifComposer.h"
#include "gif/reader/GifReader.h"
#include "platform/graphics/Bitmap.h"
#include "support/Corpus.h"
#include "support/GiflibMemory.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Pixel of the reference screen: 0x00RRGGBB, or kClear for a transparent pixel.
constexpr std::uint32_t kClear = 0xFF000000;

// Composes frames on a row-major screen in the simplest way, one pixel at a time. The gif pointer
// is borrowed, so the giflib decoding must outlive this struct. Before the first Draw, screen
// needs width times height entries of kClear and saved needs one entry per frame. Then each shown
// frame is disposed before the next is drawn.
struct Reference {
    int width = 0, height = 0;
    std::vector<std::uint32_t> screen;
    std::vector<std::vector<std::uint32_t>> saved;  // per frame, disposal 3
    GifFileType* gif = nullptr;

    // A frame without a graphics control block counts as disposal 0, and modes above 3 are treated
    // as 2, so callers see 0 to 3 only.
    int Disposal(int i) const {
        GraphicsControlBlock gcb;
        if (DGifSavedExtensionToGCB(gif, i, &gcb) != GIF_OK) return 0;
        return gcb.DisposalMode > 3 ? 2 : gcb.DisposalMode;
    }
    // Returns -1 when the frame has no transparent colour. Raster indices run from 0 to 255, so -1
    // matches no pixel and the whole rectangle is painted.
    int TransparentIndex(int i) const {
        GraphicsControlBlock gcb;
        if (DGifSavedExtensionToGCB(gif, i, &gcb) != GIF_OK) return -1;
        return gcb.TransparentColor;
    }
    // Every index lies inside its colour table (otherwise the colour is left to the decoder).
    bool IndicesInTables() const {
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& s = gif->SavedImages[i];
            // A frame's own table wins over the global one, the same choice that Draw makes; with
            // neither there is no colour to compare.
            const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
            if (!map) return false;
            const std::size_t n =
                static_cast<std::size_t>(s.ImageDesc.Width) * static_cast<std::size_t>(s.ImageDesc.Height);
            for (std::size_t p = 0; p < n; ++p)
                if (s.RasterBits[p] >= map->ColorCount) return false;
        }
        return true;
    }
    // Paints frame i, leaving pixels of the transparent index as they were. Colour indices and the
    // rectangle are not checked here: the caller rules out bad ones first.
    void Draw(int i) {
        const SavedImage& s = gif->SavedImages[i];
        const GifImageDesc& d = s.ImageDesc;
        // The area must be copied before any pixel is painted, or Dispose would give back the
        // frame itself.
        if (Disposal(i) == 3) {
            auto& keep = saved[static_cast<std::size_t>(i)];
            // A frame is drawn again on each round of the loop. Without the clear, new pixels
            // would be appended and Dispose would go on reading those of the first round.
            keep.clear();
            for (int y = 0; y < d.Height; ++y)
                for (int x = 0; x < d.Width; ++x) keep.push_back(At(d.Left + x, d.Top + y));
        }
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        const int transparent = TransparentIndex(i);
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = s.RasterBits[y * d.Width + x];
                if (index == transparent) continue;
                const GifColorType c = map->Colors[index];
                // The top byte stays zero, so no painted colour can equal kClear: red 255, green
                // 128, blue 0 gives 0x00FF8000.
                At(d.Left + x, d.Top + y) = std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue;
            }
    }
    void Dispose(int i) {
        const GifImageDesc& d = gif->SavedImages[i].ImageDesc;
        const int method = Disposal(i);
        if (method < 2) return;
        // k walks the rectangle row by row, in the order in which Draw pushed the pixels. For
        // disposal 3, Draw(i) must therefore have run first.
        std::size_t k = 0;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x, ++k)
                At(d.Left + x, d.Top + y) = method == 2 ? kClear : saved[static_cast<std::size_t>(i)][k];
    }
    std::uint32_t& At(int x, int y) {
        return screen[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// The first difference between the composer's screen and the reference, or "".
std::string Compare(gif::GifComposer& composer, Reference& ref) {
    platform::TBitmap& buffer = *composer.ScreenBuffer();
    // Null when the picture has no transparency; then only colours are compared.
    platform::TBitmap* mask = composer.ScreenMask();
    for (int y = 0; y < ref.height; ++y) {
        const std::uint8_t* row = buffer.ScanLine(y);
        const std::uint8_t* bits = mask ? mask->ScanLine(y) : nullptr;
        for (int x = 0; x < ref.width; ++x) {
            const std::uint32_t want = ref.At(x, y);
            // The buffer holds four bytes per pixel, blue first, so red is at offset 2.
            const std::uint32_t got =
                std::uint32_t(row[4 * x + 2]) << 16 | std::uint32_t(row[4 * x + 1]) << 8 | row[4 * x];
            // One bit per pixel, leftmost pixel in the highest bit, and a set bit means
            // transparent. Pixel 10 is byte 1, bit 0x20.
            const bool clear = bits && (bits[x / 8] & (0x80 >> (x % 8)));
            const bool wantClear = want == kClear;
            // Without a mask a cleared pixel is black in the buffer, as it is with one.
            if (got != (wantClear ? 0u : want) || (bits && clear != wantClear))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
        }
    }
    return "";
}

std::vector<std::string> AnimatedCorpusFiles() { return GifCorpusFiles(); }

TEST(GifComposerCorpus, AnimationsComposeAsAnIndependentReferenceDoes) {
    int compared = 0;
    for (const std::string& path : AnimatedCorpusFiles()) {
        std::ifstream in(path, std::ios::binary);
        const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const GiflibDecoded lib(data);
        GifFileType* gif = lib.gif;
        if (!gif || gif->ImageCount < 2 || gif->ImageCount > 256) continue;

        giftest::Composed g;
        if (!g.Load(data) || g.image.frameCount != gif->ImageCount) continue;
        // Frame 1 opaque: the whole picture is painted without its mask.
        if (g.image.Frame(1)->Transparent || g.image.version != gif::gvGIF89a) continue;
        Reference ref;
        ref.gif = gif;
        ref.width = g.image.screenWidth;
        ref.height = g.image.screenHeight;
        // The product is widened first so that large screen sizes cannot overflow an int.
        if (static_cast<long long>(ref.width) * ref.height > 1000000 || !ref.IndicesInTables()) continue;
        bool fits = true;
        for (int i = 0; i < gif->ImageCount; ++i) {
            const GifImageDesc& d = gif->SavedImages[i].ImageDesc;
            fits =
                fits && d.Left + d.Width <= ref.width && d.Top + d.Height <= ref.height && d.Width > 0 && d.Height > 0;
        }
        if (!fits) continue;
        SCOPED_TRACE(path);
        ref.screen.assign(static_cast<std::size_t>(ref.width) * static_cast<std::size_t>(ref.height), kClear);
        ref.saved.resize(static_cast<std::size_t>(gif->ImageCount));
        // The load has already drawn the first frame, which is index 0 in giflib and Frame(1) in
        // the image.
        ref.Draw(0);
        ASSERT_EQ(Compare(g.composer, ref), "") << "after the load";
        // Goes round twice and one step more, so that disposal across the wrap is compared too: 3
        // frames take 7 steps. From 40 frames on, the limit of 80 applies.
        const int steps = std::min(2 * gif->ImageCount + 1, 80);
        int shown = 0;
        for (int step = 1; step <= steps; ++step) {
            const int next = (shown + 1) % gif->ImageCount;
            ref.Dispose(shown);
            ref.Draw(next);
            shown = next;
            g.Step();
            ASSERT_EQ(Compare(g.composer, ref), "") << "after step " << step;
        }
        ++compared;
    }
    std::printf("compared %d animations\n", compared);
    // Fails when every file was skipped, since a run without comparisons would prove nothing.
    EXPECT_GT(compared, 0);
}

}  // namespace
