// libFuzzer target: TIniFile::ReadString must give what the whole-file reading of the documented
// rules gives, for the sections and keys the file itself names; a difference aborts.
//
// Input: two bytes (little-endian) of padding length, then the file's text. The padding is that
// many bytes of comment lines put at the start (after a byte order mark, if the text begins with
// one; in UTF-16 after a UTF-16 one), so that any line can be moved across the reader's block
// boundaries. In the text, the bytes 0x01 C N stand for (N + 1) * 32 copies of C, so that short
// inputs make lines of any length.
#include <fcntl.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/IniFile.h"
#include "tests/support/IniOracle.h"

using platform::TIniFile;

namespace {

constexpr std::size_t kMaxPadding = 2 * TIniFile::kReadBlockBytes;
// Files stay a few blocks long: what goes wrong at one boundary goes wrong at the next.
constexpr std::size_t kMaxText = 5 * TIniFile::kReadBlockBytes;
// Enough names to mix sections and keys without making each input slow.
constexpr std::size_t kMaxNames = 4;

std::string filePath;

void RemoveFile() { ::unlink(filePath.c_str()); }

std::string Padding(std::size_t n) {
    std::string s;
    while (n > 0) {
        const std::size_t len = n < 100 ? n : 100;
        if (len > 1) s.append(";").append(len - 2, 'c');
        s.append("\n");
        n -= len;
    }
    return s;
}

std::string Expand(const std::uint8_t* data, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size && text.size() < kMaxText; ++i) {
        if (data[i] == 0x01 && i + 2 < size) {
            text.append((std::size_t{data[i + 2]} + 1) * 32, static_cast<char>(data[i + 1]));
            i += 2;
        } else {
            text.push_back(static_cast<char>(data[i]));
        }
    }
    if (text.size() > kMaxText) text.resize(kMaxText);
    return text;
}

void AddName(std::vector<std::string>& names, std::string name) {
    if (names.size() >= kMaxNames || name.size() > 64) return;
    for (const std::string& n : names)
        if (inioracle::LowerAscii(n) == inioracle::LowerAscii(name)) return;
    names.push_back(std::move(name));
}

// Names as the lines give them, read from whole lines: a name beyond the line cap must not be
// found, and asking for it shows whether the reader cuts the line.
void CollectNames(std::string_view text, std::vector<std::string>& sections, std::vector<std::string>& keys) {
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        const std::string line = inioracle::TrimBlanks(text.substr(pos, nl - pos));
        pos = nl + 1;
        if (line.empty()) continue;
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            AddName(sections, inioracle::TrimBlanks(line.substr(1, close == std::string::npos ? close : close - 1)));
        } else if (const std::size_t eq = line.find('='); eq != std::string::npos) {
            AddName(keys, inioracle::TrimBlanks(line.substr(0, eq)));
        }
    }
}

std::string SwapCase(std::string s) {
    for (char& c : s)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) c = static_cast<char>(c ^ 0x20);
    return s;
}

void WriteFile(const std::string& text) {
    const int fd = ::open(filePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A memory file system where there is one: the file is rewritten for every input.
    const std::filesystem::path dir =
        ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path();
    filePath = (dir / ("orv-fuzz-ini-" + std::to_string(::getpid()) + ".ini")).string();
    std::atexit(RemoveFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t padding = (data[0] | std::size_t{data[1]} << 8) % (kMaxPadding + 1);
    std::string text = Expand(data + 2, size - 2);
    const bool big = text.starts_with("\xFE\xFF");
    if (big || text.starts_with("\xFF\xFE")) {
        // A UTF-16 file: the padding in UTF-16 too, after the mark.
        std::string wide;
        for (char c : Padding(padding)) big ? wide.append({'\0', c}) : wide.append({c, '\0'});
        text.insert(2, wide);
    } else {
        text.insert(text.starts_with("\xEF\xBB\xBF") ? 3 : 0, Padding(padding));
    }
    WriteFile(text);

    std::vector<std::string> sections, keys;
    CollectNames(inioracle::AsText(text), sections, keys);
    if (!sections.empty()) sections.push_back(SwapCase(sections.front()));
    if (!keys.empty()) keys.push_back(SwapCase(keys.back()));
    sections.push_back("");
    const TIniFile ini(filePath);
    for (const std::string& section : sections) {
        for (const std::string& key : keys) {
            const std::string got = ini.ReadString(section, key, "\x01");
            const std::string want = inioracle::WholeFileReading(text, section, key, "\x01");
            if (got != want) {
                std::fprintf(stderr,
                             "[%s] %s: the reader gives \"%.60s\" (%zu bytes), the whole file \"%.60s\" (%zu bytes)\n",
                             section.c_str(), key.c_str(), got.c_str(), got.size(), want.c_str(), want.size());
                std::abort();
            }
        }
    }
    return 0;
}
