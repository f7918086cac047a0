#include "platform/services/IniFile.h"

#include <algorithm>
#include <cstring>

#include "platform/core/System.h"
#include "platform/services/Folders.h"

namespace platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool OpenForReading(sys::FileReader& file, const std::string& path) {
    if (file.Open(path)) return true;
    if (!file.NotFound()) return false;
    const std::string other = ResolveCaseInsensitive(path);
    return other != path && file.Open(other);
}

constexpr std::size_t kReadFailed = static_cast<std::size_t>(-1);

// Reads into buf until it holds at least `least` bytes or the file ends (eof set); returns the
// count, or kReadFailed on an error.
std::size_t ReadAtLeast(sys::FileReader& file, char* buf, std::size_t size, std::size_t least, bool& eof) {
    std::size_t got = 0;
    while (got < least) {
        const std::ptrdiff_t n = file.Read(buf + got, size - got);
        if (n < 0) return kReadFailed;
        if (n == 0) {
            eof = true;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// One pair of matching double or single quotes around a value encloses it.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Walks the file line by line and stops at the wanted key.
class Lookup {
public:
    Lookup(std::string_view section, std::string_view key) : section_(section), key_(key) {}

    // Returns true once the answer is known (found, or the matching section has ended).
    bool Line(std::string_view line) {
        line = Trim(line);
        if (line.empty() || line.front() == ';') return false;
        if (line.front() == '[') {
            if (inSection_) return true;  // only the first matching section counts
            const std::size_t close = line.find(']');
            const std::string_view name =
                Trim(close == std::string_view::npos ? line.substr(1) : line.substr(1, close - 1));
            inSection_ = EqualsNoCase(name, section_);
            return false;
        }
        if (!inSection_) return false;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return false;
        if (!EqualsNoCase(Trim(line.substr(0, eq)), key_)) return false;
        std::string_view value = Unquote(Trim(line.substr(eq + 1)));
        if (value.size() > TIniFile::kMaxValueBytes) value = value.substr(0, TIniFile::kMaxValueBytes);
        value_.assign(value);
        found_ = true;
        return true;
    }
    bool Found() const { return found_; }
    std::string& Value() { return value_; }

private:
    std::string_view section_, key_;
    bool inSection_ = false;
    bool found_ = false;
    std::string value_;
};

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    if (fileName_.empty()) return std::string(def);
    sys::FileReader file;
    if (!OpenForReading(file, fileName_)) return std::string(def);

    Lookup lookup(section, key);
    char buf[kReadBlockBytes];
    // The current line's first kMaxLineBytes bytes, gathered across blocks; the rest is dropped
    // so that a line reads the same wherever the block boundaries fall.
    std::string line;
    bool first = true;
    bool eof = false;
    for (;;) {
        // The first block holds the byte order mark whole, unless the file is shorter.
        const std::size_t n = ReadAtLeast(file, buf, sizeof buf, first ? 3 : 1, eof);
        if (n == kReadFailed) return std::string(def);  // a directory, an I/O error: no file to speak of
        std::size_t start = 0;
        if (first && n >= 3 && std::memcmp(buf, "\xEF\xBB\xBF", 3) == 0) start = 3;
        first = false;
        while (start < n) {
            const void* nl = std::memchr(buf + start, '\n', n - start);
            const std::size_t stop = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - buf) : n;
            const std::size_t take = std::min(stop - start, kMaxLineBytes - line.size());
            if (!nl) {
                line.append(buf + start, take);
                break;
            }
            // A line that began in this block is read where it lies.
            std::string_view whole(buf + start, take);
            if (!line.empty()) whole = line.append(buf + start, take);
            if (lookup.Line(whole)) return lookup.Found() ? std::move(lookup.Value()) : std::string(def);
            line.clear();
            start = stop + 1;
        }
        if (eof) {  // an unfinished last line still counts
            if (!line.empty()) lookup.Line(line);
            return lookup.Found() ? std::move(lookup.Value()) : std::string(def);
        }
    }
}

}  // namespace platform
