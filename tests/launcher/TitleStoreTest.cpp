/*
 * Checks how TitleStore keeps the title list on disk and what it says when loading fails. The
 * fixture points XDG_CONFIG_HOME at a fresh folder before a store is made, so the list lands under
 * config_/orvantis. Tests put a file there by Write or Save, load it through LoadSaying, and
 * compare the paths, the error text and the bytes left on disk.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "LauncherFixtures.h"
#include "launcher/TitleStore.h"

using namespace launcher;
using namespace launchertest;

namespace {

class TitleStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        config_ = FreshDir(std::string("store-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        file_ = config_ / "orvantis" / TitleStore::kFileName;
    }
    void TearDown() override {
        // An empty old_ stands for a variable that was not set, so it is removed again rather than
        // set to nothing.
        old_.empty() ? unsetenv("XDG_CONFIG_HOME") : setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    }
    void Write(const std::string& text) {
        fs::create_directories(file_.parent_path());
        std::ofstream(file_, std::ios::binary) << text;
    }
    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Loads, returning what was said on standard error.
    std::string LoadSaying(TitleStore& store, QStringList& paths) {
        ::testing::internal::CaptureStderr();
        paths = store.Load();
        return ::testing::internal::GetCapturedStderr();
    }

    fs::path config_, file_;
    std::string old_;
};

}  // namespace

TEST_F(TitleStoreTest, AFirstRunHasNoListAndSaysNothing) {
    TitleStore store;
    // Starts non-empty so that the check sees Load's result and not the initial value.
    QStringList paths{"x"};
    EXPECT_EQ(LoadSaying(store, paths), "");
    EXPECT_TRUE(paths.isEmpty());
}

TEST_F(TitleStoreTest, WhatIsSavedIsLoadedByTheNextRun) {
    // The saving store is a temporary and gone after this line, so the next one can learn the
    // paths from the file alone.
    TitleStore().Save({"/home/a/One", QString::fromUtf8("/home/a/絵本")});
    EXPECT_EQ(Read(file_), "orvantis-titles 1\n/home/a/One\n/home/a/\xE7\xB5\xB5\xE6\x9C\xAC\n");
    TitleStore store;
    QStringList paths;
    EXPECT_EQ(LoadSaying(store, paths), "");
    EXPECT_EQ(paths, QStringList({"/home/a/One", QString::fromUtf8("/home/a/絵本")}));
}

TEST_F(TitleStoreTest, ADamagedListGivesNoTitlesOneLineAndIsKeptAsideAtTheNextSave) {
    const std::string damaged = "orvantis-titles 1\n/home/a/One\nTwo\n";
    Write(damaged);
    TitleStore store;
    QStringList paths;
    const std::string said = LoadSaying(store, paths);
    EXPECT_TRUE(paths.isEmpty());
    EXPECT_NE(said.find(file_.string()), std::string::npos) << said;
    EXPECT_NE(said.find("line 3"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(Read(file_), damaged) << "nothing is written before the list changes";

    // The store that met the damage does the saving: the old bytes must turn up under kDamagedName
    // and the new list under the usual name.
    store.Save({"/home/a/Three"});
    EXPECT_EQ(Read(file_), "orvantis-titles 1\n/home/a/Three\n");
    EXPECT_EQ(Read(config_ / "orvantis" / TitleStore::kDamagedName), damaged);
}

TEST_F(TitleStoreTest, AListThatCannotBeReadGivesNoTitlesAndOneLine) {
    // Something exists at the path but cannot be read as a file, unlike on a first run, so one
    // line is expected instead of silence.
    fs::create_directories(file_);  // a folder where the file should be
    TitleStore store;
    QStringList paths;
    const std::string said = LoadSaying(store, paths);
    EXPECT_TRUE(paths.isEmpty());
    EXPECT_NE(said.find(file_.string()), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}
