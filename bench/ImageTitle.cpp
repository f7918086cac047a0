// The sample title played from a disc image against the same title played from its folder, in
// the same run (images made here with libarchive's writer, as the tests make them):
// - a page turn (release on the page to the next page presented, headless) from an .iso and
//   from a .cue/.bin, each iteration turning the folder's page and the image's alternately;
//   target: at most 1.15 x the folder;
// - start-up to the first frame of the real player (bench_probe_Player, Qt) given the .iso or
//   the folder, alternately; target: at most 1.15 x;
// - an .iso padded to 650 MB with an unrelated file placed before the title's: the bytes of it
//   read through the title source by opening it and turning to the second page (target: a few
//   MB), and the peak resident memory of that walk against the folder's, each in a child
//   process of its own (target: within 10 %).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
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
#include "platform/backend/headless/RecordingAudio.h"
#include "platform/forms/Forms.h"
#include "platform/services/Folders.h"
#include "platform/services/ImageSource.h"
#include "platform/services/TitleSource.h"
#include "support/TitleImages.h"

namespace fs = std::filesystem;
using platform::headless::HeadlessBackend;
using platform::headless::HeadlessWindow;

namespace {

using bench::Median;

const std::string kRun = ORV_RUN_DIR;
constexpr int kPage = 5;
constexpr std::uint64_t kPaddedBytes = std::uint64_t{650} << 20;

fs::path g_dir;                                        // the images
std::map<std::string, std::string> g_data;             // "folder", "iso", "cue": their Data/ path
std::map<std::string, std::vector<double>> g_seconds;  // every timed turn or start, by source

std::int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Opens path as the player does and mounts it; the title folder, or empty on failure.
std::string OpenAndMount(const std::string& path) {
    platform::OpenedTitle t = platform::OpenTitle(path);
    if (!t.source) {
        std::fprintf(stderr, "%s\n", t.error.c_str());
        return {};
    }
    platform::MountTitle(t.source);
    return t.source->Root();
}

// The player's form on the headless backend with a silent audio backend, title from root.
struct Player {
    HeadlessBackend backend;
    platform::headless::RecordingAudio audio;
    platform::Backend* previous = platform::SetBackend(&backend);
    platform::AudioBackend* previousAudio = platform::SetAudioBackend(&audio);
    std::unique_ptr<platform::TApplication> application;
    explicit Player(const std::string& root) {
        platform::SetTitleDir(root);
        application = std::make_unique<platform::TApplication>();
        application->CreateForm(app::FrmMain, app::InitStartup());
        app::FrmMain->Show();
        backend.ProcessMessages();
    }
    ~Player() {
        application.reset();
        platform::SetAudioBackend(previousAudio);
        platform::SetBackend(previous);
        platform::SetTitleDir("");
    }
    HeadlessWindow& W() { return *static_cast<HeadlessWindow*>(app::FrmMain->Handle()); }
    // Logical (x, y) at the device pixel that shows it.
    int X(int x) { return W().CurrentPlacement().offset.X + x * W().Scale(); }
    int Y(int y) { return W().CurrentPlacement().offset.Y + y * W().Scale(); }
    void Click(int x, int y) {
        W().Press(X(x), Y(y));
        W().Release(X(x), Y(y));
    }
    void ToFirstPage() {
        Click(300, 200);  // opening -> line-up
        Click(270, 140);  // line-up -> show
        Click(118, 369);  // page 1
    }
    // One page turn to kPage from the pages in data, timed from the release.
    double Turn(const std::string& data) {
        app::FrmMain->Folders.DataDir = data;
        app::FrmMain->PageNo = kPage - 1;
        W().Press(X(200), Y(200));
        const std::int64_t start = NowNs();
        W().Release(X(200), Y(200));
        return static_cast<double>(NowNs() - start) / 1e9;
    }
};

// Each iteration turns the folder's page, then the image's; the iteration's time is the image's.
void BM_PageTurnFolderThenImage(benchmark::State& state, const std::string& image) {
    Player p(kRun + "/");
    p.ToFirstPage();
    for (auto _ : state) {
        g_seconds["turn folder"].push_back(p.Turn(g_data.at("folder")));
        const double t = p.Turn(g_data.at(image));
        g_seconds["turn " + image].push_back(t);
        state.SetIterationTime(t);
    }
    if (app::FrmMain->PageNo != kPage || !app::FrmMain->HSView->Visible())
        state.SkipWithError("the page view did not turn");
}
BENCHMARK_CAPTURE(BM_PageTurnFolderThenImage, iso, std::string("iso"))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageTurnFolderThenImage, cue, std::string("cue"))->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- child processes: the real player's first frame, and the walk's memory

struct Child {
    std::string out;
    long peakKiB = 0;
    double seconds = 0;
    bool ok = false;
};

Child Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return {};
    const std::int64_t start = NowNs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2);
        close(fds[0]);
        close(fds[1]);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    Child c;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) c.out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    c.peakKiB = usage.ru_maxrss;
    c.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (const std::size_t at = c.out.find("first-frame-ns "); at != std::string::npos)
        c.seconds = static_cast<double>(std::atoll(c.out.c_str() + at + 15) - start) / 1e9;
    return c;
}

