// Speed of the GIF control's display side:
// - one animation step (dispose + draw + double-buffered repaint) of a 600 x 420 picture with a
//   transparent 200 x 150 frame, against memcpy of as many bytes as the step touches;
// - a 300-frame animation at Speed 10000 through the real threaded timer on the Qt event loop,
//   against a bare thread handing work to the same UI thread (with and without the timer's
//   1 ms sleep), all in this program.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "content/GifEncoder.h"
#include "gif/GIFImage.h"
#include "gif/GifFixtures.h"
#include "platform/backend/Backend.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/qt/QtBackend.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/services/Thread.h"

using Clock = std::chrono::steady_clock;

namespace {

using giftest::Load;

std::vector<content::Rgb> Palette() {
    std::vector<content::Rgb> p(256);
    for (int i = 0; i < 256; ++i)
        p[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                          static_cast<std::uint8_t>(i * 7)};
    return p;
}

content::GifFrame MakeFrame(int left, int top, int w, int h, int seed, bool transparent, content::Disposal d) {
    content::GifFrame f;
    f.left = left;
    f.top = top;
    f.width = w;
    f.height = h;
    f.indices.resize(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rings of colours with holes (index 0 transparent) in a checker of 8 x 8 cells.
            const bool hole = transparent && ((x / 8 + y / 8) % 2 == 0);
            f.indices[static_cast<std::size_t>(y * w + x)] =
                hole ? 0 : static_cast<std::uint8_t>(1 + (x + y + seed) % 255);
        }
    f.transparentIndex = transparent ? 0 : -1;
    f.disposal = d;
    f.forceControlExtension = true;
    return f;
}

// 600 x 420: an opaque full frame, then two transparent 200 x 150 frames that restore the
// background (the step alternates between them).
std::vector<std::uint8_t> StepPicture() {
    content::GifImage image;
    image.width = 600;
    image.height = 420;
    image.palette = Palette();
    image.loopCount = 0;
    image.frames = {MakeFrame(0, 0, 600, 420, 0, false, content::Disposal::None),
                    MakeFrame(100, 100, 200, 150, 3, true, content::Disposal::RestoreBackground),
                    MakeFrame(300, 200, 200, 150, 9, true, content::Disposal::RestoreBackground)};
    return content::EncodeGif(image);
}

// Bytes one step reads and writes (source plus destination read and write of every transfer).
constexpr std::size_t kFrameBuffer = 200 * 150 * 4, kFrameMask = 200 * 150 / 8, kFrameBits = 200 * 150;
constexpr std::size_t kScreen = 600 * 420 * 4;
constexpr std::size_t kStepBytes = kFrameMask + kFrameBuffer      // dispose: mask white, buffer black
                                   + kFrameMask + 2 * kFrameMask  // draw: mask AND
                                   + 2 * (kFrameBits + 2 * kFrameBuffer) + kFrameMask +
                                   2 * kFrameBuffer  // xor, and, xor
                                   + kScreen         // off-screen bitmap cleared
                                   + 2 * kScreen     // picture copied into it
                                   + 2 * kScreen     // copied to the window surface
                                   + 2 * kScreen;    // presented

struct HeadlessScope {
    platform::headless::HeadlessBackend backend;
    platform::Backend* previous;
    HeadlessScope() : previous(platform::SetBackend(&backend)) {}
    ~HeadlessScope() { platform::SetBackend(previous); }
};

// shown false: the form's window is not shown, so nothing is handed to the backend's window
// (the headless window's copy of each presented pixel is left out of the figure).
void AnimationStep(benchmark::State& state, bool shown) {
    HeadlessScope scope;
    auto app = std::make_unique<platform::TApplication>();
    platform::TForm* form = nullptr;
    app->CreateForm(form);
    form->SetBounds(0, 0, 600, 420);
    if (shown) form->Show();
    auto* g = platform::TComponent::Make<gif::TGIFImage>(*form);
    g->SetParent(form);
    g->SetBounds(0, 0, 600, 420);
    if (!Load(*g, StepPicture())) state.SkipWithError("picture does not load");
    scope.backend.ProcessMessages();
    g->SetCurrentFrame(2);
    int next = 3;
    for (auto _ : state) {
        g->SetCurrentFrame(next);  // dispose the frame shown, draw the next, repaint
        next = 5 - next;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStepBytes));
    state.counters["touched_bytes"] = static_cast<double>(kStepBytes);
    app.reset();
}
void BM_AnimationStep(benchmark::State& state) { AnimationStep(state, true); }
BENCHMARK(BM_AnimationStep)->Unit(benchmark::kMicrosecond);
void BM_AnimationStepUnpresented(benchmark::State& state) { AnimationStep(state, false); }
BENCHMARK(BM_AnimationStepUnpresented)->Unit(benchmark::kMicrosecond);

