/*
 * Locates the data track inside a CD image and presents its sectors as a plain run of 2048-byte
 * blocks. The layout comes from ParseCueSheet when there is a CUE sheet, or from
 * DetectImageLayout, which probes the image itself. SectorView takes that layout, cuts it to what
 * the file really holds and strips the raw sector framing on each read. ReadVolumeInfo expects
 * offsets in such a stripped view, not in a raw file, and takes the label and size from the volume
 * descriptors.
 */
#include "platform/services/DiscImage.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace platform {

namespace {

constexpr std::uint32_t kRawSectorBytes = 2352;
constexpr std::uint64_t kFramesPerSecond = 75;
constexpr std::size_t kMaxTracks = 99;
constexpr std::uint64_t kVolumeDescriptorSector = 16;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Uppered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Upper(c);
    return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view SkipBom(std::string_view text) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

// One line's words: blanks part them, and a word that opens with '"' runs to the next '"'.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i == line.size()) break;
        std::size_t stop;
        if (line[i] == '"') {
            stop = line.find('"', i + 1);
            // A quote that is never closed takes the rest of the line; i then passes the end and
            // the loop stops.
            if (stop == std::string_view::npos) stop = line.size();
            words.push_back(line.substr(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        stop = i;
        while (stop < line.size() && !IsBlank(line[stop])) ++stop;
        words.push_back(line.substr(i, stop - i));
        i = stop;
    }
    return words;
}

// "mm:ss:ff" in frames (sectors); none when it is no such time.
std::optional<std::uint64_t> Frames(std::string_view t) {
    // Minutes, seconds and frames, gathered digit by digit: "00:02:00" gives (0 * 60 + 2) * 75 + 0
    // = 150.
    std::uint64_t parts[3] = {0, 0, 0};
    int n = 0;
    std::size_t digits = 0;
    for (char c : t) {
        if (c == ':') {
            // A third colon is refused before n could index past parts, and an empty field is
            // refused as well.
            if (digits == 0 || ++n > 2) return std::nullopt;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            // Four digits at most per field keep the sum far from overflow: "9999:59:74" is
            // 44999999 frames.
            if (++digits > 4) return std::nullopt;
            parts[n] = parts[n] * 10 + static_cast<std::uint64_t>(c - '0');
        } else {
            return std::nullopt;
        }
    }
    if (n != 2 || digits == 0 || parts[1] >= 60 || parts[2] >= kFramesPerSecond) return std::nullopt;
    return (parts[0] * 60 + parts[1]) * kFramesPerSecond + parts[2];
}

// How a track mode lays out its sectors: their size in the file, where the user data starts in
// each, and whether the track counts as data.
struct Mode {
    const char* name;
    std::uint32_t sectorBytes;
    std::uint32_t dataOffset;
    bool data;
};

// Order matters to SectorLayout::Name, which takes the first match: 2048-byte sectors are named
// MODE1/2048, although MODE2/2048 has the same layout. Tracks keep pointers into this table.
constexpr Mode kModes[] = {
    {"MODE1/2048", 2048, 0, true}, {"MODE1/2352", 2352, 16, true}, {"MODE2/2352", 2352, 24, true},
    {"MODE2/2336", 2336, 8, true}, {"MODE2/2048", 2048, 0, true},  {"AUDIO", 2352, 0, false},
    {"CDG", 2448, 0, false},
};

// One TRACK of the sheet. file is an index into the parsed FILE list, which stays valid while that
// list grows.
struct Track {
    std::size_t file = 0;
    const Mode* mode = nullptr;
    std::optional<std::uint64_t> first;    // the first INDEX given (00 or 01)
    std::optional<std::uint64_t> index01;  // where the track's data begins
};

// The identifier follows a one-byte descriptor type, so six bytes are read and the first is left
// unchecked. A short or failed read counts as no match.
bool Cd001At(const ByteSource& file, std::uint64_t offset) {
    char id[6] = {};
    if (file.ReadAt(offset, id, sizeof id) != static_cast<std::ptrdiff_t>(sizeof id)) return false;
    return std::memcmp(id + 1, "CD001", 5) == 0;
}

// Encodes one code point in one to four bytes, for example U+00E9 as C3 A9. Surrogates must be
// dealt with by the caller, as JolietLabel does.
void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Labels are shown: control characters never pass, and the padding goes.
std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string PrimaryLabel(const std::uint8_t* id) {
    std::string s;
    // NUL bytes count as padding and become spaces, so that Trimmed can drop them at the end;
    // other bytes outside printable ASCII show as '?'.
    for (int i = 0; i < 32; ++i) s += id[i] == 0 ? ' ' : id[i] >= 0x20 && id[i] < 0x7F ? static_cast<char>(id[i]) : '?';
    return Trimmed(std::move(s));
}

// UCS-2 big-endian, as Joliet writes names (pairs of surrogates taken together).
std::string JolietLabel(const std::uint8_t* id) {
    std::string s;
    for (int i = 0; i < 32; i += 2) {
        std::uint32_t u = static_cast<std::uint32_t>(id[i] << 8 | id[i + 1]);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < 32) {
            const std::uint32_t low = static_cast<std::uint32_t>(id[i + 2] << 8 | id[i + 3]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00, for example, gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
                // extra step of i below skips the low half, which is already used.
                AppendUtf8(s, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // Half a pair on its own has no UTF-8 form, so the replacement character stands in for it.
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
        if (u == 0) u = ' ';
        if (u < 0x20 || u == 0x7F) u = '?';
        AppendUtf8(s, u);
    }
    return Trimmed(std::move(s));
}

}  // namespace

std::ptrdiff_t MemoryBytes::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    // This test must come first: the subtraction below is unsigned and would wrap for an offset
    // past the end.
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(size, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, n);
    return static_cast<std::ptrdiff_t>(n);
}

std::string SectorLayout::Name() const {
    for (const Mode& m : kModes)
        if (m.data && m.sectorBytes == sectorBytes && m.dataOffset == dataOffset) return m.name;
    return std::to_string(sectorBytes) + "-byte sectors";
}

SectorView::SectorView(std::shared_ptr<const ByteSource> file, SectorLayout layout)
    : file_(std::move(file)), layout_(layout) {
    const std::uint64_t size = file_->Size();
    // Only whole sectors count, so a torn last one is left out. The tests before the division
    // guard against a start past the end, which would wrap, and a sector size of zero.
    const std::uint64_t whole =
        layout_.start < size && layout_.sectorBytes ? (size - layout_.start) / layout_.sectorBytes : 0;
    layout_.sectors = std::min(layout_.sectors, whole);
    // Each sector must hold its 2048 bytes of data, and no sector is longer than a raw one.
    if (layout_.sectorBytes > kRawSectorBytes || layout_.sectorBytes < kUserDataBytes ||
        layout_.dataOffset > layout_.sectorBytes - kUserDataBytes)
        layout_.sectors = 0;
}

std::ptrdiff_t SectorView::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    const std::uint64_t total = Size();
    if (offset >= total) return 0;
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, total - offset));
    auto* out = static_cast<std::uint8_t*>(buffer);
    // Without framing, offsets map straight to the file. dataOffset can be left out of the sum,
    // since the constructor leaves no sectors to a 2048-byte layout whose dataOffset is not 0.
    if (layout_.sectorBytes == kUserDataBytes) return file_->ReadAt(layout_.start + offset, out, size);

    // Raw sectors are read a run at a time, and their user data copied out.
    constexpr std::size_t kRun = 16;
    // Room for 16 sectors of the largest size. The constructor's limit on sectorBytes is what
    // keeps each run within it.
    std::uint8_t raw[kRun * kRawSectorBytes];
    std::size_t got = 0;
    while (got < size) {
        const std::uint64_t at = offset + got;
        const std::uint64_t sector = at / kUserDataBytes;
        const std::size_t within = static_cast<std::size_t>(at % kUserDataBytes);
        // Counts the sectors touched, rounding up. For offset 3000 and size 2000, within is 952
        // and (952 + 2000 + 2047) / 2048 = 2: the first sector gives 1096 bytes, the second 904.
        const std::size_t wantSectors =
            std::min<std::size_t>(kRun, (within + (size - got) + kUserDataBytes - 1) / kUserDataBytes);
        const std::size_t rawBytes = wantSectors * layout_.sectorBytes;
        const std::ptrdiff_t n = file_->ReadAt(layout_.start + sector * layout_.sectorBytes, raw, rawBytes);
        // Bytes already copied are reported as a short read; -1 is returned only when there are
        // none.
        if (n < 0) return got ? static_cast<std::ptrdiff_t>(got) : -1;
        const std::size_t haveSectors = static_cast<std::size_t>(n) / layout_.sectorBytes;
        for (std::size_t s = 0; s < haveSectors && got < size; ++s) {
            // Only the first sector of a run can be entered in its middle.
            const std::size_t from = s == 0 ? within : 0;
            const std::size_t take = std::min(kUserDataBytes - from, size - got);
            std::memcpy(out + got, raw + s * layout_.sectorBytes + layout_.dataOffset + from, take);
            got += take;
        }
        if (haveSectors < wantSectors) break;  // the file ended early
    }
    return static_cast<std::ptrdiff_t>(got);
}

