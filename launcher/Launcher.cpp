/*
 * Answers whether a folder holds a title, and runs the launcher window from the program's start
 * values until the application's loop ends. RunLauncher installs the translators first, because
 * the window already sets its texts while it is constructed. It then fills a LauncherSetup, whose
 * two callbacks are the window's way to the stored list of titles.
 */
#include "launcher/Launcher.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

#include "launcher/LauncherWindow.h"
#include "launcher/MediaScan.h"
#include "launcher/TitleProbe.h"
#include "launcher/TitleStore.h"
#include "launcher/Translations.h"

namespace launcher {

bool HoldsTitle(const std::string& dir) { return ProbeTitle(QString::fromStdString(dir), false).holdsTitle; }

int RunLauncher(const LauncherStart& start) {
    Q_ASSERT(qobject_cast<QApplication*>(QCoreApplication::instance()));
    // Qt's own words (the file dialog's) where Qt's translations are installed, then ours.
    QTranslator qtWords, ourWords;
    const QLocale locale;
    if (qtWords.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtWords);
    if (LoadLauncherTranslation(ourWords, locale)) QCoreApplication::installTranslator(&ourWords);

    LauncherSetup setup;
    setup.program = QString::fromStdString(start.program);
    if (start.scale > 0) setup.playerOptions << QStringLiteral("--scale") << QString::number(start.scale);
    if (start.fullScreen) setup.playerOptions << QStringLiteral("--fullscreen");
    // Trailing slashes go, but a lone "/" stays: "/a/b//" becomes "/a/b".
    setup.sampleDir = QString::fromStdString(start.sampleDir);
    while (setup.sampleDir.size() > 1 && setup.sampleDir.endsWith('/')) setup.sampleDir.chop(1);
    setup.mediaRoots = MediaRoots();
    // Declared before the window, so it outlives the callbacks, which hold a reference to it.
    TitleStore store;
    setup.loadTitles = [&store] { return store.Load(); };
    setup.saveTitles = [&store](const QStringList& paths) { store.Save(paths); };

    LauncherWindow window(std::move(setup));
    window.show();
    const int status = QApplication::exec();
    QCoreApplication::removeTranslator(&ourWords);
    QCoreApplication::removeTranslator(&qtWords);
    return status;
}

}  // namespace launcher
