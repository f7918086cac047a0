// Linked into the program (not a library member: nothing names it): every Qt application the
// program makes, the launcher's and the player's, carries the program's icon for its windows
// and names its desktop entry, so that the window manager (X11) and the compositor (Wayland,
// by the app id) show the icon and match the windows to the menu entry.
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QThreadPool>
#include <utility>

namespace {

// The program's icon at the sizes window managers draw a window's icon (title bar, task bar),
// drawn at build time (content/), compiled in. The larger ones serve the menu from the icon
// theme; decoding them here would cost every start more than the rest of the icon's work.
alignas(4) constexpr unsigned char kIcon48[] = {
#include "orvantis-48.png.inc"
};
alignas(4) constexpr unsigned char kIcon64[] = {
#include "orvantis-64.png.inc"
};

void SetDesktopIdentity() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QGuiApplication::setDesktopFileName(QStringLiteral("orvantis"));
    // Decoding the pictures (the image formats looked up first) costs as much as the window's
    // own start: it is done beside the start, and the icon set on the windows when it is ready.
    // The application waits for the global pool before it goes.
    QThreadPool::globalInstance()->start([] {
        QList<QImage> images;
        for (const auto& [data, size] : {std::pair{kIcon48, sizeof kIcon48}, std::pair{kIcon64, sizeof kIcon64}})
            images << QImage::fromData(data, int(size), "PNG");
        QMetaObject::invokeMethod(
            qApp,
            [images] {
                QIcon icon;
                for (const QImage& image : images) icon.addPixmap(QPixmap::fromImage(image));
                QGuiApplication::setWindowIcon(icon);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(SetDesktopIdentity)