// Works in two passes: the lines are gathered into files and tracks, then the first data track is
// chosen and its place computed from the tracks before it in the same file.
CueSheet ParseCueSheet(std::string_view text) {
    CueSheet out;
    auto fail = [&out](std::string why) {
        // Drops anything filled in so far, so a failed result carries the error alone.
        out = CueSheet();
        out.error = std::move(why);
        return out;
    };
    if (text.size() > kMaxCueSheetBytes) return fail("the sheet is larger than any CUE sheet");
    text = SkipBom(text);

    struct File {
        std::string name;
        bool binary;
    };
    std::vector<File> files;
    std::vector<Track> tracks;
    std::size_t lineNo = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t stop = text.find('\n', start);
        if (stop == std::string_view::npos) stop = text.size();
        const std::string_view line = text.substr(start, stop - start);
        start = stop + 1;
        ++lineNo;
        const std::vector<std::string_view> w = Words(line);
        if (w.empty()) continue;
        const std::string command = Uppered(w[0]);
        const std::string at = "line " + std::to_string(lineNo) + ": ";
        if (command == "FILE") {
            if (w.size() < 3) return fail(at + "FILE needs a name and a type");
            const std::string type = Uppered(w.back());
            // A name with blanks and no quotes: the words between the command and the type.
            const std::size_t from = static_cast<std::size_t>(w[1].data() - line.data());
            const std::size_t to =
                static_cast<std::size_t>(w[w.size() - 2].data() - line.data()) + w[w.size() - 2].size();
            // Words leaves the quotes out of the view, so an opening one sits just before it.
            const bool quoted = from > 0 && line[from - 1] == '"';
            std::string name(quoted ? w[1] : line.substr(from, to - from));
            files.push_back({std::move(name), type == "BINARY" || type == "MOTOROLA"});
        } else if (command == "TRACK") {
            if (files.empty()) return fail(at + "TRACK before any FILE");
            if (w.size() < 3) return fail(at + "TRACK needs a number and a mode");
            if (tracks.size() == kMaxTracks) return fail("more than 99 tracks");
            const std::string mode = Uppered(w[2]);
            const Mode* found = nullptr;
            for (const Mode& m : kModes)
                if (mode == m.name) found = &m;
            if (!found) return fail(at + "unknown track mode \"" + std::string(w[2]) + "\"");
            tracks.push_back({files.size() - 1, found, std::nullopt, std::nullopt});
        } else if (command == "INDEX") {
            if (tracks.empty()) return fail(at + "INDEX before any TRACK");
            if (w.size() < 3) return fail(at + "INDEX needs a number and a time");
            const std::optional<std::uint64_t> frames = Frames(w[2]);
            if (!frames) return fail(at + "\"" + std::string(w[2]) + "\" is no mm:ss:ff time");
            Track& t = tracks.back();
            // Index times count from the start of the track's own file, so one given after a new
            // FILE would be measured against the wrong file.
            if (t.file != files.size() - 1) return fail(at + "INDEX of a track in an earlier FILE");
            // The first index marks where the track's sectors begin in the file, which can be a
            // gap ahead of INDEX 01.
            if (!t.first) t.first = frames;
            if (w[1] == "01" || w[1] == "1") t.index01 = frames;
        }
        // REM, TITLE, PERFORMER, FLAGS, PREGAP, POSTGAP, ISRC, CATALOG, ...: nothing to read.
    }

    std::size_t data = tracks.size();
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].mode->data) {
            data = i;
            break;
        }
    if (data == tracks.size()) return fail(tracks.empty() ? "no TRACK" : "no data track (audio only)");
    const Track& d = tracks[data];
    if (!d.index01) return fail("the data track has no INDEX 01");
    if (!files[d.file].binary) return fail("the data track lies in a file that is not BINARY");

    // Byte offsets within the track's file: each track's sectors have that track's size.
    std::uint64_t base = 0;
    std::optional<std::size_t> previous;
    // Walks the tracks that share the file, adding the length of each at its own sector size. With
    // a MODE1/2048 track from 00:00:00 and an AUDIO track from 00:10:00, the second begins at 750
    // * 2048 = 1536000, which ends the data at 750 sectors.
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const Track& t = tracks[i];
        if (t.file != d.file) continue;
        if (!t.first) return fail("a track of the data track's file has no INDEX");
        if (previous) {
            const Track& p = tracks[*previous];
            // Refused because the unsigned difference below would wrap.
            if (*t.first < *p.first) return fail("INDEX times go backwards");
            base += (*t.first - *p.first) * p.mode->sectorBytes;
        } else {
            base = *t.first * t.mode->sectorBytes;
        }
        if (i > data) {
            out.end = base;  // where the next track of the same file begins
            break;
        }
        if (i == data) {
            if (*t.index01 < *t.first) return fail("INDEX 01 comes before the track's first INDEX");
            // Skips the gap before INDEX 01: with 2352-byte sectors, a first index at 00:00:00 and
            // INDEX 01 at 00:02:00, the data starts 150 * 2352 = 352800 bytes in.
            out.layout.start = base + (*t.index01 - *t.first) * t.mode->sectorBytes;
        }
        previous = i;
    }
    out.file = files[d.file].name;
    out.layout.sectorBytes = d.mode->sectorBytes;
    out.layout.dataOffset = d.mode->dataOffset;
    if (out.end == 0)
        out.layout.sectors = UINT64_MAX / kRawSectorBytes;  // to the file's end: SectorView cuts it
    else if (out.end > out.layout.start)
        out.layout.sectors = (out.end - out.layout.start) / d.mode->sectorBytes;
    if (out.file.empty()) return fail("the data track's FILE has no name");
    return out;
}

