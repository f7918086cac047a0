#pragma once
// The INI reader's documented rules applied to a whole file held in memory, line by line: the
// oracle the real reader (which reads in blocks and stops early) must agree with. Shared by the
// unit tests and the INI fuzz target.
#include <algorithm>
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

inline std::string WholeFileReading(std::string_view text, std::string_view section, std::string_view key,
                                    std::string_view def) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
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
