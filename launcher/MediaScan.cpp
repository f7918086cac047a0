/*
 * Finds titles on mounted media and tells when the set may have changed. ScanMedia probes each
 * root and its direct subfolders; MediaWatcher listens to the root folders and to the kernel's
 * mount table. Both event sources restart one timer, whose timeout renews the folder watches
 * before it emits Changed. The signal carries no list, so a receiver has to scan again.
 */
#include "launcher/MediaScan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>

#include "launcher/TitleProbe.h"

namespace launcher {

namespace {
// Mounting makes a folder and fills it in steps; one scan after the last step is enough.
constexpr int kSettleMs = 300;
}  // namespace

QStringList MediaRoots() {
    const QString chosen = qEnvironmentVariable("ORVANTIS_MEDIA_ROOTS");
    // Only an unset variable falls through to the defaults; one that is set but empty gives no
    // roots.
    if (!chosen.isNull()) return chosen.split(':', Qt::SkipEmptyParts);
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = QFileInfo(QDir::homePath()).fileName();
    QStringList roots;
    if (!user.isEmpty()) roots << "/media/" + user << "/run/media/" + user;
    roots << "/media"
          << "/mnt";
    return roots;
}

std::vector<MediaTitle> ScanMedia(const QStringList& roots) {
    std::vector<MediaTitle> found;
    QSet<QString> seen;
    auto consider = [&](const QString& path) {
        const QString real = QFileInfo(path).canonicalFilePath();
        // The canonical path is empty for a missing file or a dangling link. Otherwise it is the
        // key for duplicates, so of two links to one titled folder the first considered gives the
        // listed path.
        if (real.isEmpty() || seen.contains(real)) return;
        const ProbedTitle probed = ProbeTitle(path, false);
        if (!probed.holdsTitle) return;
        seen.insert(real);
        found.push_back({QDir::cleanPath(path), probed.name});
    };
    for (const QString& root : roots) {
        const QDir dir(root);
        if (!dir.exists()) continue;
        consider(root);
        for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
            consider(dir.filePath(entry));
    }
    std::sort(found.begin(), found.end(), [](const MediaTitle& a, const MediaTitle& b) { return a.path < b.path; });
    return found;
}

MediaWatcher::MediaWatcher(const QStringList& roots, QObject* parent)
    : QObject(parent),
      roots_(roots),
      folders_(new QFileSystemWatcher(this)),
      mounts_(new QFile(QStringLiteral("/proc/self/mountinfo"), this)),
      settle_(new QTimer(this)) {
    // Each start() restarts the countdown: events at 0, 100 and 250 ms give one Changed at about
    // 550 ms.
    settle_->setSingleShot(true);
    settle_->setInterval(kSettleMs);
    connect(settle_, &QTimer::timeout, this, [this] {
        Rewatch();
        emit Changed();
    });
    connect(folders_, &QFileSystemWatcher::directoryChanged, settle_, qOverload<>(&QTimer::start));
    // The kernel marks its table of mounts with an urgent-data event when it changes.
    if (mounts_->open(QIODevice::ReadOnly)) {
        // The notifier works on the file's descriptor, so mounts_ has to stay open. If the open
        // fails, the folder watches still work alone.
        mountsChanged_ = new QSocketNotifier(mounts_->handle(), QSocketNotifier::Exception, this);
        connect(mountsChanged_, &QSocketNotifier::activated, settle_, qOverload<>(&QTimer::start));
    }
    Rewatch();
}

MediaWatcher::~MediaWatcher() = default;

// A root made after the start (the desktop makes /media/$USER at the first mount) is watched
// from the next change on.
void MediaWatcher::Rewatch() {
    QStringList missing;
    // Qt drops a folder from this list once it is deleted, so a root that returns is added again.
    const QStringList watched = folders_->directories();
    for (const QString& root : roots_)
        if (!watched.contains(root) && QFileInfo(root).isDir()) missing << root;
    if (!missing.isEmpty()) folders_->addPaths(missing);
}

}  // namespace launcher
