/*
 * Finds the program's settings files in the user's configuration folder, reads and replaces them
 * whole, and turns their text into key and value pairs and back. Read and Write work out the
 * folder afresh through UserConfigDir at each call, so a ConfigFile holds nothing but its name.
 * They report failures through Warn and hand back none or false. KeyValues knows nothing of files:
 * an owner can pass it the bytes from Read and give the text from Format to Write.
 */
#include "platform/services/ConfigFile.h"

#include <cassert>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/core/System.h"
#include "platform/services/ErrorLine.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// A variable's value when it is an absolute path (the base directory rules ignore relative ones).
std::optional<std::string> AbsoluteFromEnv(const char* name) {
    const char* v = std::getenv(name);
    // An empty variable fails here too, as its first character is the terminator, so it counts as
    // unset.
    if (!v || v[0] != '/') return std::nullopt;
    // Trailing slashes go but a lone "/" stays, which is why the callers look at the last
    // character before adding a separator: HOME "/" gives "/.config/orvantis/".
    std::string s = v;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// Makes dir and its missing parents; the ones made here are the user's alone (0700).
bool MakeFolders(const fs::path& dir, std::string& reason) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    fs::path made;
    for (const fs::path& part : dir) {
        made /= part;
        if (fs::is_directory(made, ec)) continue;
        // Creation also reports false when another process has made the folder since the check
        // above; the second look accepts that case.
        if (!fs::create_directory(made, ec) && !fs::is_directory(made)) {
            reason = ec ? ec.message() : "not a folder";
            return false;
        }
        // Folders that were already there never get here, so their permissions stay as the user
        // set them. A failure to set the mode is ignored.
        fs::permissions(made, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    return true;
}

bool IsKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

// A carriage return is dropped only at the end, which lets CR LF lines parse like LF ones.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool ValidKey(std::string_view key) {
    if (key.empty()) return false;
    for (char c : key)
        if (!IsKeyChar(c)) return false;
    return true;
}

}  // namespace

std::string UserConfigDir() {
    if (const auto xdg = AbsoluteFromEnv("XDG_CONFIG_HOME"))
        return *xdg + (xdg->back() == '/' ? "" : "/") + "orvantis/";
    if (const auto home = AbsoluteFromEnv("HOME"))
        return *home + (home->back() == '/' ? "" : "/") + ".config/orvantis/";
    return {};
}

ConfigFile::ConfigFile(std::string name) : name_(std::move(name)) {
    // The name is appended to the folder as it is, so it must not lead out of it.
    assert(!name_.empty() && name_ != "." && name_ != ".." && name_.find('/') == std::string::npos);
}

std::string ConfigFile::Path() const {
    const std::string dir = UserConfigDir();
    return dir.empty() ? std::string() : dir + name_;
}

void ConfigFile::Warn(const std::string& why) const {
    const std::string path = Path();
    WriteErrorLine("settings file \"" + (path.empty() ? name_ : path) + "\": " + why);
}

std::optional<std::string> ConfigFile::Read(std::size_t maxBytes) const {
    const std::string path = Path();
    if (path.empty()) return std::nullopt;
    sys::FileReader file;
    if (!file.Open(path)) {
        switch (file.Refused()) {
            case sys::FileReader::Refusal::NotFound: return std::nullopt;
            case sys::FileReader::Refusal::Folder: Warn("is a folder; defaults used"); break;
            case sys::FileReader::Refusal::NotRegular: Warn("is not a regular file; defaults used"); break;
            default: Warn("cannot be opened (" + file.Reason() + "); defaults used"); break;
        }
        return std::nullopt;
    }
    std::string bytes;
    char chunk[16384];
    for (;;) {
        const std::ptrdiff_t n = file.Read(chunk, sizeof chunk);
        if (n < 0) {
            Warn("cannot be read (" + file.Reason() + "); defaults used");
            return std::nullopt;
        }
        if (n == 0) break;
        // Checked before appending, so bytes never outgrows the limit; a file of exactly maxBytes
        // still passes.
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            Warn("is larger than " + std::to_string(maxBytes) + " bytes; defaults used");
            return std::nullopt;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
}

bool ConfigFile::Write(std::string_view bytes) const {
    const std::string dir = UserConfigDir();
    if (dir.empty()) {
        Warn("not saved: neither XDG_CONFIG_HOME nor HOME names a folder");
        return false;
    }
    std::string reason;
    if (!MakeFolders(dir, reason)) {
        Warn("not saved: cannot make the folder (" + reason + ")");
        return false;
    }
    if (!sys::ReplaceFileDurably(dir + name_, bytes, reason)) {
        Warn("not saved (" + reason + ")");
        return false;
    }
    return true;
}

KeyValues KeyValues::Parse(std::string_view text) {
    KeyValues kv;
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        const std::string_view t = Trim(line);
        if (t.empty() || t.front() == '#') continue;
        const std::size_t eq = t.find('=');
        // The first '=' parts key from value, so "a=b=c" sets a to "b=c", and "a=" sets an empty
        // value.
        const std::string_view key = eq == std::string_view::npos ? t : Trim(t.substr(0, eq));
        // A NUL has to be caught here, because Set would quietly turn it into a space.
        if (eq == std::string_view::npos || !ValidKey(key) || t.find('\0') != std::string_view::npos) {
            if (kv.firstBadLine_ == 0) kv.firstBadLine_ = number;
            continue;
        }
        kv.Set(std::string(key), std::string(Trim(t.substr(eq + 1))));
    }
    return kv;
}

std::string KeyValues::Format() const {
    std::string text;
    for (const auto& [key, value] : entries_) text.append(key).append("=").append(value).append("\n");
    return text;
}

std::optional<std::string> KeyValues::Get(std::string_view key) const {
    for (const auto& [k, v] : entries_)
        if (k == key) return v;
    return std::nullopt;
}

void KeyValues::Set(const std::string& key, std::string value) {
    assert(ValidKey(key));
    // As the text format would give it back: one line, no NUL, no spaces around it.
    for (char& c : value)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    value = std::string(Trim(value));
    // A known key keeps its place and takes the new value. This keeps keys unique, makes later
    // lines win in Parse, and lets Get stop at its first match.
    for (auto& [k, v] : entries_)
        if (k == key) {
            v = std::move(value);
            return;
        }
    entries_.emplace_back(key, std::move(value));
}

}  // namespace platform
