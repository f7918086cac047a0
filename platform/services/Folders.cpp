#include "platform/services/Folders.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

std::string ExeName() {
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string ExeDir() {
    const std::string exe = ExeName();
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

namespace {
std::string FromEnv(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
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

std::string ResolveCaseInsensitive(const std::string& path) {
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    const fs::path p(path);
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const std::string want = p.filename().string();
    if (want.empty()) return path;
    std::vector<std::string> matches;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (EqualsNoCase(name, want)) matches.push_back(name);
    }
    if (matches.empty()) return path;
    std::sort(matches.begin(), matches.end());
    return (p.has_parent_path() ? (dir / matches.front()) : fs::path(matches.front())).string();
}

}  // namespace platform
