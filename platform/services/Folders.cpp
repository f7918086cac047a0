/*
 * Finds the folders of the program, its settings and the title, and maps names written without
 * regard to case onto the real file system. ResolveCaseInsensitive asks a mounted image first,
 * then takes the path as written if it exists, then matches it component by component through
 * MatchInFolder. The title folder is one string for the whole process with no lock, so it has to
 * be set before other threads ask for it.
 */
#include "platform/services/Folders.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/core/Mount.h"
#include "platform/core/System.h"

namespace platform {

namespace fs = std::filesystem;

std::string ExeName() { return sys::ExecutablePath(); }

std::string ExeDir() {
    const std::string exe = ExeName();
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

namespace {
std::string FromEnv(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset.
    std::string s = (v && *v) ? v : fallback;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}
}  // namespace

std::string WindowsDir() { return FromEnv("ORVANTIS_WINDOWS_DIR", "/etc/orvantis"); }
std::string SystemDir() { return FromEnv("ORVANTIS_SYSTEM_DIR", "/usr/share/orvantis/system"); }

namespace {
std::string& TitleDirSetting() {
    static std::string dir;
    return dir;
}

// The entry of dir named like want ignoring ASCII case: want itself when it exists, else the
// first match in sorted order; empty when none matches.
std::string MatchInFolder(const fs::path& dir, const std::string& want) {
    std::error_code ec;
    if (fs::exists(dir / want, ec)) return want;
    std::string best;
    // A folder that cannot be listed sets ec and ends the loop, which reads as no match.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Folders are listed in no fixed order, so the smallest name is kept to give the same
        // answer on every run.
        if (EqualsNoCase(name, want) && (best.empty() || name < best)) best = name;
    }
    return best;
}
}  // namespace

const std::string& TitleDir() { return TitleDirSetting(); }

void SetTitleDir(const std::string& dir) {
    std::string d = dir;
    if (!d.empty() && d.back() != '/') d += '/';
    TitleDirSetting() = std::move(d);
}

std::string ApplicationDir() { return TitleDir().empty() ? ExeDir() : TitleDir(); }

std::string ResolveCaseInsensitive(const std::string& path) {
    std::string inner;
    // This relies on inner being the tail of path: the part before it stays as written.
    if (auto mounted = MountedAt(path, &inner))
        return path.substr(0, path.size() - inner.size()) + mounted->Resolve(inner);
    std::error_code ec;
    if (path.empty() || fs::exists(path, ec)) return path;
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const bool trailingSlash = trimmed.size() != path.size();

    // Walk up to the deepest folder that exists as written.
    fs::path base(trimmed);
    std::vector<std::string> rest;  // the components below it, deepest first
    while (!base.empty() && !fs::exists(base, ec)) {
        const std::string name = base.filename().string();
        // The root is its own parent, so without this test the walk would never end.
        if (name.empty() || base == base.parent_path()) break;
        rest.push_back(name);
        base = base.parent_path();
    }
    if (rest.empty()) return path;

    fs::path out = base;
    bool matching = true;
    // For "/t/DATA/a.gdt" with only "/t" there, rest is {"a.gdt", "DATA"}, so it is read
    // backwards.
    for (auto it = rest.rbegin(); it != rest.rend(); ++it) {
        std::string name = *it;
        if (matching && name != "." && name != "..") {
            // An empty out means a relative path: the current folder is searched, but no "." goes
            // into the result.
            const std::string found = MatchInFolder(out.empty() ? fs::path(".") : out, name);
            if (found.empty())
                matching = false;  // the rest stays as written
            else
                name = found;
        }
        out /= name;
    }
    std::string result = out.string();
    if (trailingSlash) result += '/';
    return result;
}

}  // namespace platform
