#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The user's folder of the program's own settings files, ending in '/':
// $XDG_CONFIG_HOME/orvantis/ when that variable holds an absolute path, else
// $HOME/.config/orvantis/ when HOME does; empty when neither does (nothing is read or written
// then). Looked up at each call, so tests and child processes may point it elsewhere.
std::string UserConfigDir();

// The largest settings file read, unless its owner says otherwise.
inline constexpr std::size_t kMaxConfigBytes = std::size_t{1} << 20;

// One settings file in the user's config folder. Each user of the service owns one file, named
// by it, and its format; the service reads and writes bytes. Nothing here throws or ends the
// program: every failure is one line on standard error and the owner goes on with defaults.
class ConfigFile {
public:
    // name: a plain file name ("player.conf"): no '/', not "." or "..".
    explicit ConfigFile(std::string name);

    // The file's full path; empty when there is no config folder.
    std::string Path() const;

    // The file's bytes. None when it is missing (silently: a first run has none), or when it
    // cannot be read, is no regular file or holds more than maxBytes (one line each, naming the
    // file and why).
    std::optional<std::string> Read(std::size_t maxBytes = kMaxConfigBytes) const;

    // Replaces the file with bytes atomically: a crash at any moment leaves the old file or the
    // new one, whole. Makes the config folder (mode 0700) when it is missing. False, with one line,
    // when it cannot; the old file is then as it was.
    bool Write(std::string_view bytes) const;

    // One line on standard error about this file: "settings file "PATH": why; ...". For the owner's
    // parser, when the bytes make no sense.
    void Warn(const std::string& why) const;

private:
    std::string name_;
};

// A tiny text format for settings: one "key=value" a line; blank lines and lines starting with
// '#' are skipped; spaces around keys and values are dropped; line ends LF or CR LF. A key is
// letters, digits, '-', '_' and '.'. Later lines win over earlier ones with the same key.
class KeyValues {
public:
    // Reads text. A line that is not "key=value", or holds a NUL byte, is left out; the first
    // one's number (from 1) is kept in FirstBadLine.
    static KeyValues Parse(std::string_view text);
    // "key=value" lines in the order the keys were first set, each ending in LF.
    std::string Format() const;

    // The value of key, or none.
    std::optional<std::string> Get(std::string_view key) const;
    // Sets key (a valid key) to value as the format gives it back: CR, LF and NUL become spaces,
    // spaces and tabs around it go.
    void Set(const std::string& key, std::string value);
    // 0 when every line made sense.
    int FirstBadLine() const { return firstBadLine_; }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
    int firstBadLine_ = 0;
};

}  // namespace platform
