// Speed of the block transfers against memcpy of the same bytes, and of the JPEG image against a
// bare libjpeg-turbo decode of the same file; the peak memory of decoding pictures whose headers
// declare huge sizes, against the JPEG decoding bound. Prints the ratios after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/RatioReporter.h"
#include "platform/core/Stream.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Jpeg.h"
#include "support/JpegFixtures.h"

using namespace platform;

namespace {

constexpr int kW = 600, kH = 420;
// 600 x 420 pixels at 4 bytes each make 1,008,000 bytes. The memcpy copies this many and every
// blit reports this many per iteration, so dividing their throughputs compares equal work.
constexpr std::size_t kBytes = std::size_t(kW) * kH * 4;

// Writes each row over its full stride, so any padding gets the pattern too. The cast keeps the
// low 8 bits: seed 3, row 20, byte 0 gives 263, stored as 7. Different seeds give source and
// destination different contents.
std::unique_ptr<TBitmap> Filled(TPixelFormat format, int w, int h, std::uint8_t seed) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(format);
    b->SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < b->RowStride(); ++i) b->ScanLine(y)[i] = std::uint8_t(seed + y * 13 + i * 7);
    return b;
}

// The yardstick for the blits. Filling both vectors before the loop touches their memory outside
// the timing.
void BM_Memcpy(benchmark::State& state) {
    std::vector<std::uint8_t> a(kBytes, 1), b(kBytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kBytes);
        // Without this and the clobber below, the compiler could drop a copy whose result is never
        // read.
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
}
BENCHMARK(BM_Memcpy);

