/*
 * Checks the reader against real files and against seeded random pictures, with giflib as the
 * oracle. One sweep reads each corpus file directly and again through the control, and requires
 * both to agree on success, error and frame count. The other two tests pass file bytes to a shared
 * comparison, which decodes them with both libraries and returns the number of frames with equal
 * pixels. That comparison returns 0 for input it declines to judge, so the tests put floors or
 * exact counts on its result.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "gif/GIFImage.h"
#include "gif/reader/GifReader.h"
#include "platform/core/Stream.h"
#include "platform/graphics/Bitmap.h"
#include "support/Corpus.h"
#include "support/GifBuilder.h"
#include "support/GiflibMemory.h"

using namespace testsupport;
using namespace gif;

namespace {

std::vector<std::string> CorpusFiles() { return GifCorpusFiles(); }

// A file whose image data is plainly standard: every image's minimum code size is 2..8 (the
// reader widens codes by the table, which differs from the oracle only below 2).
bool WellFormedCodeSizes(const Bytes& data, const GifFileType* g) {
    // Walk the blocks to each image's code size byte.
    std::size_t p = 13;
    if (data.size() < 13) return false;
    // 13 is the 6-byte signature plus the 7-byte screen descriptor. The low three bits n of the
    // flags give a table of 3 * 2^(n+1) bytes: flags 0x81 mean 12 bytes, so the blocks start at
    // 25.
    if (data[10] & 0x80) p += 3u << ((data[10] & 7) + 1);
    int images = 0;
    while (p < data.size()) {
        const std::uint8_t b = data[p];
        if (b == 0x3B) break;
        if (b == 0x21) {
            // Steps over introducer and label, then from length byte to length byte until the zero
            // that ends the sub-blocks.
            p += 2;
            while (p < data.size() && data[p] != 0) p += data[p] + 1u;
            ++p;
        } else if (b == 0x2C) {
            if (p + 10 > data.size()) return false;
            // The descriptor is ten bytes counting its 0x2C, with the flags last; a local table,
            // if flagged, lies between it and the code size.
            const std::uint8_t packed = data[p + 9];
            p += 10;
            if (packed & 0x80) p += 3u << ((packed & 7) + 1);
            if (p >= data.size()) return false;
            const int ms = data[p];
            if (ms < 2 || ms > 8) return false;
            ++p;
            while (p < data.size() && data[p] != 0) p += data[p] + 1u;
            ++p;
            ++images;
        } else {
            // The reader passes over stray bytes between blocks, so a file holding them is left
            // out of the comparison.
            return false;
        }
    }
    // A differing count means the walk and giflib saw different images, so the code sizes checked
    // here would not vouch for giflib's frames.
    return images == g->ImageCount;
}

// Compares every frame's indices, geometry and transparency; returns how many frames matched.
int CompareWithGifLib(const Bytes& data, const std::string& name) {
    GiflibDecoded lib(data);
    GifReader reader;
    DecodedImage ours;
    const bool loaded = reader.Read(data, ours) == ReadStatus::Ok;
    // Returning 0 here is a skip, not a failure. The null test must come before the walk, which
    // dereferences lib.gif.
    if (!lib.gif || !loaded || !WellFormedCodeSizes(data, lib.gif)) return 0;
    const GifFileType* g = lib.gif;
    // The reader keeps only the first kMaxFrames images, so the counts could not agree beyond
    // that.
    if (g->ImageCount > kMaxFrames) return 0;
    EXPECT_EQ(ours.frameCount, g->ImageCount) << name;
    if (ours.frameCount != g->ImageCount) return 0;
    int matched = 0;
    for (int i = 0; i < g->ImageCount; ++i) {
        const SavedImage& im = g->SavedImages[i];
        const TGIFFrame& f = *ours.Frame(i + 1);
        SCOPED_TRACE(name + " frame " + std::to_string(i + 1));
        EXPECT_EQ(f.Left, im.ImageDesc.Left);
        EXPECT_EQ(f.Top, im.ImageDesc.Top);
        EXPECT_EQ(f.Width, im.ImageDesc.Width);
        EXPECT_EQ(f.Height, im.ImageDesc.Height);
        EXPECT_EQ(f.Interlaced, im.ImageDesc.Interlace);
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(const_cast<GifFileType*>(g), i, &gcb);
        // In a GIF87a file the reader ignores the transparent flag, while giflib reports it
        // whatever the version.
        if (ours.version == gvGIF89a) {
            EXPECT_EQ(f.Transparent, gcb.TransparentColor != NO_TRANSPARENT_COLOR);
            if (f.Transparent) {
                EXPECT_EQ(f.TransparentIndex, gcb.TransparentColor);
            }
        }
        bool same = true;
        for (int y = 0; y < f.Height && same; ++y) {
            const std::uint8_t* row = f.Bitmap->ScanLine(y);
            // giflib packs rows at exactly Width bytes, but bitmap rows are padded to four, so the
            // pixels can only be compared row by row.
            const std::uint8_t* want = im.RasterBits + static_cast<std::size_t>(y) * static_cast<std::size_t>(f.Width);
            same = std::memcmp(row, want, static_cast<std::size_t>(f.Width)) == 0;
            if (same && f.Mask) {
                for (int x = 0; x < f.Width; ++x) {
                    // The leftmost pixel is the highest bit: x = 10 tests byte 1 against 0x20.
                    const bool bit = (f.Mask->ScanLine(y)[x / 8] & (0x80 >> (x % 8))) != 0;
                    if (bit != (want[x] == f.TransparentIndex)) same = false;
                }
            }
        }
        EXPECT_TRUE(same);
        // Counts equal pixels and mask only; a geometry mismatch fails through its own EXPECT
        // without lowering the count.
        matched += same;
    }
    return matched;
}

Bytes ReadFile(const std::string& path) { return platform::ReadWholeFile(path); }

}  // namespace

// Reads every real-world file; whatever it holds, the read ends with a status, and the control's
// load of it agrees (this is also the sanitizer sweep).
TEST(GifCorpus, EveryFileLoadsOrFailsCleanly) {
    const auto files = CorpusFiles();
    // Stops a missing or thinned corpus from passing the test with little or nothing read.
    ASSERT_GT(files.size(), 300u);
    int loaded = 0;
    // Shared by all files on purpose: each read starts with what the previous one left, while the
    // control is new each time.
    GifReader reader;
    DecodedImage image;
    for (const auto& path : files) {
        SCOPED_TRACE(path);
        const Bytes data = ReadFile(path);
        const ReadStatus status = reader.Read(data, image);
        TGIFImage g(nullptr);
        platform::TBytesStream s(data);
        const bool ok = g.LoadFromStream(s);
        EXPECT_EQ(ok, status == ReadStatus::Ok);
        EXPECT_EQ(g.LastError(), LastErrorOf(status));
        if (ok) {
            ++loaded;
            EXPECT_EQ(g.LastError(), geNone);
            EXPECT_FALSE(g.Empty());
            EXPECT_EQ(g.FrameCount(), image.frameCount);
            for (int i = 1; i <= image.frameCount; ++i) {
                const TGIFFrame& f = *image.Frame(i);
                EXPECT_EQ(f.Bitmap->Width(), f.Width);
                EXPECT_EQ(f.Bitmap->Height(), f.Height);
                EXPECT_EQ(f.Mask != nullptr, f.Transparent);
            }
            ASSERT_NE(g.ScreenBuffer(), nullptr);
            EXPECT_EQ(g.ScreenBuffer()->Width(), image.screenWidth);
        } else {
            EXPECT_TRUE(g.LastError() == geInvalidData || g.LastError() == geEmptyStream);
            EXPECT_TRUE(g.Empty());
            EXPECT_EQ(g.FrameCount(), 0);
            EXPECT_EQ(image.frameCount, 0);
        }
    }
    EXPECT_GT(loaded, 50);
}

TEST(GifCorpus, WellFormedFilesMatchGiflib) {
    int frames = 0, files = 0;
    for (const auto& path : CorpusFiles()) {
        const int m = CompareWithGifLib(ReadFile(path), path);
        frames += m;
        // A file counts once at least one of its frames matched; skipped files add nothing.
        files += m > 0;
    }
    EXPECT_GT(files, 40);
    EXPECT_GT(frames, 400);
}

TEST(GifCorpus, GeneratedFilesMatchGiflib) {
    // The fixed seed repeats the same pictures on each run, so the iteration number in a failure
    // identifies its file.
    std::mt19937 rng(2024);
    for (int iter = 0; iter < 60; ++iter) {
        const int bits = 2 + static_cast<int>(rng() % 7);
        const int sw = 1 + static_cast<int>(rng() % 120), sh = 1 + static_cast<int>(rng() % 90);
        GifBuilder b;
        b.Header(rng() % 4 ? "GIF89a" : "GIF87a").Screen(sw, sh, rng() % 5 ? bits : 0);
        const int frames = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < frames; ++i) {
            FrameSpec f;
            f.width = 1 + static_cast<int>(rng() % static_cast<unsigned>(sw));
            f.height = 1 + static_cast<int>(rng() % static_cast<unsigned>(sh));
            // Keeps the frame inside the screen: width 30 on a screen of 100 gives 0 to 70. The +
            // 1 also avoids a modulo by zero when the frame is as wide as the screen.
            f.left = static_cast<int>(rng() % static_cast<unsigned>(sw - f.width + 1));
            f.top = static_cast<int>(rng() % static_cast<unsigned>(sh - f.height + 1));
            f.interlaced = rng() % 3 == 0;
            f.localColorBits = rng() % 3 == 0 ? 2 + static_cast<int>(rng() % 7) : 0;
            const int colours = 1 << (f.localColorBits ? f.localColorBits : bits);
            // From 1 to 255, the range of a sub-block's length byte; small sizes make codes
            // straddle sub-blocks.
            f.blockSize = 1 + rng() % 255;
            f.minCodeSize = std::max(2, f.localColorBits ? f.localColorBits : bits);
            const int runs = static_cast<int>(rng() % 4);
            std::uint8_t v = 0;
            for (int p = 0; p < f.width * f.height; ++p) {
                // At runs 0 every pixel is drawn afresh; at 3 only one in four is, giving the
                // repeats that build longer LZW strings.
                if (rng() % 4 >= static_cast<unsigned>(runs))
                    v = static_cast<std::uint8_t>(rng() % static_cast<unsigned>(colours));
                f.pixels.push_back(v);
            }
            if (rng() % 2)
                b.Control({.disposal = static_cast<int>(rng() % 4),
                           .delay = static_cast<int>(rng() % 50),
                           .transparent = rng() % 2 == 0,
                           .transparentIndex = static_cast<int>(rng() % static_cast<unsigned>(colours))});
            b.Image(f);
        }
        b.Trailer();
        // Each picture has at least one frame, so a comparison that skips and returns 0 fails
        // here.
        EXPECT_EQ(CompareWithGifLib(b.Data(), "generated " + std::to_string(iter)), frames);
    }
}
