// The launcher's speed, each against its peer in the same run:
// - its window with 20 added titles, from starting the program to the first presented frame,
//   against a bare Qt 6 window of the same size (bench/peers/BareWindow); the thumbnails may
//   fill in after the first frame. Target: <= 1.5 x. Beside it the same window drawing one line
//   of text: a window with words waits for Qt to load the system's fonts, which the bare
//   window never does, and that load is most of what the launcher adds.
// - a title started from the launcher (the launcher's window open, Play as Return does it), from
//   the call to the title's first frame, against the same title started directly, from the
//   start of the process to its first frame. Target: <= 1.2 x.
// Beside them, for the record: how long the launcher takes to make the 20 thumbnails, and to
// look for discs in 3 folders of 50 entries each (20 of them titles).
// The programs run alternately from one process under the same Qt platform (QT_QPA_PLATFORM,
// offscreen when neither it nor DISPLAY is set). Pin a run to one processor (taskset -c 0).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "bench/probe/ProbeRun.h"
#include "launcher/LauncherWindow.h"
#include "launcher/MediaScan.h"

namespace {

using bench::Median;

namespace fs = std::filesystem;
using probe::RunOnce;
using probe::Sample;

constexpr int kTitles = 20;

// 20 title folders (the sample's opening picture each, as the launcher reads no more of them)
// and a config folder listing them; made once.
struct Titles {
    fs::path root = fs::path(ORV_BENCH_WORK) / "launcher";
    fs::path config = root / "config";
    std::vector<std::string> paths;