// The device contexts are built on raw pointers to the bitmaps, so the bitmaps are declared first
// and outlive them. The destination is not refilled between iterations: under AND it stops
// changing after the first pass, while XOR flips it back and forth.
void BlitBench(benchmark::State& state, std::uint32_t rop) {
    auto src = Filled(pf32bit, kW, kH, 3);
    auto dst = Filled(pf32bit, kW, kH, 9);
    TDeviceContext s(src.get()), d(dst.get());
    for (auto _ : state) {
        BitBlt(&d, 0, 0, kW, kH, &s, 0, 0, rop);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
}
void BM_BitBlt_SRCCOPY(benchmark::State& state) { BlitBench(state, SRCCOPY); }
void BM_BitBlt_SRCAND(benchmark::State& state) { BlitBench(state, SRCAND); }
void BM_BitBlt_SRCINVERT(benchmark::State& state) { BlitBench(state, SRCINVERT); }
BENCHMARK(BM_BitBlt_SRCCOPY);
BENCHMARK(BM_BitBlt_SRCAND);
BENCHMARK(BM_BitBlt_SRCINVERT);

// A monochrome mask ANDed onto a 32-bit picture; bytes counted are the destination's.
void BM_MaskSrcAnd(benchmark::State& state) {
    // At one bit per pixel a source row holds 600 / 8 = 75 bytes of pixels, against 2400 written,
    // so the cost lies in widening bits to pixels rather than in copying.
    auto mask = Filled(pf1bit, kW, kH, 5);
    auto dst = Filled(pf32bit, kW, kH, 9);
    TDeviceContext s(mask.get()), d(dst.get());
    for (auto _ : state) {
        BitBlt(&d, 0, 0, kW, kH, &s, 0, 0, SRCAND);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
}
BENCHMARK(BM_MaskSrcAnd);

// A 460 x 345 page: colour gradients with some detail, quality 85.
const std::vector<std::uint8_t>& PageJpeg() {
    // Encoded once, on the first call. Both JPEG benchmarks call this before their timed loops, so
    // they decode identical bytes and neither pays for the encoding.
    static const std::vector<std::uint8_t> bytes = [] {
        const int w = 460, h = 345;
        auto sample = [](int x, int y, int c) {
            // Channel 0 ramps with x (x = 230 gives 127) and channel 2 with y. Channel 1 wraps
            // past 255, as in x = 100, y = 0, where 500 becomes 244, which gives the picture sharp
            // edges.
            return std::uint8_t(c == 0 ? x * 255 / w : c == 1 ? (x ^ y) * 5 : y * 255 / h);
        };
        return jpegfixtures::Encode(w, h, jpegfixtures::Colour::Rgb, sample, {.quality = 85});
    }();
    return bytes;
}

void BM_JpegBareLibjpeg(benchmark::State& state) {
    const auto& bytes = PageJpeg();
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr jerr;
        // The error manager has to be in place before the create call, which may already report
        // through it.
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        // The output dimensions are valid only once decompression has started. Allocating inside
        // the loop charges the bare decode for its pixel buffer.
        std::vector<std::uint8_t> pixels(std::size_t(cinfo.output_width) * cinfo.output_components *
                                         cinfo.output_height);
        while (cinfo.output_scanline < cinfo.output_height) {
            // Rows are packed at 3 bytes a pixel, so row 2 starts at 2 x 460 x 3 = 2760. Reading a
            // scanline advances output_scanline, which moves the pointer and ends the loop.
            JSAMPROW p = pixels.data() + std::size_t(cinfo.output_scanline) * cinfo.output_width * 3;
            jpeg_read_scanlines(&cinfo, &p, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_JpegBareLibjpeg);

void BM_JpegTJPEGImage(benchmark::State& state) {
    const auto& bytes = PageJpeg();
    for (auto _ : state) {
        // Stream and image are made afresh each time, as the bare decode's state is, so both
        // timings include set-up and clean-up.
        TBytesStream stream(bytes);
        TJPEGImage image;
        image.LoadFromStream(stream);
        benchmark::DoNotOptimize(image.Bitmap().Bits().data());
    }
}
BENCHMARK(BM_JpegTJPEGImage);

// Peak memory of loading and decoding a picture whose header declares far more than its few
// hundred bytes hold, in a child process of its own: the growth of its peak resident size.
enum class Hostile { ProgressiveCmyk11585, ProgressiveCmyk4700, Baseline8150 };

std::vector<std::uint8_t> HostileJpeg(Hostile kind) {
    using namespace jpegfixtures;
    switch (kind) {
        case Hostile::ProgressiveCmyk11585: return DeclaringSize(Flat(64, 64, Colour::Cmyk, true), 11585, 11585);
        case Hostile::ProgressiveCmyk4700: return DeclaringSize(Flat(64, 64, Colour::Cmyk, true), 4700, 4700);
        case Hostile::Baseline8150: return DeclaringSize(Flat(64, 64, Colour::Rgb, false), 8150, 8150);
    }
    return {};
}

// On Linux the value is in KiB and is a high-water mark that does not fall when memory is freed,
// hence one process per picture.
long PeakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_JpegDecodePeakMemory(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = HostileJpeg(static_cast<Hostile>(state.range(0)));
    double growthMb = 0;
    bool decoded = false;
    for (auto _ : state) {
        int pipe[2];
        if (::pipe(pipe) != 0) state.SkipWithError("no pipe");
        // The child leaves through _exit, so it neither runs the parent's exit handlers nor
        // flushes copied output buffers.
        const pid_t child = ::fork();
        if (child == 0) {
            const long before = PeakKb();
            char ok = 0;
            // A picture refused with an exception still counts: ok stays 0 and the growth up to
            // the refusal is reported.
            try {
                TBytesStream stream(bytes);
                TJPEGImage image;
                image.LoadFromStream(stream);
                ok = image.Bitmap().Width() > 0;
            } catch (const std::exception&) {}
            const long grown[2] = {PeakKb() - before, ok};
            (void)!::write(pipe[1], grown, sizeof grown);
            ::_exit(0);
        }
        ::close(pipe[1]);
        // The parent has closed its write end, so if the child dies before writing, the read meets
        // end of file and these zeros remain.
        long grown[2] = {0, 0};
        (void)!::read(pipe[0], grown, sizeof grown);
        ::close(pipe[0]);
        ::waitpid(child, nullptr, 0);
        // KiB to MiB: 51200 becomes 50.
        growthMb = grown[0] / 1024.0;
        decoded = grown[1] != 0;
    }
    state.counters["peak_MB"] = growthMb;
    state.counters["decoded"] = decoded;
}
// The argument name, values and iteration count become part of the reported name, such as
// picture:0/iterations:1. The table in main looks these up verbatim, so change both together.
BENCHMARK(BM_JpegDecodePeakMemory)
    ->ArgName("picture")
    ->Arg(static_cast<int>(Hostile::ProgressiveCmyk11585))
    ->Arg(static_cast<int>(Hostile::ProgressiveCmyk4700))
    ->Arg(static_cast<int>(Hostile::Baseline8150))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Every blit ratio divides by this, so the loop below prints none unless it is positive.
    const double mem = reporter.Counter("BM_Memcpy", "bytes_per_second");
    std::printf("\nthroughput against memcpy (%.2f GB/s):\n", mem / 1e9);
    const struct {
        const char* name;
        double target;
    } blits[] = {
        {"BM_BitBlt_SRCCOPY", 0.5}, {"BM_BitBlt_SRCAND", 0.5}, {"BM_BitBlt_SRCINVERT", 0.5}, {"BM_MaskSrcAnd", 0.25}};
    for (const auto& b : blits) {
        // A benchmark filter may have left some runs out; their lines are skipped.
        if (!reporter.Has(b.name, "bytes_per_second") || mem <= 0) continue;
        const double bps = reporter.Counter(b.name, "bytes_per_second");
        // With memcpy at 20 GB/s, a blit at 12 GB/s prints 0.60. Targets are only printed and do
        // not affect the exit code.
        std::printf("  %-22s %6.2f GB/s  ratio %.2f  (needs >= %.2f)\n", b.name, bps / 1e9, bps / mem, b.target);
    }
    if (reporter.Has("BM_JpegBareLibjpeg") && reporter.Has("BM_JpegTJPEGImage")) {
        // Here lower is better: 2.2 ms against a bare 2.0 ms gives 1.10, just at the limit.
        const double bare = reporter.Seconds("BM_JpegBareLibjpeg"), ours = reporter.Seconds("BM_JpegTJPEGImage");
        std::printf(
            "JPEG 460 x 345 load + decode: TJPEGImage %.3f ms, bare libjpeg %.3f ms, ratio %.2f (needs <= 1.10)\n",
            ours * 1e3, bare * 1e3, ours / bare);
    }
    const struct {
        const char* name;
        const char* what;
    } peaks[] = {{"BM_JpegDecodePeakMemory/picture:0/iterations:1", "progressive CMYK declaring 11585 x 11585"},
                 {"BM_JpegDecodePeakMemory/picture:1/iterations:1", "progressive CMYK 4700 x 4700"},
                 {"BM_JpegDecodePeakMemory/picture:2/iterations:1", "baseline 8150 x 8150"}};
    // Converted to MiB, the unit of the peak_MB counter it is printed beside.
    const double capMb = static_cast<double>(kMaxJpegDecodeBytes) / (1 << 20);
    for (const auto& p : peaks)
        if (reporter.Has(p.name, "peak_MB"))
            std::printf("JPEG load + decode, %-42s peak %7.1f MiB (needs <= %.0f)\n", p.what,
                        reporter.Counter(p.name, "peak_MB"), capMb);
    benchmark::Shutdown();
    return 0;
}
