// The peer of the start-up benchmarks: the least a Qt 6 program does to show a fixed-size black
// window, 600 x 420 device pixels or the width and height given as arguments (the size the
// player's window took on this screen). With "--text" after them it also draws one line of
// text, the least a window with words does (Qt then loads the system's fonts). Reports its
// first painted frame as the player's probe does (bench/probe/FirstFrameReport.h), then quits.
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "bench/probe/FirstFrameReport.h"

namespace {

class Window final : public QWidget {
public:
    bool text = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (text) {
            painter.setPen(Qt::white);
            painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Orvantis"));
        }
        if (reported_) return;
        reported_ = true;
        const double dpr = devicePixelRatioF();
        ReportFirstFrame(qRound(width() * dpr), qRound(height() * dpr));
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }

private:
    bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window w;
    w.setWindowTitle("ORVANTIS");
    int width = 600, height = 420;
    if (argc >= 3) {
        width = std::max(1, std::atoi(argv[1]));
        height = std::max(1, std::atoi(argv[2]));
    }
    w.text = argc == 4 && std::strcmp(argv[3], "--text") == 0;
    // Device pixels, as the player sizes its window.
    const double dpr = w.devicePixelRatioF();
    w.setFixedSize(qRound(width / dpr), qRound(height / dpr));
    w.show();
    return QApplication::exec();
}
