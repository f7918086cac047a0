// Speed and memory of the player on the sample title:
// - a page turn, from the release on HSView to the new page presented, against a bare
//   libjpeg-turbo decode of the same file plus one 600 x 420 frame copy (the peer); and the
//   same page turn presented at scale 2 and fullscreen on a 1920 x 1080 screen, against the
//   turn at scale 1;
// - leaving the opening (two GIF loads and the first line-up draw), against one 60 Hz frame;
// - peak resident memory of the player (Qt backend, offscreen) after every screen and page
//   (bench/walk), against the start-up benchmark's bare Qt 6 window (bench/peers/BareWindow),
//   each in a child process of its own.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Startup.h"
#include "bench/RatioReporter.h"
#include "components/IniGT.h"
#include "controls/ImgPnl.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/sdl/SdlAudio.h"
#include "platform/forms/Forms.h"

using platform::headless::HeadlessBackend;
using platform::headless::HeadlessWindow;

namespace {

const std::string kRun = ORV_RUN_DIR;
constexpr int kPeerPage = 5;

// How the window shows the player: scale 1, scale 2, or fullscreen on the screen.
enum class Shown { Scale1, Scale2, FullScreen };

// The player on the headless backend and SDL's audio with the sample title, on a 1920 x 1080
// screen; the INI is pointed at a missing file, so PageCount is 0 and the page view never
// disables itself.
struct Player {
    HeadlessBackend backend;
    platform::sdl::SdlAudio audio;
    platform::Backend* previous = platform::SetBackend(&backend);
    platform::AudioBackend* previousAudio = platform::SetAudioBackend(&audio);
    std::unique_ptr<platform::TApplication> application;
    explicit Player(Shown shown = Shown::Scale1) {
        backend.SetScreen({platform::Rect(0, 0, 1920, 1080), platform::Rect(0, 0, 1920, 1080)});
        backend.SetDisplayOptions({shown == Shown::Scale2 ? 2 : 1, shown == Shown::FullScreen});
        application = std::make_unique<platform::TApplication>();
        application->CreateForm(app::FrmMain, app::FoldersOf(kRun + "/"));
        app::FrmMain->Ini->SetFileName("/nonexistent/Orvantis.ini");
        app::FrmMain->Show();
        backend.ProcessMessages();
    }
    ~Player() {
        application.reset();
        platform::SetAudioBackend(previousAudio);
        platform::SetBackend(previous);
    }
    HeadlessWindow& W() { return *static_cast<HeadlessWindow*>(app::FrmMain->Handle()); }
    // Logical (x, y) at the device pixel that shows it.
    int X(int x) { return W().CurrentPlacement().offset.X + x * W().Scale(); }
    int Y(int y) { return W().CurrentPlacement().offset.Y + y * W().Scale(); }
    void Click(int x, int y) {
        W().Press(X(x), Y(y));
        W().Release(X(x), Y(y));
    }
};

// From the release on the page to the next page presented (in the window's picture, scaled).
void BM_PageTurn(benchmark::State& state) {
    const auto shown = static_cast<Shown>(state.range(0));
    Player p(shown);
    p.Click(300, 200);  // opening -> line-up
    p.Click(270, 140);  // line-up -> show
    p.Click(118, 369);  // page 1
    const int wantScale = shown == Shown::Scale1 ? 1 : 2;
    if (p.W().Scale() != wantScale || p.W().FullScreen() != (shown == Shown::FullScreen))
        state.SkipWithError("the window is not shown as asked");
    for (auto _ : state) {
        state.PauseTiming();
        app::FrmMain->PageNo = kPeerPage - 1;  // every turn goes to the page the peer decodes
        p.W().Press(p.X(200), p.Y(200));
        state.ResumeTiming();
        p.W().Release(p.X(200), p.Y(200));
    }
    if (!app::FrmMain->HSView->Visible() || app::FrmMain->PageNo != kPeerPage)
        state.SkipWithError("the page view did not turn");
}
BENCHMARK(BM_PageTurn)
    ->ArgName("shown")
    ->Arg(static_cast<int>(Shown::Scale1))
    ->Arg(static_cast<int>(Shown::Scale2))
    ->Arg(static_cast<int>(Shown::FullScreen))
    ->Unit(benchmark::kMillisecond);

// The peer: read the page file, decode it with libjpeg-turbo to RGB, and copy one 32-bit
// 600 x 420 frame.
void BM_PeerJpegDecodePlusFrameCopy(benchmark::State& state) {
    char name[16];
    std::snprintf(name, sizeof name, "HS%.3d.JDT", kPeerPage);
    const std::string file = kRun + "/Data/" + name;
    std::vector<unsigned char> frame(600 * 420 * 4, 1), screen(600 * 420 * 4);
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr jerr{};
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        std::vector<unsigned char> rgb(static_cast<std::size_t>(cinfo.output_width) * cinfo.output_height * 3);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = rgb.data() + static_cast<std::size_t>(cinfo.output_scanline) * cinfo.output_width * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::memcpy(screen.data(), frame.data(), frame.size());
        benchmark::DoNotOptimize(rgb.data());
        benchmark::DoNotOptimize(screen.data());
    }
}
BENCHMARK(BM_PeerJpegDecodePlusFrameCopy)->Unit(benchmark::kMillisecond);

