// A title played from a folder given in place of the executable's: its own data folder, INI
// file and click sound, names matched ignoring case; and the checks made before the main form.
#include "tests/app/PlayerFixture.h"

#include <cctype>
#include <utility>

#include "platform/services/ErrorLine.h"
#include "platform/services/Folders.h"

using namespace apptest;

namespace {

// Each test gets a title folder of its own from PlayerTest and starts the player on it through
// StartTitle. The folder is handed over by platform::SetTitleDir, which belongs to no object, so
// the setting has to be cleared when a test ends.
class TitleFolderTest : public PlayerTest {
protected:
    // Clears the title folder before the base class takes its part down, so that a later test in
    // this process does not start on a folder that is gone.
    void TearDown() override {
        platform::SetTitleDir("");
        PlayerTest::TearDown();
    }
    // Program entry as the player makes it for "orvantis DIR": nothing points at the files.
    void StartTitle(const fs::path& dir) {
        // The folder has to be set before InitStartup, which takes no argument and works out the
        // data and system folders from what is set by then.
        platform::SetTitleDir(dir.string());
        application = std::make_unique<platform::TApplication>();
        app::TitleFolders folders = app::InitStartup();
        // Checked while folders is still whole: CreateForm below moves it into the main form, and
        // after that only F().Folders may be read.
        ASSERT_EQ(app::MissingTitle(folders), "");
        application->Initialize();
        application->CreateForm(app::FrmMain, std::move(folders));
        F().Show();
        backend.ProcessMessages();
    }
    // The folder strings that startup hands out end in a slash, while fs::path::string() of these
    // paths does not, so expected values pass through here.
    std::string Slashed(const fs::path& p) const { return p.string() + "/"; }
};

void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

}  // namespace

TEST_F(TitleFolderTest, ATitleSpelledInCapitalsPlaysItsOwnPicturesPagesAndClick) {
    fs::rename(dir_ / "Data", dir_ / "DATA");
    // The INI is named after the executable: this test program's, spelled as on an old disc.
    std::string ini = platform::ProgramName() + ".INI";
    // The cast to unsigned char matters: toupper is undefined for a negative char, which a byte
    // above 127 can be.
    for (char& c : ini) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // With this INI gone, the page count of 2 asserted below can come only from the file written
    // next.
    fs::remove(dir_ / "Orvantis.ini");
    std::ofstream(dir_ / ini, std::ios::binary) << "[VimoShow]\r\nMaxPage=2\r\n";
    // Folder and file change case in opposite directions, so a lookup that merely turned names
    // into capitals or small letters would miss one of them.
    fs::rename(dir_ / "System", dir_ / "SYSTEM");
    fs::rename(dir_ / "SYSTEM" / "CLICKWAV.DAT", dir_ / "SYSTEM" / "clickwav.dat");
    // The system folder has no click: the title's own serves.
    fs::create_directories(dir_ / "empty-system");
    setenv("ORVANTIS_SYSTEM_DIR", (dir_ / "empty-system").c_str(), 1);

    StartTitle(dir_);
    EXPECT_EQ(F().Folders.ExeDir, Slashed(dir_));
    EXPECT_EQ(F().Folders.DataDir, Slashed(dir_ / "DATA"));
    EXPECT_EQ(F().MP->FileName(), (dir_ / "SYSTEM" / "clickwav.dat").string());
    EXPECT_SCREEN(W(), OpeningScreen());
    EXPECT_TRUE(Click(300, 200)) << "the click sound plays";
    ToShowTop();
    EXPECT_TRUE(Click(kBHSViewX, kBHSViewY));
    // MaxPage=2 traced: the view opens on page 1, the first click goes to page 2, and the second
    // click stays there.
    EXPECT_EQ(F().PageNo, 1);
    EXPECT_EQ(F().PageCount, 2) << "MaxPage of the title's " << ini;
    Click(kPageX, kPageY);
    EXPECT_EQ(F().PageNo, 2);
    Click(kPageX, kPageY);
    EXPECT_EQ(F().PageNo, 2) << "the title's last page";
    EXPECT_EQ(Boxes(), 0u);
}

// Two clicks are available here, the title's own in "System" and a copy in the "system" folder
// named by the environment. The file name held by the player tells which one was taken.
TEST_F(TitleFolderTest, TheSystemFoldersClickComesFirst) {
    fs::create_directories(dir_ / "system");
    fs::copy_file(kRun / "System" / "CLICKWAV.DAT", dir_ / "system" / "CLICKWAV.DAT");
    setenv("ORVANTIS_SYSTEM_DIR", (dir_ / "system").c_str(), 1);
    StartTitle(dir_);
    EXPECT_EQ(F().MP->FileName(), (dir_ / "system" / "CLICKWAV.DAT").string());
    EXPECT_TRUE(Click(300, 200));
}

