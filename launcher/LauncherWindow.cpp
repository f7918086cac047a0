/*
 * Shows the titles as a grid of pictures and runs the chosen one in a child process, hidden
 * meanwhile. Rebuild makes the entries from the added paths, the discs found and the sample, with
 * names and pictures from known_, a cache by path; a path missing there is requested. Disc scans
 * and thumbnail probes run in the pool and hand their results back by queued calls, so the workers
 * do not touch the window's members. Requests made before the window is first drawn wait in
 * deferred_ until StartWork.
 */
#include "launcher/LauncherWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "launcher/Thumbnail.h"
#include "launcher/TitleList.h"
#include "launcher/TitleProbe.h"
#include "platform/services/ErrorLine.h"

namespace launcher {

namespace {

// Holds the entry's path, by which items and entries are matched. The shown text would not do: two
// titles can have the same name.
constexpr int kPathRole = Qt::UserRole;

// What an entry shows until its opening picture is read, or when it cannot be: the program's
// icon on a dark ground, faded when the title is not there.
QPixmap Placeholder(bool present) {
    QPixmap pixmap(LauncherWindow::kThumbnailWidth, LauncherWindow::kThumbnailHeight);
    pixmap.fill(QColor(0x30, 0x30, 0x30));
    QPainter painter(&pixmap);
    // The ground is filled already, so only the icon painted after this is faded.
    if (!present) painter.setOpacity(0.35);
    const QIcon icon = QGuiApplication::windowIcon();
    // The icon may not be set yet; the plain ground is shown until RefreshPlaceholders runs.
    if (!icon.isNull()) {
        // Half the height, 70 in a picture of 200 by 140, which puts the icon at x 65 and y 35.
        const int side = LauncherWindow::kThumbnailHeight / 2;
        icon.paint(&painter, (pixmap.width() - side) / 2, (pixmap.height() - side) / 2, side, side);
    }
    return pixmap;
}

// The thumbnail centred on a fixed-size ground, so every entry takes the same room.
QPixmap Framed(const QImage& thumbnail, bool present) {
    if (thumbnail.isNull()) return Placeholder(present);
    QPixmap pixmap(LauncherWindow::kThumbnailWidth, LauncherWindow::kThumbnailHeight);
    pixmap.fill(Qt::black);
    QPainter painter(&pixmap);
    if (!present) painter.setOpacity(0.35);
    // Not scaled here: a picture of 186 by 140 starts at x 7 and leaves black bands of 7 at both
    // sides.
    painter.drawImage((pixmap.width() - thumbnail.width()) / 2, (pixmap.height() - thumbnail.height()) / 2, thumbnail);
    return pixmap;
}

// The entry's icon: the thumbnail as it is, and when selected framed in the highlight colour
// (not tinted, so the picture keeps its colours).
QIcon EntryIcon(const QImage& thumbnail, bool present, const QColor& highlight) {
    const QPixmap normal = Framed(thumbnail, present);
    // Shares its pixels with normal until the painter below writes to it and detaches it, so
    // normal stays without the frame.
    QPixmap selected = normal;
    {
        // The inner block ends the painter before the pixmap goes into the icon.
        QPainter painter(&selected);
        constexpr int kFrame = 4;
        painter.setPen(QPen(highlight, kFrame, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        // A pen is centred on the line it draws, so the rectangle moves in by half the pen's
        // width, 2. The frame then covers the outer 4 pixels; without this its outer half would be
        // cut off.
        painter.drawRect(QRectF(selected.rect()).adjusted(kFrame / 2.0, kFrame / 2.0, -kFrame / 2.0, -kFrame / 2.0));
    }
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(selected, QIcon::Selected);
    return icon;
}

// URLs that are not local files are skipped, so dragging a web link gives an empty list, which the
// drag and drop handlers take as nothing for them.
QStringList LocalPaths(const QMimeData* mime) {
    QStringList paths;
    if (!mime || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

}  // namespace

// Sets up the window without starting a scan or a probe: the first Rebuild, reached through
// Retranslate, only notes the thumbnails it wants. setup_ is declared before watcher_ and so is
// filled before the watcher reads mediaRoots from it; keep that order in the class.
LauncherWindow::LauncherWindow(LauncherSetup setup, QWidget* parent)
    : QWidget(parent),
      setup_(std::move(setup)),
      list_(new QListWidget(this)),
      status_(new QLabel(this)),
      add_(new QPushButton(this)),
      addImage_(new QPushButton(this)),
      remove_(new QPushButton(this)),
      play_(new QPushButton(this)),
      watcher_(new MediaWatcher(setup_.mediaRoots, this)) {
    setAcceptDrops(true);
    list_->setViewMode(QListView::IconMode);
    list_->setMovement(QListView::Static);
    list_->setResizeMode(QListView::Adjust);
    list_->setWrapping(true);
    list_->setWordWrap(true);
    list_->setIconSize(QSize(kThumbnailWidth, kThumbnailHeight));
    // A cell is 224 by 196: 24 more than the picture across for spacing, and 56 more down for the
    // lines of text under it.
    list_->setGridSize(QSize(kThumbnailWidth + 24, kThumbnailHeight + 56));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The window's eventFilter gets the list's keys first and takes Return, Enter and Delete from
    // it.
    list_->installEventFilter(this);
    // Drops go to the window: the icon view would take them for moving its own items.
    list_->setDragEnabled(false);
    list_->setAcceptDrops(false);
    list_->viewport()->setAcceptDrops(false);
    status_->setWordWrap(true);
    for (QPushButton* button : {add_, addImage_, remove_, play_}) button->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(addImage_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    buttons->addWidget(play_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addWidget(status_);
    layout->addLayout(buttons);

    auto* open = new QAction(this);
    open->setShortcut(QKeySequence::Open);
    open->setShortcutContext(Qt::WindowShortcut);
    addAction(open);
    connect(open, &QAction::triggered, this, &LauncherWindow::AddWithDialog);
    connect(add_, &QPushButton::clicked, this, &LauncherWindow::AddWithDialog);
    auto* openImage = new QAction(this);
    openImage->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    openImage->setShortcutContext(Qt::WindowShortcut);
    addAction(openImage);
    connect(openImage, &QAction::triggered, this, &LauncherWindow::AddImageWithDialog);
    connect(addImage_, &QPushButton::clicked, this, &LauncherWindow::AddImageWithDialog);
    connect(remove_, &QPushButton::clicked, this, &LauncherWindow::RemoveCurrent);
    connect(play_, &QPushButton::clicked, this, &LauncherWindow::PlayCurrent);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item) Play(item->data(kPathRole).toString());
    });
    // Rebuild blocks this signal while it fills the list, and calls UpdateButtons itself.
    connect(list_, &QListWidget::currentItemChanged, this, &LauncherWindow::UpdateButtons);
    connect(watcher_, &MediaWatcher::Changed, this, &LauncherWindow::ScanDiscs);

    child_.setProcessChannelMode(QProcess::ForwardedChannels);
    connect(&child_, &QProcess::finished, this, &LauncherWindow::ChildEnded);
    connect(&child_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // QProcess sends no finished signal when the start fails, so the clean-up that ChildEnded
        // would do is done here. Other errors pass: after a crash, finished still comes.
        if (error != QProcess::FailedToStart) return;
        const QString path = std::exchange(playing_, QString());
        show();
        Tell(QMessageBox::Critical, tr("The player could not be started: %1").arg(child_.errorString()));
        emit TitleEnded(path, -1, true);
    });

    // Needed before Retranslate, whose Rebuild makes the first entries from added_.
    if (setup_.loadTitles) added_ = setup_.loadTitles();
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    Retranslate();
    list_->setFocus();
    // Room for four columns and two rows: 4 * 224 + 40 = 936 wide, 2 * 196 + 130 = 522 high.
    resize(4 * (kThumbnailWidth + 24) + 40, 2 * (kThumbnailHeight + 56) + 130);
}

LauncherWindow::~LauncherWindow() {
    if (child_.state() != QProcess::NotRunning) {
        // Disconnected first, or the child's end would call ChildEnded on a window that is being
        // destroyed. The child then has three seconds to end by itself before it is killed.
        child_.disconnect(this);
        child_.terminate();
        if (!child_.waitForFinished(3000)) child_.kill();
        child_.waitForFinished();
    }
    // The workers use this as the receiver of their queued calls, so they must finish while the
    // window exists. Calls still queued after that are dropped by Qt together with the receiver.
    pool_.waitForDone();
}

void LauncherWindow::Retranslate() {
    setWindowTitle(tr("Orvantis \u2014 Titles"));
    add_->setText(tr("&Add Folder\u2026"));
    add_->setToolTip(tr("Add a folder that holds a title (Ctrl+O)"));
    addImage_->setText(tr("Add &Disc Image\u2026"));
    addImage_->setToolTip(tr("Add a disc image or an archive that holds a title (Ctrl+Shift+O)"));
    remove_->setText(tr("&Remove"));
    remove_->setToolTip(tr("Take the title off this list; nothing is deleted (Delete)"));
    play_->setText(tr("&Play"));
    play_->setToolTip(tr("Play the title (Return, or double-click it)"));
    // The entries carry translated words too, such as "(disc)" and the sample's label, so they are
    // made again.
    Rebuild();
    UpdateButtons();
}

void LauncherWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) Retranslate();
    if (event->type() == QEvent::PaletteChange) RefreshPlaceholders();
    QWidget::changeEvent(event);
}

bool LauncherWindow::event(QEvent* event) {
    // Setting the application's icon sends this event to its top-level widgets.
    if (event->type() == QEvent::WindowIconChange) RefreshPlaceholders();
    return QWidget::event(event);
}

QString LauncherWindow::Quoted(const QString& name) const { return tr("\u201C%1\u201D").arg(name); }

// The marks stand on lines of their own and can come together: the name, then "(disc)", then "(not
// found)".
QString LauncherWindow::DisplayName(const Entry& entry) const {
    QString name = entry.name;
    if (entry.kind == Kind::Disc) name += "\n" + tr("(disc)");
    if (!entry.present) name += "\n" + tr("(not found)");
    return name;
}

// The entries again from the added titles, the discs found and the sample, keeping the
// selection on the same title.
void LauncherWindow::Rebuild() {
    const QString current = CurrentPath();
    // Kept for when the selected title goes: after the last of three (row 2) is removed, row 1 is
    // selected. Without an earlier selection the row is -1, which the clamp below turns into 0.
    const int currentRow = list_->currentRow();
    entries_.clear();
    auto entry = [&](Kind kind, const QString& path, const QString& fallbackName) {
        // Counts as present until a probe says otherwise, so a new entry is not faded while it
        // waits.
        Entry e{kind, path, fallbackName, {}, true};
        const auto known = known_.constFind(path);
        if (known != known_.constEnd()) {
            // The sample keeps its translated label, whatever name its probe found.
            if (!known->name.isEmpty() && kind != Kind::Sample) e.name = known->name;
            e.thumbnail = known->thumbnail;
            e.present = known->present;
        } else {
            // This also puts a blank record into known_, so a rebuild while the probe is still
            // waiting or running does not ask again.
            RequestThumbnail(path);
        }
        entries_.push_back(e);
    };
    for (const QString& path : added_) entry(Kind::Added, path, QFileInfo(path).fileName());
    // A disc title the user has also added is shown once, as the added one.
    for (const MediaTitle& disc : discs_)
        if (!added_.contains(disc.path)) entry(Kind::Disc, disc.path, disc.name);
    if (!setup_.sampleDir.isEmpty()) entry(Kind::Sample, setup_.sampleDir, tr("Sample title"));

    // Clearing and filling the list would otherwise send currentItemChanged while it is half
    // built. UpdateButtons is called once at the end instead.
    const QSignalBlocker block(list_);
    list_->clear();
    for (const Entry& e : entries_) {
        auto* item = new QListWidgetItem(Icon(e), DisplayName(e), list_);
        item->setData(kPathRole, e.path);
        item->setToolTip(e.path);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    // The same title, or when it has gone the one that took its place.
    if (QListWidgetItem* item = ItemFor(current))
        list_->setCurrentItem(item);
    else if (list_->count() > 0)
        list_->setCurrentRow(std::clamp(currentRow, 0, list_->count() - 1));
    UpdateButtons();
    emit EntriesChanged();
}

QIcon LauncherWindow::Icon(const Entry& entry) const {
    const QColor highlight = palette().color(QPalette::Highlight);
    if (!entry.thumbnail.isNull()) return EntryIcon(entry.thumbnail, entry.present, highlight);
    // Every entry without its picture looks the same: drawn once (a window of many titles
    // shows them all before any picture is read).
    QIcon& placeholder = placeholders_[entry.present ? 1 : 0];
    // Null means not drawn yet; RefreshPlaceholders sets it back to null to have it drawn again.
    if (placeholder.isNull()) placeholder = EntryIcon(QImage(), entry.present, highlight);
    return placeholder;
}

// The program's icon arrives after the window is made: the placeholders show it from then on.
void LauncherWindow::RefreshPlaceholders() {
    // Emptied before the loop, as Icon would otherwise hand back the old drawing. Entries with a
    // picture of their own do not show the program's icon and are left alone.
    for (QIcon& icon : placeholders_) icon = QIcon();
    for (const Entry& e : entries_)
        if (e.thumbnail.isNull())
            if (QListWidgetItem* item = ItemFor(e.path)) item->setIcon(Icon(e));
}

QListWidgetItem* LauncherWindow::ItemFor(const QString& path) const {
    // With no earlier selection Rebuild passes an empty path; nullptr then sends it on to choosing
    // by row.
    if (path.isEmpty()) return nullptr;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->data(kPathRole).toString() == path) return list_->item(i);
    return nullptr;
}

QString LauncherWindow::CurrentPath() const {
    const QListWidgetItem* item = list_->currentItem();
    return item ? item->data(kPathRole).toString() : QString();
}

void LauncherWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // In case no paint comes (a window system that does not draw hidden windows).
    if (!started_) QTimer::singleShot(kStartLatestMs, this, &LauncherWindow::StartWork);
}

void LauncherWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // Queued, so the work begins after this paint event has returned.
    if (!started_) QMetaObject::invokeMethod(this, &LauncherWindow::StartWork, Qt::QueuedConnection);
}

// The discs are looked for and the pictures read once the window is drawn: showing it waits for
// neither, and they do not take the processor from its first frame.
void LauncherWindow::StartWork() {
    // The timer and several paints can all have asked for this call; the first does the work and
    // the later ones end here.
    if (started_) return;
    started_ = true;
    // Put into the pool ahead of the pictures, so the scan does not wait behind a long row of
    // them.
    ScanDiscs();
    // From here on RequestThumbnail starts its work directly, as started_ is set, and deferred_
    // stays empty.
    for (const QString& path : std::exchange(deferred_, {})) StartThumbnail(path);
}

void LauncherWindow::ScanDiscs() {
    // One scan runs at a time. Several changes during it set the same flag and cost one further
    // scan between them.
    if (scanning_ > 0) {
        rescan_ = true;  // one more scan once this one is done, for what changed meanwhile
        return;
    }
    ++scanning_;
    // The worker gets its own copy of the roots, so it reads no member of the window.
    const QStringList roots = setup_.mediaRoots;
    pool_.start([this, roots] {
        std::vector<MediaTitle> found = ScanMedia(roots);
        QMetaObject::invokeMethod(
            this, [this, found = std::move(found)] { DiscsScanned(found); }, Qt::QueuedConnection);
    });
}

