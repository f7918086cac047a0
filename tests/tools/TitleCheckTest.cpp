// orvantis-tool title-check: every file the player reads of a title, folder or image, and what
// the player makes of each; status 0 only when all of them read.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TitleImages.h"

namespace fs = std::filesystem;
using namespace titleimages;

namespace {

const fs::path kRun = ORV_RUN_DIR;

struct Result {
    int status = -1;
    std::string out, err;
};

// Gives each test a fresh folder named after the process id, which holds the test's titles and the
// tool's captured output. Its system folder stays empty, so a click sound can come from the title
// alone.
class TitleCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("orv-title-check-" + std::to_string(::getpid()));
        // A folder left behind by an earlier process with the same id would otherwise mix its
        // files into this run.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "system");  // a system folder without a click sound
    }
    void TearDown() override { fs::remove_all(dir_); }

    Result Check(const std::string& args) {
        // The assignment in front of the command sets the variable for this one run. args reaches
        // the shell unquoted, so a space in it starts a new argument; the subfolder check below
        // relies on that.
        const std::string cmd = "ORVANTIS_SYSTEM_DIR=" + (dir_ / "system").string() + " " +
                                (kRun / "orvantis-tool").string() + " title-check " + args + " >" +
                                (dir_ / "out").string() + " 2>" + (dir_ / "err").string();
        const int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(dir_ / "out"), ReadAll(dir_ / "err")};
    }
    // The report's line for the file name, "" when it has none.
    static std::string LineOf(const std::string& out, const std::string& name) {
        std::istringstream in(out);
        // The space after name keeps it from matching a longer name that starts the same way. The
        // tool pads names to 22 columns, so the text begins after a run of blanks: Data/HS012.JDT
        // has 14 characters and 9 spaces follow it.
        for (std::string line; std::getline(in, line);)
            if (line.rfind(name + " ", 0) == 0) return line.substr(line.find_first_not_of(' ', name.size()));
        return {};
    }

    fs::path dir_;
};

}  // namespace

TEST_F(TitleCheckTest, ASoundTitleReadsWholeFromAnImage) {
    ASSERT_TRUE(WriteImage(dir_ / "disc.iso", {"iso9660", "volume-id=SAMPLE"}, SampleTitle()));
    const Result r = Check((dir_ / "disc.iso").string());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("title " + (dir_ / "disc.iso").string() + ": (disc image, \"SAMPLE\")\n", 0), 0u) << r.out;
    // The expected size is taken from the picture in the run folder, while its dimensions are
    // written out below.
    const std::string sizes = std::to_string(fs::file_size(kRun / "Data" / "HS012.JDT"));
    EXPECT_EQ(LineOf(r.out, "Data/HS012.JDT"), "JPEG 460 x 345, " + sizes + " bytes");
    EXPECT_EQ(LineOf(r.out, "Data/LineUp.GDT").rfind("GIF 208 x 471, ", 0), 0u) << r.out;
    EXPECT_EQ(LineOf(r.out, "Orvantis.ini").rfind("[VimoShow] MaxPage=12, ", 0), 0u) << r.out;
    EXPECT_NE(LineOf(r.out, "System/CLICKWAV.DAT").find("(the title's own click sound)"), std::string::npos) << r.out;
    // 20 is the 6 screens, the INI file, the click sound and the 12 pages that MaxPage=12 asks
    // for.
    EXPECT_NE(r.out.find("\nall 20 files read\n"), std::string::npos) << r.out;
}

