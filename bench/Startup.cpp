// Start-up of the player against a bare Qt 6 window of the same size (bench/peers/BareWindow,
// given the size the player's window takes on this screen, as a window scaled up for a large
// screen costs any program more to show): time from starting the process to its first
// presented frame, and the peak resident memory up to that frame
// (bench/probe/FirstFrameReport.h); the peak over the whole run, to the exit that follows the
// frame, is shown beside it. Both programs run alternately from one process, under the same Qt
// platform (QT_QPA_PLATFORM, offscreen when neither it nor DISPLAY is set).
// Targets: time <= 1.2 x, memory to the first frame <= 1.25 x the peer.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

std::int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

struct Sample {
    double seconds = 0;
    long firstFramePeakKb = 0;
    long exitPeakKb = 0;
    int width = 0, height = 0;  // the window's client area, device pixels
    bool ok = false;
};

// Starts program (with args), waits for its first-frame report and its exit.
Sample RunOnce(const std::string& program, const std::vector<std::string>& args = {}) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return {};
    const std::int64_t start = NowNs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        // The programs' own diagnostics are not the benchmark's output.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2);
        close(fds[0]);
        close(fds[1]);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Sample s;
    const std::size_t at = out.find("first-frame-ns "), peakAt = out.find("first-frame-peak-kib "),
                      sizeAt = out.find("first-frame-size ");
    if (at == std::string::npos || peakAt == std::string::npos || sizeAt == std::string::npos || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return s;
    if (std::sscanf(out.c_str() + sizeAt + 17, "%d %d", &s.width, &s.height) != 2) return s;
    s.seconds = static_cast<double>(std::atoll(out.c_str() + at + 15) - start) / 1e9;
    s.firstFramePeakKb = std::atol(out.c_str() + peakAt + 21);
    s.exitPeakKb = usage.ru_maxrss;
    s.ok = s.firstFramePeakKb > 0;
    return s;
}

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

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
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