void LauncherWindow::DiscsScanned(const std::vector<MediaTitle>& discs) {
    // Lowered before the ScanDiscs call below, which would otherwise take the finished scan for a
    // running one and only set rescan_ again.
    --scanning_;
    // A disc put in again may hold another title under the same folder: read it afresh.
    for (const MediaTitle& old : discs_) known_.remove(old.path);
    // Replaced only after the loop above has used the old list. Rebuild then finds the forgotten
    // paths missing from known_ and requests them again.
    discs_ = discs;
    Rebuild();
    if (std::exchange(rescan_, false)) ScanDiscs();
}

void LauncherWindow::RequestThumbnail(const QString& path) {
    if (known_.contains(path)) return;
    // The blank record marks the path as asked for; ThumbnailMade replaces it with the result.
    known_.insert(path, Known{});
    // Counted when asked for, not when started, so Settled stays false while requests are
    // deferred.
    ++pendingThumbnails_;
    if (started_)
        StartThumbnail(path);
    else
        deferred_ << path;
}

void LauncherWindow::StartThumbnail(const QString& path) {
    pool_.start([this, path] {
        const ProbedTitle probed = ProbeTitle(path, true);
        // A QImage, which may be made on a worker thread; Framed turns it into a QPixmap later on
        // the window's thread. Without an opening picture it stays null and the entry keeps its
        // placeholder.
        QImage image;
        if (!probed.opening.isEmpty()) image = MakeThumbnail(probed.opening, QSize(kThumbnailWidth, kThumbnailHeight));
        const bool present = probed.holdsTitle;
        const QString name = probed.name;
        QMetaObject::invokeMethod(
            this, [this, path, name, image, present] { ThumbnailMade(path, name, image, present); },
            Qt::QueuedConnection);
    });
}