TEST_F(TitleCheckTest, SaysWhatThePlayerMakesOfEachFileThatDoesNotRead) {
    const fs::path title = dir_ / "title";
    fs::create_directories(title / "DATA");
    for (const auto& f : fs::directory_iterator(kRun / "Data"))
        fs::copy_file(f.path(), title / "DATA" / f.path().filename());
    fs::remove(title / "DATA" / "Shell01.GDT");
    fs::remove(title / "DATA" / "HS007.JDT");
    WriteAll(title / "DATA" / "LineUp.GDT", "not a picture");
    // The first 100 bytes leave a page that is present but cannot be decoded, unlike HS007.JDT,
    // which is missing.
    WriteAll(title / "DATA" / "HS003.JDT", ReadAll(kRun / "Data" / "HS003.JDT").substr(0, 100));
    // The tool asks for Orvantis.ini, so the capitals make this depend on matching that ignores
    // case. The large MaxPage puts one long gap after the last page present.
    WriteAll(title / "ORVANTIS.INI", "[VimoShow]\r\nMaxPage=100000\r\n");
    const Result r = Check(title.string());
    EXPECT_EQ(r.status, 1);
    const std::string data = (title / "DATA").string() + "/";
    struct Case {
        const char* name;
        std::string line;
    };
    // Each text is only the start of the expected line. Pages end at HS012.JDT, so the gap runs
    // from 13 to 100000, which is 99988 pages. HS006.JDT shows that checking goes on after the
    // broken HS003.JDT.
    const Case cases[] = {
        {"DATA/Shell01.GDT", "missing: the screen shows the picture loaded before it, if any"},
        {"DATA/LineUp.GDT", "not a GIF picture (not a GIF file): the screen is left empty"},
        {"DATA/HS003.JDT", "error box: Cannot read file \"" + data + "HS003.JDT\". "},
        {"DATA/HS007.JDT", "missing: the page shows an error box"},
        {"DATA/HS013.JDT",
         "missing, and every page after it up to HS100000.JDT (99988 pages): each shows an error box"},
        {"DATA/HS006.JDT", "JPEG 460 x 345, "},
        {"System/CLICKWAV.DAT", "missing, here and in the system folder: every click is silent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cutting the line to the expected length compares just its start. A name without a line
        // gives "" and fails here.
        EXPECT_EQ(LineOf(r.out, c.name).substr(0, c.line.size()), c.line) << r.out;
    }
    // The total is 100000 pages, 6 screens, the INI file and the click sound. Unread are the 99988
    // pages of the gap, HS003 and HS007, two screens and the click sound, which makes 99993.
    EXPECT_NE(r.out.find("\n99993 of 100008 files do not read\n"), std::string::npos) << r.out;
    // What the player passes over without a box is said on standard error as well.
    EXPECT_EQ(r.err, "orvantis-tool title-check: screen picture \"" + data +
                         "Shell01.GDT\" is missing: the screen shows the picture loaded before it, if any\n"
                         "orvantis-tool title-check: screen picture \"" +
                         data + "LineUp.GDT\" is not a GIF picture (not a GIF file): the screen is left empty\n");
}

TEST_F(TitleCheckTest, WhatHoldsNoTitleIsOneLineAndStatusOne) {
    WriteAll(dir_ / "notes.txt", "hello");
    // Both titles come from the same full sample, so the archive is refused for holding two and
    // not for lacking files.
    ASSERT_TRUE(WriteImage(dir_ / "two.zip", {"zip"}, [] {
        std::vector<Entry> e = SampleTitle("A/");
        for (const Entry& b : SampleTitle("B/")) e.push_back(b);
        return e;
    }()));
    struct Case {
        std::string args, err;
    };
    const std::string notes = (dir_ / "notes.txt").string(), two = (dir_ / "two.zip").string();
    const Case cases[] = {
        {notes, "orvantis-tool title-check: \"" + notes + "\" is not a folder, disc image or archive\n"},
        {two, "orvantis-tool title-check: \"" + two +
                  "\" holds several titles: \"A\", \"B\"; name the one to play after it\n"},
    };
    // Opening fails before the tool prints its title line, so standard output stays empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Check(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    // The lower-case b selects B/, and the printed root keeps the archive's own spelling.
    const Result b = Check(two + " b");
    EXPECT_EQ(b.status, 0) << b.out << b.err;
    EXPECT_EQ(b.out.rfind("title " + two + ":B/ (archive, \"two\")\n", 0), 0u) << b.out;
}
