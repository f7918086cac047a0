// A page turn on the real Qt window, from the release on the page to the next page painted and
// flushed by the window, at scale 1, at scale 2 and fullscreen on a 1920 x 1080 screen; the
// ratios are quoted against scale 1 in the same run. Under an X server (DISPLAY set, for
// example Xvfb -screen 0 1920x1080x24 with openbox) the window is a real X window; otherwise
// Qt's offscreen platform is given a 1920 x 1080 screen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Startup.h"
#include "bench/RatioReporter.h"
#include "components/IniGT.h"
#include "controls/ImgPnl.h"
#include "platform/backend/qt/QtBackend.h"
#include "platform/backend/sdl/SdlAudio.h"
#include "platform/forms/Forms.h"

namespace {

const std::string kRun = ORV_RUN_DIR;
constexpr int kPage = 5;

enum class Shown { Scale1, Scale2, FullScreen };

void Send(QWidget* w, QEvent::Type type, QPointF at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The player on the Qt backend, shown as asked, with the page view open.
struct Player {
    platform::qt::QtBackend backend;
    platform::sdl::SdlAudio audio;
    std::unique_ptr<platform::TApplication> application;
    QWidget* window = nullptr;
    int scale = 1;
    QPointF origin;  // the picture's top-left in the window

    explicit Player(Shown shown) {
        backend.SetDisplayOptions({shown == Shown::Scale2 ? 2 : 1, shown == Shown::FullScreen});
        platform::SetBackend(&backend);
        platform::SetAudioBackend(&audio);
        application = std::make_unique<platform::TApplication>();
        application->CreateForm(app::FrmMain, app::FoldersOf(kRun + "/"));
        app::FrmMain->Ini->SetFileName("/nonexistent/Orvantis.ini");  // PageCount 0: never disabled
        app::FrmMain->Show();
        // The window manager places and sizes the window: wait until it is as asked, and settled.
        scale = shown == Shown::Scale1 ? 1 : 2;
        const QSize want = shown == Shown::FullScreen ? QSize(1920, 1080) : QSize(600 * scale, 420 * scale);
        QElapsedTimer clock;
        clock.start();
        while (!window && clock.elapsed() < 5000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            for (QWidget* t : QApplication::topLevelWidgets())
                if (t->isVisible() && t->size() == want) window = t;
        }
        if (!window) return;
        while (clock.elapsed() < 5500) QApplication::processEvents(QEventLoop::AllEvents, 20);
        origin = QPointF((window->width() - 600 * scale) / 2, (window->height() - 420 * scale) / 2);
        Click(300, 200);  // opening
        Click(270, 140);  // line-up
        Click(118, 369);  // page 1
    }
    ~Player() {
        application.reset();
        platform::SetAudioBackend(nullptr);
        platform::SetBackend(nullptr);
    }
    QPointF At(int x, int y) const { return origin + QPointF(x * scale, y * scale); }
    void Click(int x, int y) {
        Send(window, QEvent::MouseButtonPress, At(x, y));
        Send(window, QEvent::MouseButtonRelease, At(x, y));
        QApplication::processEvents();
    }
};

void BM_PageTurnQt(benchmark::State& state) {
    Player p(static_cast<Shown>(state.range(0)));
    if (!p.window || !app::FrmMain->HSView->Visible()) {
        state.SkipWithError("the page view is not on view");
        return;
    }
    state.counters["window_width"] = p.window->width();
    for (auto _ : state) {
        state.PauseTiming();
        app::FrmMain->PageNo = kPage - 1;
        Send(p.window, QEvent::MouseButtonPress, p.At(200, 200));
        QApplication::processEvents();
        state.ResumeTiming();
        // The release runs the handler, which presents the page: the window paints and flushes
        // it before the present returns.
        Send(p.window, QEvent::MouseButtonRelease, p.At(200, 200));
        QApplication::processEvents();
    }
    if (app::FrmMain->PageNo != kPage) state.SkipWithError("the page did not turn");
}
BENCHMARK(BM_PageTurnQt)
    ->ArgName("shown")
    ->Arg(static_cast<int>(Shown::Scale1))
    ->Arg(static_cast<int>(Shown::Scale2))
    ->Arg(static_cast<int>(Shown::FullScreen))
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ORVANTIS_SYSTEM_DIR", (kRun + "/System").c_str(), 0);
    std::string config;
    const char* display = std::getenv("DISPLAY");
    if (!std::getenv("QT_QPA_PLATFORM") && (!display || !*display)) {
        config = "/tmp/orvantis-bench-screen-" + std::to_string(getpid()) + ".json";
        std::ofstream(config) << R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                              << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    }
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string base = "BM_PageTurnQt/shown:0";
    if (reporter.Has(base)) {
        const double one = reporter.Seconds(base);
        std::printf("\nQt page turn at scale 1: %.3f ms (%s)\n", one * 1e3,
                    std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "xcb");
        for (const auto& [name, what] : std::vector<std::pair<std::string, std::string>>{
                 {"BM_PageTurnQt/shown:1", "scale 2"}, {"BM_PageTurnQt/shown:2", "fullscreen 1920 x 1080"}}) {
            if (!reporter.Has(name)) continue;
            const double t = reporter.Seconds(name);
            std::printf("Qt page turn at %-22s %.3f ms (needs < 16), ratio to scale 1 %.2f (needs <= 1.5)\n",
                        what.c_str(), t * 1e3, t / one);
        }
    }
    benchmark::Shutdown();
    if (!config.empty()) std::remove(config.c_str());
    return 0;
}