void LauncherWindow::ThumbnailMade(const QString& path, const QString& name, const QImage& image, bool present) {
    --pendingThumbnails_;
    // Stored even if the title has left the list meanwhile: no entry matches then, but the result
    // is used if the path is added again.
    known_.insert(path, Known{name, image, present});
    for (Entry& e : entries_) {
        if (e.path != path) continue;
        // An empty name leaves the fallback, such as the folder's name, in place.
        if (!name.isEmpty() && e.kind != Kind::Sample) e.name = name;
        e.thumbnail = image;
        e.present = present;
        // The item is changed where it is, without a Rebuild, so the selection does not move.
        if (QListWidgetItem* item = ItemFor(path)) {
            item->setIcon(Icon(e));
            item->setText(DisplayName(e));
        }
    }
    emit EntriesChanged();
}

// Sorts the given paths into titles and refusals, with one box for all refusals. A path already in
// the list still counts as a title, so it can be selected here and played after a drop, though it
// is not added twice.
QStringList LauncherWindow::AddTitles(const QStringList& paths) {
    QStringList titles, refused;
    for (const QString& given : paths) {
        const QString path = NormalPath(given);
        // Checked before the probe, so a path that cannot be stored does not get into added_,
        // which is saved whole.
        if (!IsStorablePath(path)) {
            refused << tr("%1: its name holds a line break or another control character").arg(Quoted(path));
            continue;
        }
        // The answer decides what happens next, so this probe runs here and not in the pool.
        const ProbedTitle probed = ProbeTitle(path, false);
        if (!probed.holdsTitle) {
            refused << probed.problem;
            continue;
        }
        titles << path;
        if (!added_.contains(path)) added_ << path;
    }
    if (!titles.isEmpty()) {
        if (setup_.saveTitles) setup_.saveTitles(added_);
        Rebuild();
        // Rebuild keeps the earlier selection and makes new items, so the first title can be
        // selected only after it.
        if (QListWidgetItem* item = ItemFor(titles.first())) list_->setCurrentItem(item);
    }
    if (!refused.isEmpty()) Tell(QMessageBox::Warning, tr("Nothing to play here:") + "\n\n" + refused.join('\n'));
    return titles;
}