// Judges by the first word alone, in any letter case; a NUL byte anywhere marks the content as
// binary.
bool LooksLikeCueSheet(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return false;
    text = SkipBom(text);
    std::size_t i = 0;
    while (i < text.size() && (IsBlank(text[i]) || text[i] == '\n')) ++i;
    std::size_t stop = i;
    while (stop < text.size() && !IsBlank(text[stop]) && text[stop] != '\n') ++stop;
    const std::string first = Uppered(text.substr(i, stop - i));
    for (const char* c : {"FILE", "REM", "TITLE", "PERFORMER", "SONGWRITER", "CATALOG", "CDTEXTFILE"})
        if (first == c) return true;
    return false;
}

// Keeps only the last part of the name, taking both kinds of slash as separators:
// "C:\img\disc.bin" gives "disc.bin". The result is empty when no usable file name remains.
std::string CueFileName(std::string_view written) {
    const std::size_t slash = written.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? written : written.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return {};
    return std::string(name);
}

SectorLayout DetectImageLayout(const ByteSource& file) {
    const std::uint64_t size = file.Size();
    SectorLayout raw;
    raw.sectorBytes = kRawSectorBytes;
    // Tries the two raw layouts of kModes, so the identifier is sought from byte 16 * 2352 + 16 =
    // 37648 and then from 37656.
    for (std::uint32_t offset : {16u, 24u})
        if (Cd001At(file, kVolumeDescriptorSector * kRawSectorBytes + offset)) {
            raw.dataOffset = offset;
            raw.sectors = size / kRawSectorBytes;
            break;
        }
    SectorLayout cooked;
    if (Cd001At(file, kVolumeDescriptorSector * kUserDataBytes)) cooked.sectors = size / kUserDataBytes;
    // When both probes succeed, the file size decides: raw wins only if the file is a whole number
    // of raw sectors.
    if (raw.sectors && size % kRawSectorBytes == 0) return raw;
    if (cooked.sectors) return cooked;
    return raw;  // cut short in its last sector, or (sectors 0) no volume at all
}

