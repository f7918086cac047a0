// The launcher's window driven as a user would, by keys, clicks and drops, with real folders and
// a stand-in player (a shell script that notes its arguments) as the child process.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <functional>
#include <memory>

#include "LauncherFixtures.h"
#include "launcher/LauncherWindow.h"
#include "launcher/Translations.h"
#include "support/TitleImages.h"

using namespace launcher;
using namespace launchertest;
using Kind = LauncherWindow::Kind;

namespace {

// Runs the event loop in short slices until done() holds, and returns false once ms have passed
// without it. Timers, signals and child process news reach the launcher only while events are
// processed, so a plain sleep here would wait for something that could not happen.
bool WaitUntil(const std::function<bool()>& done, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        // Checked only after done() has failed, so the condition gets one last look after the
        // final slice, and one that already holds succeeds whatever ms is.
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is queued; the sleep keeps the loop from
        // spinning at full load.
        QTest::qSleep(5);
    }
    return true;
}

// The stand-in player: writes its arguments, one a line, to args.txt beside it, then does what
// the file "mode" says: "fail" ends with status 3, "crash" dies by a signal, "wait" waits for a
// file "go"; else it ends with 0.
constexpr char kStandIn[] = R"(#!/bin/sh
here=$(dirname "$0")
printf '%s\n' "$@" > "$here/args.tmp" && mv "$here/args.tmp" "$here/args.txt"
case $(cat "$here/mode" 2>/dev/null) in
  fail) exit 3 ;;
  crash) kill -SEGV $$ ;;
  wait) while [ ! -e "$here/go" ]; do sleep 0.02; done ;;
esac
exit 0
)";

// A file that cannot be opened gives an empty list, the same as an empty file, so callers that
// care must check that it exists first.
QStringList ReadLines(const fs::path& file) {
    std::ifstream in(file);
    QStringList lines;
    for (std::string line; std::getline(in, line);) lines << QString::fromStdString(line);
    return lines;
}

// Gives each test its own folder tree: a player script, an empty media root and a sample title.
// The launcher's stored list is kept in memory, so tests can compare what it saved without
// touching real settings. Tests call Open, drive the window by events, then look at the entries,
// stored_ and the player's args.txt.
class LauncherWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Named after the running test and emptied first: an args.txt or "go" left by an earlier
        // run would satisfy a wait too early.
        dir_ = FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        player_ = dir_ / "player";
        fs::create_directories(player_);
        // The temporary stream closes at the end of the statement, so the script is completely
        // written before anything starts it.
        std::ofstream(player_ / "player.sh") << kStandIn;
        // A file made by a stream has no execute permission, and the launcher starts the script
        // directly as a program.
        fs::permissions(player_ / "player.sh", fs::perms::owner_all);
        media_ = dir_ / "media";
        fs::create_directories(media_);
        sample_ = dir_ / "share" / "sample";
        MakeTitle(sample_, Qt::yellow, Qt::black);
    }
    void TearDown() override {
        // The window goes first because its setup callbacks point into this fixture. Message boxes
        // that are its children go with it, so the list of top-level widgets taken next holds only
        // those still alive.
        window_.reset();
        // Boxes the launcher left open belong to this test.
        for (QWidget* w : QApplication::topLevelWidgets()) delete qobject_cast<QMessageBox*>(w);
    }

    // Builds the launcher's settings around this test's folders. The callbacks capture the
    // fixture, so the window must not outlive it.
    LauncherSetup Setup(const QStringList& added) {
        LauncherSetup setup;
        setup.program = Q(player_ / "player.sh");
        setup.playerOptions = {"--scale", "2"};
        setup.sampleDir = Q(sample_);
        setup.mediaRoots = {Q(media_)};
        stored_ = added;
        // Reads stored_ at the time of the call, so a load after a save sees the saved list and
        // not the one the test began with.
        setup.loadTitles = [this] { return stored_; };
        setup.saveTitles = [this](const QStringList& paths) {
            stored_ = paths;
            // Counting the calls lets a test tell "not saved" from "saved again with the same
            // content".
            ++saves_;
        };
        return setup;
    }
    // Opens the window and waits until its discs are scanned and its thumbnails made.
    LauncherWindow& Open(const QStringList& added = {}) {
        // Titles for the test must be on disk before this, unless the test is about their arriving
        // later.
        window_ = std::make_unique<LauncherWindow>(Setup(added));
        window_->show();
        // EXPECT and not ASSERT, since ASSERT can return only from a void function and this one
        // has to return a reference.
        EXPECT_TRUE(WaitUntil([&] { return window_->Settled(); })) << "the launcher did not settle";
        return *window_;
    }
    QListWidget* List() { return window_->findChild<QListWidget*>(); }
    // Reduces the entries to kind and path, so that content and order are compared in one
    // expectation.
    std::vector<std::pair<Kind, std::string>> Shown() {
        std::vector<std::pair<Kind, std::string>> out;
        for (const auto& e : window_->Entries()) out.emplace_back(e.kind, e.path.toStdString());
        return out;
    }
    // The script writes args.tmp and renames it, so once args.txt exists it is complete and can be
    // read while the player still runs.
    QStringList PlayedWith() { return ReadLines(player_ / "args.txt"); }
    // The script reads the mode as it starts, so set it before the key that plays. A word the
    // script does not know, such as "ok", ends with status 0.
    void SetMode(const std::string& mode) { std::ofstream(player_ / "mode") << mode; }
    // Finds a message box by its being visible at top level, whoever owns it; null when none is
    // open.
    QMessageBox* OpenBox() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
        return nullptr;
    }

    fs::path dir_, player_, media_, sample_;
    QStringList stored_;
    int saves_ = 0;
    // Declared last so that it is destroyed before the members its callbacks use.
    std::unique_ptr<LauncherWindow> window_;
};

}  // namespace