void LauncherWindow::RemoveTitle(const QString& path) {
    // Discs and the sample are not in added_: for them nothing is removed, and the list is not
    // saved.
    if (!added_.removeAll(path)) return;
    if (setup_.saveTitles) setup_.saveTitles(added_);
    const auto known = known_.constFind(path);
    const QString name =
        known != known_.constEnd() && !known->name.isEmpty() ? known->name : QFileInfo(path).fileName();
    // If the path is also on a scanned disc, the title does not vanish: it comes back here as the
    // disc's entry.
    Rebuild();
    SetStatus(tr("%1 is off the list; nothing was deleted.").arg(Quoted(name)));
}

bool LauncherWindow::Play(const QString& path) {
    if (path.isEmpty() || Playing()) return false;
    // Probed again, because the folder or disc may have gone since its thumbnail was made.
    const ProbedTitle probed = ProbeTitle(path, false);
    if (!probed.holdsTitle) {
        Tell(QMessageBox::Warning, tr("This title cannot be played now:") + "\n\n" + probed.problem);
        return false;
    }
    // Set before the start: when that fails, the errorOccurred handler takes the path from here,
    // before waitForStarted has returned.
    playing_ = path;
    QStringList arguments = setup_.playerOptions;
    // By convention "--" ends the options, so a path that begins with a dash is not read as one.
    arguments << QStringLiteral("--") << path;
    child_.start(setup_.program, arguments);
    // Waits without a time limit, and the window is hidden only once the child runs, so a failed
    // start leaves it in view. True means no more than started; how the title ended is told by
    // ChildEnded.
    if (!child_.waitForStarted(-1)) return false;  // errorOccurred has said why
    hide();
    return true;
}

void LauncherWindow::ChildEnded(int exitCode, QProcess::ExitStatus status) {
    const QString path = std::exchange(playing_, QString());
    // Stands in when the title is no longer among the entries, for example because its disc was
    // taken out during play.
    QString name = QFileInfo(path).fileName();
    for (const Entry& e : entries_)
        if (e.path == path) name = e.name;
    const bool crashed = status == QProcess::CrashExit;
    if (crashed) {
        SetStatus(tr("%1 ended unexpectedly.").arg(Quoted(name)));
        // SetStatus has just put the sentence into the label, so Status gives the same words for
        // the error line.
        platform::WriteErrorLine(Status().toStdString());
    } else if (exitCode != 0)
        SetStatus(tr("%1 could not be played (the player said why).").arg(Quoted(name)));
    else
        SetStatus(QString());
    // Looked up by path, as a scan during play may have rebuilt the list with new items.
    if (QListWidgetItem* item = ItemFor(path)) list_->setCurrentItem(item);
    show();
    raise();
    activateWindow();
    list_->setFocus();
    // Sent last, so a receiver finds the window shown and the status line set.
    emit TitleEnded(path, exitCode, crashed);
}

