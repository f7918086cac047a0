// The disc side of images: CUE sheets, raw sectors read as 2048-byte blocks, the layout of an
// image given alone and the volume's label.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/services/DiscImage.h"

using namespace platform;

namespace {

// A raw CD sector holds 12 sync bytes, a 4-byte header and then the mode's own fields. Only 2048
// of its 2352 bytes are the user data these tests look for.
constexpr std::size_t kRaw = 2352;

// A raw track of n sectors whose user data bytes are (sector * 7 + offset) & 0xFF, with the
// sync pattern, a header naming mode, and (MODE2) a sub-header.
std::string RawTrack(std::size_t n, int mode) {
    // Zero-filling matters: the sync bytes at each end of the 0xFF run, the sector address and the
    // trailing bytes are never written below.
    std::string t(n * kRaw, '\0');
    // MODE1 data follows the 12 sync and 4 header bytes, hence 16. MODE2 form 1 puts 8 sub-header
    // bytes in between, hence 24.
    const std::size_t data = mode == 2 ? 24 : 16;
    for (std::size_t s = 0; s < n; ++s) {
        char* p = t.data() + s * kRaw;
        // The sync pattern is 00, ten times FF, 00, so only bytes 1 to 10 need setting.
        std::memset(p + 1, 0xFF, 10);
        // Byte 15 is the last of the header and names the mode; bytes 12 to 14, the address, stay
        // zero.
        p[15] = static_cast<char>(mode);
        // The step of 7 makes the first byte differ between all sectors of tracks this short, so a
        // read from the wrong sector shows up as wrong bytes.
        for (std::size_t i = 0; i < 2048; ++i) p[data + i] = static_cast<char>((s * 7 + i) & 0xFF);
    }
    return t;
}

// Gives the byte RawTrack stored for an offset counted in user data alone. Offset 2049 is byte 1
// of sector 1, so 1 * 7 + 1 = 8.
char Expected(std::uint64_t logical) { return static_cast<char>((logical / 2048 * 7 + logical % 2048) & 0xFF); }

// A volume descriptor of type at sector 16 + index, in 2048-byte sectors.
void Descriptor(std::string& image, int index, std::uint8_t type) {
    // The image must already reach past this sector, since nothing here grows it. Index 0 lies at
    // byte 16 * 2048 = 32768.
    char* d = image.data() + (16 + index) * 2048;
    d[0] = static_cast<char>(type);
    std::memcpy(d + 1, "CD001", 5);
    // Byte 6 is the descriptor's version, which follows the type byte and the five identifier
    // bytes.
    d[6] = 1;
}

}  // namespace