TEST_F(LauncherWindowTest, ListsAddedTitlesThenDiscsThenTheSampleEachWithItsPicture) {
    const fs::path one = dir_ / "titles" / "One", gone = dir_ / "titles" / "Gone";
    MakeTitle(one, QColor(0x12, 0xC4, 0x5A), QColor(0xC4, 0x12, 0x9A));
    MakeTitle(media_ / "DISC_TWO", Qt::cyan, Qt::magenta);
    MakeTitle(media_ / "ALSO_ADDED", Qt::white, Qt::gray);
    // "Gone" is never made on disk, and ALSO_ADDED lies under the media root as well as in the
    // added list.
    LauncherWindow& w = Open({Q(one), Q(gone), Q(media_ / "ALSO_ADDED")});

    const std::vector<std::pair<Kind, std::string>> want = {{Kind::Added, one.string()},
                                                            {Kind::Added, gone.string()},
                                                            {Kind::Added, (media_ / "ALSO_ADDED").string()},
                                                            {Kind::Disc, (media_ / "DISC_TWO").string()},
                                                            {Kind::Sample, sample_.string()}};
    EXPECT_EQ(Shown(), want) << "a disc the user also added is shown once, as added";

    struct Look {
        const char* name;
        bool present;
        QRgb top, bottom;
    };
    // In the order of the entries, since the loop pairs them by index. The zero colours of "Gone"
    // are never compared: the loop moves on once it has seen that there is no thumbnail.
    const Look looks[] = {{"One", true, qRgb(0x12, 0xC4, 0x5A), qRgb(0xC4, 0x12, 0x9A)},
                          {"Gone", false, 0, 0},
                          {"ALSO_ADDED", true, qRgb(255, 255, 255), QColor(Qt::gray).rgb()},
                          {"DISC_TWO", true, QColor(Qt::cyan).rgb(), QColor(Qt::magenta).rgb()},
                          {"Sample title", true, QColor(Qt::yellow).rgb(), qRgb(0, 0, 0)}};
    for (std::size_t i = 0; i < std::size(looks); ++i) {
        const auto& e = w.Entries()[i];
        SCOPED_TRACE(looks[i].name);
        EXPECT_EQ(e.name, looks[i].name);
        EXPECT_EQ(e.present, looks[i].present);
        if (!looks[i].present) {
            EXPECT_TRUE(e.thumbnail.isNull());
            continue;
        }
        // Stops the test on a wrong size, as reading a pixel outside an image gives no meaningful
        // colour.
        ASSERT_EQ(e.thumbnail.size(), QSize(LauncherWindow::kThumbnailWidth, LauncherWindow::kThumbnailHeight));
        // One point in each colour half, away from the seam, where scaling could mix the two
        // colours.
        EXPECT_EQ(e.thumbnail.pixel(100, 20), looks[i].top);
        EXPECT_EQ(e.thumbnail.pixel(100, 120), looks[i].bottom);
    }
    // What the list shows: names, the disc and the missing title marked, the sample by its role.
    QStringList texts;
    for (int i = 0; i < List()->count(); ++i) texts << List()->item(i)->text();
    // The marks are a second line in the list's text only; the entry's name, checked above, stays
    // without them.
    EXPECT_EQ(texts, QStringList({"One", "Gone\n(not found)", "ALSO_ADDED", "DISC_TWO\n(disc)", "Sample title"}));
}

