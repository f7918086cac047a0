// Linked into builds of the program for the start-up benchmarks (the player's window, the
// launcher's): once the first paint of a window has been done and handed to the window system,
// reports it (FirstFrameReport.h) and posts a quit request, as the bare Qt window (bench/peers)
// does.
// It watches the events of the application object the player's Qt backend creates.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "bench/probe/FirstFrameReport.h"
#include "platform/backend/Backend.h"

namespace {

class FirstFrameProbe final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!armed_ || event->type() != QEvent::Paint) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->isWindow()) return false;
        armed_ = false;
        const double dpr = widget->devicePixelRatioF();
        const int w = qRound(widget->width() * dpr), h = qRound(widget->height() * dpr);
        // Runs once the loop is back: after this paint and its flush to the window system.
        QTimer::singleShot(0, qApp, [w, h] {
            ReportFirstFrame(w, h);
            // The player runs the toolkit's loop; the launcher runs Qt's own.
            if (platform::HasBackend())
                platform::CurrentBackend().PostQuit();
            else
                QCoreApplication::quit();
        });
        return false;
    }

private:
    bool armed_ = true;
};

void InstallProbe() { qApp->installEventFilter(new FirstFrameProbe()); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
