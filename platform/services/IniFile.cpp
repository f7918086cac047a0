#include "platform/services/IniFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Mount.h"
#include "platform/core/Stream.h"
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

// A file of a mounted image, read whole (within kMaxFileBytes) and handed out as a file would be.
struct HeldFile {
    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;
    std::ptrdiff_t Read(void* buffer, std::size_t size) {
        const std::size_t n = std::min(size, bytes.size() - at);
        if (n) std::memcpy(buffer, bytes.data() + at, n);
        at += n;
        return static_cast<std::ptrdiff_t>(n);
    }
};

// Reads into buf until it holds at least `least` bytes or the file ends (eof set); returns the
// count, or kReadFailed on an error.
template <class File>
std::size_t ReadAtLeast(File& file, char* buf, std::size_t size, std::size_t least, bool& eof) {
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

// Cuts text into lines at LF, handing each line's first kMaxLineBytes bytes to the lookup, so
// that a line reads the same wherever the blocks it arrives in end.
class Lines {
public:
    explicit Lines(Lookup& lookup) : lookup_(lookup) {}

    // True once the lookup has its answer.
    bool Feed(const char* text, std::size_t n) {
        std::size_t start = 0;
        while (start < n) {
            const void* nl = std::memchr(text + start, '\n', n - start);
            const std::size_t stop = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text) : n;
            const std::size_t take = std::min(stop - start, TIniFile::kMaxLineBytes - line_.size());
            if (!nl) {
                line_.append(text + start, take);
                break;
            }
            // A line that began in this block is read where it lies.
            std::string_view whole(text + start, take);
            if (!line_.empty()) whole = line_.append(text + start, take);
            if (lookup_.Line(whole)) return true;
            line_.clear();
            start = stop + 1;
        }
        return false;
    }
    // An unfinished last line still counts.
    void Finish() {
        if (!line_.empty()) lookup_.Line(line_);
    }

private:
    Lookup& lookup_;
    std::string line_;
};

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

// UTF-16 bytes in either order to UTF-8, block by block: a byte or a high surrogate left at a
// block's end waits for the next. An unpaired surrogate becomes U+FFFD.
class Utf16Decoder {
public:
    explicit Utf16Decoder(bool bigEndian) : bigEndian_(bigEndian) {}
    const std::string& Decode(const char* bytes, std::size_t n, bool last) {
        out_.clear();
        for (std::size_t i = 0; i < n; ++i) {
            if (!haveByte_) {
                byte_ = static_cast<std::uint8_t>(bytes[i]);
                haveByte_ = true;
                continue;
            }
            haveByte_ = false;
            const std::uint32_t second = static_cast<std::uint8_t>(bytes[i]);
            Unit(bigEndian_ ? byte_ << 8 | second : second << 8 | byte_);
        }
        if (last) {
            if (high_) AppendUtf8(out_, kReplacement);
            high_ = 0;
            if (haveByte_) AppendUtf8(out_, kReplacement);  // half a character
            haveByte_ = false;
        }
        return out_;
    }

private:
    static constexpr std::uint32_t kReplacement = 0xFFFD;
    void Unit(std::uint32_t u) {
        if (high_) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                AppendUtf8(out_, 0x10000 + ((high_ - 0xD800) << 10) + (u - 0xDC00));
                high_ = 0;
                return;
            }
            AppendUtf8(out_, kReplacement);
            high_ = 0;
        }
        if (u >= 0xD800 && u <= 0xDBFF)
            high_ = u;
        else
            AppendUtf8(out_, u >= 0xDC00 && u <= 0xDFFF ? kReplacement : u);
    }
    std::string out_;
    bool bigEndian_;
    std::uint32_t high_ = 0;
    std::uint32_t byte_ = 0;
    bool haveByte_ = false;
};

template <class File>
std::string Scan(File& file, std::string_view section, std::string_view key, std::string_view def) {
    Lookup lookup(section, key);
    Lines lines(lookup);
    // A file that begins with a UTF-16 byte order mark is text in UTF-16 (what the system editor
    // saves as "Unicode", or "Unicode big endian"); it is read as the same text in UTF-8.
    std::optional<Utf16Decoder> utf16;
    char buf[TIniFile::kReadBlockBytes];
    bool first = true;
    bool eof = false;
    for (;;) {
        // The first block holds the byte order mark whole, unless the file is shorter.
        const std::size_t n = ReadAtLeast(file, buf, sizeof buf, first ? 3 : 1, eof);
        if (n == kReadFailed) return std::string(def);  // an I/O error: no file to speak of
        std::size_t start = 0;
        if (first && n >= 3 && std::memcmp(buf, "\xEF\xBB\xBF", 3) == 0) start = 3;
        const bool little = first && n >= 2 && std::memcmp(buf, "\xFF\xFE", 2) == 0;
        const bool big = first && n >= 2 && std::memcmp(buf, "\xFE\xFF", 2) == 0;
        if (little || big) {
            utf16.emplace(big);
            start = 2;
        }
        first = false;
        bool answered;
        if (utf16) {
            const std::string& text = utf16->Decode(buf + start, n - start, eof);
            answered = lines.Feed(text.data(), text.size());
        } else {
            answered = lines.Feed(buf + start, n - start);
        }
        if (answered) break;
        if (eof) {
            lines.Finish();
            break;
        }
    }
    return lookup.Found() ? std::move(lookup.Value()) : std::string(def);
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    if (fileName_.empty()) return std::string(def);
    if (MountedAt(fileName_, nullptr)) {
        HeldFile held;
        try {
            held.bytes = ReadWholeFile(ResolveCaseInsensitive(fileName_));
        } catch (const Exception&) {
            return std::string(def);  // missing, no regular file, over the cap, unreadable
        }
        return Scan(held, section, key, def);
    }
    sys::FileReader file;
    if (!OpenForReading(file, fileName_)) return std::string(def);
    return Scan(file, section, key, def);
}

}  // namespace platform
