// A title read straight from its disc image or archive, made here with libarchive's writers:
// every format the player takes, the title found where it sits in the image, the path functions
// reaching it once mounted, and the hostile images each refused with one line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/core/Exceptions.h"
#include "platform/core/Mount.h"
#include "platform/services/Folders.h"
#include "platform/services/ImageSource.h"
#include "platform/services/IniFile.h"
#include "platform/services/TitleSource.h"
#include "support/TitleImages.h"

using namespace platform;
using namespace titleimages;

namespace {

// ORV_RUN_DIR is a macro the build must define. The Data folder below this path supplies the
// expected bytes, so the tests compare what comes out of an image with the loose files on disk.
const fs::path kRunDir = ORV_RUN_DIR;

// Wraps the text as it is, without escaping. The expected messages below rely on paths being
// quoted in the same plain way.
std::string Quoted(const std::string& s) {
    std::string q = "\"";
    q += s;
    q += '"';
    return q;
}

// The range constructor keeps zero bytes, so binary pictures compare in full with the strings from
// ReadAll.
std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Gives a test a scratch folder for its images and remembers what it mounted, so that TearDown can
// undo both even when a test stops early at a failed ASSERT.
class ImageSourceTest : public ::testing::Test {
public:
    // A fatal failure here makes gtest skip the test body but still run TearDown. dir_ is then an
    // empty path, for which remove_all does nothing.
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kRunDir / "Data" / "Shell00.GDT")) << "the sample title is built by the build";
        // The process id keeps test processes running at the same time from sharing a folder, and
        // TearDown empties it between the tests of one process.
        dir_ = fs::temp_directory_path() / ("orv-images-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Mounts outlive the test object, so they are taken down here, before the images behind
        // them are deleted. One left behind would stay visible to the next test in the process.
        for (const std::string& root : mounted_) Unmount(root);
        fs::remove_all(dir_);
    }
    std::string At(const std::string& name) const { return (dir_ / name).string(); }
    // Reports a refusal but cannot stop the caller, since ASSERT macros need a void function.
    // Callers therefore check the returned pointer before using it.
    std::shared_ptr<TitleSource> Open(const std::string& name, const std::string& sub = {}) {
        const OpenedTitle t = OpenTitle(At(name), sub);
        EXPECT_EQ(t.error, "") << name;
        return t.source;
    }
    void MountIt(const std::shared_ptr<TitleSource>& source) {
        MountTitle(source);
        // Keeps the root up to and including its first colon: "/tmp/x/one.iso:Game/" is recorded
        // as "/tmp/x/one.iso:". This needs a temporary path with no colon of its own.
        mounted_.push_back(source->Root().substr(0, source->Root().find(':') + 1));
    }
    // The sample title as an ISO 9660 image with both name extensions, labelled SAMPLE.
    void SampleIso(const std::string& name, const std::string& options = "volume-id=SAMPLE") {
        // A failed ASSERT leaves only this helper, not the test that called it. The caller notices
        // when it then tries to open the image.
        ASSERT_TRUE(WriteImage(At(name), {"iso9660", options}, SampleTitle()));
    }

    fs::path dir_;
    std::vector<std::string> mounted_;
};

// One row of the format table: how to make the file, and what opening it must report. The title
// inside is the same for all rows, so one set of checks serves them all.
struct FormatCase {
    const char* what;
    const char* file;  // the path given to OpenTitle
    TitleKind kind;
    // For a disc image this is the volume id. For an archive it is the file name without its
    // extensions, so "disc.tar.gz" gives "disc".
    const char* label;
    // Takes the fixture as an argument, so the stored functions need not capture it.
    std::function<void(ImageSourceTest&)> make;
};

}  // namespace

// Adds nothing to the fixture. gtest names a suite after its class, so this puts the format test
// in a suite of its own.
class EveryFormat : public ImageSourceTest {};

