/*
 * Makes disc images and archives for tests out of entries held in memory. SampleTitle loads the
 * built title into entries, WriteImage passes entries to libarchive one by one, and WrapRaw
 * rereads a finished ISO from disk and spreads its sectors over raw ones, so it must come after
 * the ISO has been written. Whole files move through ReadAll and WriteAll as strings.
 */
#include "support/TitleImages.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace titleimages {

namespace {

const fs::path kRun = ORV_RUN_DIR;

constexpr std::size_t kSector = 2048, kRawSector = 2352;

std::uint8_t Bcd(unsigned v) { return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10)); }

// A raw sector's sync pattern and header: its address (150 sectors of lead-in before sector 0)
// and its mode.
void Header(std::uint8_t* s, std::size_t lba, std::uint8_t mode) {
    s[0] = 0;
    std::fill(s + 1, s + 11, 0xFF);
    s[11] = 0;
    // Sector 16 becomes 166, which is 0 minutes, 2 seconds and 16 frames at 75 frames a second,
    // stored as the BCD bytes 00 02 16.
    const std::size_t a = lba + 150;
    s[12] = Bcd(static_cast<unsigned>(a / (60 * 75)));
    s[13] = Bcd(static_cast<unsigned>(a / 75 % 60));
    s[14] = Bcd(static_cast<unsigned>(a % 75));
    s[15] = mode;
}

}  // namespace

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool WriteImage(const fs::path& path, const Writer& writer, const std::vector<Entry>& entries) {
    archive* a = archive_write_new();
    // Format, filter and options must all be set before the archive is opened. The first failure
    // keeps ok false and skips the remaining steps, but not the close and free at the end.
    bool ok = archive_write_set_format_by_name(a, writer.format.c_str()) == ARCHIVE_OK;
    if (ok && writer.gzip) ok = archive_write_add_filter_gzip(a) == ARCHIVE_OK;
    if (ok && !writer.options.empty()) ok = archive_write_set_options(a, writer.options.c_str()) == ARCHIVE_OK;
    ok = ok && archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
    for (const Entry& e : entries) {
        if (!ok) break;
        archive_entry* h = archive_entry_new();
        // The trailing slash only marks a folder and is cut from the stored name. A folder takes
        // precedence over link, link over hardLink, and hardLink over bytes.
        const bool folder = !e.name.empty() && e.name.back() == '/';
        archive_entry_set_pathname(h, folder ? e.name.substr(0, e.name.size() - 1).c_str() : e.name.c_str());
        archive_entry_set_mtime(h, 1000000000, 0);
        if (folder) {
            archive_entry_set_filetype(h, AE_IFDIR);
            archive_entry_set_perm(h, 0755);
        } else if (!e.link.empty()) {
            archive_entry_set_filetype(h, AE_IFLNK);
            archive_entry_set_perm(h, 0777);
            archive_entry_set_symlink(h, e.link.c_str());
        } else if (!e.hardLink.empty()) {
            archive_entry_set_filetype(h, AE_IFREG);
            archive_entry_set_perm(h, 0644);
            archive_entry_set_hardlink(h, e.hardLink.c_str());
            // A hard link carries no data of its own; its content is that of the earlier entry it
            // names.
            archive_entry_set_size(h, 0);
        } else {
            archive_entry_set_filetype(h, AE_IFREG);
            archive_entry_set_perm(h, 0644);
            // The size goes into the header, so it has to be known before any data is written.
            archive_entry_set_size(h, static_cast<la_int64_t>(e.bytes.size()));
        }
        ok = archive_write_header(a, h) == ARCHIVE_OK;
        if (ok && !folder && e.link.empty() && e.hardLink.empty() && !e.bytes.empty())
            ok = archive_write_data(a, e.bytes.data(), e.bytes.size()) >= 0;
        archive_entry_free(h);
    }
    if (!ok) std::fprintf(stderr, "%s: %s\n", path.c_str(), archive_error_string(a) ? archive_error_string(a) : "?");
    // Closing comes first in the condition so that it also runs after a failure. It can fail by
    // itself, because it writes what the format keeps for the end, such as a zip's central
    // directory.
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

std::vector<Entry> SampleTitle(const std::string& prefix) {
    std::vector<Entry> out{{prefix + "Data/"}, {prefix + "System/"}};
    std::vector<fs::path> data;
    for (const auto& f : fs::directory_iterator(kRun / "Data")) data.push_back(f.path());
    // Directory iteration has no defined order; sorting gives the same entry order on every run.
    std::sort(data.begin(), data.end());
    for (const fs::path& f : data) out.push_back({prefix + "Data/" + f.filename().string(), ReadAll(f)});
    out.push_back({prefix + "Orvantis.ini", ReadAll(kRun / "Orvantis.ini")});
    out.push_back({prefix + "System/CLICKWAV.DAT", ReadAll(kRun / "System" / "CLICKWAV.DAT")});
    return out;
}

void WrapRaw(const fs::path& iso, const fs::path& bin, const fs::path& cue, bool mode2, int audioSectors) {
    const std::string cooked = ReadAll(iso);
    // Rounds up: 5000 bytes take 3 sectors, the last holding 904 bytes, with the rest of its data
    // area left zero by the fill below.
    const std::size_t sectors = (cooked.size() + kSector - 1) / kSector;
    std::string raw(sectors * kRawSector + static_cast<std::size_t>(audioSectors) * kRawSector, '\0');
    for (std::size_t i = 0; i < sectors; ++i) {
        auto* s = reinterpret_cast<std::uint8_t*>(raw.data() + i * kRawSector);
        Header(s, i, mode2 ? 2 : 1);
        // MODE2 form 1 carries an 8-byte sub-header (twice the same four bytes) before its data.
        const std::size_t data = mode2 ? 24 : 16;
        const std::size_t n = std::min(kSector, cooked.size() - i * kSector);
        std::copy_n(cooked.data() + i * kSector, n, raw.data() + i * kRawSector + data);
        // Error-correction bytes are left zero: nothing reads them.
    }
    for (int i = 0; i < audioSectors; ++i)  // a quiet tone, nothing like a sector header
        std::fill_n(raw.data() + (sectors + static_cast<std::size_t>(i)) * kRawSector, kRawSector, '\x11');
    WriteAll(bin, raw);
    std::string sheet = "FILE \"" + bin.filename().string() + "\" BINARY\r\n  TRACK 01 " +
                        (mode2 ? "MODE2/2352" : "MODE1/2352") + "\r\n    INDEX 01 00:00:00\r\n";
    if (audioSectors) {
        // Times in the sheet count from the start of the .bin, so the 150 lead-in sectors of the
        // headers are not added: after 400 data sectors the audio starts at 00:05:25. Both indexes
        // share that time, which leaves no gap before the track.
        const std::size_t f = sectors;
        char at[64];
        std::snprintf(at, sizeof at, "%02zu:%02zu:%02zu", f / (60 * 75), f / 75 % 60, f % 75);
        sheet += "  TRACK 02 AUDIO\r\n    INDEX 00 " + std::string(at) + "\r\n    INDEX 01 " + at + "\r\n";
    }
    WriteAll(cue, sheet);
}

}  // namespace titleimages
