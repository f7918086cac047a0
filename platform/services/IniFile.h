#pragma once
#include <string>
#include <string_view>

namespace platform {

// Reads keys from one INI file by the private-profile rules:
// - the file is split into lines at LF; a CR before the LF is a blank like any other, and a
//   UTF-8 byte order mark at the start of the file is skipped;
// - a file that begins with a UTF-16 byte order mark (little- or big-endian) is UTF-16 text: it
//   is read as the same text in UTF-8 (so names and values are UTF-8, and lengths count UTF-8 bytes); an
//   unpaired surrogate or a lone last byte reads as U+FFFD. Any other file is read as bytes;
// - a line longer than kMaxLineBytes bytes (its LF not counted) is read as its first
//   kMaxLineBytes bytes and the rest of it is dropped, wherever it lies in the file;
// - "[Section]" lines open sections, "Key=Value" lines give keys; section and key names match
//   ignoring ASCII case, and the first matching section, then the first matching key in it, wins;
// - names and values have their surrounding blanks (space, tab, CR) trimmed; lines beginning
//   with ';' are comments;
// - a trimmed value enclosed in one pair of matching double or single quotes loses that pair
//   (the blanks inside stay); it is then returned with at most kMaxValueBytes bytes.
// Each read opens the file afresh, so edits between reads take effect. A missing or unreadable
// file, section or key gives the default text; nothing is an error. Only a regular file is read
// (OpenRegularFile): a FIFO, a folder or a device at the name is a missing file. A name without
// a folder is looked for in the current directory. A missing file is also looked up ignoring
// case in its folder, as titles come from media with case-insensitive names. A file inside a
// mounted image (core/Mount.h) is read whole, within kMaxFileBytes, by the image's rules.
class TIniFile {
public:
    static constexpr std::size_t kMaxValueBytes = 1023;
    // Lines longer than this are cut here before parsing (no sane INI line comes near it).
    static constexpr std::size_t kMaxLineBytes = 4096;
    // The file is read in blocks of this size; no reading depends on where they end.
    static constexpr std::size_t kReadBlockBytes = 16384;

    explicit TIniFile(std::string fileName);
    const std::string& FileName() const { return fileName_; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;

private:
    std::string fileName_;
};

}  // namespace platform
