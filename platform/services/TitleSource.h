#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Mount.h"
#include "platform/core/Stream.h"

namespace platform {

// What holds a title's files.
enum class TitleKind {
    Folder,     // a folder on disk, as the disc's files sit in it
    DiscImage,  // an ISO 9660 image: .iso, a CUE sheet with its track file, a raw .bin
    Archive,    // a zip, 7z or tar (plain or gzip) archive of the disc's files
};

// A title's files, read-only: a folder, or an image or archive read in place (never extracted,
// mounted in the system or written).
//
// Names are relative to Root() and '/'-separated ("Data/HS002.JDT"; "" is Root() itself), and
// are matched as on the title's media: ignoring ASCII case, and inside an image also ignoring
// ISO 9660 version suffixes ("SHELL00.GDT;1") and the '.' such a name may end in; where several
// entries match, the exact name wins, else the first in sorted order. Inside an image ".." never
// climbs above the image's root. An image shows its Rock Ridge or Joliet names where it has
// them, else its ISO 9660 ones without the suffix.
//
// Every rule of a folder holds inside an image: only regular files are read (a link inside an
// image is none), a file may hold at most kMaxFileBytes, and messages name the file by its path
// ("/home/u/disc.iso:DATA/HS002.JDT").
//
// A source may be used from several threads at once.
class TitleSource {
public:
    virtual ~TitleSource() = default;

    TitleKind Kind() const { return kind_; }
    // The title folder as a path: a folder's absolute path ending in '/' ("/media/cdrom/"); for an
    // image its absolute path, ':' and the sub-folder holding the title ending in '/', if any
    // ("/home/u/disc.iso:", "/home/u/disc.iso:GAME/"). Once Mount() has run, the path functions
    // (ReadWholeFile, CheckPresentFileReadable, KindAt, ResolveCaseInsensitive, the INI reader)
    // reach the files below it, so code that takes a title folder takes this one.
    const std::string& Root() const { return root_; }
    // What the title is called: a folder's name, a disc's volume label (its Joliet one where
    // present, else the primary one; the file's name when both are blank), an archive's file
    // name without its extension.
    const std::string& Label() const { return label_; }

    // What name leads to.
    virtual PathKind KindOf(const std::string& name) const = 0;
    // The names in folder name as stored, sorted; empty when it is no folder.
    virtual std::vector<std::string> List(const std::string& name) const = 0;
    // The bytes of the regular file at name, by ReadWholeFile's rules: EFOpenError when nothing
    // is there; EReadError when it is no regular file, holds more than maxBytes or cannot be
    // read (a damaged image). Both name the file by its path.
    virtual std::vector<std::uint8_t> ReadFile(const std::string& name, std::size_t maxBytes = kMaxFileBytes) const = 0;
    // name with each component that names an entry written as stored, the rest as written.
    virtual std::string Resolve(const std::string& name) const = 0;

protected:
    TitleSource(TitleKind kind, std::string root, std::string label)
        : kind_(kind), root_(std::move(root)), label_(std::move(label)) {}

private:
    TitleKind kind_;
    std::string root_;
    std::string label_;
};

// Whether folder (a name in source, "" for its root) holds a title: a data folder "Data" with
// the opening picture "Shell00.GDT" in it, names matched as by source.
bool HoldsTitle(const TitleSource& source, const std::string& folder = {});

// What OpenTitle found.
struct OpenedTitle {
    // The title, when one was found.
    std::shared_ptr<TitleSource> source;
    // Otherwise one line naming the path and what is wrong (no program name, no line break).
    std::string error;
    // The error is that path is no folder, image or archive at all (a usage error, not a broken
    // or empty title).
    bool notATitle = false;
    // Where path holds several titles and no subfolder was given: the sub-folders holding them,
    // as names for OpenTitle's subfolder (also listed in error).
    std::vector<std::string> titles;
};

// Largest number of entries an image or archive may hold; a disc holds a few thousand.
inline constexpr std::size_t kMaxTitleEntries = 100000;
// Most a 7z or compressed tar may unpack to: its files are held in memory from the open.
inline constexpr std::uint64_t kMaxHeldTitleBytes = std::uint64_t{256} << 20;

// Opens path as a title.
// - A folder is the title as it stands, whether it holds one or not (the player says what is
//   missing); subfolder, when given, names a folder below it (case ignored) to take instead.
// - A file is told apart by its content, not its name: an ISO 9660 image (2048-byte sectors, or
//   raw 2352-byte ones), a CUE sheet (its first data track: MODE1/2048, MODE1/2352 or
//   MODE2/2352 form 1, read from the track file named in it, looked for beside the sheet), a zip,
//   7z or tar archive (plain or gzip). An image's title is at its root, else in the one folder up
//   to three levels down that holds one; where several do, subfolder picks one, and without it
//   the error lists them.
// Opening reads the image's directories and indexes its entries once (name, size, kind); an
// image that cannot be read (truncated, an entry past its end, a directory loop, a name that
// climbs out with "..", more than kMaxTitleEntries entries, a 7z or compressed tar that would
// unpack to more than kMaxHeldTitleBytes) gives its error here. Reading a file of an .iso, a CUE/BIN,
// a zip or a plain tar later reads that file's data only; a 7z or a compressed tar, which
// cannot be read from the middle, has its files unpacked into memory at the open.
OpenedTitle OpenTitle(const std::string& path, const std::string& subfolder = {});

// Makes the path functions reach the files below source's Root() (see Root()). Nothing for a
// folder, which they reach already. The mount stays for the life of the program.
void MountTitle(const std::shared_ptr<TitleSource>& source);

}  // namespace platform