TEST_F(LauncherWindowTest, ReturnPlaysTheCurrentTitleAsAChildAndTheLauncherComesBackAfter) {
    const fs::path one = dir_ / "One", two = dir_ / "Two";
    MakeTitle(one);
    MakeTitle(two);
    LauncherWindow& w = Open({Q(one), Q(two)});
    QSignalSpy ended(&w, &LauncherWindow::TitleEnded);
    // Holds the player open until the file "go" appears, so the state during play can be examined
    // without a race.
    SetMode("wait");
    // The first title is current on opening, so one step right selects Two, and the path the
    // player receives proves that the selection was used.
    QTest::keyClick(List(), Qt::Key_Right);
    QTest::keyClick(List(), Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(player_ / "args.txt"); })) << "the player was not started";
    // The player's own options come first, then "--", which by convention ends the options, so a
    // path that begins with a dash is not read as one.
    EXPECT_EQ(PlayedWith(), QStringList({"--scale", "2", "--", Q(two)}));
    EXPECT_TRUE(w.Playing());
    EXPECT_FALSE(w.isVisible()) << "the launcher steps aside while a title plays";
    QTest::keyClick(List(), Qt::Key_Return);  // a second title does not start meanwhile
    // Creates "go", which the script polls for; only now can the player end.
    std::ofstream(player_ / "go").put('\n');
    ASSERT_TRUE(ended.wait(10000));
    // Had the second Return started or queued another play, a further ending could be counted here
    // or another path reported below.
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(0).toString(), Q(two));
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.Playing());
    EXPECT_EQ(w.CurrentPath(), Q(two)) << "back on the title just played";
}

TEST_F(LauncherWindowTest, ADoubleClickPlaysTheTitleUnderThePointer) {
    const fs::path one = dir_ / "One";
    MakeTitle(one);
    LauncherWindow& w = Open({Q(one)});
    QSignalSpy ended(&w, &LauncherWindow::TitleEnded);
    QListWidget* list = List();
    // The rectangle is in the viewport's coordinates, which is why the clicks go to the viewport
    // and not to the list itself. Item 0 is One and item 1 the sample.
    const QRect sample = list->visualItemRect(list->item(1));
    // A double click is a click, then a second press that the system reports as a double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, sample.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, sample.center());
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(PlayedWith(), QStringList({"--scale", "2", "--", Q(sample_)}));
}

TEST_F(LauncherWindowTest, SaysHowATitleEnded) {
    struct Case {
        const char* mode;
        const char* status;
        bool crashed;
    };
    // The script ends with status 0 for "ok", with 3 for "fail" and by a signal for "crash": a
    // non-zero status counts as a failure to play, and only the signal as a crash.
    const Case cases[] = {
        {"ok", "Return plays the title", false},
        {"fail", "\u201CSample title\u201D could not be played", false},
        {"crash", "\u201CSample title\u201D ended unexpectedly", true},
    };
    // With nothing added and no disc, the sample is the only entry, so Return plays it in every
    // case.
    LauncherWindow& w = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SetMode(c.mode);
        // A new spy for each case, so that at(0) is this case's ending and not the first one's.
        QSignalSpy ended(&w, &LauncherWindow::TitleEnded);
        QTest::keyClick(List(), Qt::Key_Return);
        ASSERT_TRUE(ended.wait(10000));
        EXPECT_EQ(ended.at(0).at(2).toBool(), c.crashed);
        // Only the beginning is compared, which leaves the launcher free to add details after it.
        EXPECT_TRUE(w.Status().startsWith(c.status)) << w.Status().toStdString();
        EXPECT_TRUE(w.isVisible());
    }
}

