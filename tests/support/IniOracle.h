#pragma once
// The INI reader's documented rules applied to a whole file held in memory, line by line: the
// oracle the real reader (which reads in blocks and stops early) must agree with. Shared by the
// unit tests and the INI fuzz target.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/services/IniFile.h"

namespace inioracle {

inline std::string TrimBlanks(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

inline std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

inline void PutUtf8(std::string& out, std::uint32_t c) {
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

// The file's text as the rules read it: after a UTF-16 byte order mark (either order) the code
// units as UTF-8 (an unpaired surrogate, or a lone last byte, as U+FFFD); after a UTF-8 mark the
// bytes that follow it; otherwise the bytes.
inline std::string AsText(std::string_view file) {
    if (file.starts_with("\xEF\xBB\xBF")) return std::string(file.substr(3));
    const bool big = file.starts_with("\xFE\xFF");
    if (!big && !file.starts_with("\xFF\xFE")) return std::string(file);
    std::string out;
    const std::size_t units = (file.size() - 2) / 2;
    const auto unit = [&](std::size_t i) {
        const std::uint32_t first = static_cast<std::uint8_t>(file[2 + 2 * i]);
        const std::uint32_t second = static_cast<std::uint8_t>(file[3 + 2 * i]);
        return big ? first << 8 | second : second << 8 | first;
    };
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            PutUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else {
            PutUtf8(out, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
        }
    }
    if ((file.size() - 2) % 2) PutUtf8(out, 0xFFFD);
    return out;
}

inline std::string WholeFileReading(std::string_view file, std::string_view section, std::string_view key,
                                    std::string_view def) {
    const std::string whole = AsText(file);
    const std::string_view text = whole;
    const std::string wantSection = LowerAscii(std::string(section)), wantKey = LowerAscii(std::string(key));
    bool inSection = false;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        const std::string line = TrimBlanks(text.substr(pos, std::min(nl - pos, platform::TIniFile::kMaxLineBytes)));
        pos = nl + 1;
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            if (inSection) break;
            const std::size_t close = line.find(']');
            const std::string name = TrimBlanks(line.substr(1, close == std::string::npos ? close : close - 1));
            inSection = LowerAscii(name) == wantSection;
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos || LowerAscii(TrimBlanks(line.substr(0, eq))) != wantKey) continue;
        std::string value = TrimBlanks(line.substr(eq + 1));
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        return value.substr(0, platform::TIniFile::kMaxValueBytes);
    }
    return std::string(def);
}

}  // namespace inioracle
