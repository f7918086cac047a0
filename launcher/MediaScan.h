#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

class QFile;
class QFileSystemWatcher;
class QSocketNotifier;
class QTimer;

namespace launcher {

// The folders discs are mounted in: those of $ORVANTIS_MEDIA_ROOTS (separated by ':') when it is
// set, else /media/$USER and /run/media/$USER (where desktops mount them), /media (cdrom0, ...)
// and /mnt.
QStringList MediaRoots();

struct MediaTitle {
    QString path;
    QString name;
};

// The titles on mounted media: each root that holds a title and each folder directly inside a
// root that holds one, once per real folder (links to one are the same), sorted by path. Looks
// at a few entries per folder; a root that is missing or unreadable is passed over.
std::vector<MediaTitle> ScanMedia(const QStringList& roots);

// Says when a disc may have been mounted or removed: a folder came or went in a root, or the
// system's table of mounts changed. Changes that come together give one signal, a moment later.
class MediaWatcher final : public QObject {
    Q_OBJECT
public:
    explicit MediaWatcher(const QStringList& roots, QObject* parent = nullptr);
    ~MediaWatcher() override;

signals:
    void Changed();

private:
    void Rewatch();
    QStringList roots_;
    QFileSystemWatcher* folders_;
    QFile* mounts_;
    QSocketNotifier* mountsChanged_ = nullptr;
    QTimer* settle_;
};

}  // namespace launcher