TEST_F(LauncherWindowTest, DeleteTakesOnlyAnAddedTitleOffTheListAndNothingOffTheDisk) {
    const fs::path one = dir_ / "One", two = dir_ / "Two";
    MakeTitle(one);
    MakeTitle(two);
    LauncherWindow& w = Open({Q(one), Q(two)});
    // Moves from One to Two, so the title removed is not the one selected on opening.
    QTest::keyClick(List(), Qt::Key_Right);
    QTest::keyClick(List(), Qt::Key_Delete);
    EXPECT_EQ(stored_, QStringList({Q(one)}));
    EXPECT_EQ(saves_, 1);
    // The title's own file is still there: only the stored list has changed.
    EXPECT_TRUE(fs::exists(two / "Data" / "Shell00.GDT"));
    EXPECT_TRUE(w.Status().contains("Two")) << w.Status().toStdString();
    ASSERT_EQ(w.CurrentPath(), Q(sample_)) << "the next title takes the selection";
    // The sample is now current, so this key must change nothing: saves_ stays at the 1 from
    // removing Two, and One and the sample remain.
    QTest::keyClick(List(), Qt::Key_Delete);
    EXPECT_EQ(saves_, 1) << "the sample cannot be removed";
    EXPECT_EQ(w.Entries().size(), 2u);
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == "&Remove") {
            EXPECT_FALSE(b->isEnabled()) << "Remove is off for the sample";
        }
}

TEST_F(LauncherWindowTest, AddingKeepsOneEntryPerTitleAndSaysWhatHoldsNone) {
    const fs::path one = dir_ / "One", two = dir_ / "Two", photos = dir_ / "Photos";
    MakeTitle(one);
    MakeTitle(two);
    fs::create_directories(photos);
    LauncherWindow& w = Open({Q(one)});
    ::testing::internal::CaptureStderr();
    // One is given again with a trailing slash, which must count as the same title; Photos exists
    // but holds no title.
    const QStringList added = w.AddTitles({Q(one) + "/", Q(two), Q(photos)});
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The box's words as one line on standard error (Qt's offscreen platform may add its own).
    const std::size_t line = said.find(": Nothing to play here: ");
    ASSERT_NE(line, std::string::npos) << said;
    // Here line is the offset of the message in the captured text. The folder's path must come
    // after it and, by the next check, before the next newline, so message and path share one
    // line.
    EXPECT_LT(line, said.find(photos.string())) << said;
    EXPECT_GT(said.find('\n', line), said.find(photos.string())) << said;
    // The result also names a title that was listed already, in its stored form without the slash,
    // while the stored list gains only Two.
    EXPECT_EQ(added, QStringList({Q(one), Q(two)}));
    EXPECT_EQ(stored_, QStringList({Q(one), Q(two)}));
    // The first of the accepted titles becomes current, even though it was not new.
    EXPECT_EQ(w.CurrentPath(), Q(one));
    // The box is still open after AddTitles has returned, so the call does not wait for the user
    // to answer it.
    QMessageBox* box = OpenBox();
    ASSERT_NE(box, nullptr) << "no word about the folder that holds no title";
    EXPECT_TRUE(box->text().contains(Q(photos))) << box->text().toStdString();
    EXPECT_FALSE(box->text().contains(Q(two)));
}