void LauncherWindow::AddWithDialog() {
    // Opens beside the title added last: after "/games/a" the dialog starts in "/games".
    const QString start = added_.isEmpty() ? QDir::homePath() : QFileInfo(added_.last()).path();
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Add a Title"), start);
    if (!folder.isEmpty()) AddTitles({folder});
}

void LauncherWindow::AddImageWithDialog() {
    const QString start = added_.isEmpty() ? QDir::homePath() : QFileInfo(added_.last()).path();
    const QString file = QFileDialog::getOpenFileName(
        this, tr("Add a Disc Image or Archive"), start,
        tr("Disc images and archives (*.iso *.cue *.bin *.zip *.7z *.tar *.tar.gz *.tgz);;All files (*)"));
    // The filter only narrows what the dialog shows; AddTitles probes the chosen file in any case.
    if (!file.isEmpty()) AddTitles({file});
}

void LauncherWindow::RemoveCurrent() {
    const QString path = CurrentPath();
    // The Delete key comes here whatever is selected, even when the Remove button is disabled; a
    // disc or the sample is not in added_, so nothing happens.
    if (added_.contains(path)) RemoveTitle(path);
}

// With nothing selected the path is empty, and Play returns false.
void LauncherWindow::PlayCurrent() { Play(CurrentPath()); }

void LauncherWindow::UpdateButtons() {
    const QString path = CurrentPath();
    remove_->setEnabled(added_.contains(path));
    play_->setEnabled(!path.isEmpty());
    // A message set through SetStatus stays in view; the hints fill the line only while there is
    // none.
    if (statusText_.isEmpty()) {
        status_->setText(entries_.empty()
                             ? tr("No title here yet. Add a folder with Ctrl+O, or drop one on this window.")
                             : tr("Return plays the title; Ctrl+O adds a folder, as does dropping one here."));
    }
}

void LauncherWindow::SetStatus(const QString& text) {
    // Stored before UpdateButtons, which reads it: an empty text ends the message and brings the
    // hint back.
    statusText_ = text;
    if (!text.isEmpty()) status_->setText(text);
    UpdateButtons();
}

QString LauncherWindow::Status() const { return status_->text(); }

// A box that does not hold up the caller: drops and started titles go on while it is open.
void LauncherWindow::Tell(QMessageBox::Icon icon, const QString& text) {
    // As every failure of the program, also a line on standard error.
    platform::WriteErrorLine(text.toStdString());
    // On the heap, because open returns at once and the box outlives this call. It deletes itself
    // when closed, or goes with the window, its parent.
    auto* box = new QMessageBox(icon, windowTitle(), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

bool LauncherWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad comes with KeypadModifier and must count as a plain key. With
        // Ctrl, Shift or another modifier the key is left to the list.
        if (key->modifiers() & ~Qt::KeypadModifier) return QWidget::eventFilter(watched, event);
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter: PlayCurrent(); return true;
            case Qt::Key_Delete: RemoveCurrent(); return true;
            default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LauncherWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Hiding the window for a title sends no close event, so the application's loop goes on while
    // the title plays.
    QCoreApplication::quit();
}

void LauncherWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Unless the drag is accepted here, Qt sends no drop event for it.
    if (!Playing() && !LocalPaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void LauncherWindow::dropEvent(QDropEvent* event) {
    // Copied out now: the drag's data may be gone by the time the queued call runs.
    const QStringList paths = LocalPaths(event->mimeData());
    // Asked again, as a title may have started since the drag entered the window.
    if (paths.isEmpty() || Playing()) return;
    event->acceptProposedAction();
    // The box about what is no title, and the title's start, wait until the drop is over: the
    // dragging program waits for its answer meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this, paths] {
            const QStringList titles = AddTitles(paths);
            // Of several dropped titles all are added, but only the first is played.
            if (!titles.isEmpty()) Play(titles.first());
        },
        Qt::QueuedConnection);
}

}  // namespace launcher