TEST_F(EveryFormat, OpensTheSampleTitleAndReadsItsFiles) {
    auto writer = [](const char* file, Writer w, std::string prefix = {}) {
        // Captures by value because the returned function runs after writer has returned and its
        // parameters are gone.
        return [=](ImageSourceTest& t) { ASSERT_TRUE(WriteImage(t.At(file), w, SampleTitle(prefix))); };
    };
    const FormatCase formats[] = {
        {"ISO 9660, Rock Ridge and Joliet", "disc.iso", TitleKind::DiscImage, "SAMPLE",
         writer("disc.iso", {"iso9660", "volume-id=SAMPLE"})},
        {"ISO 9660 alone: upper-case 8.3 names with ;1", "plain.iso", TitleKind::DiscImage, "SAMPLE",
         writer("plain.iso", {"iso9660", "volume-id=SAMPLE,!rockridge,!joliet,iso-level=1"})},
        {"CUE sheet, MODE1/2352, an audio track after it", "raw.cue", TitleKind::DiscImage, "SAMPLE",
         [](ImageSourceTest& t) {
             // The plain ISO is only the input to WrapRaw. The path opened is the sheet, which
             // leads to the .bin.
             t.SampleIso("raw.iso");
             WrapRaw(t.At("raw.iso"), t.At("raw.bin"), t.At("raw.cue"), false, 300);
         }},
        {"CUE sheet, MODE2/2352 form 1", "m2.cue", TitleKind::DiscImage, "SAMPLE",
         [](ImageSourceTest& t) {
             t.SampleIso("m2.iso");
             WrapRaw(t.At("m2.iso"), t.At("m2.bin"), t.At("m2.cue"), true);
         }},
        {"CUE sheet naming its ISO, MODE1/2048", "cooked.cue", TitleKind::DiscImage, "SAMPLE",
         [](ImageSourceTest& t) {
             t.SampleIso("cooked.iso");
             // The sheet says COOKED.ISO while the file is cooked.iso, so on a case-sensitive file
             // system this row passes only if the track file is matched without regard to case.
             WriteAll(t.At("cooked.cue"), "FILE \"COOKED.ISO\" BINARY\n TRACK 01 MODE1/2048\n  INDEX 01 00:00:00\n");
         }},
        {"a raw .bin alone", "alone.bin", TitleKind::DiscImage, "SAMPLE",
         [](ImageSourceTest& t) {
             t.SampleIso("alone.iso");
             // The sheet gets a different base name and the .bin itself is opened, so the two
             // cannot be paired by name.
             WrapRaw(t.At("alone.iso"), t.At("alone.bin"), t.At("alone-sheet.cue"));
         }},
        {"an ISO named like anything", "disc.dat", TitleKind::DiscImage, "SAMPLE",
         writer("disc.dat", {"iso9660", "volume-id=SAMPLE"})},
        {"zip", "disc.zip", TitleKind::Archive, "disc", writer("disc.zip", {"zip"})},
        {"7z", "disc.7z", TitleKind::Archive, "disc", writer("disc.7z", {"7zip"})},
        {"tar", "disc.tar", TitleKind::Archive, "disc", writer("disc.tar", {"ustar"})},
        {"tar and gzip", "disc.tar.gz", TitleKind::Archive, "disc", writer("disc.tar.gz", {"ustar", "", true})},
    };
    const std::string shell00 = ReadAll(kRunDir / "Data" / "Shell00.GDT");
    const std::string page12 = ReadAll(kRunDir / "Data" / "HS012.JDT");
    for (const FormatCase& f : formats) {
        SCOPED_TRACE(f.what);
        // Makes the image just before it is opened. An ASSERT failing inside make returns from
        // make alone, so the check on source below is what ends the test.
        f.make(*this);
        auto source = Open(f.file);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->Kind(), f.kind);
        // The title sits at the top of the image, so nothing follows the colon. A title in a
        // folder has that folder appended, as a later test shows.
        EXPECT_EQ(source->Root(), At(f.file) + ":");
        EXPECT_EQ(source->Label(), f.label);
        EXPECT_TRUE(HoldsTitle(*source));
        EXPECT_EQ(Text(source->ReadFile("Data/Shell00.GDT")), shell00);
        // Asks in lower case and with the ISO 9660 version suffix. Both have to be disregarded,
        // whatever spelling the image stores.
        EXPECT_EQ(Text(source->ReadFile("data/hs012.jdt;1")), page12);
        EXPECT_EQ(source->KindOf("DATA"), PathKind::Folder);
        // The sample's pages end at 12, so this name is absent, and asking for its kind answers
        // None instead of throwing.
        EXPECT_EQ(source->KindOf("Data/HS013.JDT"), PathKind::None);
        EXPECT_EQ(source->List("data").size(), 18u);

        // Mounted, the path functions the player uses reach the same files.
        MountIt(source);
        const std::string root = source->Root();
        const std::string data = ResolveCaseInsensitive(root + "data/");
        // Resolving gives the spelling stored in the image: "DATA/" for the plain ISO 9660 row,
        // "Data/" where the mixed-case name survives. The trailing slash is kept.
        EXPECT_TRUE(data == root + "Data/" || data == root + "DATA/") << data;
        EXPECT_EQ(Text(ReadWholeFile(ResolveCaseInsensitive(root + "Data/HS012.JDT"))), page12);
        EXPECT_EQ(KindAt(data + "Shell00.GDT"), PathKind::File);
        EXPECT_EQ(KindAt(root + "System"), PathKind::Folder);
        // The fallback is "0", so getting "12" shows that the value came from the mounted file.
        EXPECT_EQ(TIniFile(root + "Orvantis.ini").ReadString("VimoShow", "MaxPage", "0"), "12");
        // A missing file passes this check; something present that cannot be read as a file, here
        // a folder, makes it throw.
        EXPECT_NO_THROW(CheckPresentFileReadable(root + "Data/nothing.GDT"));
        EXPECT_THROW(CheckPresentFileReadable(data), EReadError);
    }
}

