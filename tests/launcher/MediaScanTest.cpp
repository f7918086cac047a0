#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <optional>

#include "LauncherFixtures.h"
#include "launcher/MediaScan.h"

using namespace launcher;
using namespace launchertest;

namespace {

std::vector<std::pair<std::string, std::string>> Found(const std::vector<MediaTitle>& titles) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const MediaTitle& t : titles) out.emplace_back(t.path.toStdString(), t.name.toStdString());
    return out;
}

// Sets an environment variable for one test, and puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

TEST(MediaScan, FindsTheTitlesInAndDirectlyUnderEachRoot) {
    const fs::path dir = FreshDir("media-scan");
    const fs::path user = dir / "media-user", mnt = dir / "mnt";
    MakeTitle(user / "DISC_ONE");
    MakeTitle(user / "lower", Qt::red, Qt::blue, "data", "shell00.gdt");  // names as a disc may hold them
    fs::create_directories(user / "USB_STICK" / "Photos");                // no title
    fs::create_directories(user / "NoOpening" / "Data");                  // a data folder, no picture
    MakeTitle(user / "Deeper" / "Title");                                 // two levels down: not looked at
    WriteFile(user / "a-file", {1, 2, 3});
    fs::create_directory_symlink(user / "DISC_ONE", user / "cdrom");  // the same disc twice
    MakeTitle(mnt);                                                   // mounted on the root itself

    const std::string u = user.string(), m = mnt.string();
    const std::vector<std::pair<std::string, std::string>> want = {
        {u + "/DISC_ONE", "DISC_ONE"}, {u + "/lower", "lower"}, {m, "mnt"}};
    EXPECT_EQ(Found(ScanMedia({Q(user), Q(dir / "missing"), Q(mnt)})), want);
}

TEST(MediaScan, RootsComeFromTheEnvironmentOrTheDesktopsPlaces) {
    {
        ScopedEnv roots("ORVANTIS_MEDIA_ROOTS", "/tmp/a::/tmp/b");
        EXPECT_EQ(MediaRoots(), QStringList({"/tmp/a", "/tmp/b"}));
    }
    {
        ScopedEnv roots("ORVANTIS_MEDIA_ROOTS", "");
        EXPECT_TRUE(MediaRoots().isEmpty()) << "set but empty: no disc is looked for";
    }
    ScopedEnv roots("ORVANTIS_MEDIA_ROOTS", nullptr);
    ScopedEnv user("USER", "reader");
    EXPECT_EQ(MediaRoots(), QStringList({"/media/reader", "/run/media/reader", "/media", "/mnt"}));
}

// A desktop mounts a disc by making a folder under the root; the watcher says so once.
TEST(MediaScan, AFolderComingOrGoingInARootIsAChange) {
    const fs::path root = FreshDir("media-watch");
    MediaWatcher watcher({Q(root)});
    QSignalSpy changed(&watcher, &MediaWatcher::Changed);
    MakeTitle(root / "NEW_DISC");
    ASSERT_TRUE(changed.wait(5000)) << "no change reported for a new folder";
    QTest::qWait(1000);
    EXPECT_EQ(changed.count(), 1) << "the steps of one mount make one change";
    fs::remove_all(root / "NEW_DISC");
    EXPECT_TRUE(changed.wait(5000)) << "no change reported for a folder gone";
}

// A disc mounted on a folder that was there already (/mnt, /media/cdrom0) changes no folder
// listing: the system's table of mounts tells. Needs the right to mount (root); skipped without.
TEST(MediaScan, AMountOnAFolderThatWasThereIsAChange) {
    const fs::path root = FreshDir("media-mount"), point = root / "cdrom0";
    fs::create_directories(point);
    MediaWatcher watcher({Q(root)});
    QSignalSpy changed(&watcher, &MediaWatcher::Changed);
    const std::string mount = "mount -t tmpfs orvantis-test '" + point.string() + "' 2>/dev/null";
    if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "cannot mount here";
    const bool seen = changed.wait(5000);
    const int unmounted = std::system(("umount '" + point.string() + "'").c_str());
    EXPECT_TRUE(seen) << "the mount was not noticed";
    ASSERT_EQ(unmounted, 0);
    EXPECT_TRUE(changed.wait(5000)) << "the unmount was not noticed";
}
