/*
 * Keeps a listing as a flat vector of entries that refer to one another by index, with entry 0 as
 * the root folder. While entries are added, paths are matched exactly, case included, through
 * byPath_. Finish then sorts the child lists, fills byKey_ from each folder and normalized name,
 * and settles the hard links. Name lookups go through byKey_ one component at a time, so they find
 * nothing below the root until Finish has run.
 */
#include "platform/services/TitleIndex.h"

#include <algorithm>

namespace platform {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Calls f for each component of a path cut at '/' and '\' (names from Windows media use
// either), skipping empty ones and "."; stops early when f returns false.
template <class F>
void ForEachComponent(std::string_view path, F f) {
    std::size_t start = 0;
    // The bound includes path.size() so that an empty path or a trailing separator gives one last
    // empty part, which is skipped; start then passes the end.
    while (start <= path.size()) {
        std::size_t stop = path.find_first_of("/\\", start);
        if (stop == std::string_view::npos) stop = path.size();
        const std::string_view part = path.substr(start, stop - start);
        if (!part.empty() && part != "." && !f(part)) return;
        start = stop + 1;
    }
}

std::string Joined(const std::string& folder, std::string_view name) {
    return folder.empty() ? std::string(name) : folder + "/" + std::string(name);
}

}  // namespace

std::string MediaKey(std::string_view name) {
    std::string_view n = name;
    const std::size_t semi = n.rfind(';');
    // Only a ';' followed by digits alone counts as a version: "README.TXT;12" becomes
    // "readme.txt", while "a;" and "a;b" keep their suffix.
    if (semi != std::string_view::npos && semi + 1 < n.size() &&
        std::all_of(n.begin() + static_cast<std::ptrdiff_t>(semi) + 1, n.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
        n = n.substr(0, semi);
        // A name that is just "." at this point keeps its dot.
        if (n.size() > 1 && n.back() == '.') n.remove_suffix(1);
    }
    std::string key(n);
    for (char& c : key) c = Lower(c);
    return key;
}

TitleIndex::TitleIndex() {
    Entry root;
    root.kind = PathKind::Folder;
    // The root's parent stays 0, the default, so ".." at the root leads back to the root.
    root.ordinal = kNone;
    entries_.push_back(std::move(root));
    byPath_.emplace(std::string(), 0);
}

// Returns the entry already stored under that exact path whatever its kind, so callers check for a
// file before treating the result as a folder.
std::size_t TitleIndex::MakeFolder(std::size_t parent, std::string_view name) {
    const std::string path = Joined(entries_[parent].path, name);
    if (auto it = byPath_.find(path); it != byPath_.end()) return it->second;
    Entry e;
    e.path = path;
    e.name = std::string(name);
    e.key = MediaKey(name);
    e.kind = PathKind::Folder;
    e.ordinal = kNone;
    e.parent = parent;
    // The index is taken before the push, which may move the entries; that is why they are linked
    // by index and not by pointer.
    const std::size_t at = entries_.size();
    entries_.push_back(std::move(e));
    entries_[parent].children.push_back(at);
    byPath_.emplace(path, at);
    return at;
}

std::string TitleIndex::Add(std::string_view rawPath, PathKind kind, std::uint64_t size, std::size_t ordinal,
                            std::string_view hardLink, std::size_t* added) {
    if (added) *added = kNone;
    if (rawPath.size() > kMaxPathBytes) return "a name longer than " + std::to_string(kMaxPathBytes) + " bytes";
    std::vector<std::string_view> parts;
    bool climbs = false;
    ForEachComponent(rawPath, [&](std::string_view part) {
        if (part == "..") climbs = true;
        parts.push_back(part);
        return !climbs;
    });
    // This check comes before any folder is made, so a refused ".." leaves the index unchanged.
    if (climbs) return "the entry \"" + std::string(rawPath) + "\" climbs out of it with \"..\"";
    if (parts.empty()) return {};  // the root itself
    std::size_t folder = 0;
    // Runs over all parts but the last: for "a/b/c.txt" it finds or makes "a" and "a/b", and
    // folder ends at "a/b".
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        folder = MakeFolder(folder, parts[i]);
        if (entries_[folder].kind != PathKind::Folder)
            return "the entry \"" + std::string(rawPath) + "\" lies in a file";
    }
    std::size_t at;
    if (kind == PathKind::Folder) {
        at = MakeFolder(folder, parts.back());
        if (entries_[at].kind != PathKind::Folder) return {};  // a file of that name came first
    } else {
        const std::string path = Joined(entries_[folder].path, parts.back());
        if (auto it = byPath_.find(path); it != byPath_.end()) {
            at = it->second;
            // A folder named again as a file keeps what it holds.
            if (entries_[at].kind == PathKind::Folder && !entries_[at].children.empty()) return {};
        } else {
            // Creates the entry as a folder just to have it linked and registered; the assignments
            // below give it its real kind.
            at = MakeFolder(folder, parts.back());
        }
    }
    // Taken only now, because MakeFolder can grow entries_ and would leave an earlier reference
    // dangling.
    Entry& e = entries_[at];
    e.kind = kind;
    e.size = kind == PathKind::File ? size : 0;
    e.ordinal = ordinal;
    e.rawPath = std::string(rawPath);
    e.linkTo = kNone;
    // The target may be listed later than the link, so its path is kept until Finish.
    if (!hardLink.empty()) links_.emplace_back(at, std::string(hardLink));
    if (added) *added = at;
    return {};
}