void BM_LeaveOpening(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto p = std::make_unique<Player>();
        p->W().Press(300, 200);
        state.ResumeTiming();
        p->W().Release(300, 200);
        state.PauseTiming();
        if (app::FrmMain->POpen->Visible()) state.SkipWithError("the opening did not close");
        p.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LeaveOpening)->Unit(benchmark::kMillisecond);

// ---- peak resident memory, measured in child processes

// Peak resident memory of a child process running program with args, in KiB (-1 on failure).
long ChildPeakRssKiB(const std::string& program, const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ORVANTIS_SYSTEM_DIR", (kRun + "/System").c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

void BM_PeakRssPlayerVsBareQtWindow(benchmark::State& state) {
    long player = 0, silent = 0, bare = 0;
    for (auto _ : state) {
        player = ChildPeakRssKiB(ORV_WALK, {});
        silent = ChildPeakRssKiB(ORV_WALK_SILENT, {});
        bare = ChildPeakRssKiB(ORV_BARE_WINDOW, {});
    }
    if (player <= 0 || silent <= 0 || bare <= 0) state.SkipWithError("a child process failed");
    state.counters["player_KiB"] = static_cast<double>(player);
    state.counters["bare_qt_KiB"] = static_cast<double>(bare);
    state.counters["ratio"] = bare > 0 ? static_cast<double>(player) / static_cast<double>(bare) : 0;
    // The same walk without the audio library: what the player costs beyond it.
    state.counters["silent_player_KiB"] = static_cast<double>(silent);
    state.counters["silent_ratio"] = bare > 0 ? static_cast<double>(silent) / static_cast<double>(bare) : 0;
}
BENCHMARK(BM_PeakRssPlayerVsBareQtWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string base = "BM_PageTurn/shown:0";
    if (reporter.Has(base)) {
        const double one = reporter.Seconds(base);
        std::printf("\npage turn at scale 1: %.3f ms\n", one * 1e3);
        const struct {
            const char* name;
            const char* what;
        } shown[] = {{"BM_PageTurn/shown:1", "scale 2"}, {"BM_PageTurn/shown:2", "fullscreen 1920 x 1080"}};
        for (const auto& s : shown) {
            if (!reporter.Has(s.name)) continue;
            const double t = reporter.Seconds(s.name);
            std::printf("page turn at %-22s %.3f ms (needs < 16), ratio to scale 1 %.2f (needs <= 1.5)\n", s.what,
                        t * 1e3, t / one);
        }
    }
    benchmark::Shutdown();
    return 0;
}
