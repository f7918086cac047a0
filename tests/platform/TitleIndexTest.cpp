// The index of an image's entries: names matched as on a disc, folders made for the paths that
// pass through them, names that climb out refused.
#include <gtest/gtest.h>

#include <string>

#include "platform/services/TitleIndex.h"

using namespace platform;

namespace {

// An index as an archive would list it: files (with sizes) and folders ('/' at the end).
TitleIndex Made(const std::vector<std::string>& paths) {
    // Each entry must be accepted, so a case list with a refused name shows up here and not as a
    // puzzling failed lookup later. The size stored is the length of the path and the ordinal is
    // its position in the list; the tests built on this helper look at neither.
    TitleIndex index;
    std::size_t ordinal = 0;
    for (const std::string& p : paths) {
        const bool folder = !p.empty() && p.back() == '/';
        EXPECT_EQ(index.Add(p, folder ? PathKind::Folder : PathKind::File, p.size(), ordinal++), "") << p;
    }
    // Finish comes after the last Add and before the first lookup; each test here that searches an
    // index keeps to this order.
    index.Finish();
    return index;
}

// Gives the stored spelling of what a name finds. A miss reads "(none)" and not an empty string,
// because the root is found too and its path is empty: "" finds "", while "Data/HS002.JDT" finds
// "(none)".
std::string PathOf(const TitleIndex& index, const std::string& name) {
    const std::size_t at = index.Find(name);
    return at == TitleIndex::kNone ? "(none)" : index.At(at).path;
}

}  // namespace

