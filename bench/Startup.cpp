// Start-up of the player against a bare Qt 6 window of the same size (bench/peers/BareWindow,
// given the size the player's window takes on this screen, as a window scaled up for a large
// screen costs any program more to show): time from starting the process to its first
// presented frame, and the peak resident memory up to that frame
// (bench/probe/FirstFrameReport.h); the peak over the whole run, to the exit that follows the
// frame, is shown beside it. Both programs run alternately from one process, under the same Qt
// platform (QT_QPA_PLATFORM, offscreen when neither it nor DISPLAY is set).
// Targets: time <= 1.2 x, memory to the first frame <= 1.25 x the peer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "bench/probe/ProbeRun.h"

namespace {

using bench::Median;
using probe::RunOnce;
using probe::Sample;

std::vector<Sample> g_player, g_peer;
std::vector<std::string> g_size;  // the player's window: width, height

// Each iteration starts the peer and then the player, so that both see the same machine load;
// the iteration's time is the player's.
void BM_StartupPlayerAndBareQtWindow(benchmark::State& state) {
    const std::string player = ORV_PLAYER_PROBE;
    // The size of the player's window on this screen, from one start before the timed ones.
    const Sample first = RunOnce(player);
    if (!first.ok) {
        state.SkipWithError("the player showed no first frame");
        return;
    }
    g_size = {std::to_string(first.width), std::to_string(first.height)};
    for (auto _ : state) {
        const Sample peer = RunOnce(ORV_BARE_WINDOW, g_size);
        const Sample mine = RunOnce(player);
        if (!peer.ok || !mine.ok) {
            state.SkipWithError("a program showed no first frame");
            return;
        }
        g_peer.push_back(peer);
        g_player.push_back(mine);
        state.SetIterationTime(mine.seconds);
    }
}
BENCHMARK(BM_StartupPlayerAndBareQtWindow)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The player starts as on a first run, whatever window this user left it with: its
    // settings are looked for in a folder that holds none.
    const std::string config = "/tmp/orvantis-bench-config-" + std::to_string(getpid());
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::vector<double> pt, qt, pm, qm, px, qx;
    for (const Sample& s : g_player) {
        pt.push_back(s.seconds);
        pm.push_back(static_cast<double>(s.firstFramePeakKb));
        px.push_back(static_cast<double>(s.exitPeakKb));
    }
    for (const Sample& s : g_peer) {
        qt.push_back(s.seconds);
        qm.push_back(static_cast<double>(s.firstFramePeakKb));
        qx.push_back(static_cast<double>(s.exitPeakKb));
    }
    if (pt.empty() || qt.empty()) return 1;
    const double timeRatio = Median(pt) / Median(qt), memRatio = Median(pm) / Median(qm);
    std::printf("window: %s x %s device pixels, both programs\n", g_size[0].c_str(), g_size[1].c_str());
    std::printf("median first frame: player %.1f ms, bare Qt window %.1f ms, ratio %.2f (target <= 1.20)\n",
                Median(pt) * 1e3, Median(qt) * 1e3, timeRatio);
    std::printf(
        "median peak RSS to the first frame: player %.0f KiB, bare Qt window %.0f KiB, ratio %.2f "
        "(target <= 1.25)\n",
        Median(pm), Median(qm), memRatio);
    std::printf("median peak RSS to exit: player %.0f KiB, bare Qt window %.0f KiB, ratio %.2f\n", Median(px),
                Median(qx), Median(px) / Median(qx));
    return timeRatio <= 1.2 && memRatio <= 1.25 ? 0 : 2;
}
