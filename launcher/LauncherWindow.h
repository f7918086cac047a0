#pragma once
#include <QHash>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QThreadPool>
#include <QWidget>
#include <functional>
#include <vector>

#include "launcher/MediaScan.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace launcher {

// How the launcher is set up by the program that shows it.
struct LauncherSetup {
    QString program;            // what plays a title: started with playerOptions, "--", the path
    QStringList playerOptions;  // options for every title (the launcher's own --scale, ...)
    QString sampleDir;          // the sample title installed with the program; empty when none
    QStringList mediaRoots;     // see MediaRoots()
    // The list of added titles, read once at the start and written at every change.
    std::function<QStringList()> loadTitles;
    std::function<void(const QStringList&)> saveTitles;
};

// The launcher's window: the titles the user added, those on mounted discs and the sample, each
// with its opening picture and name. Plays one as a child process and hides meanwhile; shows
// itself again when the title ends. Closing it quits the application.
class LauncherWindow final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Added, Disc, Sample };

    explicit LauncherWindow(LauncherSetup setup, QWidget* parent = nullptr);
    ~LauncherWindow() override;

    // Adds each path that holds a title to the list (those already in it stay where they
    // are) and selects the first; says in a box what the others are. The titles added.
    QStringList AddTitles(const QStringList& paths);
    // Removes an added title from the list; discs and the sample cannot be removed.
    void RemoveTitle(const QString& path);
    // Starts the title at path unless one is playing; false when it could not be started.
    bool Play(const QString& path);

    // The entries in the order shown.
    struct Entry {
        Kind kind;
        QString path;
        QString name;
        QImage thumbnail;  // null until made, or when the title has no readable picture
        bool present = true;
    };
    const std::vector<Entry>& Entries() const { return entries_; }
    QString CurrentPath() const;
    bool Playing() const { return child_.state() != QProcess::NotRunning; }
    // The status line under the list.
    QString Status() const;
    // True once the first scan of the discs and every thumbnail asked for so far are done.
    bool Settled() const { return scanning_ == 0 && pendingThumbnails_ == 0; }

    static constexpr int kThumbnailWidth = 200, kThumbnailHeight = 140;
    static constexpr int kStartLatestMs = 500;

signals:
    // After each change of the entries, a scan or a thumbnail (for tests and tools).
    void EntriesChanged();
    // A title the launcher started has ended, and the launcher is shown again.
    void TitleEnded(const QString& path, int exitCode, bool crashed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Retranslate();
    void Rebuild();
    void StartWork();
    void ScanDiscs();
    void DiscsScanned(const std::vector<MediaTitle>& discs);
    void RequestThumbnail(const QString& path);
    void StartThumbnail(const QString& path);
    void ThumbnailMade(const QString& path, const QString& name, const QImage& image, bool present);
    void AddWithDialog();
    void AddImageWithDialog();
    void RemoveCurrent();
    void PlayCurrent();
    void ChildEnded(int exitCode, QProcess::ExitStatus status);
    void UpdateButtons();
    void SetStatus(const QString& text);
    void Tell(QMessageBox::Icon icon, const QString& text);
    QString DisplayName(const Entry& entry) const;
    QString Quoted(const QString& name) const;
    QIcon Icon(const Entry& entry) const;
    void RefreshPlaceholders();
    QListWidgetItem* ItemFor(const QString& path) const;

    LauncherSetup setup_;
    QStringList added_;
    std::vector<MediaTitle> discs_;
    std::vector<Entry> entries_;
    struct Known {
        QString name;
        QImage thumbnail;
        bool present = true;
    };
    QHash<QString, Known> known_;    // what the probes found, by path
    mutable QIcon placeholders_[2];  // an entry without its picture, not there [0] and there [1]
    QListWidget* list_;
    QLabel* status_;
    QPushButton* add_;
    QPushButton* addImage_;
    QPushButton* remove_;
    QPushButton* play_;
    MediaWatcher* watcher_;
    QProcess child_;
    QString playing_;
    QString statusText_;
    QStringList deferred_;  // thumbnails asked for before the window was drawn
    bool started_ = false;
    bool rescan_ = false;
    int scanning_ = 0;
    int pendingThumbnails_ = 0;
    QThreadPool pool_;  // last: its destruction waits for the work that reports to this window
};

}  // namespace launcher
