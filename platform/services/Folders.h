#pragma once
#include <string>

namespace platform {

// Full path of the running executable, as the system tells it.
std::string ExeName();
// The executable's folder, ending in '/'.
std::string ExeDir();

// The folder a title is read from in place of the executable's folder, ending in '/'; empty
// (the default) when the title sits beside the executable. Set once at start.
const std::string& TitleDir();
void SetTitleDir(const std::string& dir);
// TitleDir() when one is set, else ExeDir(): where the data folder, the INI file and the
// title's own system folder are looked for.
std::string ApplicationDir();

// The "Windows folder" and "system folder" of the original platform, as settings: the
// environment variables ORVANTIS_WINDOWS_DIR and ORVANTIS_SYSTEM_DIR, else /etc/orvantis and
// /usr/share/orvantis/system. No trailing '/'.
std::string WindowsDir();
std::string SystemDir();

// Titles come from media with case-insensitive names, folders and files alike: path itself
// when it exists; else, below the deepest folder of path that exists as written, each further
// component is the entry of its folder that matches it ignoring ASCII case (the first in sorted
// order if several do, the exact name if present). Components that match nothing are kept as
// written, so the result names what is missing. A trailing '/' is kept. A path inside a mounted
// image (core/Mount.h) is matched by the image's own rules.
std::string ResolveCaseInsensitive(const std::string& path);

}  // namespace platform
