#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/services/IniFile.h"

using platform::TIniFile;
namespace fs = std::filesystem;

namespace {

class IniDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("orv-ini-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Write(const std::string& name, const std::string& text) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    fs::path dir_;
};

}  // namespace

TEST_F(IniDir, SectionsAndKeysMatchIgnoringCaseAndTheFirstMatchWins) {
    const std::string path = Write("a.ini",
                                   "\xEF\xBB\xBF"  // byte order mark
                                   "; comment\r\n"
                                   "[Other]\r\n"
                                   "MaxPage=1\r\n"
                                   "[ VimoShow ]\r\n"  // blanks inside the brackets
                                   "  maxpage \t=  7 \t\r\n"
                                   "MAXPAGE=8\r\n"   // second key of the same name
                                   "Title=a=b\r\n"   // '=' inside a value
                                   "[vimoshow]\r\n"  // second section of the same name
                                   "MaxPage=9\r\n"
                                   "Late=10\r\n"
                                   "[Tail]\n"
                                   "Last=no newline");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("VIMOSHOW", "MaxPage", "d"), "7");
    EXPECT_EQ(ini.ReadString("vimoshow", "title", "d"), "a=b");
    EXPECT_EQ(ini.ReadString("VimoShow", "Late", "d"), "d") << "only the first matching section is read";
    EXPECT_EQ(ini.ReadString("other", "maxpage", "d"), "1");
    EXPECT_EQ(ini.ReadString("Tail", "Last", "d"), "no newline");
    EXPECT_EQ(ini.ReadString("; comment", "x", "d"), "d");
}

TEST_F(IniDir, MissingFileSectionOrKeyGivesTheDefault) {
    const std::string path = Write("b.ini", "[S]\nK=v\nEmpty=\n");
    EXPECT_EQ(TIniFile(path).ReadString("S", "K", "d"), "v");
    EXPECT_EQ(TIniFile(path).ReadString("S", "Empty", "d"), "");
    EXPECT_EQ(TIniFile(path).ReadString("T", "K", "d"), "d");
    EXPECT_EQ(TIniFile(path).ReadString("S", "L", "d"), "d");
    EXPECT_EQ(TIniFile((dir_ / "none.ini").string()).ReadString("S", "K", "d"), "d");
    EXPECT_EQ(TIniFile("").ReadString("S", "K", "d"), "d");
    EXPECT_EQ(TIniFile(dir_.string()).ReadString("S", "K", "d"), "d") << "a folder is no file";
}

TEST_F(IniDir, EachReadSeesTheFileAsItIsNow) {
    const std::string path = Write("c.ini", "[S]\nK=1\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "K", ""), "1");
    Write("c.ini", "[S]\nK=2\n");
    EXPECT_EQ(ini.ReadString("S", "K", ""), "2");
    fs::remove(path);
    EXPECT_EQ(ini.ReadString("S", "K", "gone"), "gone");
}

TEST_F(IniDir, AMissingNameIsFoundIgnoringCase) {
    Write("SHOW.INI", "[S]\nK=3\n");
    EXPECT_EQ(TIniFile((dir_ / "Show.ini").string()).ReadString("S", "K", ""), "3");
}

TEST_F(IniDir, ValuesAreCutAt1023BytesAndLongLinesDoNotDerail) {
    const std::string longValue(3000, 'v');
    const std::string huge(100000, 'x');
    const std::string path = Write("d.ini", "[S]\nA=" + longValue + "\n" + huge + "\nB=after\n[" + huge + "]\nC=c\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "A", ""), std::string(1023, 'v'));
    EXPECT_EQ(ini.ReadString("S", "B", ""), "after");
    EXPECT_EQ(ini.ReadString("S", "C", "d"), "d");
}

TEST_F(IniDir, OnePairOfMatchingQuotesAroundAValueIsDropped) {
    struct Case {
        std::string value;  // as written after "K="
        std::string want;
    };
    const std::string longValue(1500, 'v');
    const Case cases[] = {
        {"\"12\"", "12"},
        {"'12'", "12"},
        {" \t\"12\" \t", "12"},  // trimmed first
        {"\" 12 \"", " 12 "},    // blanks inside the quotes stay
        {"\"\"", ""},            // an empty quoted value
        {"''", ""},
        {"\"\"12\"\"", "\"12\""},  // one pair only
        {"'\"12\"'", "\"12\""},
        {"\"a\" b \"c\"", "a\" b \"c"},  // the outermost bytes decide
        {"\"12'", "\"12'"},              // not a matching pair
        {"\"12", "\"12"},
        {"12\"", "12\""},
        {"\"", "\""},  // a lone quote is no pair
        {"'", "'"},
        {"(12)", "(12)"},                                                       // only quotes enclose
        {"\"" + longValue + "\"", std::string(TIniFile::kMaxValueBytes, 'v')},  // unquoted, then cut
    };
    const std::string path = (dir_ / "q.ini").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.substr(0, 40));
        Write("q.ini", "[S]\r\nK=" + c.value + "\r\n");
        EXPECT_EQ(TIniFile(path).ReadString("S", "K", "d"), c.want);
    }
}