VolumeInfo ReadVolumeInfo(const ByteSource& view) {
    VolumeInfo info;
    std::string joliet;
    std::uint8_t d[kUserDataBytes];
    // The bound ends the search even when a damaged set has no terminator.
    for (std::uint64_t i = 0; i < 64; ++i) {
        const std::ptrdiff_t n = view.ReadAt((kVolumeDescriptorSector + i) * kUserDataBytes, d, sizeof d);
        if (n != static_cast<std::ptrdiff_t>(sizeof d) || std::memcmp(d + 1, "CD001", 5) != 0) break;
        if (d[0] == 255) break;  // the set's terminator
        if (d[0] == 1 && !info.found) {
            info.found = true;
            info.label = PrimaryLabel(d + 40);
            // A little-endian count; each byte is widened before its shift so that the top one
            // cannot reach a sign bit.
            info.sectors = static_cast<std::uint64_t>(d[80]) | static_cast<std::uint64_t>(d[81]) << 8 |
                           static_cast<std::uint64_t>(d[82]) << 16 | static_cast<std::uint64_t>(d[83]) << 24;
        } else if (d[0] == 2 && joliet.empty() && d[88] == '%' && d[89] == '/' &&
                   (d[90] == '@' || d[90] == 'C' || d[90] == 'E')) {
            joliet = JolietLabel(d + 40);
        }
    }
    // The Joliet label replaces the primary one wherever it stood in the set, unless it is blank.
    // found still tells only whether a primary descriptor was seen.
    if (!joliet.empty()) info.label = joliet;
    return info;
}

}  // namespace platform