// Files compressed block by block inside the image (zisofs) read as they were written. The data
// compresses well: libarchive's own writer stores a block that does not compress wrongly.
TEST_F(ImageSourceTest, ZisofsFilesReadUnpacked) {
    std::string page;
    // Numbered lines compress well yet differ from one another, so a block unpacked twice or in
    // the wrong place would change the text.
    for (int i = 0; page.size() < 200000; ++i) page += "page line " + std::to_string(i) + "\n";
    std::vector<Entry> entries{{"Data/"}, {"Data/Shell00.GDT", page.substr(0, 70000)}, {"Data/HS001.JDT", page}};
    // "!pad" leaves out the zeros the writer otherwise appends. They take about 300 KiB, which
    // would push the image past the 200000 bytes it is compared with below.
    ASSERT_TRUE(WriteImage(At("z.iso"), {"iso9660", "zisofs,!pad"}, entries));
    // Guards the test itself. Had the writer stored the files plainly, the reads below would pass
    // without unpacking anything.
    ASSERT_LT(fs::file_size(At("z.iso")), page.size()) << "not compressed";
    auto source = Open("z.iso");
    ASSERT_TRUE(source);
    EXPECT_EQ(Text(source->ReadFile("data/hs001.jdt")), page);
    EXPECT_EQ(source->KindOf("Data/HS001.JDT"), PathKind::File);
}