TEST_F(LauncherWindowTest, CtrlOAddsTheFolderChosenInTheFileDialog) {
    const fs::path chosen = dir_ / "Chosen";
    MakeTitle(chosen);
    LauncherWindow& w = Open();
    // The dialog runs its own loop inside the key's handler: answer it from a timer.
    bool answered = false;
    QTimer answer;
    // Fires every 20 ms inside the dialog's own loop. Ticks before the dialog is up find no modal
    // file dialog and do nothing; answered keeps later ticks from accepting twice.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || answered) return;
        answered = true;
        dialog->setDirectory(Q(chosen));
        // accept is protected in QFileDialog but public in QDialog. It is virtual, so the file
        // dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    answer.start(20);
    // Returns only when the dialog has closed, so the results can be checked directly afterwards.
    QTest::keyClick(List(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(answered) << "Ctrl+O opened no file dialog";
    EXPECT_EQ(stored_, QStringList({Q(chosen)}));
    EXPECT_EQ(w.CurrentPath(), Q(chosen));
}

// A title's disc image: the sample's files with a two-colour opening picture.
std::vector<titleimages::Entry> ColouredTitle(QColor top, QColor bottom) {
    std::vector<titleimages::Entry> entries = titleimages::SampleTitle();
    const testsupport::Bytes opening = TwoColourOpening(top, bottom);
    // Replaces the bytes of the opening picture in place; the other entries stay as the sample has
    // them.
    for (titleimages::Entry& e : entries)
        if (e.name == "Data/Shell00.GDT") e.bytes.assign(opening.begin(), opening.end());
    return entries;
}

// Ctrl+Shift+O asks for one existing file, the image and archive kinds first. (What it names
// goes the way of any added path, below.)
TEST_F(LauncherWindowTest, CtrlShiftOAsksForADiscImageOrArchive) {
    LauncherWindow& w = Open();
    // Starts as a value the test does not expect, so the mode check can pass only if a dialog was
    // really read.
    QFileDialog::FileMode mode = QFileDialog::Directory;
    QStringList filters;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // Read before the dialog is dismissed, as it may not exist after the key's handler has
        // returned.
        mode = dialog->fileMode();
        filters = dialog->nameFilters();
        static_cast<QDialog*>(dialog)->reject();
    });
    answer.start(20);
    QTest::keyClick(List(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_FALSE(filters.isEmpty()) << "Ctrl+Shift+O opened no file dialog";
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_TRUE(filters[0].contains("*.iso") && filters[0].contains("*.cue") && filters[0].contains("*.zip"))
        << filters[0].toStdString();
    EXPECT_TRUE(stored_.isEmpty()) << "cancelled: nothing added";
    EXPECT_EQ(w.Entries().size(), 1u);
}

// Disc images and archives are titles as folders are: listed under the disc's volume label or
// the archive's name with their opening picture, played by their path; a file that is neither
// is refused with a word.
TEST_F(LauncherWindowTest, DiscImagesAndArchivesAreTitlesWithTheirLabels) {
    // notes.iso has a disc image's extension but holds only the five bytes "hello", so it has to
    // be refused for its content.
    const fs::path iso = dir_ / "spring.iso", zip = dir_ / "Autumn Title.zip", notADisc = dir_ / "notes.iso";
    ASSERT_TRUE(titleimages::WriteImage(iso, {"iso9660", "volume-id=SPRING_DISC"}, ColouredTitle(Qt::green, Qt::red)));
    ASSERT_TRUE(titleimages::WriteImage(zip, {"zip"}, ColouredTitle(Qt::blue, Qt::yellow)));
    WriteFile(notADisc, {'h', 'e', 'l', 'l', 'o'});
    LauncherWindow& w = Open();
    QSignalSpy ended(&w, &LauncherWindow::TitleEnded);
    ::testing::internal::CaptureStderr();
    // Standard error is captured only to keep the box's words out of the test's output; the box
    // itself is checked below.
    EXPECT_EQ(w.AddTitles({Q(iso), Q(zip), Q(notADisc)}), QStringList({Q(iso), Q(zip)}));
    ::testing::internal::GetCapturedStderr();
    QMessageBox* box = OpenBox();
    ASSERT_NE(box, nullptr) << "no word about the file that is no title";
    EXPECT_TRUE(box->text().contains(Q(notADisc))) << box->text().toStdString();
    // The thumbnails of added titles may still be in the making when AddTitles returns, so wait
    // before reading pixels.
    ASSERT_TRUE(WaitUntil([&] { return w.Settled(); }));

    struct Want {
        const char* name;
        QRgb top, bottom;
    };
    const Want wants[] = {{"SPRING_DISC", QColor(Qt::green).rgb(), QColor(Qt::red).rgb()},
                          {"Autumn Title", QColor(Qt::blue).rgb(), QColor(Qt::yellow).rgb()}};
    // The image is listed by its volume label and not as "spring", the archive by its file name
    // without the extension.
    for (std::size_t i = 0; i < std::size(wants); ++i) {
        SCOPED_TRACE(wants[i].name);
        EXPECT_EQ(w.Entries()[i].name, wants[i].name);
        EXPECT_EQ(w.Entries()[i].thumbnail.pixel(100, 20), wants[i].top);
        EXPECT_EQ(w.Entries()[i].thumbnail.pixel(100, 120), wants[i].bottom);
    }
    // Home and then Right reach the second entry, the archive, whichever title adding left
    // current.
    QTest::keyClick(List(), Qt::Key_Home);
    QTest::keyClick(List(), Qt::Key_Right);
    QTest::keyClick(List(), Qt::Key_Return);
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(PlayedWith(), QStringList({"--scale", "2", "--", Q(zip)}));
}

TEST_F(LauncherWindowTest, AFolderDroppedOnTheWindowIsAddedAndPlayed) {
    const fs::path dropped = dir_ / "Dropped", photos = dir_ / "Photos";
    MakeTitle(dropped);
    fs::create_directories(photos);
    LauncherWindow& w = Open();
    // The window system gives a drop to the innermost widget under the pointer that takes drops:
    // over the list that must be the window.
    EXPECT_FALSE(List()->viewport()->acceptDrops());
    EXPECT_FALSE(List()->acceptDrops());
    QSignalSpy ended(&w, &LauncherWindow::TitleEnded);
    // Sends the enter and then the drop straight to the window, in the order a real drag has. The
    // events only point to mime, which lives until both have been handled.
    auto drop = [&](const fs::path& path) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(Q(path))});
        const QPoint at = w.rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &enter);
        // Holds for both folders: the drag is accepted before it is known whether the folder
        // contains a title.
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &dropEvent);
        EXPECT_TRUE(dropEvent.isAccepted());
    };
    // The folder without a title goes first, while no args.txt exists yet, so that its absence
    // proves nothing was played.
    drop(photos);
    ASSERT_TRUE(WaitUntil([&] { return OpenBox() != nullptr; })) << "no word about a folder without a title";
    EXPECT_FALSE(fs::exists(player_ / "args.txt")) << "nothing to play";
    delete OpenBox();
    drop(dropped);
    ASSERT_TRUE(ended.wait(10000)) << "the dropped title was not played";
    EXPECT_EQ(PlayedWith(), QStringList({"--scale", "2", "--", Q(dropped)}));
    EXPECT_EQ(stored_, QStringList({Q(dropped)}));
}

