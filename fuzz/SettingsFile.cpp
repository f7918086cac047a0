// libFuzzer target: a user's settings file (key=value lines) as the player reads it. Reading
// never fails whatever the bytes; what it keeps, written out and read again, is the same and
// has no bad line; the player's window settings stay within their ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/CommandLine.h"
#include "app/MainSettings.h"
#include "platform/services/ConfigFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const platform::KeyValues kv = platform::KeyValues::Parse(text);
    const std::string formatted = kv.Format();
    const platform::KeyValues again = platform::KeyValues::Parse(formatted);
    if (again.Format() != formatted || again.FirstBadLine() != 0) std::abort();
    const platform::DisplayOptions o = app::WindowSettingsFromText(text, nullptr);
    if (o.scale < 0 || o.scale > app::kMaxScale) std::abort();
    return 0;
}
