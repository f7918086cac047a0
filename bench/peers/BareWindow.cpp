// The peer of the start-up benchmark: the least a Qt 6 program does to show a fixed 600 x 420
// black window. Reports its first painted frame as the player's probe does (bench/probe:
// "first-frame-ns N", CLOCK_MONOTONIC), then quits.
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

class Window final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Qt::black);
        if (reported_) return;
        reported_ = true;
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        std::printf("first-frame-ns %lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
        std::fflush(stdout);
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