    Titles() {
        fs::remove_all(root);
        std::string list = "orvantis-titles 1\n";
        for (int i = 0; i < kTitles; ++i) {
            const fs::path dir = root / "titles" / ("Title " + std::to_string(i + 1));
            fs::create_directories(dir / "Data");
            fs::copy_file(fs::path(ORV_RUN_DIR) / "Data" / "Shell00.GDT", dir / "Data" / "Shell00.GDT");
            paths.push_back(dir.string());
            list += dir.string() + "\n";
        }
        fs::create_directories(config / "orvantis");
        std::ofstream(config / "orvantis" / "titles.list") << list;
        fs::create_directories(root / "no-media");
    }
};

const Titles& TheTitles() {
    static const Titles titles;
    return titles;
}

std::vector<double> g_launcher, g_bare, g_bareText, g_fromLauncher, g_direct;
std::string g_width, g_height;

void BM_LauncherWindowAndBareQtWindow(benchmark::State& state) {
    const Titles& titles = TheTitles();
    const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + titles.config.string(),
                                          "ORVANTIS_MEDIA_ROOTS=" + (titles.root / "no-media").string()};
    const Sample first = RunOnce(ORV_LAUNCHER_PROBE, {}, env);
    if (!first.ok) {
        state.SkipWithError("the launcher showed no first frame");
        return;
    }
    g_width = std::to_string(first.width);
    g_height = std::to_string(first.height);
    for (auto _ : state) {
        const Sample peer = RunOnce(ORV_BARE_WINDOW, {g_width, g_height});
        const Sample withText = RunOnce(ORV_BARE_WINDOW, {g_width, g_height, "--text"});
        const Sample mine = RunOnce(ORV_LAUNCHER_PROBE, {}, env);
        if (!peer.ok || !withText.ok || !mine.ok) {
            state.SkipWithError("a program showed no first frame");
            return;
        }
        g_bare.push_back(peer.seconds);
        g_bareText.push_back(withText.seconds);
        g_launcher.push_back(mine.seconds);
        state.SetIterationTime(mine.seconds);
    }
}
BENCHMARK(BM_LauncherWindowAndBareQtWindow)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The child's report, read from a pipe that is its standard output: the launcher passes its own
// on to the titles it starts.
probe::Report PlayFromLauncher(launcher::LauncherWindow& window, const std::string& title, double* seconds) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const int saved = dup(1);
    dup2(fds[1], 1);
    close(fds[1]);
    const std::int64_t start = probe::NowNs();
    const bool started = window.Play(QString::fromStdString(title));
    dup2(saved, 1);
    close(saved);
    std::string out;
    if (started) {
        char buf[256];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    // The launcher shows itself again once the title has ended.
    QDeadlineTimer deadline(10000);
    while (window.Playing() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const probe::Report report = probe::ParseReport(out);
    if (report.ok) *seconds = static_cast<double>(report.firstFrameNs - start) / 1e9;
    return report;
}

void BM_TitleFromLauncherAndDirect(benchmark::State& state) {
    const Titles& titles = TheTitles();
    launcher::LauncherSetup setup;
    setup.program = ORV_PLAYER_PROBE;
    setup.mediaRoots = {QString::fromStdString((titles.root / "no-media").string())};
    const QStringList added = {QString::fromStdString(titles.paths[0])};
    setup.loadTitles = [added] { return added; };
    launcher::LauncherWindow window(setup);
    window.show();
    QDeadlineTimer settle(10000);
    while (!window.Settled() && !settle.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const std::string title = std::string(ORV_RUN_DIR);  // the sample, a whole title
    for (auto _ : state) {
        const Sample direct = RunOnce(ORV_PLAYER_PROBE, {"--", title});
        double fromLauncher = 0;
        if (!direct.ok || !PlayFromLauncher(window, title, &fromLauncher).ok) {
            state.SkipWithError("a title showed no first frame");
            return;
        }
        g_direct.push_back(direct.seconds);
        g_fromLauncher.push_back(fromLauncher);
        state.SetIterationTime(fromLauncher);
    }
}
BENCHMARK(BM_TitleFromLauncherAndDirect)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// From showing the window to the last of the 20 thumbnails.
void BM_LauncherThumbnails(benchmark::State& state) {
    const Titles& titles = TheTitles();
    QStringList added;
    for (const std::string& p : titles.paths) added << QString::fromStdString(p);
    for (auto _ : state) {
        launcher::LauncherSetup setup;
        setup.program = "/bin/false";
        setup.mediaRoots = {QString::fromStdString((titles.root / "no-media").string())};
        setup.loadTitles = [added] { return added; };
        launcher::LauncherWindow window(setup);
        window.show();
        QDeadlineTimer deadline(10000);
        while (!window.Settled() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!window.Settled()) state.SkipWithError("the thumbnails were not made");
    }
}
BENCHMARK(BM_LauncherThumbnails)->Iterations(10)->Unit(benchmark::kMillisecond);

// Three roots of 50 folders, 20 of them holding a title, as a scan of the mounted discs sees them.
void BM_ScanMedia(benchmark::State& state) {
    const fs::path root = TheTitles().root / "media";
    QStringList roots;
    for (int r = 0; r < 3; ++r) {
        const fs::path dir = root / ("root" + std::to_string(r));
        for (int i = 0; i < 50; ++i) {
            const fs::path folder = dir / ("entry" + std::to_string(i));
            fs::create_directories(folder / "Data");
            if (i % 5 < 2) std::ofstream(folder / "Data" / "Shell00.GDT") << "GIF89a";
        }
        roots << QString::fromStdString(dir.string());
    }
    std::size_t found = 0;
    for (auto _ : state) found = launcher::ScanMedia(roots).size();
    if (found != 60) state.SkipWithError("the scan did not find the 60 titles");
}
BENCHMARK(BM_ScanMedia)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_launcher.empty() || g_fromLauncher.empty()) return 1;
    const double windowRatio = Median(g_launcher) / Median(g_bare);
    const double titleRatio = Median(g_fromLauncher) / Median(g_direct);
    std::printf("window: %s x %s device pixels, both programs\n", g_width.c_str(), g_height.c_str());
    std::printf(
        "median first frame: launcher with %d titles %.1f ms, bare Qt window %.1f ms, ratio %.2f (target <= 1.50)\n",
        kTitles, Median(g_launcher) * 1e3, Median(g_bare) * 1e3, windowRatio);
    std::printf("median first frame: bare Qt window with a line of text %.1f ms; launcher against it, ratio %.2f\n",
                Median(g_bareText) * 1e3, Median(g_launcher) / Median(g_bareText));
    std::printf(
        "median title's first frame: started from the launcher %.1f ms, started directly %.1f ms, ratio %.2f "
        "(target <= 1.20)\n",
        Median(g_fromLauncher) * 1e3, Median(g_direct) * 1e3, titleRatio);
    return windowRatio <= 1.5 && titleRatio <= 1.2 ? 0 : 2;
}