// Each iteration starts the player on the folder, then on the image; the iteration's time is
// the image's.
void BM_StartupFolderThenIso(benchmark::State& state) {
    const std::string iso = (g_dir / "disc.iso").string();
    for (auto _ : state) {
        const Child folder = Run({ORV_PLAYER_PROBE, kRun});
        const Child image = Run({ORV_PLAYER_PROBE, iso});
        if (!folder.ok || !image.ok || folder.seconds <= 0 || image.seconds <= 0) {
            state.SkipWithError("the player showed no first frame");
            return;
        }
        g_seconds["start folder"].push_back(folder.seconds);
        g_seconds["start iso"].push_back(image.seconds);
        state.SetIterationTime(image.seconds);
    }
}
BENCHMARK(BM_StartupFolderThenIso)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

std::string g_self;
long g_padRss[2] = {0, 0};
std::uint64_t g_padRead = 0;

// Opening the 650 MB image and turning to page 2, in a child; against the folder's walk.
void BM_Padded650MiBImage(benchmark::State& state) {
    for (auto _ : state) {
        const Child folder = Run({g_self, "--walk", kRun});
        const Child image = Run({g_self, "--walk", (g_dir / "padded.iso").string()});
        if (!folder.ok || !image.ok) {
            state.SkipWithError("a walk failed");
            return;
        }
        g_padRss[0] = folder.peakKiB;
        g_padRss[1] = image.peakKiB;
        g_padRead = std::strtoull(image.out.c_str(), nullptr, 10);
    }
    state.counters["bytes_read"] = static_cast<double>(g_padRead);
    state.counters["folder_peak_KiB"] = static_cast<double>(g_padRss[0]);
    state.counters["image_peak_KiB"] = static_cast<double>(g_padRss[1]);
}
BENCHMARK(BM_Padded650MiBImage)->Iterations(1)->Unit(benchmark::kMillisecond);

// The walk in a child: open the title as the player does, show its opening, go to page 2;
// prints the bytes of the image read through its source.
int Walk(const std::string& path) {
    platform::OpenedTitle t = platform::OpenTitle(path);
    if (!t.source) return 1;
    platform::MountTitle(t.source);
    {
        Player p(t.source->Root());
        p.ToFirstPage();
        p.Click(200, 200);
        if (app::FrmMain->PageNo != 2) return 1;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(platform::ImageBytesRead(*t.source)));
    return 0;
}

bool MakeImages() {
    using namespace titleimages;
    g_dir = fs::temp_directory_path() / ("orv-bench-images-" + std::to_string(::getpid()));
    fs::create_directories(g_dir);
    if (!WriteImage(g_dir / "disc.iso", {"iso9660", "volume-id=SAMPLE"}, SampleTitle())) return false;
    WrapRaw(g_dir / "disc.iso", g_dir / "disc.bin", g_dir / "disc.cue");
    std::vector<Entry> padded{{"Setup/PAD.BIN", std::string(kPaddedBytes, '\0')}};
    for (const Entry& e : SampleTitle()) padded.push_back(e);
    if (!WriteImage(g_dir / "padded.iso", {"iso9660", "volume-id=PADDED"}, padded)) return false;
    const std::string folder = kRun + "/", iso = OpenAndMount((g_dir / "disc.iso").string()),
                      cue = OpenAndMount((g_dir / "disc.cue").string());
    if (iso.empty() || cue.empty()) return false;
    g_data = {{"folder", platform::ResolveCaseInsensitive(folder + "Data/")},
              {"iso", platform::ResolveCaseInsensitive(iso + "Data/")},
              {"cue", platform::ResolveCaseInsensitive(cue + "Data/")}};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--walk") return Walk(argv[2]);
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_self = fs::read_symlink("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    if (!MakeImages()) {
        std::fprintf(stderr, "the images could not be made\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(g_dir);

    auto ratio = [](const char* what, const std::string& a, const std::string& b, double target) {
        if (!g_seconds.count(a) || !g_seconds.count(b)) return;
        const double x = Median(g_seconds[a]), y = Median(g_seconds[b]);
        std::printf("median %-22s %.3f ms, from the folder %.3f ms: ratio %.2f (target <= %.2f)\n", what, x * 1e3,
                    y * 1e3, x / y, target);
    };
    std::printf("\n");
    ratio("page turn from .iso", "turn iso", "turn folder", 1.15);
    ratio("page turn from .cue", "turn cue", "turn folder", 1.15);
    ratio("first frame from .iso", "start iso", "start folder", 1.15);
    if (g_padRss[0] > 0)
        std::printf(
            "650 MB image, opened and turned to page 2: %.2f MB of it read; peak RSS %ld KiB against the "
            "folder's %ld KiB: ratio %.3f (target <= 1.10)\n",
            static_cast<double>(g_padRead) / 1e6, g_padRss[1], g_padRss[0],
            static_cast<double>(g_padRss[1]) / static_cast<double>(g_padRss[0]));
    return 0;
}