TEST_F(LauncherWindowTest, ADiscMountedOrRemovedWhileOpenComesAndGoes) {
    LauncherWindow& w = Open();
    ASSERT_EQ(w.Entries().size(), 1u);
    MakeTitle(media_ / "LATE_DISC");
    // Waits for the entry and for Settled together: the disc can be listed before its thumbnail is
    // made, and the thumbnail is checked below.
    ASSERT_TRUE(WaitUntil([&] { return w.Entries().size() == 2 && w.Settled(); })) << "the new disc was not found";
    // Discs come before the sample, so the new one takes index 0.
    EXPECT_EQ(w.Entries()[0].kind, Kind::Disc);
    EXPECT_EQ(w.Entries()[0].name, "LATE_DISC");
    EXPECT_FALSE(w.Entries()[0].thumbnail.isNull());
    fs::remove_all(media_ / "LATE_DISC");
    EXPECT_TRUE(WaitUntil([&] { return w.Entries().size() == 1; })) << "the removed disc stayed";
}

TEST_F(LauncherWindowTest, WordsAreJapaneseWhereTheUserReadsJapanese) {
    struct Case {
        const char* locale;
        bool translated;
    };
    // The translators here are loaded but never installed. A locale without a translation, such as
    // French, reports false and leaves the English words.
    for (const Case& c : {Case{"ja_JP", true}, Case{"en_US", false}, Case{"fr_FR", false}}) {
        SCOPED_TRACE(c.locale);
        QTranslator translator;
        EXPECT_EQ(LoadLauncherTranslation(translator, QLocale(c.locale)), c.translated);
    }
    LauncherWindow& w = Open();
    QTranslator japanese;
    ASSERT_TRUE(LoadLauncherTranslation(japanese, QLocale("ja_JP")));
    // Installing a translator sends a language change to the widgets, so the window that is
    // already open has to rename its title, list and buttons.
    QCoreApplication::installTranslator(&japanese);
    // The result is not used: if the title never changes, the comparison below fails and shows the
    // text that was found.
    WaitUntil([&] { return w.windowTitle() != "Orvantis \u2014 Titles"; }, 2000);
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Orvantis — タイトル"));
    EXPECT_EQ(List()->item(0)->text(), QString::fromUtf8("サンプルタイトル"));
    QStringList buttons;
    for (QPushButton* b : w.findChildren<QPushButton*>()) buttons << b->text();
    // The buttons come in the order in which findChildren walks the window's children, so this
    // pins their order as well as their words.
    EXPECT_EQ(buttons,
              QStringList({QString::fromUtf8("フォルダーを追加(&A)…"), QString::fromUtf8("ディスクイメージを追加(&D)…"),
                           QString::fromUtf8("一覧から外す(&R)"), QString::fromUtf8("再生(&P)")}));
    // The application object is shared by the whole program, so the translator is taken out again
    // before it leaves scope; the open window must then return to English.
    QCoreApplication::removeTranslator(&japanese);
    WaitUntil([&] { return w.windowTitle() == "Orvantis \u2014 Titles"; }, 2000);
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Orvantis — Titles"));
}
