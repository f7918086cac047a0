// Linked into the program (not a library member: nothing names it): every Qt application the
// program makes, the launcher's and the player's, carries the program's icon for its windows
// and names its desktop entry, so that the window manager (X11) and the compositor (Wayland,
// by the app id) show the icon and match the windows to the menu entry.
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <utility>

namespace {

// The program's icon at the desktop's sizes, drawn at build time (content/), compiled in.
alignas(4) constexpr unsigned char kIcon48[] = {
#include "orvantis-48.png.inc"
};
alignas(4) constexpr unsigned char kIcon64[] = {
#include "orvantis-64.png.inc"
};
alignas(4) constexpr unsigned char kIcon128[] = {
#include "orvantis-128.png.inc"
};
alignas(4) constexpr unsigned char kIcon256[] = {
#include "orvantis-256.png.inc"
};

void SetDesktopIdentity() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QIcon icon;
    for (const auto& [data, size] : {std::pair{kIcon48, sizeof kIcon48}, std::pair{kIcon64, sizeof kIcon64},
                                     std::pair{kIcon128, sizeof kIcon128}, std::pair{kIcon256, sizeof kIcon256}})
        icon.addPixmap(QPixmap::fromImage(QImage::fromData(data, int(size), "PNG")));
    QGuiApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("orvantis"));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(SetDesktopIdentity)