TEST_F(ImageSourceTest, ATitleInASubFolderIsFoundAndSeveralAreListed) {
    std::vector<Entry> one = SampleTitle("Game/");
    one.push_back({"Setup/SETUP.EXE", "MZ"});
    // A decoy: Setup has a Data folder but no Shell00.GDT in it, so it must not count as a second
    // title.
    one.push_back({"Setup/Data/readme.txt", "not a title: no opening picture"});
    ASSERT_TRUE(WriteImage(At("one.iso"), {"iso9660", "volume-id=ONE"}, one));
    auto source = Open("one.iso");
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Root(), At("one.iso") + ":Game/");
    EXPECT_EQ(source->Label(), "ONE");
    EXPECT_EQ(source->KindOf("Data/Shell00.GDT"), PathKind::File);
    // The result uses the stored spelling and is relative to the title's folder, so "Game/" does
    // not appear in it.
    EXPECT_EQ(source->Resolve("DATA/SHELL00.GDT"), "Data/Shell00.GDT");
    EXPECT_THROW(
        {
            try {
                source->ReadFile("Data/HS099.JDT");
            } catch (const EFOpenError& e) {
                // rfind with position 0 tests for a prefix, leaving the reason at the end of the
                // message open. The rethrow lets EXPECT_THROW check the type as well.
                EXPECT_EQ(std::string(e.what()).rfind(
                              "Cannot open file " + Quoted(At("one.iso") + ":Game/Data/HS099.JDT"), 0),
                          0u)
                    << e.what();
                throw;
            }
        },
        EFOpenError);

    std::vector<Entry> two = SampleTitle("Titles/Spring/");
    for (const Entry& e : SampleTitle("Titles/Summer/Disc/")) two.push_back(e);
    // Five folders down, beyond the three levels searched. Spring at two levels and Disc at three
    // are found, so the list below has two titles, not three.
    for (const Entry& e : SampleTitle("a/b/c/too/deep/")) two.push_back(e);
    ASSERT_TRUE(WriteImage(At("two.zip"), {"zip"}, two));
    const OpenedTitle t = OpenTitle(At("two.zip"));
    EXPECT_FALSE(t.source);
    // The flag stays false because titles were found and only the choice is open. For a folder
    // that does not exist, further down, it is true.
    EXPECT_FALSE(t.notATitle);
    EXPECT_EQ(t.titles, (std::vector<std::string>{"Titles/Spring", "Titles/Summer/Disc"}));
    EXPECT_EQ(t.error,
              Quoted(At("two.zip")) +
                  " holds several titles: \"Titles/Spring\", \"Titles/Summer/Disc\"; name the one to play after it");

    auto summer = Open("two.zip", "titles/summer/DISC");
    ASSERT_TRUE(summer);
    // The folder was named as "titles/summer/DISC", but the root carries the spelling stored in
    // the archive.
    EXPECT_EQ(summer->Root(), At("two.zip") + ":Titles/Summer/Disc/");
    EXPECT_EQ(OpenTitle(At("two.zip"), "Titles/Autumn").error,
              "no folder \"Titles/Autumn\" in " + Quoted(At("two.zip")));
    EXPECT_TRUE(OpenTitle(At("two.zip"), "Titles/Autumn").notATitle);
    auto deep = Open("two.zip", "a/b/c/too/deep");  // named, a title deeper down is played too
    ASSERT_TRUE(deep);

    ASSERT_TRUE(WriteImage(At("none.7z"), {"7zip"}, {{"Setup/SETUP.EXE", "MZ"}}));
    EXPECT_EQ(OpenTitle(At("none.7z")).error,
              "no title in " + Quoted(At("none.7z")) +
                  ": neither it nor a folder up to three levels down has a data folder \"Data\" with the opening "
                  "picture \"Shell00.GDT\"");
}

