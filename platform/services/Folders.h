#pragma once
#include <string>

namespace platform {

// Full path of the running executable (from /proc/self/exe).
std::string ExeName();
// The executable's folder, ending in '/'.
std::string ExeDir();

// The "Windows folder" and "system folder" of the original platform, as settings: the
// environment variables ORVANTIS_WINDOWS_DIR and ORVANTIS_SYSTEM_DIR, else /etc/orvantis and
// /usr/share/orvantis/system. No trailing '/'.
std::string WindowsDir();
std::string SystemDir();

// Titles come from media with case-insensitive names: path itself when it exists, else the one
// entry of its folder whose name matches the last component ignoring ASCII case (the first in
// sorted order if several do), else path unchanged. Only the last component is matched.
std::string ResolveCaseInsensitive(const std::string& path);

}  // namespace platform
