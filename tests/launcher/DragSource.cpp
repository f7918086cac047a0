// A small desktop program for the end-to-end tests: a window titled "drag source" that starts a
// drag of the files named on its command line when the mouse is pressed in it, as a file manager
// does, through the window system's own drag and drop protocol. Prints "dropped" when a window
// took the drop, else "refused", and keeps running as a file manager would: the target reads the
// dropped data from it after the drop.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class Source final : public QWidget {
public:
    explicit Source(QList<QUrl> urls) : urls_(std::move(urls)) {
        setWindowTitle(QStringLiteral("drag source"));
        setFixedSize(160, 120);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setUrls(urls_);
        drag->setMimeData(mime);
        const bool taken = drag->exec(Qt::CopyAction | Qt::LinkAction) != Qt::IgnoreAction;
        std::puts(taken ? "dropped" : "refused");
        std::fflush(stdout);
    }

private:
    QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (const QString& path : QCoreApplication::arguments().mid(1)) urls << QUrl::fromLocalFile(path);
    Source source(urls);
    source.move(0, 0);
    source.show();
    return QApplication::exec();
}