TEST_F(ImageSourceTest, OnlyRegularFilesAreReadAndTheCapHolds) {
    std::vector<Entry> entries = SampleTitle();
    entries.push_back({"Data/HS013.JDT", "", "HS001.JDT"});  // a symbolic link
    // A folder with a picture's extension, to show that the kind of the entry counts and not its
    // name.
    entries.push_back({"Data/Folder.GDT/"});
    // 2 MiB, or 2097152 bytes, against the cap of 1 MiB (1048576) passed for it below.
    entries.push_back({"Data/Big.JDT", std::string(2 << 20, '\0')});
    // The order matters: entries is shared by both rounds, and the hard link is added in the ustar
    // round, after the zip has been written.
    for (const char* format : {"zip", "ustar"}) {
        SCOPED_TRACE(format);
        const bool tar = std::string(format) == "ustar";
        if (tar) entries.push_back({"Data/HS014.JDT", "", "", "Data/HS001.JDT"});  // a hard link: tar has them
        const std::string file = std::string("links.") + format;
        ASSERT_TRUE(WriteImage(At(file), {format}, entries));
        auto source = Open(file);
        ASSERT_TRUE(source);
        const std::string root = source->Root();
        if (tar) {
            EXPECT_EQ(source->ReadFile("Data/HS014.JDT"), source->ReadFile("Data/HS001.JDT"));
        }
        struct Case {
            const char* name;
            std::size_t maxBytes;
            std::string message;
        };
        // The messages repeat the name as it was asked for, so "data/folder.gdt" stays in lower
        // case although the entry is "Data/Folder.GDT".
        const Case cases[] = {
            {"Data/HS013.JDT", kMaxFileBytes,
             "Cannot read file " + Quoted(root + "Data/HS013.JDT") + ". Not a regular file"},
            {"data/folder.gdt", kMaxFileBytes,
             "Cannot read file " + Quoted(root + "data/folder.gdt") + ". Is a directory"},
            {"Data/Big.JDT", 1 << 20, "Cannot read file " + Quoted(root + "Data/Big.JDT") + ". File too large"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            try {
                source->ReadFile(c.name, c.maxBytes);
                // Reached only when nothing was thrown. Without it a read that wrongly succeeded
                // would pass unnoticed.
                ADD_FAILURE() << "read";
            } catch (const EReadError& e) {
                EXPECT_EQ(e.what(), c.message);
            }
        }
    }
}

TEST_F(ImageSourceTest, ReadingAFileReadsThatFileNotThoseBeforeIt) {
    // A large unrelated file placed before the title's files, as an installer would be.
    std::vector<Entry> entries{{"Setup/PAD.BIN", std::string(24 << 20, 'p')}};
    for (const Entry& e : SampleTitle()) entries.push_back(e);
    ASSERT_TRUE(WriteImage(At("pad.iso"), {"iso9660", "volume-id=PAD"}, entries));
    // Stored without compression on purpose: 24 MiB of one letter would otherwise shrink to very
    // little, and the size check below would fail.
    ASSERT_TRUE(WriteImage(At("pad.zip"), {"zip", "compression=store"}, entries));
    ASSERT_TRUE(WriteImage(At("pad.tar"), {"ustar"}, entries));
    for (const char* file : {"pad.iso", "pad.zip", "pad.tar"}) {
        SCOPED_TRACE(file);
        ASSERT_GT(fs::file_size(At(file)), std::uintmax_t{24} << 20);
        auto source = Open(file);
        ASSERT_TRUE(source);
        // The counter already includes what opening cost, so the price of one read is taken as a
        // difference from here.
        const std::uint64_t opened = ImageBytesRead(*source);
        const std::vector<std::uint8_t> page = source->ReadFile("Data/HS012.JDT");
        EXPECT_EQ(Text(page), ReadAll(kRunDir / "Data" / "HS012.JDT"));
        // Opening may cost less than 1 MiB although the padding alone is 24 MiB. A tar has no
        // central directory, so there the padding must be skipped on the way from header to
        // header.
        EXPECT_LT(opened, std::uint64_t{1} << 20);
        // The page may cost its own size plus under 1 MiB of overhead. Reading through the padding
        // first would exceed that many times over.
        EXPECT_LT(ImageBytesRead(*source) - opened, page.size() + (std::uint64_t{1} << 20));
    }
}

TEST_F(ImageSourceTest, ReadsFromSeveralThreadsAtOnce) {
    SampleIso("threads.iso");
    auto source = Open("threads.iso");
    ASSERT_TRUE(source);
    // Sized before the threads start, so the vector does not move. Each thread appends to its own
    // element, and the test needs no lock; source is what they share.
    std::vector<std::string> got(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            // All threads read the same twelve pages in the same order, so one expected string
            // serves for all four, and a mix-up between readers shows as wrong text.
            for (int n = 1; n <= 12; ++n) {
                char name[32];
                std::snprintf(name, sizeof name, "Data/HS%03d.JDT", n);
                got[static_cast<std::size_t>(i)] += Text(source->ReadFile(name));
            }
        });
    for (std::thread& t : threads) t.join();
    std::string want;
    for (int n = 1; n <= 12; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "HS%03d.JDT", n);
        want += ReadAll(kRunDir / "Data" / name);
    }
    for (const std::string& g : got) EXPECT_EQ(g, want);
}

