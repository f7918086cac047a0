/*
 * Checks how file names are resolved ignoring case, which folder stands for the application's own,
 * and how an error line is written. The fixture builds a small title tree in a temporary folder
 * for each test and removes it afterwards. The title folder is state shared by the whole process,
 * so it is cleared again after each fixture test. The name tests need a file system that tells
 * upper from lower case.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/services/ErrorLine.h"
#include "platform/services/Folders.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A title as it sits on an old disc: upper-case names throughout.
class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's trees.
        root_ = fs::temp_directory_path() / ("orv-folders-" + std::to_string(::getpid()));
        // Clears what an interrupted run with the same process id may have left.
        fs::remove_all(root_);
        fs::create_directories(root_ / "TITLE" / "DATA");
        fs::create_directories(root_ / "TITLE" / "System");
        std::ofstream(root_ / "TITLE" / "DATA" / "SHELL00.GDT") << "x";
        std::ofstream(root_ / "TITLE" / "ORVANTIS.INI") << "x";
        std::ofstream(root_ / "TITLE" / "System" / "clickwav.dat") << "x";
    }
    void TearDown() override {
        // Reset here as well, so that a test which stops early does not pass its title folder on
        // to the next.
        SetTitleDir("");
        fs::remove_all(root_);
    }
    // Joins as plain text, so a trailing '/' and the spelling of the name reach the comparison
    // unchanged.
    std::string At(const std::string& rel) const { return root_.string() + "/" + rel; }

    fs::path root_;
};

}  // namespace

TEST_F(FoldersTest, FolderAndFileNamesAreMatchedIgnoringCase) {
    struct Case {
        const char* asked;
        const char* found;  // relative to the root
    };
    // Under "OTHER" even the parts that exist inside TITLE keep their spelling, because resolving
    // stops at the first component without a match.
    const Case cases[] = {
        {"TITLE/DATA/SHELL00.GDT", "TITLE/DATA/SHELL00.GDT"},  // exact
        {"TITLE/Data/Shell00.GDT", "TITLE/DATA/SHELL00.GDT"},  // folder and file
        {"title/data/shell00.gdt", "TITLE/DATA/SHELL00.GDT"},  // every component
        {"TITLE/Data/", "TITLE/DATA/"},                        // a folder keeps its '/'
        {"TITLE/Data", "TITLE/DATA"},
        {"TITLE/Orvantis.ini", "TITLE/ORVANTIS.INI"},
        {"TITLE/SYSTEM/CLICKWAV.DAT", "TITLE/System/clickwav.dat"},
        // What matches nothing stays as written from there on, naming what is missing.
        {"TITLE/Data/HS001.JDT", "TITLE/DATA/HS001.JDT"},
        {"TITLE/Pages/HS001.JDT", "TITLE/Pages/HS001.JDT"},
        {"OTHER/Data/Shell00.GDT", "OTHER/Data/Shell00.GDT"},
        // Only a name differing in ASCII case matches, not a longer or shorter one.
        {"TITLE/DAT/SHELL00.GDT", "TITLE/DAT/SHELL00.GDT"},
        {"TITLE/DATA/SHELL00.GD", "TITLE/DATA/SHELL00.GD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(ResolveCaseInsensitive(At(c.asked)), At(c.found));
    }
}

TEST_F(FoldersTest, AnExactNameWinsElseTheFirstInSortedOrder) {
    // These join the "DATA" made in SetUp, so three folders differ only in case.
    fs::create_directories(root_ / "TITLE" / "Data");
    fs::create_directories(root_ / "TITLE" / "data");
    EXPECT_EQ(ResolveCaseInsensitive(At("TITLE/data")), At("TITLE/data"));
    EXPECT_EQ(ResolveCaseInsensitive(At("TITLE/DaTa")), At("TITLE/DATA"));  // "DATA" < "Data" < "data"
}

// The result must stay relative, with no working directory put in front.
TEST_F(FoldersTest, RelativeNamesResolveFromTheWorkingDirectory) {
    const fs::path cwd = fs::current_path();
    fs::current_path(root_ / "TITLE");
    EXPECT_EQ(ResolveCaseInsensitive("data/shell00.gdt"), "DATA/SHELL00.GDT");
    EXPECT_EQ(ResolveCaseInsensitive("orvantis.ini"), "ORVANTIS.INI");
    EXPECT_EQ(ResolveCaseInsensitive("nothing/here"), "nothing/here");
    // Must come before TearDown, which would otherwise remove the folder the process is working
    // in.
    fs::current_path(cwd);
}

TEST_F(FoldersTest, TheTitleFolderStandsInForTheExecutablesFolder) {
    EXPECT_TRUE(TitleDir().empty());
    EXPECT_EQ(ApplicationDir(), ExeDir());
    SetTitleDir(At("TITLE"));
    // A '/' is added if missing and not doubled if present, so callers can append a file name
    // directly.
    EXPECT_EQ(TitleDir(), At("TITLE/"));
    EXPECT_EQ(ApplicationDir(), At("TITLE/"));
    SetTitleDir(At("TITLE/"));
    EXPECT_EQ(TitleDir(), At("TITLE/"));
    // An empty name removes the title folder, and the executable's own folder applies again.
    SetTitleDir("");
    EXPECT_EQ(ApplicationDir(), ExeDir());
}

// A CR LF pair becomes one blank, a lone CR or LF one blank each. Empty text still gives the
// program's name and a line end.
TEST(ErrorLine, IsOneLineNamedAfterTheProgram) {
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"bad data", "bad data\n"},
        {"このコンテンツはハイカラー\r\n以上でお楽しみください。",
         "このコンテンツはハイカラー 以上でお楽しみください。\n"},
        {"a\nb\rc", "a b c\n"},
        {"", "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStderr();
        WriteErrorLine(c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), ProgramName() + ": " + c.line);
    }
    // The literal pins the name itself, since the loop above would accept whatever ProgramName()
    // returned.
    EXPECT_EQ(ProgramName(), "orv_platform_tests");
}
