// GIF loading against giflib on the same bytes, four ways on each input: giflib (DGifOpen +
// DGifSlurp from memory), a fresh reader per load, a reader kept across loads, and a fresh
// control per load. Inputs are generated here: photo (4000 x 3000), screen (600 x 420),
// animation (120 frames), tiny (1 x 1).
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>

#include "gif/GIFImage.h"
#include "gif/reader/GifReader.h"
#include "platform/core/Stream.h"
#include "support/GifBuilder.h"
#include "support/GiflibMemory.h"

using testsupport::Bytes;
using testsupport::FrameSpec;
using testsupport::GifBuilder;

namespace {

Bytes PhotoLike() {
    // Smooth colour fields with sensor-like noise, quantised to 256 indices.
    const int w = 4000, h = 3000;
    std::mt19937 rng(5);
    FrameSpec f;
    f.width = w;
    f.height = h;
    f.pixels.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double v = 128 + 60 * std::sin(x * 0.004 + y * 0.002) + 50 * std::cos(y * 0.006 - x * 0.001) +
                             static_cast<int>(rng() % 9) - 4;
            f.pixels[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
        }
    return GifBuilder().Header().Screen(w, h, 8).Image(f).Trailer().Data();
}

Bytes ScreenLike() {
    // A 16-colour screen: flat panels, frames and rows of small glyph-like marks.
    const int w = 600, h = 420;
    FrameSpec f;
    f.width = w;
    f.height = h;
    f.pixels.assign(static_cast<std::size_t>(w) * h, 0);
    auto fill = [&](int x0, int y0, int x1, int y1, std::uint8_t c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) f.pixels[static_cast<std::size_t>(y) * w + x] = c;
    };
    fill(0, 0, w, 40, 3);
    fill(20, 60, 580, 400, 7);
    fill(40, 80, 300, 380, 12);
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 30; ++col)
            if ((row * 7 + col * 3) % 5) fill(320 + col * 8, 90 + row * 30, 325 + col * 8, 100 + row * 30, 1);
    return GifBuilder().Header().Screen(w, h, 4).Image(f).Trailer().Data();
}

Bytes Animation() {
    // 120 frames on a 320 x 240 screen: a full first frame, then small moving transparent sprites.
    const int w = 320, h = 240;
    std::mt19937 rng(9);
    GifBuilder b;
    b.Header().Screen(w, h, 8).Loop(0);
    FrameSpec first;
    first.width = w;
    first.height = h;
    for (int i = 0; i < w * h; ++i) first.pixels.push_back(static_cast<std::uint8_t>((i % w) / 20 + (i / w) / 20 * 16));
    b.Control({.disposal = 1, .delay = 4}).Image(first);
    for (int k = 1; k < 120; ++k) {
        FrameSpec f;
        f.width = 24;
        f.height = 24;
        f.left = (k * 7) % (w - 24);
        f.top = (k * 5) % (h - 24);
        for (int i = 0; i < 24 * 24; ++i) {
            const int x = i % 24 - 12, y = i / 24 - 12;
            f.pixels.push_back(x * x + y * y < 100 ? static_cast<std::uint8_t>(200 + (k + i / 24) % 40) : 255);
        }
        b.Control({.disposal = 1, .delay = 4, .transparent = true, .transparentIndex = 255}).Image(f);
    }
    return b.Trailer().Data();
}

Bytes Tiny() {
    FrameSpec f;
    f.pixels = {1};
    return GifBuilder().Header().Screen(1, 1, 1).Image(f).Trailer().Data();
}

const Bytes& Input(int which) {
    static const Bytes inputs[4] = {PhotoLike(), ScreenLike(), Animation(), Tiny()};
    return inputs[which];
}

// A new reader and decoded image for every load: what a first load costs.
void FreshReader(benchmark::State& state, int which) {
    const Bytes& data = Input(which);
    for (auto _ : state) {
        gif::GifReader reader;
        gif::DecodedImage image;
        if (reader.Read(data, image) != gif::ReadStatus::Ok) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(image.Frame(1));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

// One reader and image kept across loads: its scratch and pixel blocks are reused.
void KeptReader(benchmark::State& state, int which) {
    const Bytes& data = Input(which);
    gif::GifReader reader;
    gif::DecodedImage image;
    for (auto _ : state) {
        if (reader.Read(data, image) != gif::ReadStatus::Ok) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(image.Frame(1));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

// A new control per load, timer and all: the control's whole LoadFromStream (frames, bitmaps,
// masks, the screen made ready) and its construction and destruction.
void FreshControl(benchmark::State& state, int which) {
    const Bytes& data = Input(which);
    for (auto _ : state) {
        gif::TGIFImage image(nullptr);
        platform::TBytesStream s(data);
        if (!image.LoadFromStream(s)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.Frames(1));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void Giflib(benchmark::State& state, int which) {
    const Bytes& data = Input(which);
    for (auto _ : state) {
        GiflibMemoryReader r{&data};
        int err = 0;
        GifFileType* gif = DGifOpen(&r, ReadGiflibMemory, &err);
        if (!gif || DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib failed");
        benchmark::DoNotOptimize(gif->SavedImages);
        DGifCloseFile(gif, &err);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

// BM_<way>/<input>, so that a script pairs each of ours with giflib on the same input.
const bool kRegistered = [] {
    static const char* const kNames[4] = {"photo", "screen", "animation", "tiny"};
    const std::pair<const char*, void (*)(benchmark::State&, int)> ways[] = {{"BM_Giflib", Giflib},
                                                                             {"BM_FreshReader", FreshReader},
                                                                             {"BM_KeptReader", KeptReader},
                                                                             {"BM_FreshControl", FreshControl}};
    for (int which = 0; which < 4; ++which)
        for (const auto& [way, fn] : ways)
            benchmark::RegisterBenchmark((std::string(way) + "/" + kNames[which]).c_str(), fn, which)
                ->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
