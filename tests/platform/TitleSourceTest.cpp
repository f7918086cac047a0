// A title's files reached through its source: a folder on disk, by the rules the path functions
// have always had.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/services/TitleSource.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Wraps a path in double quotes, the way the error messages show it.
std::string Quoted(const std::string& s) {
    std::string q = "\"";
    q += s;
    q += '"';
    return q;
}

// Each test gets a fresh folder tree with the kinds of entry a source must tell apart: folders,
// regular files, a link to a file, a link to nothing and a fifo. The names on disk are mostly
// upper case while the tests ask in other spellings, so on a case-sensitive file system a match
// needs the source's own search.
class FolderSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        root_ = fs::temp_directory_path() / ("orv-titlesource-" + std::to_string(::getpid()));
        // A tree left behind by an earlier process with the same id would make creating the links
        // and the fifo fail.
        fs::remove_all(root_);
        fs::create_directories(root_ / "Disc" / "DATA");
        fs::create_directories(root_ / "Disc" / "Setup");
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before a test reads it.
        std::ofstream(root_ / "Disc" / "DATA" / "SHELL00.GDT") << "GIF89a";
        std::ofstream(root_ / "Disc" / "ORVANTIS.INI") << "[VimoShow]\nMaxPage=3\n";
        // The target is relative to the folder the link is in, so it leads to the INI file beside
        // it.
        fs::create_symlink("ORVANTIS.INI", root_ / "Disc" / "link.ini");
        fs::create_symlink("nowhere", root_ / "Disc" / "dangling");
        ASSERT_EQ(::mkfifo((root_ / "Disc" / "fifo").c_str(), 0600), 0);
    }
    void TearDown() override { fs::remove_all(root_); }

    // The check on the error does not end the test, so the source may be null here; callers assert
    // it before using it.
    std::shared_ptr<TitleSource> Open(const std::string& path, const std::string& sub = {}) {
        OpenedTitle t = OpenTitle(path, sub);
        EXPECT_EQ(t.error, "");
        return t.source;
    }
    // Joined as text so that a slash at the end of the argument stays: expected roots end in one.
    std::string Dir(const std::string& rel) const { return root_.string() + "/" + rel; }

    fs::path root_;
};

}  // namespace

TEST_F(FolderSourceTest, RootIsTheAbsoluteFolderAndTheLabelItsName) {
    const fs::path cwd = fs::current_path();
    // The working directory belongs to the whole process. It is moved so that the relative cases
    // start from the test's folder, and put back before TearDown deletes that folder.
    fs::current_path(root_);
    struct Case {
        std::string given, sub, root, label;
    };
    // The root ends in exactly one slash, with "." and ".." worked out and a sub-folder spelled as
    // on disk. The label is the last folder's name, except for "/", which has none and is its own
    // label.
    const Case cases[] = {
        {Dir("Disc"), "", Dir("Disc/"), "Disc"},
        {Dir("Disc/"), "", Dir("Disc/"), "Disc"},
        {"Disc", "", Dir("Disc/"), "Disc"},  // relative to the working directory
        {"Disc/../Disc/.", "", Dir("Disc/"), "Disc"},
        {"Disc", "setup", Dir("Disc/Setup/"), "Setup"},  // a sub-folder, its name matched ignoring case
        {"/", "", "/", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given + " " + c.sub);
        auto source = Open(c.given, c.sub);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->Kind(), TitleKind::Folder);
        EXPECT_EQ(source->Root(), c.root);
        EXPECT_EQ(source->Label(), c.label);
    }
    fs::current_path(cwd);
}