void TitleIndex::Finish() {
    for (Entry& e : entries_)
        std::sort(e.children.begin(), e.children.end(),
                  [this](std::size_t a, std::size_t b) { return entries_[a].name < entries_[b].name; });
    // Runs after the sort, so entries sharing a key, such as "A.TXT" and "a.txt", are listed in
    // name order, which Child relies on. A second run would list each child twice.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        for (std::size_t child : entries_[i].children) byKey_[{i, entries_[child].key}].push_back(child);
    // Find needs byKey_, so links come last. A target counts only if it is another entry, a
    // regular file and not already resolved as a link itself.
    for (const auto& [at, target] : links_) {
        const std::size_t to = Find(target);
        Entry& e = entries_[at];
        if (to != kNone && to != at && entries_[to].kind == PathKind::File && entries_[to].linkTo == kNone) {
            e.kind = PathKind::File;
            e.size = entries_[to].size;
            e.linkTo = to;
        } else {
            e.kind = PathKind::Other;  // a link to nothing readable
            e.size = 0;
        }
    }
    links_.clear();
}

std::size_t TitleIndex::Child(std::size_t folder, std::string_view name) const {
    auto it = byKey_.find({folder, MediaKey(name)});
    if (it == byKey_.end()) return kNone;
    for (std::size_t c : it->second)
        if (entries_[c].name == name) return c;
    // No exact match: the first in byte order wins, so "A.txt" is taken before "a.txt" when
    // "A.TXT" is asked for.
    return it->second.front();
}

std::size_t TitleIndex::Find(std::string_view name) const {
    std::size_t at = 0;
    ForEachComponent(name, [&](std::string_view part) {
        if (part == "..") {
            at = entries_[at].parent;
            return true;
        }
        // A component below a file matches nothing; kNone then ends the walk before it could be
        // used as an index.
        at = entries_[at].kind == PathKind::Folder ? Child(at, part) : kNone;
        return at != kNone;
    });
    return at;
}

std::string TitleIndex::Resolve(std::string_view name) const {
    std::string out;
    std::size_t at = 0;
    // Once a component fails to match, at no longer follows the name, so the rest is copied
    // unchanged: with "Data" stored and no "x" in it, "DATA/x/A.TXT" gives "Data/x/A.TXT".
    bool matching = true;
    std::size_t start = 0;
    while (start < name.size()) {
        std::size_t stop = name.find('/', start);
        if (stop == std::string_view::npos) stop = name.size();
        std::string_view part = name.substr(start, stop - start);
        std::string written(part);
        if (matching && !part.empty() && part != "." && part != "..") {
            const std::size_t c = entries_[at].kind == PathKind::Folder ? Child(at, part) : kNone;
            if (c == kNone) {
                matching = false;
            } else {
                at = c;
                written = entries_[c].name;
            }
        } else if (matching && part == "..") {
            // The ".." itself is still written out; only the position used for matching later
            // components moves up.
            at = entries_[at].parent;
        }
        out += written;
        if (stop < name.size()) out += '/';
        start = stop + 1;
    }
    return out;
}

std::vector<std::size_t> TitleIndex::Folders(int maxDepth) const {
    std::vector<std::size_t> out;
    std::vector<std::size_t> level{0};
    // Goes down one level per round, so a maxDepth of 0 or less gives an empty list.
    for (int depth = 1; depth <= maxDepth && !level.empty(); ++depth) {
        std::vector<std::size_t> next;
        for (std::size_t f : level)
            for (std::size_t c : entries_[f].children)
                if (entries_[c].kind == PathKind::Folder) next.push_back(c);
        out.insert(out.end(), next.begin(), next.end());
        level = std::move(next);
    }
    // Sorting by path mixes the levels again: "a", "a/b", "b".
    std::sort(out.begin(), out.end(),
              [this](std::size_t a, std::size_t b) { return entries_[a].path < entries_[b].path; });
    return out;
}

}  // namespace platform