// Runs the startup check alone, without a form. The expected messages quote the folder as it is
// spelled on disk, "data" or "Data", and an empty message means that a title was found.
TEST_F(TitleFolderTest, AFolderWithoutDataFolderOrOpeningPictureHoldsNoTitle) {
    struct Case {
        const char* what;
        std::vector<const char*> files;  // made in the folder; a trailing '/' makes a folder
        const char* missing;             // the message after "no title in "<folder>": "
    };
    const Case cases[] = {
        {"empty", {}, "it has no data folder \"Data\""},
        {"data is a file", {"Data"}, "it has no data folder \"Data\""},
        {"data folder empty", {"Data/"}, "its data folder \"@Data/\" has no opening picture \"Shell00.GDT\""},
        {"only other pictures",
         {"data/", "data/Shell01.GDT"},
         "its data folder \"@data/\" has no opening picture \"Shell00.GDT\""},
        {"a title in capitals", {"DATA/", "DATA/SHELL00.GDT"}, ""},
        {"opening picture only", {"Data/", "Data/Shell00.GDT"}, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that files of an earlier case cannot satisfy a later one.
        const fs::path dir = dir_ / ("case" + std::to_string(n++));
        fs::create_directories(dir);
        // The entries are made in the order listed, so a folder must come before the files in it:
        // Touch creates no parent folder.
        for (const std::string f : c.files) {
            if (f.back() == '/')
                fs::create_directories(dir / f);
            else
                Touch(dir / f);
        }
        platform::SetTitleDir(dir.string());
        std::string want = c.missing;
        if (!want.empty()) {
            // '@' stands for the case's folder, slash included, because the path is known only at
            // run time: "@Data/" becomes the path of case2, then "/Data/".
            if (const std::size_t at = want.find('@'); at != std::string::npos) want.replace(at, 1, Slashed(dir));
            want = "no title in \"" + Slashed(dir) + "\": " + want;
        }
        EXPECT_EQ(app::MissingTitle(app::InitStartup()), want);
    }
}

// Checks how a command line argument becomes a title folder: an absolute path with one trailing
// slash, or an error and an empty folder.
TEST(TitleArgument, MustBeAFolder) {
    const fs::path dir = fs::temp_directory_path() / ("orv-titlearg-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "title");
    Touch(dir / "file");
    const fs::path cwd = fs::current_path();
    // The relative cases, "title" and ".", are resolved against the working directory, which is
    // shared by the whole process. It is put back before the folder is deleted.
    fs::current_path(dir);
    struct Case {
        std::string given;
        std::string folder;
        std::string error;
    };
    const std::string d = dir.string();
    const Case cases[] = {
        {d + "/title", d + "/title/", ""},
        {d + "/title/", d + "/title/", ""},
        {"title", d + "/title/", ""},  // relative to the working directory, made absolute
        {".", d + "/", ""},
        {"title/../title/.", d + "/title/", ""},
        {d + "/file", "", "\"" + d + "/file\" is not a folder, disc image or archive"},
        {d + "/nothing", "", "no folder \"" + d + "/nothing\""},
        {"", "", "no folder \"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const app::TitleArgument t = app::TitleFolderOf(c.given);
        EXPECT_EQ(t.dir, c.folder);
        EXPECT_EQ(t.error, c.error);
    }
    fs::current_path(cwd);
    fs::remove_all(dir);
}

// Adds the candidates one at a time, the weakest first, and asks again after each. An empty result
// stands for the executable's own folder, so it is expected both when nothing exists and when a
// title lies beside the program.
TEST(DefaultTitle, BesideTheProgramElseTheInstalledSample) {
    const fs::path prefix = fs::temp_directory_path() / ("orv-prefix-" + std::to_string(::getpid()));
    fs::remove_all(prefix);
    const fs::path bin = prefix / "bin", sample = prefix / "share" / "orvantis" / "sample";
    fs::create_directories(bin);
    const std::string exeDir = bin.string() + "/";
    EXPECT_EQ(app::DefaultTitleDir(exeDir), "") << "nothing anywhere: the executable's folder";
    // A bare data folder is enough to be chosen here; no picture is needed, unlike in
    // MissingTitle.
    fs::create_directories(sample / "Data");
    EXPECT_EQ(app::DefaultTitleDir(exeDir), sample.string() + "/");
    fs::create_directories(bin / "DATA");
    EXPECT_EQ(app::DefaultTitleDir(exeDir), "") << "a title beside the program comes first";
    fs::remove_all(prefix);
}
