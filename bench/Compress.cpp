// DecompressImage of the five embedded button pictures against plain zlib inflate of the same
// streams plus one pass over the bytes (the delta filter's cost).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "controls/ImgPnlCompress.h"
#include "platform/core/Stream.h"
#include "platform/graphics/Bitmap.h"

namespace {

using namespace platform;

struct Picture {
    std::string name;
    std::vector<std::uint8_t> zlib;  // the stream CompressImage writes
    // Size of the picture as a BMP stream. Both benchmarks count it as the bytes processed, so
    // their rates can be compared directly.
    std::size_t bmpSize = 0;
};

// Loads and compresses the pictures on the first call and keeps them. Both benchmarks call it
// before their loop, so this work is not timed.
const std::vector<Picture>& Pictures() {
    static std::vector<Picture> pictures = [] {
        std::vector<Picture> out;
        for (const char* name : {"PBack", "BBack", "BHSView", "BHSComment", "BQuitLineUp"}) {
            TBitmap b;
            b.LoadFromFile(std::string(ORV_RUN_DIR) + "/../content/buttons/" + name + ".bmp");
            TMemoryStream bmp;
            b.SaveToStream(bmp);
            TMemoryStream z;
            controls::CompressImage(b, z);
            // The stream's bytes are copied, since z ends with this turn of the loop.
            out.push_back({name, {z.Bytes().begin(), z.Bytes().end()}, static_cast<std::size_t>(bmp.Size())});
            std::printf("%-12s BMP %6zu bytes, stored %5zu bytes, ratio %.2f\n", name, out.back().bmpSize,
                        out.back().zlib.size() + 4, double(out.back().bmpSize) / double(out.back().zlib.size() + 4));
        }
        return out;
    }();
    return pictures;
}

void BM_DecompressImage(benchmark::State& state) {
    const auto& pictures = Pictures();
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const Picture& p : pictures) {
            // A new bitmap and stream for each picture, so making and destroying them is part of
            // the figure.
            TBitmap b;
            TBytesStream s(p.zlib);
            controls::DecompressImage(b, s);
            benchmark::DoNotOptimize(b.Width());
            bytes += p.bmpSize;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_DecompressImage);

void BM_ZlibInflatePlusOnePass(benchmark::State& state) {
    const auto& pictures = Pictures();
    // Shared by all pictures and passes, so allocation is not timed. Each inflated picture has to
    // fit in its 65536 bytes.
    std::vector<std::uint8_t> out(1 << 16);
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const Picture& p : pictures) {
            // uncompress reads n as the room available and overwrites it with the inflated size,
            // so it is set again for each picture.
            uLongf n = static_cast<uLongf>(out.size());
            uncompress(out.data(), &n, p.zlib.data(), static_cast<uLong>(p.zlib.size()));
            // The first byte is the filter's starting value, so decoding covers the n - 1 bytes
            // after it.
            controls::DeltaDecode(out.data() + 1, n - 1, out[0]);
            benchmark::DoNotOptimize(out.data());
            bytes += p.bmpSize;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ZlibInflatePlusOnePass);

}  // namespace

BENCHMARK_MAIN();
