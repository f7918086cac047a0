#pragma once
// A GIF file as the player's reader finds it, for the gif-* commands: no control, no timer.
#include <cstdint>
#include <string>
#include <vector>

#include "gif/GIFImage.h"
#include "gif/reader/GifReader.h"
#include "platform/core/Stream.h"
#include "platform/services/Folders.h"

namespace tools {

struct GifFile {
    gif::GifReader reader;
    gif::DecodedImage image;
    std::uint8_t lastError = gif::geNone;          // what the player's component would record
    gif::ReadStatus status = gif::ReadStatus::Ok;  // the reader's own word for it, once read
    bool Loaded() const { return lastError == gif::geNone; }
};

// Reads path into gif, the name matched ignoring case as the player matches a title's names.
// A missing name or a folder: geFileNotFound. A file that cannot be opened or read raises the
// toolkit's file error.
inline void ReadGifFile(const std::string& path, GifFile& gif) {
    const std::string name = platform::ResolveCaseInsensitive(path);
    if (!platform::FileExists(name)) {
        gif.lastError = gif::geFileNotFound;
        return;
    }
    const std::vector<std::uint8_t> bytes = platform::ReadWholeFile(name);
    gif.status = gif.reader.Read(bytes, gif.image);
    gif.lastError = gif::LastErrorOf(gif.status);
}

}  // namespace tools