TEST_F(FolderSourceTest, WhatIsNoFolderIsRefusedAsNoTitleAtAll) {
    std::ofstream(root_ / "file") << "x";
    struct Case {
        std::string given, sub, error;
    };
    // A path that does not exist and a path to something else get different messages. With a
    // sub-folder the message names the joined path, and a file given as the sub-folder reads as a
    // missing folder.
    const Case cases[] = {
        {Dir("nothing"), "", "no folder " + Quoted(Dir("nothing"))},
        {"", "", "no folder \"\""},
        {Dir("file"), "", Quoted(Dir("file")) + " is not a folder, disc image or archive"},
        {Dir("Disc"), "Install", "no folder " + Quoted(Dir("Disc/Install"))},
        {Dir("Disc"), "ORVANTIS.INI", "no folder " + Quoted(Dir("Disc/ORVANTIS.INI"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given + " " + c.sub);
        // Called directly, since the fixture's Open expects an empty error.
        const OpenedTitle t = OpenTitle(c.given, c.sub);
        EXPECT_FALSE(t.source);
        EXPECT_TRUE(t.notATitle);
        EXPECT_EQ(t.error, c.error);
    }
}

TEST_F(FolderSourceTest, NamesAreMatchedIgnoringCaseAndLeadWhereTheyLead) {
    auto source = Open(Dir("Disc"));
    ASSERT_TRUE(source);
    struct Case {
        const char* name;
        PathKind kind;
    };
    // Links are followed before the kind is decided: "link.ini" is a file, and "dangling" is None
    // although the link itself exists.
    const Case cases[] = {
        {"", PathKind::Folder},
        {"Data", PathKind::Folder},
        {"data/", PathKind::Folder},
        {"Data/Shell00.GDT", PathKind::File},
        {"orvantis.ini", PathKind::File},
        {"link.ini", PathKind::File},  // a link to a regular file is one
        {"fifo", PathKind::Other},
        {"dangling", PathKind::None},
        {"Data/HS001.JDT", PathKind::None},
        {"Pages/HS001.JDT", PathKind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(source->KindOf(c.name), c.kind);
    }
    EXPECT_EQ(source->Resolve("data/shell00.gdt"), "DATA/SHELL00.GDT");
    // The file does not exist, yet its folder does and takes the spelling on disk, so messages can
    // show a real path.
    EXPECT_EQ(source->Resolve("Data/HS001.JDT"), "DATA/HS001.JDT");
    // The order is by character code, so upper-case names come before lower-case ones. The listing
    // shows the dangling link although its kind is None.
    EXPECT_EQ(source->List(""),
              (std::vector<std::string>{"DATA", "ORVANTIS.INI", "Setup", "dangling", "fifo", "link.ini"}));
    EXPECT_EQ(source->List("data"), std::vector<std::string>{"SHELL00.GDT"});
    // Listing a file gives an empty list, not an exception.
    EXPECT_TRUE(source->List("ORVANTIS.INI").empty());
    EXPECT_TRUE(HoldsTitle(*source));
    EXPECT_FALSE(HoldsTitle(*source, "Setup"));
}

TEST_F(FolderSourceTest, ReadsRegularFilesOnlyAndNamesWhatItRefuses) {
    auto source = Open(Dir("Disc"));
    ASSERT_TRUE(source);
    const std::vector<std::uint8_t> bytes = source->ReadFile("Data/Shell00.gdt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "GIF89a");
    struct Case {
        const char* name;
        std::size_t maxBytes;
        std::string message;  // what() begins with it
        bool open;            // EFOpenError, else EReadError
    };
    const std::string disc = Dir("Disc/");
    // Nothing ever writes to the fifo, so an ordinary blocking open for reading would hang the
    // test instead of reaching the refusal. The INI file holds 21 bytes, over the limit of 5. Each
    // message carries the name as resolved on disk, not as asked for.
    const Case cases[] = {
        {"Data/HS001.JDT", kMaxFileBytes, "Cannot open file \"" + disc + "DATA/HS001.JDT\". ", true},
        {"data", kMaxFileBytes, "Cannot read file \"" + disc + "DATA\". Is a directory", false},
        {"fifo", kMaxFileBytes, "Cannot read file \"" + disc + "fifo\". Not a regular file", false},
        {"Orvantis.ini", 5, "Cannot read file \"" + disc + "ORVANTIS.INI\". File too large", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            source->ReadFile(c.name, c.maxBytes);
            ADD_FAILURE() << "read";
        } catch (const EFOpenError& e) {
            EXPECT_TRUE(c.open);
            // Finding the text at position 0 makes this a prefix test: after "Cannot open file
            // ..." comes a reason that the table leaves out. Read errors are compared whole.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        } catch (const EReadError& e) {
            EXPECT_FALSE(c.open);
            EXPECT_EQ(e.what(), c.message);
        }
    }
}
