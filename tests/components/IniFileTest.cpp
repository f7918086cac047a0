/*
 * Tests how TIniFile reads single values from INI files that are irregular, very long or in
 * UTF-16. Every test writes a file into a private folder and asks ReadString for a section and
 * key, with a default that shows when nothing was found. Since the reader works in blocks and cuts
 * long lines, two tests shift the same content byte by byte or unit by unit across the block
 * boundaries. One of them compares each answer with WholeFileReading, which gets the complete text
 * at once; the other has fixed answers.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/services/IniFile.h"
#include "support/IniOracle.h"

using inioracle::WholeFileReading;
using platform::TIniFile;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder named after the process and the test, and removes it afterwards,
// so that files of one test or run are not found by another.
class IniDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("orv-ini-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Writes in binary mode, so line ends reach the file exactly as given. A file of the same name
    // is replaced. The full path is returned, ready for TIniFile.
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
    // The header "[ VimoShow ]" matches without its inner blanks, "  maxpage" without its indent,
    // and the 7 comes back trimmed on both sides. The later MAXPAGE=8 is passed over.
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
    // A key that is present with nothing after '=' gives an empty string; the default is only for
    // a key that is not there.
    EXPECT_EQ(TIniFile(path).ReadString("S", "Empty", "d"), "");
    EXPECT_EQ(TIniFile(path).ReadString("T", "K", "d"), "d");
    EXPECT_EQ(TIniFile(path).ReadString("S", "L", "d"), "d");
    EXPECT_EQ(TIniFile((dir_ / "none.ini").string()).ReadString("S", "K", "d"), "d");
    EXPECT_EQ(TIniFile("").ReadString("S", "K", "d"), "d");
    EXPECT_EQ(TIniFile(dir_.string()).ReadString("S", "K", "d"), "d") << "a folder is no file";
}

// One TIniFile object is kept through all three reads, so a value remembered from an earlier read
// would show up as a wrong answer.
TEST_F(IniDir, EachReadSeesTheFileAsItIsNow) {
    const std::string path = Write("c.ini", "[S]\nK=1\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "K", ""), "1");
    Write("c.ini", "[S]\nK=2\n");
    EXPECT_EQ(ini.ReadString("S", "K", ""), "2");
    fs::remove(path);
    EXPECT_EQ(ini.ReadString("S", "K", "gone"), "gone");
}

// The file is asked for as Show.ini while the folder holds SHOW.INI. Where file names are
// case-sensitive, the reader has to find it by comparing names.
TEST_F(IniDir, AMissingNameIsFoundIgnoringCase) {
    Write("SHOW.INI", "[S]\nK=3\n");
    EXPECT_EQ(TIniFile((dir_ / "Show.ini").string()).ReadString("S", "K", ""), "3");
}

TEST_F(IniDir, ValuesAreCutAt1023BytesAndLongLinesDoNotDerail) {
    const std::string longValue(3000, 'v');
    const std::string huge(100000, 'x');
    // The huge line without '=' must neither end the section nor hide B behind it. The huge header
    // does end section S although its name is cut, so C belongs to another section and the default
    // is given.
    const std::string path = Write("d.ini", "[S]\nA=" + longValue + "\n" + huge + "\nB=after\n[" + huge + "]\nC=c\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "A", ""), std::string(1023, 'v'));
    EXPECT_EQ(ini.ReadString("S", "B", ""), "after");
    EXPECT_EQ(ini.ReadString("S", "C", "d"), "d");
}

// Fixes the order of the steps: blanks are trimmed, then one pair of equal quotes is dropped, then
// the length is cut. Were the 1500-byte value cut first, its closing quote would be lost and the
// opening one would stay.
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
    // All cases reuse one file name; each Write replaces the text of the case before.
    const std::string path = (dir_ / "q.ini").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.substr(0, 40));
        Write("q.ini", "[S]\r\nK=" + c.value + "\r\n");
        EXPECT_EQ(TIniFile(path).ReadString("S", "K", "d"), c.want);
    }
}

namespace {

// Comment lines (and, for a single byte, an empty line) filling exactly n bytes.
std::string Padding(std::size_t n) {
    // Builds lines of at most 100 bytes, newline included. 250 gives two lines of 100 and one of
    // 50; a remainder of 2 gives ";" and a newline, and 0 gives an empty string. Being comments,
    // the lines move the text behind them without changing what is read.
    std::string s;
    while (n > 0) {
        const std::size_t len = std::min<std::size_t>(n, 100);
        if (len > 1) s.append(";").append(len - 2, 'c');
        s.append("\n");
        n -= len;
    }
    return s;
}

// The number of bytes of a line that the reader keeps; what lies beyond is ignored up to the
// line's end.
constexpr std::size_t kCap = TIniFile::kMaxLineBytes;

struct Snippet {
    const char* name;
    std::string text;
};

// Texts with lines close to the cap. "K=abc" has 5 bytes, so kCap - 5 blanks before it fill the
// cap exactly, and kCap - 4 push the "c" out. In the last text K="ab" has 6 bytes, so its closing
// quote is the last byte kept.
std::vector<Snippet> LongLineSnippets() {
    return {
        {"a key after 8000 blanks", "[VimoShow]\n" + std::string(8000, ' ') + "MaxPage=12\nAfter=1\n"},
        {"a line exactly at the cap", "[S]\n" + std::string(kCap - 5, ' ') + "K=abc\nAfter=1\n"},
        {"a line one byte over the cap", "[S]\n" + std::string(kCap - 4, ' ') + "K=abc\nAfter=1\n"},
        {"a CR LF line whose CR passes the cap", "[S]\r\n" + std::string(kCap - 5, ' ') + "K=abc\r\nAfter=1\r\n"},
        {"a long section line", "[S]\nK=s\n[" + std::string(5000, 'x') + "]\nAfter=1\n[S2]\nK=2\n"},
        {"a 100000-byte line", "[S]\n" + std::string(100000, 'x') + "\nK=after\n"},
        {"an unfinished last line over the cap", "[S]\n" + std::string(kCap - 4, ' ') + "K=abc"},
        {"quoted values", "[S]\nA='12'\n" + std::string(kCap - 6, ' ') + "K=\"ab\"\n"},
    };
}

struct Query {
    const char* section;
    const char* key;
};
// Each query is put to each snippet, also where the section or key does not occur; there both
// readings have to agree on the default.
constexpr Query kQueries[] = {
    {"VimoShow", "MaxPage"}, {"VimoShow", "After"}, {"S", "K"}, {"S", "A"}, {"S", "After"}, {"S2", "K"}};

}  // namespace

// States the expected values outright, so the cap itself is pinned down and not just the agreement
// of two readings. With 8000 blanks in front, the key lies wholly past the cap and is not seen.
TEST_F(IniDir, LongLinesAreCutAtTheCapWhereverTheyFall) {
    struct Case {
        std::string text;
        const char* section;
        const char* key;
        const char* want;
    };
    const Case cases[] = {
        {"[VimoShow]\n" + std::string(8000, ' ') + "MaxPage=12\n", "VimoShow", "MaxPage", "d"},  // only blanks kept
        {"[S]\n" + std::string(kCap - 5, ' ') + "K=abc\n", "S", "K", "abc"},                     // kCap bytes
        {"[S]\n" + std::string(kCap - 4, ' ') + "K=abc\n", "S", "K", "ab"},                      // kCap + 1 bytes
        {"[S]\n" + std::string(kCap - 5, ' ') + "K=abc\r\n", "S", "K", "abc"},                   // the CR is cut
    };
    const std::string path = (dir_ / "l.ini").string();
    for (const Case& c : cases) {
        // Each text is read once at the start of the file and once behind 110 comment lines of 100
        // bytes, so the cap must count from the start of the line and not of the file.
        for (std::size_t offset : {std::size_t{0}, std::size_t{11000}}) {
            SCOPED_TRACE(std::string(c.key) + " after " + std::to_string(offset) + " bytes of comments");
            Write("l.ini", Padding(offset) + c.text);
            EXPECT_EQ(TIniFile(path).ReadString(c.section, c.key, "d"), c.want);
        }
    }
}

TEST_F(IniDir, AReadingMatchesTheWholeFileReadingWhereverLinesCrossABlock) {
    constexpr std::size_t kBlock = TIniFile::kReadBlockBytes;
    int files = 0;
    for (const Snippet& s : LongLineSnippets()) {
        // Points of the snippet where a block boundary is worth placing: around every line's
        // start and end, and around the cap counted from its start.
        std::vector<std::size_t> points;
        // Running up to and including the size also takes in the position behind the final
        // newline; there find returns npos, end becomes the size and the loop stops after this
        // round. Points beyond the text are dropped by the comparison with its size.
        for (std::size_t start = 0; start <= s.text.size();) {
            std::size_t end = s.text.find('\n', start);
            if (end == std::string::npos) end = s.text.size();
            for (std::size_t p :
                 {start, start + 1, end - 1, end, end + 1, start + kCap - 1, start + kCap, start + kCap + 1})
                if (p <= s.text.size()) points.push_back(p);
            start = end + 1;
        }
        for (bool bom : {false, true}) {
            const std::string head = bom ? "\xEF\xBB\xBF" : "";
            std::vector<std::size_t> paddings = {0};
            // Chooses the padding that puts byte p of the snippet right on a block boundary. For p
            // = 10 behind a 3-byte mark the padding is kBlock - 13, and 3 + (kBlock - 13) + 10 =
            // kBlock. The comparison keeps the unsigned subtraction from wrapping below zero.
            for (std::size_t p : points)
                for (std::size_t boundary : {kBlock, 2 * kBlock})
                    if (boundary >= head.size() + p) paddings.push_back(boundary - head.size() - p);
            for (std::size_t pad : paddings) {
                const std::string text = head + Padding(pad) + s.text;
                // A new file each time: rewriting one in place makes the file system flush it.
                const TIniFile ini(Write(std::to_string(files++) + ".ini", text));
                for (const Query& q : kQueries) {
                    const std::string got = ini.ReadString(q.section, q.key, "d");
                    const std::string want = WholeFileReading(text, q.section, q.key, "d");
                    // Reports only differences, with the padding needed to repeat the case. The
                    // values are cut to 40 bytes because some are very long.
                    if (got != want)
                        ADD_FAILURE() << s.name << (bom ? " (after a BOM)" : "") << ", " << pad
                                      << " bytes of padding: [" << q.section << "] " << q.key << " read \""
                                      << got.substr(0, 40) << "\", the whole file gives \"" << want.substr(0, 40)
                                      << "\"";
                }
            }
        }
    }
}

namespace {

enum class Order { Little, Big };

// UTF-8 text as UTF-16 code units in byte order (the test's own encoder), with the byte order mark.
std::string Utf16(std::string_view utf8, Order order, bool bom = true) {
    std::string out;
    // Appends one 16-bit unit as two bytes. Sending the mark 0xFEFF through it as well gives FF FE
    // or FE FF to match the order of the text.
    const auto unit = [&out, order](std::uint32_t u) {
        const char low = static_cast<char>(u & 0xFF), high = static_cast<char>(u >> 8);
        out += order == Order::Little ? low : high;
        out += order == Order::Little ? high : low;
    };
    if (bom) unit(0xFEFF);
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<std::uint8_t>(utf8[i]);
        // The first byte of a character tells its length. The input must be well-formed UTF-8, as
        // the literals here are: nothing checks for a cut-off or misplaced byte.
        const int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // Takes the payload bits of the first byte, then adds 6 bits from each following byte. 表
        // is E8 A1 A8: 8, then 0x221, then 0x8868.
        std::uint32_t c = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
        for (int k = 1; k < len; ++k) c = c << 6 | (static_cast<std::uint8_t>(utf8[i + std::size_t(k)]) & 0x3F);
        i += std::size_t(len);
        if (c < 0x10000) {
            unit(c);
        } else {
            // Characters above U+FFFF take two units. 😀 is U+1F600: less 0x10000 that leaves
            // 0xF600, whose upper ten bits give D83D and whose lower ten give DE00.
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

}  // namespace

// Either mark: little-endian as the system editor saves "Unicode", big-endian as "Unicode big
// endian"; the same text must read the same.
TEST_F(IniDir, AUtf16FileWithItsByteOrderMarkReadsAsItsText) {
    struct Case {
        const char* what;
        std::string file;
        const char* section;
        const char* key;
        std::string want;
    };
    using namespace std::string_literals;
    for (const Order order : {Order::Little, Order::Big}) {
        SCOPED_TRACE(order == Order::Little ? "little-endian" : "big-endian");
        const auto u16 = [order](std::string_view utf8) { return Utf16(utf8, order); };
        // K=a, then half a surrogate pair.
        const std::string lone = order == Order::Little ? "\xFF\xFE[\0S\0]\0\n\0K\0=\0a\0\x00\xD8\n\0"s
                                                        : "\xFE\xFF\0[\0S\0]\0\n\0K\0=\0a\xD8\x00\0\n"s;
        // A half surrogate pair and a stray last byte each become U+FFFD, EF BF BD in UTF-8, and
        // do not spoil the value before them. The length limit applies to the converted text. The
        // text in lone is an s literal because a plain one would end at its first NUL.
        const Case cases[] = {
            {"the page count", u16("[VimoShow]\r\nMaxPage=12\r\n"), "VimoShow", "MaxPage", "12"},
            {"names match ignoring case", u16("[vimoshow]\r\n  MAXPAGE = 0x1F \r\n"), "VimoShow", "MaxPage", "0x1F"},
            {"Japanese names and value", u16("[表示]\r\nタイトル=ページ\r\n"), "表示", "タイトル", "ページ"},
            {"beyond the basic plane", u16("[S]\r\nK=\"😀\"\r\n"), "S", "K", "😀"},
            {"an unfinished last line", u16("[S]\r\nK=7"), "S", "K", "7"},
            {"an unpaired surrogate", lone, "S", "K", "a\xEF\xBF\xBD"},
            {"an odd last byte", u16("[S]\nK=7") + "x", "S", "K", "7\xEF\xBF\xBD"},
            {"a value cut at the cap in UTF-8 bytes", u16("[S]\nK=" + std::string(2000, 'v') + "\n"), "S", "K",
             std::string(TIniFile::kMaxValueBytes, 'v')},
            // Without its mark the file is bytes as ever: the NULs keep every name from matching.
            {"no byte order mark", Utf16("[S]\nK=7\n", order, false), "S", "K", "d"},
        };
        const std::string path = (dir_ / "u.ini").string();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Write("u.ini", c.file);
            EXPECT_EQ(TIniFile(path).ReadString(c.section, c.key, "d"), c.want);
        }
    }
}

TEST_F(IniDir, AUtf16FileReadsAlikeWhereverItsBlocksEnd) {
    constexpr std::size_t kBlock = TIniFile::kReadBlockBytes;
    // The value of L passes the line cap, so reading M shows that the rest of that line was
    // skipped and that the next line starts at the right unit.
    const std::string tail = "[S]\r\nK=😀x\r\nL=" + std::string(kCap + 10, 'y') + "\r\nM=after\r\n";
    int files = 0;
    // The first block ends around the surrogate pair (inside it too), the second around the
    // long line's cap.
    for (const Order order : {Order::Little, Order::Big})
        for (std::size_t shift = 0; shift < 24; ++shift)
            for (std::size_t unitsBefore : {kBlock / 2 - 12, kBlock - kCap - 24}) {
                SCOPED_TRACE(std::to_string(unitsBefore) + " + " + std::to_string(shift) +
                             (order == Order::Little ? " little-endian" : " big-endian"));
                // One comment line of ASCII: one UTF-16 unit per byte, the mark taking the first unit.
                const std::size_t units = unitsBefore + shift - 1;
                std::string utf8(units, 'c');
                // Overwriting the first and last letter turns the run into one comment line
                // without changing its length, which the positions above depend on.
                utf8.front() = ';';
                utf8.back() = '\n';
                utf8 += tail;
                const TIniFile ini(Write(std::to_string(files++) + ".ini", Utf16(utf8, order)));
                EXPECT_EQ(ini.ReadString("S", "K", "d"), "😀x");
                EXPECT_EQ(ini.ReadString("S", "L", "d"), std::string(TIniFile::kMaxValueBytes, 'y'));
                EXPECT_EQ(ini.ReadString("S", "M", "d"), "after");
            }
}
