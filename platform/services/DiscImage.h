#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The disc side of reading a title from an image: the CUE sheet, the layout of a data track's
// sectors, the view that hands an ISO 9660 reader the 2048 bytes of user data of each sector,
// and the volume descriptors' label and size. Nothing here trusts the bytes it reads: every
// size and offset is checked before it is used.
namespace platform {

// A read-only run of bytes that several threads may read at once.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Up to size bytes from offset into buffer: the count read, short only at the end; -1 when
    // the bytes cannot be read.
    virtual std::ptrdiff_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const = 0;
};

// Bytes held in memory, which the caller keeps alive.
class MemoryBytes final : public ByteSource {
public:
    explicit MemoryBytes(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    std::ptrdiff_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const override;

private:
    std::string_view bytes_;
};

inline constexpr std::uint32_t kUserDataBytes = 2048;

// Where a data track's sectors lie in their file and where each holds its 2048 bytes of data.
struct SectorLayout {
    std::uint64_t start = 0;           // byte offset of the track's first sector in the file
    std::uint32_t sectorBytes = 2048;  // 2048 (user data only), 2336 or 2352 (raw)
    std::uint32_t dataOffset = 0;      // 0; 8 in MODE2/2336; 16 in MODE1/2352; 24 in MODE2/2352 form 1
    std::uint64_t sectors = 0;         // whole sectors in the track

    // "MODE1/2352" and the like, for messages.
    std::string Name() const;
};

// The user data of a track's sectors, one 2048-byte block after another, as one run of bytes.
class SectorView final : public ByteSource {
public:
    // layout.sectors is cut to the whole sectors file holds from layout.start.
    SectorView(std::shared_ptr<const ByteSource> file, SectorLayout layout);
    std::uint64_t Size() const override { return layout_.sectors * kUserDataBytes; }
    std::ptrdiff_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const override;
    const SectorLayout& Layout() const { return layout_; }

private:
    std::shared_ptr<const ByteSource> file_;
    SectorLayout layout_;
};

// Largest CUE sheet read; a sheet of 99 tracks is a few KB.
inline constexpr std::size_t kMaxCueSheetBytes = 256 * 1024;

// The data track of a CUE sheet: the first track that is not audio.
struct CueSheet {
    std::string file;     // its file's name as the sheet writes it
    SectorLayout layout;  // its start, sector size and data offset in that file
    // The track ends where the next track of the same file begins (end > 0), else at the end
    // of the file.
    std::uint64_t end = 0;
    // Set when the sheet cannot be used, saying why; the rest is then empty.
    std::string error;
};

// Reads a CUE sheet: FILE, TRACK and INDEX lines (quoted or bare names, mm:ss:ff with 75 frames
// a second); other commands are passed over. Modes MODE1/2048, MODE1/2352, MODE2/2352 (form 1
// data), MODE2/2336 and MODE2/2048 are data; AUDIO and CDG tracks are passed over.
CueSheet ParseCueSheet(std::string_view text);

// Whether text reads as a CUE sheet rather than any other file: text with no NUL bytes whose
// first command (after an optional UTF-8 byte order mark) is one a sheet begins with.
bool LooksLikeCueSheet(std::string_view text);

// The name of the file a sheet's FILE line names, as looked for beside the sheet: its last
// component, whether the sheet wrote '/' or '\' (sheets made on Windows often carry a whole
// path); never a path that leads elsewhere.
std::string CueFileName(std::string_view written);

// How an image file given alone holds its ISO 9660 volume: raw 2352-byte sectors (MODE1 or
// MODE2 form 1) when the volume descriptor "CD001" is in sector 16 there, preferred when the
// file's size is a whole number of such sectors; else 2048-byte sectors. sectors is 0 when
// neither way finds the descriptor.
SectorLayout DetectImageLayout(const ByteSource& file);

// What the volume descriptors say (read from sector 16 on, at most 64 of them).
struct VolumeInfo {
    bool found = false;         // a primary volume descriptor was there
    std::string label;          // the Joliet volume label where present, else the primary one
    std::uint64_t sectors = 0;  // the volume's size in 2048-byte sectors, as the primary says
};
VolumeInfo ReadVolumeInfo(const ByteSource& view);

}  // namespace platform