// Times turn into byte offsets at 75 frames a second, one sector each: 00:02:00 is 150 sectors and
// 00:32:00 is 2400. The data track starts at its INDEX 01, not at the INDEX 00 of its pregap,
// while its end is the INDEX 00 of the next track if there is one.
TEST(CueSheet, FindsTheFirstDataTrackAndWhereItLies) {
    struct Case {
        const char* what;
        std::string sheet;
        std::string file;
        std::uint64_t start;
        std::uint32_t sectorBytes, dataOffset;
        // Byte offset in the file where the next track begins; 0 means that no later track bounds
        // the data.
        std::uint64_t end;
    };
    // In the case with audio tracks after the data, the end is 00:10:00, or 750 sectors, not the
    // 900 of that track's INDEX 01.
    const Case cases[] = {
        {"one MODE1/2352 track", "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n", "disc.bin",
         0, 2352, 16, 0},
        {"MODE2 form 1, CR LF, a byte order mark, lower case",
         "\xEF\xBB\xBFREM made by a ripper\r\nfile disc.bin binary\r\ntrack 1 mode2/2352\r\nindex 1 00:00:00\r\n",
         "disc.bin", 0, 2352, 24, 0},
        {"user data only", "FILE \"a.iso\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n", "a.iso", 0, 2048, 0, 0},
        {"an unquoted name with blanks", "FILE My Disc (Japan).bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
         "My Disc (Japan).bin", 0, 2352, 16, 0},
        {"audio tracks after it: the data ends where they begin",
         "FILE \"d.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 00:10:00\n"
         "INDEX 01 00:12:00\nTRACK 03 AUDIO\nINDEX 01 01:00:00\n",
         "d.bin", 0, 2352, 16, 750 * 2352},
        {"an audio track first, in a file of its own",
         "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"d.bin\" BINARY\nTRACK 02 MODE2/2352\n"
         "INDEX 00 00:00:00\nINDEX 01 00:02:00\n",
         "d.bin", 150 * 2352, 2352, 24, 0},
        {"an audio track first in the same file",
         "FILE \"all.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 MODE1/2352\nINDEX 00 00:30:00\n"
         "INDEX 01 00:32:00\n",
         "all.bin", 2400 * 2352, 2352, 16, 0},
        {"a Windows path", "FILE \"C:\\rips\\disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
         "C:\\rips\\disc.bin", 0, 2352, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CueSheet s = ParseCueSheet(c.sheet);
        EXPECT_EQ(s.error, "");
        EXPECT_EQ(s.file, c.file);
        EXPECT_EQ(s.layout.start, c.start);
        EXPECT_EQ(s.layout.sectorBytes, c.sectorBytes);
        EXPECT_EQ(s.layout.dataOffset, c.dataOffset);
        EXPECT_EQ(s.end, c.end);
        // Recognition has to accept whatever the parser accepts, including the byte order mark and
        // lower-case commands.
        EXPECT_TRUE(LooksLikeCueSheet(c.sheet));
    }
}

// Errors tied to one command carry its line number, counted from 1. Those about the sheet as a
// whole, such as a missing INDEX 01, carry none.
TEST(CueSheet, SaysWhyASheetCannotBeUsed) {
    struct Case {
        std::string sheet;
        const char* error;
    };
    // Seconds run from 0 to 59 and frames from 0 to 74, so 00:60:00 and 00:00:75 are the first
    // values out of range.
    const Case cases[] = {
        {"", "no TRACK"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "no data track (audio only)"},
        {"TRACK 01 MODE1/2352\n", "line 1: TRACK before any FILE"},
        {"FILE \"a.bin\" BINARY\nINDEX 01 00:00:00\n", "line 2: INDEX before any TRACK"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 MODE9/123\n", "line 2: unknown track mode \"MODE9/123\""},
        {"FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:60:00\n", "line 3: \"00:60:00\" is no mm:ss:ff time"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:75\n", "line 3: \"00:00:75\" is no mm:ss:ff time"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 00 00:00:00\n", "the data track has no INDEX 01"},
        {"FILE \"a.wav\" WAVE\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
         "the data track lies in a file that is not BINARY"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:10:00\nTRACK 02 AUDIO\nINDEX 01 00:05:00\n",
         "INDEX times go backwards"},
        {"FILE BINARY\n", "line 1: FILE needs a name and a type"},
        {std::string(300 * 1024, ' '), "the sheet is larger than any CUE sheet"},
    };
    for (const Case& c : cases) {
        // Cut to 60 characters so that the 300 KiB sheet does not flood a failure message.
        SCOPED_TRACE(c.sheet.substr(0, 60));
        const CueSheet s = ParseCueSheet(c.sheet);
        EXPECT_EQ(s.error, c.error);
        // A refused sheet names no file, even where its FILE line was read before the error.
        EXPECT_EQ(s.file, "");
    }
    std::string many = "FILE \"a.bin\" BINARY\n";
    // All hundred tracks are audio, yet the track limit is what must be reported, not the lack of
    // a data track. Equal times do not count as going backwards.
    for (int i = 1; i <= 100; ++i) many += "TRACK " + std::to_string(i) + " AUDIO\nINDEX 01 00:00:00\n";
    EXPECT_EQ(ParseCueSheet(many).error, "more than 99 tracks");
}

// Blank lines and leading blanks are skipped before the first command, which must match as a whole
// word: "FILES" is not FILE.
TEST(CueSheet, IsToldFromOtherFilesByItsFirstCommand) {
    EXPECT_TRUE(LooksLikeCueSheet("\n\n  REM GENRE Game\nFILE x BINARY"));
    EXPECT_TRUE(LooksLikeCueSheet("CATALOG 0000000000000\n"));
    EXPECT_FALSE(LooksLikeCueSheet("[VimoShow]\nMaxPage=3\n"));
    // The explicit length keeps the NUL and what follows it; built from the literal alone, the
    // string would end after "FILE ".
    EXPECT_FALSE(LooksLikeCueSheet(std::string("FILE \0 x", 8)));
    EXPECT_FALSE(LooksLikeCueSheet("FILES are here"));
    EXPECT_FALSE(LooksLikeCueSheet(""));
}

// Only the last component of the written name is kept, with both '/' and '\' taken as separators.
// A name that ends in a separator, or is just "..", leaves nothing to open and gives an empty
// result.
TEST(CueSheet, TrackFileIsLookedForBesideTheSheetOnly) {
    struct Case {
        const char* written;
        const char* name;
    };
    const Case cases[] = {{"disc.bin", "disc.bin"},
                          {"../../etc/passwd", "passwd"},
                          {"/dev/zero", "zero"},
                          {"C:\\rips\\a.bin", "a.bin"},
                          {"sub/", ""},
                          {"..", ""},
                          {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(CueFileName(c.written), c.name);
    }
}

TEST(SectorView, HandsOutEachSectorsUserDataAsOneRun) {
    struct Case {
        const char* what;
        int mode;
        std::uint32_t sectorBytes, dataOffset;
    };
    const Case cases[] = {{"MODE1/2352", 1, 2352, 16}, {"MODE2/2352 form 1", 2, 2352, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string track = "lead-in!" + RawTrack(40, c.mode) + "tail";  // starts 8 bytes in, ends mid-sector
        auto file = std::make_shared<MemoryBytes>(track);
        // The layout lists start, sector size, data offset and sector limit. UINT64_MAX sets no
        // limit, so the file's length decides: the 4 bytes of "tail" make no whole sector, and 40
        // remain.
        SectorView view(file, {8, c.sectorBytes, c.dataOffset, UINT64_MAX});
        EXPECT_EQ(view.Size(), 40u * 2048);
        // Comparing with a std::string compares the text; two char pointers would compare
        // addresses.
        EXPECT_EQ(view.Layout().Name(), c.what == std::string("MODE1/2352") ? "MODE1/2352" : "MODE2/2352");
        struct Read {
            std::uint64_t at;
            std::size_t size, got;
        };
        // The read at 2040 takes 8 bytes from sector 0 and 12 from sector 1. The one at 100 is
        // partial at both ends. Reads that reach the end are cut short, and those at or past it
        // give 0. For the last, position plus size wraps round to 6, which must not be taken for a
        // valid range.
        const Read reads[] = {{0, 10, 10},
                              {2040, 20, 20},
                              {2048 * 5, 2048 * 20, 2048 * 20},
                              {100, 2048 * 39, 2048 * 39},
                              {40 * 2048 - 5, 100, 5},
                              {40 * 2048, 10, 0},
                              {UINT64_MAX - 3, 10, 0}};
        for (const Read& r : reads) {
            SCOPED_TRACE(r.at);
            std::string out(r.size, '\x7F');
            ASSERT_EQ(view.ReadAt(r.at, out.data(), r.size), static_cast<std::ptrdiff_t>(r.got));
            for (std::size_t i = 0; i < r.got; ++i) ASSERT_EQ(out[i], Expected(r.at + i)) << i;
        }
    }
}

// A layout that does not fit yields an empty view. The data offset may be at most 2352 - 2048 =
// 304 in a raw sector, so 400 is refused. A start at sector 8 of 10 leaves two sectors.
TEST(SectorView, KeepsToTheTrackAndRefusesLayoutsThatDoNotFit) {
    const std::string track = RawTrack(10, 1);
    auto file = std::make_shared<MemoryBytes>(track);
    EXPECT_EQ(SectorView(file, {0, 2352, 16, 4}).Size(), 4u * 2048) << "the next track begins there";
    EXPECT_EQ(SectorView(file, {2352 * 8, 2352, 16, UINT64_MAX}).Size(), 2u * 2048);
    EXPECT_EQ(SectorView(file, {2352 * 11, 2352, 16, UINT64_MAX}).Size(), 0u) << "starts past the file";
    EXPECT_EQ(SectorView(file, {0, 2352, 400, UINT64_MAX}).Size(), 0u) << "data would run past the sector";
    EXPECT_EQ(SectorView(file, {0, 4096, 0, UINT64_MAX}).Size(), 0u) << "longer than a raw sector";
    EXPECT_EQ(SectorView(file, {0, 1024, 0, UINT64_MAX}).Size(), 0u) << "shorter than its data";
}

TEST(ImageLayout, RawSectorsWhenTheVolumeIsThereElseUserDataOnly) {
    std::string cooked(20 * 2048, '\0');
    Descriptor(cooked, 0, 1);
    std::string raw1 = RawTrack(20, 1), raw2 = RawTrack(20, 2);
    // The identifier follows the type byte, hence the + 1. The type byte keeps its pattern value,
    // 16 * 7 = 112, so the layout has to be found from "CD001" alone.
    std::memcpy(raw1.data() + 16 * kRaw + 16 + 1, "CD001", 5);
    std::memcpy(raw2.data() + 16 * kRaw + 24 + 1, "CD001", 5);
    struct Case {
        const char* what;
        std::string bytes;
        std::uint32_t sectorBytes, dataOffset;
        std::uint64_t sectors;
    };
    // Cutting 100 bytes from 20 raw sectors leaves 19 whole ones, with the descriptor in sector 16
    // still intact. The 30000-byte image ends before byte 32768, where a descriptor would start.
    const Case cases[] = {
        {"2048-byte sectors", cooked, 2048, 0, 20},
        {"MODE1/2352", raw1, 2352, 16, 20},
        {"MODE2/2352", raw2, 2352, 24, 20},
        {"raw, cut short in its last sector", raw1.substr(0, raw1.size() - 100), 2352, 16, 19},
        {"nothing", std::string(40000, 'x'), 2352, 0, 0},
        {"too short to hold a volume", cooked.substr(0, 30000), 2352, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SectorLayout l = DetectImageLayout(MemoryBytes(c.bytes));
        EXPECT_EQ(l.sectors, c.sectors);
        // With no volume found, only the zero count is promised, so the sector size in those rows
        // is not compared.
        if (c.sectors) {
            EXPECT_EQ(l.sectorBytes, c.sectorBytes);
            EXPECT_EQ(l.dataOffset, c.dataOffset);
            EXPECT_EQ(l.start, 0u);
        }
    }
}

// One image is changed step by step, so each check builds on the descriptors left by the one
// before.
TEST(VolumeInfo, LabelFromJolietWherePresentElseThePrimaryVolume) {
    std::string image(24 * 2048, '\0');
    Descriptor(image, 0, 1);
    // The label field is 32 bytes at offset 40, padded with blanks that must be trimmed from the
    // result.
    std::memcpy(image.data() + 16 * 2048 + 40, "SAMPLE_DISC                     ", 32);
    // Far more than the 24 sectors the image holds, which shows that the count comes from the
    // descriptor and not from the image's length.
    const std::uint32_t sectors = 300000;
    std::memcpy(image.data() + 16 * 2048 + 80, &sectors, 4);  // both-endian field, little half first
    // Type 255 ends the descriptor list.
    Descriptor(image, 1, 255);
    VolumeInfo primary = ReadVolumeInfo(MemoryBytes(image));
    EXPECT_TRUE(primary.found);
    EXPECT_EQ(primary.label, "SAMPLE_DISC");
    EXPECT_EQ(primary.sectors, 300000u);

    // A Joliet descriptor before the terminator: UCS-2 big-endian, here "サンプル" and a pair
    // of surrogates.
    Descriptor(image, 1, 2);
    char* j = image.data() + 17 * 2048;
    // This escape sequence at offset 88 marks a supplementary descriptor as Joliet, with names in
    // UCS-2.
    std::memcpy(j + 88, "%/E", 3);
    // The pair D83D DE00 is U+1F600, which becomes the four UTF-8 bytes F0 9F 98 80. The final 00
    // 20 is a padding blank that must be trimmed.
    const unsigned char name[] = {0x30, 0xB5, 0x30, 0xF3, 0x30, 0xD7, 0x30, 0xEB, 0xD8, 0x3D, 0xDE, 0x00, 0, 0x20};
    std::memcpy(j + 40, name, sizeof name);
    // The Joliet descriptor took the terminator's sector, so a new terminator goes after it.
    Descriptor(image, 2, 255);
    EXPECT_EQ(ReadVolumeInfo(MemoryBytes(image)).label, "サンプル\xF0\x9F\x98\x80");

    // Control characters never reach a label, and no descriptor means no volume.
    std::memcpy(image.data() + 16 * 2048 + 40, "A\x01\x1b[2J", 6);
    image[17 * 2048] = 1;  // the Joliet descriptor gone: a second primary one is passed over
    // Six bytes replaced "SAMPLE", so "_DISC" is still there. The two control characters each
    // become '?', while the printable "[2J" stays.
    EXPECT_EQ(ReadVolumeInfo(MemoryBytes(image)).label, "A??[2J_DISC");
    // This image is long enough to reach sector 16, so it is the missing identifier that decides.
    EXPECT_FALSE(ReadVolumeInfo(MemoryBytes(std::string(40000, '\0'))).found);
}
