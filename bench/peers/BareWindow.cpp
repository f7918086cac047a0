// The peer of the start-up benchmark: the least a Qt 6 program does to show a fixed 600 x 420
// black window. Reports its first painted frame as the player's probe does
// (bench/probe/FirstFrameReport.h), then quits.
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include "bench/probe/FirstFrameReport.h"

namespace {

class Window final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Qt::black);
        if (reported_) return;
        reported_ = true;
        ReportFirstFrame();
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
    w.setFixedSize(600, 420);
    w.show();
    return QApplication::exec();
}