namespace {

// Each char goes through uint8_t first, because a signed char of 0x80 or more would spread its
// sign into the higher bytes. The bytes 00 08 00 00 give 2048.
std::uint32_t Le32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

void Put32Both(std::string& b, std::size_t at, std::uint32_t v) {  // ISO 9660 both-endian field
    // The low byte goes to both ends and the copies meet in the middle: 0x12345678 is written as
    // 78 56 34 12 12 34 56 78.
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
        b[at + 7 - static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    }
}

// The directory record named name in the directory whose extent starts at sector lba; npos when
// none. A plain ISO 9660 image (no name extensions) names folders in upper case.
std::size_t Record(const std::string& iso, std::uint32_t lba, std::uint32_t size, const std::string& name) {
    // Sectors are 2048 bytes, and size is the directory's length in bytes as its own record gives
    // it.
    const std::size_t begin = std::size_t{lba} * 2048, end = begin + size;
    for (std::size_t at = begin; at < end;) {
        const auto length = static_cast<std::uint8_t>(iso[at]);
        if (length == 0) {  // records never span sectors: the rest of this one is empty
            // Rounds up to the next sector: from offset 20000, 20000 / 2048 is 9, so the search
            // goes on at 10 * 2048 = 20480. Adding the zero length instead would loop forever.
            at = (at / 2048 + 1) * 2048;
            continue;
        }
        const auto nameLength = static_cast<std::uint8_t>(iso[at + 32]);
        if (iso.compare(at + 33, nameLength, name) == 0 && nameLength == name.size()) return at;
        at += length;
    }
    return std::string::npos;
}

// Points the folder DATA/SUB back at the root folder: a loop in the directory tree.
void LoopBack(std::string& iso) {
    // The primary volume descriptor is sector 16 and holds the root's directory record at byte
    // 156, so this is offset 32924. Within a record the extent's sector is at 2 and its size at
    // 10.
    const std::size_t root = 16 * 2048 + 156;
    const std::uint32_t rootLba = Le32(iso, root + 2), rootSize = Le32(iso, root + 10);
    const std::size_t data = Record(iso, rootLba, rootSize, "DATA");
    ASSERT_NE(data, std::string::npos);
    const std::size_t sub = Record(iso, Le32(iso, data + 2), Le32(iso, data + 10), "SUB");
    ASSERT_NE(sub, std::string::npos);
    // Sector and size are changed together, so SUB lists exactly what the root lists, DATA
    // included, and following it leads back to SUB.
    Put32Both(iso, sub + 2, rootLba);
    Put32Both(iso, sub + 10, rootSize);
}

// A ustar header's size field set to size (octal), its checksum made again.
void DeclareSize(std::string& tar, const std::string& name, std::uint64_t size) {
    for (std::size_t at = 0; at + 512 <= tar.size(); at += 512) {
        // The comparison takes in the terminating zero, so a longer name that merely begins with
        // this one does not match.
        if (tar.compare(at, name.size() + 1, std::string(name.c_str(), name.size() + 1)) != 0) continue;
        // Eleven octal digits and a zero fill the 12-byte field. 4 GiB is 40000000000 in octal,
        // which just has eleven digits.
        std::snprintf(tar.data() + at + 124, 12, "%011llo", static_cast<unsigned long long>(size));
        // The checksum is defined over the header with its own field read as spaces, so the field
        // is blanked before summing.
        std::memset(tar.data() + at + 148, ' ', 8);
        unsigned sum = 0;
        for (std::size_t i = 0; i < 512; ++i) sum += static_cast<std::uint8_t>(tar[at + i]);
        // The sum is at most 512 * 255 = 130560, octal 377000, so six digits suffice. With the
        // closing zero they take seven bytes, and the eighth keeps its space.
        std::snprintf(tar.data() + at + 148, 8, "%06o", sum);
        return;
    }
    ADD_FAILURE() << name << " not in the tar";
}

// Compresses bytes that have already been altered. WriteImage compresses while it writes, which
// leaves no chance to change a tar header first.
void Gzip(const std::string& bytes, const std::string& path) {
    gzFile f = gzopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(f);
}

// The uncompressed size of the zip entry name set to size, in its local header and in the
// central directory alike (the reader holds them to each other).
void DeclareZipSize(std::string& zip, const std::string& name, std::uint32_t size) {
    int patched = 0;
    // Writes the size with its low byte first, as zip stores numbers, and counts the places
    // changed.
    auto put = [&](std::size_t at) {
        for (int i = 0; i < 4; ++i) zip[at + static_cast<std::size_t>(i)] = static_cast<char>(size >> (8 * i));
        ++patched;
    };
    auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<std::uint8_t>(zip[at]) | static_cast<std::uint8_t>(zip[at + 1])
                                                                                 << 8);
    };
    // In a local header the name's length is at 26, the name at 30 and the uncompressed size at
    // 22. Matching length and name as well as the signature passes over other entries.
    for (std::size_t at = zip.find("PK\x03\x04"); at != std::string::npos; at = zip.find("PK\x03\x04", at + 4))
        if (zip.compare(at + 30, u16(at + 26), name) == 0 && u16(at + 26) == name.size()) put(at + 22);
    // The central directory keeps the same values at other offsets: length at 28, name at 46, size
    // at 24.
    for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4))
        if (zip.compare(at + 46, u16(at + 28), name) == 0 && u16(at + 28) == name.size()) put(at + 24);
    // One local header and one central record make two. Any other count means the image is not the
    // one the test meant to build.
    EXPECT_EQ(patched, 2) << name;
}

}  // namespace

