#pragma once
// Disc images and archives made by the tests themselves with libarchive's writers, and a raw
// track with its CUE sheet wrapped around an ISO's sectors.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace titleimages {

namespace fs = std::filesystem;

// One entry to write: a regular file (bytes), a folder (name ending in '/'), a symbolic link
// (link set) or a hard link to an earlier file (hardLink set).
struct Entry {
    Entry(std::string name_, std::string bytes_ = {}, std::string link_ = {}, std::string hardLink_ = {})
        : name(std::move(name_)), bytes(std::move(bytes_)), link(std::move(link_)), hardLink(std::move(hardLink_)) {}
    std::string name;
    std::string bytes;
    std::string link;
    std::string hardLink;
};

// The container formats libarchive writes: "iso9660", "zip", "7zip", "ustar".
struct Writer {
    Writer(std::string format_, std::string options_ = {}, bool gzip_ = false)
        : format(std::move(format_)), options(std::move(options_)), gzip(gzip_) {}
    std::string format;
    std::string options;  // libarchive's writer options, e.g. "!rockridge,!joliet,iso-level=1"
    bool gzip;
};

// Writes entries as one image or archive at path; false (the writer's error on stderr) on error.
bool WriteImage(const fs::path& path, const Writer& writer, const std::vector<Entry>& entries);

// The sample title built by the build, as entries under prefix ("" or "GAME/"): the data folder
// with its six screens and every page, the INI and the click sound.
std::vector<Entry> SampleTitle(const std::string& prefix = {});

// Writes an ISO's 2048-byte sectors as raw sectors of a .bin (MODE1/2352, or MODE2/2352 form 1
// when mode2), the sector headers filled in, then optionally audio sectors after them, and the
// CUE sheet naming it. The sheet names the .bin by its file name.
void WrapRaw(const fs::path& iso, const fs::path& bin, const fs::path& cue, bool mode2 = false, int audioSectors = 0);

std::string ReadAll(const fs::path& path);
void WriteAll(const fs::path& path, const std::string& bytes);

}  // namespace titleimages