// Composition alone (no repaint), for the record.
void BM_AnimationStepComposeOnly(benchmark::State& state) {
    gif::TGIFImage g(nullptr);
    if (!Load(g, StepPicture())) state.SkipWithError("picture does not load");
    g.SetCurrentFrame(2);
    int next = 3;
    for (auto _ : state) {
        g.SetCurrentFrame(next);
        next = 5 - next;
    }
}
BENCHMARK(BM_AnimationStepComposeOnly)->Unit(benchmark::kMicrosecond);

// The peer: memcpy moving half the touched bytes (reading and writing them touches them all).
void BM_MemcpyOfTheStepsBytes(benchmark::State& state) {
    const std::size_t n = kStepBytes / 2;
    std::vector<std::uint8_t> a(n, 1), b(n, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), n);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
        std::swap(a, b);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStepBytes));
}
BENCHMARK(BM_MemcpyOfTheStepsBytes)->Unit(benchmark::kMicrosecond);

// ---- the timer on the real event loop ----

// Each measurement runs one event loop of its own backend (a backend's loop ends once).
struct QtScope {
    platform::qt::QtBackend backend;
    platform::Backend* previous;
    QtScope() : previous(platform::SetBackend(&backend)) {}
    ~QtScope() { platform::SetBackend(previous); }
};

// A bare worker handing count calls to the UI thread, sleeping sleepMs before each (0: none).
class HandOff : public platform::TThread {
public:
    HandOff(int count, unsigned sleepMs, std::atomic<int>& done) : count_(count), sleepMs_(sleepMs), done_(done) {}
    ~HandOff() override {
        Terminate();
        WaitFor();
    }

protected:
    void Execute() override {
        for (int i = 0; i < count_ && !Terminated(); ++i) {
            if (sleepMs_) Sleep(sleepMs_);
            Synchronize([this] { done_.fetch_add(1); });
        }
        Synchronize([] { platform::CurrentBackend().PostQuit(); });
    }

private:
    int count_;
    unsigned sleepMs_;
    std::atomic<int>& done_;
};

void RunHandOff(benchmark::State& state, unsigned sleepMs) {
    const int count = sleepMs ? 1000 : 20000;
    for (auto _ : state) {
        QtScope qt;
        std::atomic<int> done{0};
        const auto t0 = Clock::now();
        {
            HandOff worker(count, sleepMs, done);
            worker.Start();
            qt.backend.Run();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds);
        state.counters["per_second"] = done.load() / seconds;
    }
}

void BM_BareHandOff(benchmark::State& state) { RunHandOff(state, 0); }
BENCHMARK(BM_BareHandOff)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BareHandOffSleeping1Ms(benchmark::State& state) { RunHandOff(state, 1); }
BENCHMARK(BM_BareHandOffSleeping1Ms)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// 300 frames of 100 x 100, each drawn over the last, played at Speed 10000 (1 ms a frame).
std::vector<std::uint8_t> LongAnimation() {
    content::GifImage image;
    image.width = 100;
    image.height = 100;
    image.palette = Palette();
    image.loopCount = 0;
    for (int i = 0; i < 300; ++i) image.frames.push_back(MakeFrame(0, 0, 100, 100, i, i > 0, content::Disposal::None));
    return content::EncodeGif(image);
}

void BM_TimerAnimation300Frames(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = LongAnimation();
    for (auto _ : state) {
        QtScope qt;
        platform::TApplication app;
        platform::TForm* form = nullptr;
        app.CreateForm(form);
        form->SetBounds(0, 0, 120, 120);
        auto* g = platform::TComponent::Make<gif::TGIFImage>(*form);
        g->SetParent(form);
        g->SetBounds(10, 10, 100, 100);
        g->SetSpeed(10000);
        g->SetLoop(true);
        g->SetAnimate(true);
        if (!Load(*g, bytes)) state.SkipWithError("animation does not load");
        int ticks = 0;
        Clock::time_point t0;
        const int wanted = 1000;
        g->OnChange = platform::TNotifyEvent([&](platform::TObject*) {
            if (ticks++ == 0) t0 = Clock::now();
            if (ticks == wanted + 1) {
                g->SetAnimate(false);
                platform::CurrentBackend().PostQuit();
            }
        });
        form->Show();
        g->Invalidate();  // the first paint starts the clock
        qt.backend.Run();
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds);
        state.counters["per_second"] = wanted / seconds;
    }
}
BENCHMARK(BM_TimerAnimation300Frames)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