TEST_F(ImageSourceTest, HostileImagesAreRefusedWithOneLineNamingThem) {
    struct Case {
        const char* what;
        std::string file;
        std::function<void()> make;
        std::string error;  // after the quoted path, unless it begins with '!' (then: the whole line)
        // Set for a file that is not taken for an image at all, such as notes.txt. noise.iso and
        // empty.zip hold no image either, but their names claim one, so they leave it false.
        bool notATitle = false;
    };
    const std::string sheet = "FILE \"gone.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n";
    const Case cases[] = {
        {"a CUE sheet whose track file is missing", "gone.cue", [&] { WriteAll(At("gone.cue"), sheet); },
         ": its track file \"gone.bin\" is missing"},
        {"a CUE sheet naming a file elsewhere: only its name is looked for, beside the sheet", "away.cue",
         [&] {
             WriteAll(At("away.cue"), "FILE \"../../etc/passwd\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n");
         },
         ": its track file \"passwd\" is missing"},
        {"a CUE sheet of audio only", "audio.cue",
         [&] { WriteAll(At("audio.cue"), "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"); },
         ": not a CUE sheet it can use: no data track (audio only)"},
        {"a CUE sheet whose track holds no volume", "blank.cue",
         [&] {
             WriteAll(At("blank.cue"), "FILE \"blank.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
             // Forty whole raw sectors of zeros: the track file exists and has a fitting length,
             // so what fails is the search for a volume in it.
             WriteAll(At("blank.bin"), std::string(40 * 2352, '\0'));
         },
         ": its data track (MODE1/2352 in \"blank.bin\") holds no ISO 9660 volume"},
        {"an image cut short", "cut.iso",
         [&] {
             SampleIso("cut.iso");
             // Keeps the first 60 percent, so the volume descriptors near the start survive and
             // the image is still recognised before the missing end is noticed.
             fs::resize_file(At("cut.iso"), fs::file_size(At("cut.iso")) * 6 / 10);
         },
         " cannot be read: the image is cut short: \""},
        {"a directory loop", "loop.iso",
         [&] {
             std::vector<Entry> e = SampleTitle();
             e.push_back({"Data/Sub/x.txt", "x"});
             // Both name extensions are off so that the plain directory tree, the one LoopBack
             // alters, is the tree that gets read, with the upper-case names it looks for.
             ASSERT_TRUE(WriteImage(At("loop.iso"), {"iso9660", "!rockridge,!joliet"}, e));
             std::string iso = ReadAll(At("loop.iso"));
             LoopBack(iso);
             WriteAll(At("loop.iso"), iso);
         },
         " cannot be read: Directory structure contains loop"},
        {"a name that climbs out", "climb.zip",
         [&] {
             std::vector<Entry> e = SampleTitle();
             e.push_back({"../evil.txt", "x"});
             ASSERT_TRUE(WriteImage(At("climb.zip"), {"zip"}, e));
         },
         " cannot be read: the entry \"../evil.txt\" climbs out of it with \"..\""},
        {"an entry declaring 4 GB that compresses to a few bytes", "bomb.tar.gz",
         [&] {
             std::vector<Entry> e = SampleTitle();
             e.push_back({"Setup/huge.bin", "0123456789"});
             ASSERT_TRUE(WriteImage(At("bomb.tar"), {"ustar"}, e));
             std::string tar = ReadAll(At("bomb.tar"));
             // The entry holds ten bytes but now claims 4 GiB, sixteen times the 256 MiB limit. It
             // is changed before compression, so the gzip layer itself stays valid.
             DeclareSize(tar, "Setup/huge.bin", std::uint64_t{4} << 30);
             Gzip(tar, At("bomb.tar.gz"));
         },
         " cannot be read: its files unpack to more than 256 MiB"},
        {"more entries than any disc holds", "many.zip",
         [&] {
             std::vector<Entry> e;
             // The <= makes one entry more than the limit, the smallest count that has to be
             // refused.
             for (std::size_t i = 0; i <= kMaxTitleEntries; ++i) e.push_back({"D/" + std::to_string(i), ""});
             ASSERT_TRUE(WriteImage(At("many.zip"), {"zip", "compression=store"}, e));
         },
         " cannot be read: it holds more than 100000 entries"},
        {"an image that is none, named like one", "noise.iso",
         [&] { WriteAll(At("noise.iso"), std::string(50000, 'x')); },
         " is not a disc image or archive it can read (no ISO 9660 volume, zip, 7z or tar archive in it)"},
        {"an empty zip", "empty.zip", [&] { WriteAll(At("empty.zip"), ""); },
         " is not a disc image or archive it can read (no ISO 9660 volume, zip, 7z or tar archive in it)"},
        {"a text file", "notes.txt", [&] { WriteAll(At("notes.txt"), "hello"); },
         " is not a folder, disc image or archive", true},
        {"a FIFO named like an image", "pipe.iso", [&] { ASSERT_EQ(::mkfifo(At("pipe.iso").c_str(), 0600), 0); },
         " is not a folder, disc image or archive", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // The FIFO case also tests that this returns: opening a FIFO for reading normally blocks
        // until a writer appears, and there is none here.
        const OpenedTitle t = OpenTitle(At(c.file));
        EXPECT_FALSE(t.source);
        EXPECT_EQ(t.notATitle, c.notATitle);
        const std::string want = Quoted(At(c.file)) + c.error;
        // Compares the beginning only, so a message may go on after the expected part, as the one
        // for the cut image does with a file name. The whole message is printed on failure.
        EXPECT_EQ(t.error.substr(0, want.size()), want) << t.error;
        EXPECT_EQ(t.error.find('\n'), std::string::npos);
    }
}

TEST_F(ImageSourceTest, AnEntryDeclaringMoreThanTheCapIsRefusedWithoutReadingIt) {
    ASSERT_TRUE(WriteImage(At("big.zip"), {"zip"}, SampleTitle()));
    std::string zip = ReadAll(At("big.zip"));
    // 0xF0000000 is 3.75 GiB, which still fits the 32-bit size field. The data stored for the
    // entry is left as it was.
    DeclareZipSize(zip, "Data/HS001.JDT", 0xF0000000u);
    WriteAll(At("big.zip"), zip);
    // The image still opens: the false size affects this one file, and the refusal comes when that
    // file is read.
    auto source = Open("big.zip");
    ASSERT_TRUE(source);
    // Taken after opening, which has to read the directory, so that any later change comes from
    // the calls below.
    const std::uint64_t before = ImageBytesRead(*source);
    EXPECT_EQ(source->KindOf("Data/HS001.JDT"), PathKind::File);
    try {
        source->ReadFile("Data/HS001.JDT");
        ADD_FAILURE() << "read";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.what(), "Cannot read file " + Quoted(source->Root() + "Data/HS001.JDT") + ". File too large");
    }
    // An unchanged count shows that the refusal rests on the declared size alone, with nothing
    // unpacked first.
    EXPECT_EQ(ImageBytesRead(*source), before);
    // A refused file must not spoil the source: its neighbour still reads correctly afterwards.
    EXPECT_EQ(Text(source->ReadFile("Data/HS002.JDT")), ReadAll(kRunDir / "Data" / "HS002.JDT"));
}
