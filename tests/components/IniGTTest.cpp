/*
 * Checks how TIniGT turns ini text into integers, chooses its file name and folder, warns about
 * Fence changes and passes through a stored form layout. Tests that need real files write them
 * into per-process temp folders and remove them at the end, while the path rules run on a subclass
 * that reports a made-up executable path. Default names and the designer's Fence value appear only
 * once Loaded() has run, so those tests call it first. Two tests change process-wide state, an
 * environment variable and the title folder, and clear it again before they end.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "components/IniGT.h"
#include "platform/backend/Backend.h"
#include "platform/core/Streaming.h"
#include "platform/forms/Forms.h"
#include "platform/services/Folders.h"
#include "support/HeadlessApp.h"

using namespace components;
using namespace platform;
namespace fs = std::filesystem;

namespace {

// An executable somewhere else, so the file-name rule can be tried on any name.
class TIniGTAt : public TIniGT {
public:
    TIniGTAt(TComponent* owner, std::string exe) : TIniGT(owner), exe_(std::move(exe)) {}

protected:
    // TIniGT derives both the default file name and the ddApplication folder from this path, so
    // one override moves the two together.
    std::string ExecutablePath() const override { return exe_; }

private:
    std::string exe_;
};

// The process id keeps parallel runs apart, and the tag keeps tests of one process apart.
// Leftovers are removed first because the system can give a process id out again after an aborted
// run.
fs::path TempDir(const char* tag) {
    fs::path dir = fs::temp_directory_path() / ("orv-inigt-" + std::to_string(::getpid()) + "-" + tag);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

}  // namespace

// The default of -7 is a number that no listed text spells, so getting -7 back means the text was
// refused.
TEST(TIniGT, ReadIntegerFollowsTheConversionRules) {
    struct Case {
        std::string text;
        std::int32_t want;  // default is -7
    };
    // Leading zeros lengthen the text without changing its number, so a cut shows up as a
    // different result: the 1024-byte value loses its final 2, and 1022 zeros followed by 1 read
    // as 1 instead of 12.
    const std::string zeros1021(1021, '0');
    // Hexadecimal may fill all 32 bits and is then taken as signed, so 0xFFFFFFFF gives -1, while
    // decimal text must fit the signed range and 2147483648 is refused. The quoted cases show the
    // order of steps: outer blanks go first, then one matching pair of quotes, then the conversion
    // skips leading spaces only.
    const Case cases[] = {
        {"12", 12},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$1F", 31},
        {"0xFFFFFFFF", -1},
        {"0x", -7},     // two bytes: not rewritten, then no digits
        {"-0x10", -7},  // a sign before the hexadecimal form
        {"12abc", -7},
        {"2147483648", -7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"-2147483649", -7},
        {"+5", 5},
        {"-", -7},
        {"+", -7},
        {"$", -7},
        {"+$5", -7},
        {"$-5", -7},
        {"0x-5", -7},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"$100000000", -7},
        {"$000000001", 1},  // leading zeros do not count against 32 bits
        {"0x1G", -7},
        {"007", 7},
        {"1 2", -7},
        {"", -7},
        {"   12   ", 12},  // the INI service trims the value
        {"\"12\"", 12},    // and drops one pair of quotes around it
        {"'12'", 12},
        {"\"0x1F\"", 31},
        {"\" 12\"", 12},  // leading spaces inside the quotes are skipped
        {"\"12 \"", -7},  // trailing ones are not
        {"\"12'", -7},
        {"\"\"", -7},
        {zeros1021 + "12", 12},       // 1023 bytes: read whole
        {zeros1021 + "0" + "12", 1},  // 1024 bytes: the last byte is cut off
    };
    const fs::path dir = TempDir("conv");
    const std::string file = (dir / "t.ini").string();
    TIniGT ini(nullptr);
    ini.SetFileName(file);
    for (const Case& c : cases) {
        // Cut to 40 characters so that the values of over a thousand bytes do not flood a failure
        // message.
        SCOPED_TRACE("MaxPage=" + c.text.substr(0, 40));
        // The stream is a temporary, so the file is flushed and closed before ReadInteger opens
        // it. The file name was set only once, so a value remembered from the previous case would
        // fail here.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "[VimoShow]\nMaxPage=" << c.text << "\n";
        EXPECT_EQ(ini.ReadInteger("VimoShow", "MaxPage", -7), c.want);
    }
    fs::remove_all(dir);
}

// Calls the conversion directly, without the ini service's trimming in front of it, so the effect
// of trailing spaces and tabs becomes visible.
TEST(TIniGT, ConversionSkipsLeadingSpacesOnlyAndMissingValuesGiveTheDefault) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t want;
    };
    const Case cases[] = {
        {" 12", true, 12}, {"  $1f", true, 31}, {"12 ", false, 0}, {"\t12", false, 0},
        {" ", false, 0},   {" -3", true, -3},   {"- 3", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::int32_t v = 0;
        EXPECT_EQ(TryStrToInt32(c.text, v), c.ok);
        // After a refusal only the return value counts; the content of v is left unchecked.
        if (c.ok) {
            EXPECT_EQ(v, c.want);
        }
    }
    // Neither the folder nor the file exists, and the read must still answer with the caller's
    // default.
    TIniGT ini(nullptr);
    ini.SetFileName("/nonexistent-orv/none.ini");
    EXPECT_EQ(ini.ReadInteger("VimoShow", "MaxPage", 42), 42);
}

// The first letter goes to upper case, the rest to lower case, and only the last extension is
// replaced: my.show.exe becomes My.show.ini. A name without an extension simply gains .ini, and a
// leading digit stays as it is.
TEST(TIniGT, DefaultFileNameIsTheExecutableNameWithIni) {
    struct Case {
        const char* exe;
        const char* want;
    };
    const Case cases[] = {
        {"/opt/t/VIEWER.EXE", "Viewer.ini"},
        {"/opt/t/2nd.exe", "2nd.ini"},
        {"/opt/t/orvantis", "Orvantis.ini"},
        {"/opt/t/my.show.exe", "My.show.ini"},
        {"/opt/t/\xC3\x89T\xC3\x89.EXE", "\xC3\x89t\xC3\x89.ini"},  // non-ASCII bytes stay as they are
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exe);
        TIniGTAt ini(nullptr, c.exe);
        // Loaded() fills in the empty name. FileName() stays bare, and IniPath() puts the
        // executable's folder in front of it, since DefaultDir was left untouched.
        ini.Loaded();
        EXPECT_EQ(ini.FileName(), c.want);
        EXPECT_EQ(ini.IniPath(), std::string("/opt/t/") + c.want);
    }
    TIniGTAt named(nullptr, "/opt/t/VIEWER.EXE");
    named.SetFileName("Other.ini");
    named.Loaded();
    EXPECT_EQ(named.FileName(), "Other.ini") << "a stored name is kept";
}

TEST(TIniGT, DefaultDirDecidesWhereABareNameLives) {
    // Stands for the folder that ddWindows resolves to, so it has to be set before the ddWindows
    // path is asked for.
    setenv("ORVANTIS_WINDOWS_DIR", "/srv/win", 1);
    TIniGTAt ini(nullptr, "/opt/t/show");
    ini.SetFileName("Show.ini");
    EXPECT_EQ(ini.IniPath(), "/opt/t/Show.ini");
    ini.SetDefaultDir(ddWindows);
    EXPECT_EQ(ini.IniPath(), "/srv/win/Show.ini") << "moves at once";
    EXPECT_EQ(ini.FileName(), "Show.ini");
    ini.SetDefaultDir(ddNone);
    EXPECT_EQ(ini.IniPath(), "Show.ini");
    // A colon, a backslash or a slash each make the name count as having its own folder, and it
    // then comes back unchanged. ddWindows is chosen so that a wrongly added folder would show up
    // as /srv/win/.
    for (const char* withFolder : {"C:Show.ini", "Data\\Show.ini", "data/Show.ini", "/abs/Show.ini"}) {
        SCOPED_TRACE(withFolder);
        ini.SetDefaultDir(ddWindows);
        ini.SetFileName(withFolder);
        EXPECT_EQ(ini.IniPath(), withFolder);
    }
    ini.SetDefaultDir(ddApplication);
    // An empty name is accepted and leaves just the folder with its slash. Loaded() is not called
    // here, so no default name takes its place.
    ini.SetFileName("");
    EXPECT_EQ(ini.IniPath(), "/opt/t/");
    unsetenv("ORVANTIS_WINDOWS_DIR");
}

TEST(TIniGT, ReadsTheExecutablesIniBesideIt) {
    const fs::path dir = TempDir("exe");
    std::ofstream(dir / "Viewer.ini") << "[VimoShow]\nMaxPage=12\n";
    // No such executable is created; its path alone supplies the name and the folder.
    TIniGTAt ini(nullptr, (dir / "VIEWER.EXE").string());
    ini.Loaded();
    EXPECT_EQ(ini.ReadInteger("VimoShow", "MaxPage", 0), 12);
    fs::remove_all(dir);
}

TEST(TIniGT, ATitleFolderGivenAtStartHoldsTheIniNamedAfterTheExecutable) {
    const fs::path dir = TempDir("title");
    // The path is reported as Viewer.ini although the file is VIEWER.INI, so on a case-sensitive
    // file system the 7 below arrives only if the lookup ignores case.
    std::ofstream(dir / "VIEWER.INI") << "[VimoShow]\nMaxPage=7\n";  // as on the title's disc
    platform::SetTitleDir(dir.string());
    TIniGTAt ini(nullptr, "/opt/t/viewer");
    ini.Loaded();
    EXPECT_EQ(ini.IniPath(), (dir / "Viewer.ini").string());
    EXPECT_EQ(ini.ReadInteger("VimoShow", "MaxPage", 0), 7);
    ini.SetDefaultDir(ddNone);
    EXPECT_EQ(ini.IniPath(), "Viewer.ini") << "only ddApplication moves";
    // An empty title folder hands ddApplication back to the executable's folder. Without this,
    // later tests would resolve names inside a folder that is about to be removed.
    platform::SetTitleDir("");
    ini.SetDefaultDir(ddApplication);
    EXPECT_EQ(ini.IniPath(), "/opt/t/Viewer.ini");
    fs::remove_all(dir);
}

TEST(TIniGT, FenceWarnsOnlyInTheDesignerWhenLeavingVer11Mode) {
    testsupport::Installed<> backend;
    TApplication app;
    app.SetTitle("ORVANTIS");
    TIniGT runtime(nullptr);
    runtime.SetFence(fnVer11Mode);
    runtime.SetFence(fnNone);
    EXPECT_TRUE(backend.AskedBoxes().empty());

    TIniGT design(nullptr);
    design.SetDesigning(true);
    design.SetFence(fnVer11Mode);
    EXPECT_TRUE(backend.AskedBoxes().empty()) << "entering fnVer11Mode is silent";
    // Setting fnVer11Mode again does not leave the mode, and going from fnNone to fnDoubleQuote
    // starts outside it. Only the middle step warns, which makes the count 1. The warning does not
    // hold back the change.
    design.SetFence(fnVer11Mode);
    design.SetFence(fnNone);
    design.SetFence(fnDoubleQuote);
    ASSERT_EQ(backend.AskedBoxes().size(), 1u);
    EXPECT_EQ(backend.AskedBoxes()[0].text,
              "fnVer11Mode以外の値にすると、TIniGTのVer1.0とVer1.1で書き込んだﾌｧｲﾙを正しく読めない事があります。");
    EXPECT_EQ(backend.AskedBoxes()[0].caption, "ORVANTIS");
    EXPECT_EQ(backend.AskedBoxes()[0].buttons, BoxButtons::Ok);
    EXPECT_EQ(backend.AskedBoxes()[0].icon, BoxIcon::None);
    EXPECT_EQ(design.Fence(), fnDoubleQuote);

    // A new component in the designer whose Fence was never set takes fnVer11Mode, silently.
    TIniGT fresh(nullptr);
    fresh.SetDesigning(true);
    fresh.Loaded();
    EXPECT_EQ(fresh.Fence(), fnVer11Mode);
    EXPECT_EQ(fresh.FileName(), "") << "no default name in the designer";
    TIniGT set(nullptr);
    set.SetDesigning(true);
    // Unlike the fresh component above, this one must keep fnNone, so Loaded() has to go by
    // whether the setter ran and not by the value.
    set.SetFence(fnNone);  // the same value still counts as set
    set.Loaded();
    EXPECT_EQ(set.Fence(), fnNone);
    EXPECT_EQ(backend.AskedBoxes().size(), 1u);
}

namespace {
// A bare root that gives the layouts below something to hold the Ini component.
class TIniForm : public TComponent {
public:
    TIniForm() : TComponent(nullptr) {}
    const char* ClassName() const override { return "TIniForm"; }
};
}  // namespace

TEST(TIniGT, StoredLayoutKeepsDefaultDirAndFenceAlwaysAndFileNameWhenSet) {
    TIniForm form;
    ReadComponentRes(form,
                     "object FrmMain: TIniForm\n"
                     "  object Ini: TIniGT\n"
                     "    DefaultDir = ddNone\n"
                     "    FileName = \"show.ini\"\n"
                     "    Fence = fnParenthesis\n"
                     "  end\n"
                     "end\n");
    // The cast gives null if the child is absent or was created as another class, and the
    // assertion then stops the test before it is used.
    auto* ini = dynamic_cast<TIniGT*>(form.FindComponent("Ini"));
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->DefaultDir(), ddNone);
    EXPECT_EQ(ini->FileName(), "show.ini");
    EXPECT_EQ(ini->IniPath(), "show.ini");
    EXPECT_EQ(ini->Fence(), fnParenthesis);

    TIniForm plain;
    ReadComponentRes(plain,
                     "object FrmMain: TIniForm\n"
                     "  object Ini: TIniGT\n"
                     "    DefaultDir = ddApplication\n"
                     "    Fence = fnNone\n"
                     "  end\n"
                     "end\n");
    auto* p = dynamic_cast<TIniGT*>(plain.FindComponent("Ini"));
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->FileName().empty()) << "the default name is applied once loading ends";
    // The layout had no FileName, but the name filled in by loading is written out like a set one.
    // It depends on the running test program, so only the property's name is searched for.
    const std::string text = WriteComponentRes(plain);
    EXPECT_NE(text.find("DefaultDir = ddApplication"), std::string::npos);
    EXPECT_NE(text.find("Fence = fnNone"), std::string::npos);
    EXPECT_NE(text.find("FileName = "), std::string::npos);
}
