#pragma once
#include <cstdint>
#include <string>

#include "platform/services/TitleSource.h"

// The image and archive kinds of title source, over libarchive (OpenTitle's side for files).
namespace platform {

// Opens the file at path (absolute, as messages name it) as a disc image or archive title, by
// OpenTitle's rules for files.
OpenedTitle OpenImageTitle(const std::string& path, const std::string& subfolder);

// Bytes of the image's file read so far through source (its track file's for a CUE sheet),
// whatever thread read them; 0 for a folder. For measuring what opening and reading cost.
std::uint64_t ImageBytesRead(const TitleSource& source);

}  // namespace platform
