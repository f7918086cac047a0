#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Mount.h"

namespace platform {

// The entries of an image or archive, listed once when it is opened, and the lookup of names in
// them by the rules of a title's media: ASCII case ignored, and an ISO 9660 version suffix
// (";1") with the '.' before it ignored. Built by Add, then Finish; read-only after that, so
// several threads may look up at once.
class TitleIndex {
public:
    struct Entry {
        std::string path;  // as stored, cleaned: '/'-separated, no "." or empty components
        std::string name;  // the last component of path
        std::string key;   // name as MediaKey compares it
        PathKind kind = PathKind::None;
        std::uint64_t size = 0;             // declared size of a regular file
        std::size_t ordinal = 0;            // its place among the archive's headers (read back by it)
        std::size_t parent = 0;             // the folder holding it (the root is entry 0, its own parent)
        std::vector<std::size_t> children;  // of a folder, sorted by name
        std::string rawPath;                // the path as the archive gave it
        std::size_t linkTo = kNone;         // a hard link: the entry holding the data
    };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // Longest path an entry may have, in bytes.
    static constexpr std::size_t kMaxPathBytes = 4096;

    TitleIndex();

    // Adds one header's entry: its path as the archive gives it (a trailing '/' marks a folder),
    // its kind, declared size and ordinal; hardLink is the path of the entry whose data a hard
    // link shares (empty for none). Returns an error line (without the archive's name) for a
    // name that climbs out with ".." or is too long; empty when added, and then *at (if given)
    // is the entry's place, or kNone for an entry that names the root or gives way to an earlier
    // folder. Folders the path passes through are made as needed; an entry named again replaces
    // the earlier one, except a file named like a folder that holds entries.
    std::string Add(std::string_view rawPath, PathKind kind, std::uint64_t size, std::size_t ordinal,
                    std::string_view hardLink = {}, std::size_t* at = nullptr);
    // Sorts each folder's entries and resolves hard links. Call once after the last Add.
    void Finish();

    std::size_t Count() const { return entries_.size(); }
    const Entry& At(std::size_t i) const { return entries_[i]; }

    // The entry a name leads to ("" and "/" are the root; ".." stops at the root); kNone when
    // none. Where several entries match, the exact name wins, else the first in sorted order.
    std::size_t Find(std::string_view name) const;
    // name with each component that names an entry written as stored; from the first that names
    // nothing on, the rest as written. A trailing '/' is kept.
    std::string Resolve(std::string_view name) const;

    // The folders down to maxDepth levels below the root (1: its own sub-folders), sorted.
    std::vector<std::size_t> Folders(int maxDepth) const;

private:
    std::size_t Child(std::size_t folder, std::string_view name) const;
    std::size_t MakeFolder(std::size_t parent, std::string_view name);

    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> byPath_;                            // while adding
    std::map<std::pair<std::size_t, std::string>, std::vector<std::size_t>> byKey_;  // folder, key
    std::vector<std::pair<std::size_t, std::string>> links_;                         // entry, target path
};

// A name as a title's media compare it: ASCII lower case, without a trailing ";digits" version
// suffix, and without the '.' left before that suffix ("SETUP.;1" is "setup").
std::string MediaKey(std::string_view name);

}  // namespace platform
