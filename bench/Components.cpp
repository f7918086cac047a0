// Speed of the support components: the INI read against reading the file into memory, the
// thread-mode timer's period, and the click sound's start delay on the real audio path.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/RatioReporter.h"
#include "components/IniGT.h"
#include "components/TimerEx.h"
#include "platform/backend/Backend.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/sdl/SdlAudio.h"
#include "platform/core/ScopeExit.h"
#include "platform/services/MediaPlayer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using bench::Median;

// The process id in the name keeps two runs at the same time apart. The folder is made on the
// first call, and main removes it at the end.
const fs::path& BenchDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("orv-bench-components-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// 200 lines: 10 sections of 19 keys, the key read last in the file (the slowest lookup).
const std::string& IniPath() {
    // Written on the first call only, so both INI benchmarks read the same file.
    static const std::string path = [] {
        const std::string p = (BenchDir() / "Bench.ini").string();
        std::ofstream f(p);
        for (int s = 0; s < 10; ++s) {
            f << "[Section" << s << "]\r\n";
            // Values are s * 100 + k, so the last key of the last section holds 9 * 100 + 18 =
            // 918, the number BM_IniReadInteger expects.
            for (int k = 0; k < 19; ++k) f << "Key" << k << " = " << (s * 100 + k) << "\r\n";
        }
        f.flush();
        return p;
    }();
    return path;
}

// The peer: the whole file into memory once (open, size, read, close).
void BM_IniFileIntoMemory(benchmark::State& state) {
    const std::string& path = IniPath();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        ::fstat(fd, &st);
        // Allocated anew in each pass, so the buffer's cost is part of the measured time.
        std::string text(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t got = 0;
        // read may return fewer bytes than asked for, so it is repeated from where it stopped. End
        // of file or an error ends the loop early.
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_IniFileIntoMemory);

void BM_IniReadInteger(benchmark::State& state) {
    components::TIniGT ini(nullptr);
    ini.SetDefaultDir(components::ddNone);
    ini.SetFileName(IniPath());
    // Checked once before the timed loop. The names are in lower case while the file has
    // "Section9" and "Key18", so the lookup must also ignore case; -1 would mean the key was not
    // found.
    if (ini.ReadInteger("section9", "key18", -1) != 918) state.SkipWithError("wrong value");
    for (auto _ : state) benchmark::DoNotOptimize(ini.ReadInteger("section9", "key18", -1));
}
BENCHMARK(BM_IniReadInteger);

// Takes v by value, so sorting leaves the caller's order alone. The index is p * size rounded down
// and capped at the last element: 499 values at 0.99 give 494.01, hence index 494. An empty list
// gives 0.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Made on the first call and never deleted, so it stays valid as the current backend until the
// program ends.
platform::headless::HeadlessBackend& Ui() {
    static platform::headless::HeadlessBackend* b = [] {
        auto* backend = new platform::headless::HeadlessBackend();
        platform::SetBackend(backend);
        return backend;
    }();
    return *b;
}

// A 10 ms thread-mode timer for 5 s while the UI thread only waits for posted calls (polled
// every 0.2 ms, as an event loop would wake for them). Range(0): ThreadSafe.
void BM_TimerThreadMode10ms(benchmark::State& state) {
    // Called for its effect: the backend is in place before the timer is made.
    Ui();
    const bool threadSafe = state.range(0) != 0;
    for (auto _ : state) {
        std::vector<Clock::time_point> ticks;
        // 5 s at 10 ms is about 500 ticks, so recording one does not have to move the vector.
        ticks.reserve(1000);
        // Guards ticks, whichever thread the handler runs on.
        std::mutex m;
        {
            // The handler refers to ticks and m, so the timer lives in an inner scope and is gone
            // before the results are worked out.
            components::TTimerEx timer(nullptr);
            timer.SetInterval(10);
            timer.SetThreaded(false);
            timer.SetThreaded(true);  // a fresh worker that starts with the 10 ms sleep
            timer.SetThreadSafe(threadSafe);
            timer.SetOnTimer(platform::TNotifyEvent([&](platform::TObject*) {
                std::lock_guard lock(m);
                ticks.push_back(Clock::now());
            }));
            const auto end = Clock::now() + std::chrono::seconds(5);
            while (Clock::now() < end) {
                Ui().ProcessMessages();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            timer.SetEnabled(false);
        }
        std::lock_guard lock(m);
        std::vector<double> periods;
        // Starting at 1 pairs each tick with the one before it. The wait before the first tick is
        // left out, and fewer than two ticks give no periods.
        for (std::size_t i = 1; i < ticks.size(); ++i)
            periods.push_back(std::chrono::duration<double, std::milli>(ticks[i] - ticks[i - 1]).count());
        const double median = Median(periods);
        // Two different questions: dev is the spread around the timer's own median, devNominal the
        // distance from the 10 ms asked for. A timer that ticks steadily every 10.1 ms has a
        // jitter of 0 but is 0.1 ms off.
        std::vector<double> dev, devNominal;
        for (double p : periods) {
            dev.push_back(std::fabs(p - median));
            devNominal.push_back(std::fabs(p - 10.0));
        }
        state.counters["ticks"] = static_cast<double>(ticks.size());
        state.counters["period_median_ms"] = median;
        state.counters["jitter_median_ms"] = Median(dev);
        state.counters["jitter_p99_ms"] = Percentile(dev, 0.99);
        state.counters["off_10ms_median_ms"] = Median(devNominal);
    }
}
// One pass already lasts 5 s, so the iteration count is fixed at 1.
BENCHMARK(BM_TimerThreadMode10ms)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// 16-bit mono 22050 Hz, 50 ms.
void WriteClick(const std::string& path) {
    // 22050 * 0.05 = 1102.5, cut to 1102 samples.
    std::vector<std::int16_t> s(1102);
    // A sawtooth that repeats every 50 samples, from -10000 up to 49 * 400 - 10000 = 9600, well
    // inside 16 bits.
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>((i % 50) * 400 - 10000);
    const std::uint32_t bytes = static_cast<std::uint32_t>(s.size() * 2);
    std::ofstream f(path, std::ios::binary);
    // Bytes go out in the machine's own order, which is the order WAV uses on a little-endian
    // machine.
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f << "RIFF";
    // The RIFF size counts what follows this field: 4 for "WAVE", 24 for the format chunk, 8 for
    // the data chunk's header, then the samples.
    u32(36 + bytes);
    f << "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    // Bytes per second: 22050 samples of 2 bytes on one channel.
    u32(44100);
    u16(2);
    u16(16);
    f << "data";
    u32(bytes);
    f.write(reinterpret_cast<const char*>(s.data()), bytes);
}

// From Play to the audio callback that first takes the click's samples, on SDL's own device
// thread (dummy driver unless SDL_AUDIODRIVER names another). The device's own output latency
// after the callback is not in this figure.
void BM_ClickPlayToFirstCallback(benchmark::State& state) {
    // The last argument 0 keeps a driver already named in the environment. Set before the audio
    // object exists, so that it is there when SDL looks for it.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string wav = (BenchDir() / "CLICKWAV.DAT").string();
    WriteClick(wav);
    platform::sdl::SdlAudio audio;
    platform::AudioBackend* previous = platform::SetAudioBackend(&audio);
    // Declared after audio and before mp, so on every way out the player goes first, then the
    // previous backend returns, and only then is audio destroyed.
    platform::ScopeExit restore([previous] { platform::SetAudioBackend(previous); });
    platform::TMediaPlayer mp(nullptr);
    mp.SetDeviceType(platform::dtWaveAudio);
    mp.SetFileName(wav);
    try {
        mp.Open();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    std::vector<double> delays;
    // A fixed seed gives the same series of pauses in every run.
    unsigned seed = 12345;
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) {
            mp.Play();
            while (mp.LastStartDelayNs() < 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
            // The wait above takes a negative delay to mean that the start has not been seen yet.
            // Nanoseconds / 1e6 gives milliseconds.
            delays.push_back(static_cast<double>(mp.LastStartDelayNs()) / 1e6);
            while (mp.Mode() != platform::mpStopped) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            seed = seed * 1103515245u + 12345u;  // presses fall anywhere in the device's period
            // The low bits of such a generator repeat quickly, so they are shifted out. The pause
            // is 0 to 11.999 ms.
            std::this_thread::sleep_for(std::chrono::microseconds((seed >> 8) % 12000));
        }
    }
    state.counters["presses"] = static_cast<double>(delays.size());
    state.counters["delay_median_ms"] = Median(delays);
    state.counters["delay_p95_ms"] = Percentile(delays, 0.95);
    state.counters["delay_max_ms"] = *std::max_element(delays.begin(), delays.end());
}
BENCHMARK(BM_ClickPlayToFirstCallback)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ini = reporter.Seconds("BM_IniReadInteger"), file = reporter.Seconds("BM_IniFileIntoMemory");
    // Printed only when both times are above zero, which also keeps the division valid.
    if (ini > 0 && file > 0) std::printf("ReadInteger / file into memory = %.2f (target <= 1.5)\n", ini / file);
    benchmark::Shutdown();
    std::error_code ec;
    // With ec given, a failed removal does not throw. If no benchmark used the folder, BenchDir()
    // makes it here and it is removed at once.
    fs::remove_all(BenchDir(), ec);
    return 0;
}