// A version suffix is a semicolon followed by digits up to the end, so "A;B" and "X;" keep theirs.
// "SETUP.;1" loses ";1" and then the dot left at its end, giving "setup", but a name that is only
// a dot keeps it. The full-width letters come back unchanged, as only ASCII letters are lowered.
TEST(MediaKey, IgnoresCaseAndVersionSuffix) {
    struct Case {
        const char* name;
        const char* key;
    };
    const Case cases[] = {
        {"SHELL00.GDT;1", "shell00.gdt"},
        {"Shell00.GDT", "shell00.gdt"},
        {"SETUP.;1", "setup"},
        {"README;12", "readme"},
        {"A;B", "a;b"},
        {"X;", "x;"},
        {";1", ""},
        {".;1", "."},
        {"ＡＢ.gdt", "ＡＢ.gdt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MediaKey(c.name), c.key);
    }
}

TEST(TitleIndex, FindsNamesAsADiscWouldMatchThem) {
    // "Setup/" and "SETUP.;1" share the key "setup", and the two files in Mixed differ only in
    // case, so a lookup has to choose between them. The last two names check that a leading "./"
    // or "/" is dropped from the stored path.
    const TitleIndex index = Made({"DATA/SHELL00.GDT;1", "DATA/HS001.JDT;1", "ORVANTIS.INI;1", "Setup/", "SETUP.;1",
                                   "Mixed/a.txt", "Mixed/A.TXT", "./System/CLICKWAV.DAT", "/abs/name"});
    struct Case {
        const char* name;
        const char* found;
    };
    const Case cases[] = {
        {"Data/Shell00.GDT", "DATA/SHELL00.GDT;1"},
        {"data/shell00.gdt;1", "DATA/SHELL00.GDT;1"},
        {"DATA//HS001.JDT", "DATA/HS001.JDT;1"},
        {"./Orvantis.ini", "ORVANTIS.INI;1"},
        {"Data/../Orvantis.ini", "ORVANTIS.INI;1"},
        {"../../Orvantis.ini", "ORVANTIS.INI;1"},  // ".." stops at the root
        {"Setup/", "Setup"},                       // the exact name
        {"SETUP", "SETUP.;1"},                     // else the first in sorted order
        {"Mixed/a.txt", "Mixed/a.txt"},            // the exact name wins
        {"Mixed/a.TXT", "Mixed/A.TXT"},
        {"system/clickwav.dat", "System/CLICKWAV.DAT"},
        {"abs/name", "abs/name"},
        {"", ""},
        {"Data/HS002.JDT", "(none)"},
        {"Orvantis.ini/x", "(none)"},  // a file is no folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathOf(index, c.name), c.found);
    }
    // Resolve answers even where nothing is found: the part that exists takes its stored spelling
    // and the rest stays as given. "data/HS999.JDT" gets the folder's "DATA" and keeps its own
    // file name, and a slash at the end survives.
    EXPECT_EQ(index.Resolve("data/shell00.gdt"), "DATA/SHELL00.GDT;1");
    EXPECT_EQ(index.Resolve("data/HS999.JDT"), "DATA/HS999.JDT");
    EXPECT_EQ(index.Resolve("Pages/x/"), "Pages/x/");
    EXPECT_EQ(index.Resolve("data/"), "DATA/");
}

TEST(TitleIndex, MakesTheFoldersPathsPassThroughAndListsThemSorted) {
    const TitleIndex index = Made({"b/Data/Shell00.GDT", "a/x/y/z/w", "c/"});
    const std::size_t data = index.Find("b/Data");
    ASSERT_NE(data, TitleIndex::kNone);
    EXPECT_EQ(index.At(data).kind, PathKind::Folder);
    std::vector<std::string> folders;
    // Folders takes a depth limit. "a/x/y/z" is a folder as well, since "w" lies in it, but it is
    // four levels down and so missing from the list for 3.
    for (std::size_t f : index.Folders(3)) folders.push_back(index.At(f).path);
    EXPECT_EQ(folders, (std::vector<std::string>{"a", "a/x", "a/x/y", "b", "b/Data", "c"}));
    std::vector<std::string> root;
    // Entry 0 is the root. Its children come out sorted by name although "b" was added before "a".
    for (std::size_t c : index.At(0).children) root.push_back(index.At(c).name);
    EXPECT_EQ(root, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(TitleIndex, RefusesNamesThatClimbOutOrRunLong) {
    struct Case {
        std::string path;
        bool refused;
    };
    // A backslash separates parts just as a slash does, and ".." counts only as a whole part, so
    // "a..b" and "..." are ordinary names. "a/.." is refused although it climbs no higher than the
    // root.
    const Case cases[] = {
        {"../evil", true},      {"Data/../../evil", true},
        {"a/..", true},         {"..\\evil", true},
        {"a..b/c", false},      {"...", false},
        {"./a", false},         {std::string(5000, 'x'), true},
        {"/etc/passwd", false},  // stored as "etc/passwd": nothing is ever written out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 40));
        TitleIndex index;
        // Add returns an empty string on success and a message on refusal.
        EXPECT_EQ(!index.Add(c.path, PathKind::File, 1, 0).empty(), c.refused);
    }
}

TEST(TitleIndex, HardLinksShareTheirTargetsDataAndLinksToNothingAreNoFiles) {
    TitleIndex index;
    ASSERT_EQ(index.Add("Data/HS001.JDT", PathKind::File, 100, 0), "");
    // The last argument names the link's target. The link is added with size 0 and must show the
    // target's 100 once Finish has run. A target that is missing, or is the link itself, leaves an
    // entry of kind Other.
    ASSERT_EQ(index.Add("Data/HS002.JDT", PathKind::File, 0, 1, "Data/HS001.JDT"), "");
    ASSERT_EQ(index.Add("Data/HS003.JDT", PathKind::File, 0, 2, "Data/missing"), "");
    ASSERT_EQ(index.Add("Data/HS004.JDT", PathKind::File, 0, 3, "Data/HS004.JDT"), "");
    index.Finish();
    const TitleIndex::Entry& link = index.At(index.Find("Data/HS002.JDT"));
    EXPECT_EQ(link.kind, PathKind::File);
    EXPECT_EQ(link.size, 100u);
    EXPECT_EQ(link.linkTo, index.Find("Data/HS001.JDT"));
    EXPECT_EQ(index.At(index.Find("Data/HS003.JDT")).kind, PathKind::Other);
    EXPECT_EQ(index.At(index.Find("Data/HS004.JDT")).kind, PathKind::Other);
}

TEST(TitleIndex, AFileNamedLikeAFolderThatHoldsEntriesLeavesTheFolder) {
    // The folder "Data" exists by the time the file "Data" is added, because the first path passes
    // through it. The clash is no error: Add still returns an empty string, which Made checks.
    const TitleIndex index = Made({"Data/Shell00.GDT", "Data"});
    EXPECT_EQ(index.At(index.Find("Data")).kind, PathKind::Folder);
    EXPECT_EQ(PathOf(index, "Data/Shell00.GDT"), "Data/Shell00.GDT");
}

TEST(TitleIndex, ManyEntriesInOneFolderAreIndexedQuickly) {
    TitleIndex index;
    // No time is measured here; comparing each new name with all earlier siblings would take about
    // five billion comparisons and make the test plainly slow.
    for (std::size_t i = 0; i < 100000; ++i) ASSERT_EQ(index.Add("D/F" + std::to_string(i), PathKind::File, 1, i), "");
    index.Finish();
    EXPECT_EQ(PathOf(index, "d/f99999"), "D/F99999");
    EXPECT_EQ(index.At(index.Find("D")).children.size(), 100000u);
}
