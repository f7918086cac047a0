/*
 * Carries the window's scale, full screen and fill from one run to the next in a small key=value
 * file. UseWindowSettings joins the parts: it reads the file, lays the command line over it, hands
 * the result to the backend and registers a handler that writes later choices back. The remembered
 * values and those of the current run are kept apart, so a command-line option does not reach the
 * file by itself.
 */
#include "app/MainSettings.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "platform/services/ConfigFile.h"

namespace app {

using platform::DisplayOptions;

namespace {

constexpr const char* kFileName = "player.conf";
// Ample for three settings; a larger file is no settings file of ours.
constexpr std::size_t kMaxBytes = 64 * 1024;

// Accepts these lower-case spellings only; on anything else out keeps its value, so the caller's
// default stands.
bool ReadFlag(const std::string& text, bool& out) {
    if (text == "true" || text == "yes" || text == "1") {
        out = true;
        return true;
    }
    if (text == "false" || text == "no" || text == "0") {
        out = false;
        return true;
    }
    return false;
}

// Three digits at most keep atoi from overflowing. Unlike --scale, 0 is accepted here, as the
// largest that fits; "17" and "-1" are refused and leave out untouched.
bool ReadScale(const std::string& text, int& out) {
    if (text.empty() || text.size() > 3) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const int n = std::atoi(text.c_str());
    if (n > kMaxScale) return false;
    out = n;
    return true;
}

}  // namespace

// Each setting is judged alone: "scale=99" with "fill=true" keeps the default scale and still
// takes the fill.
DisplayOptions WindowSettingsFromText(std::string_view text, std::string* why) {
    DisplayOptions settings;
    const platform::KeyValues kv = platform::KeyValues::Parse(text);
    std::string bad;
    if (kv.FirstBadLine() != 0) bad = "line " + std::to_string(kv.FirstBadLine()) + " is no \"key=value\"";
    // Keeps the first complaint only, and a malformed line, noted above, comes before any bad
    // value.
    auto note = [&bad](const std::string& what) {
        if (bad.empty()) bad = what;
    };
    if (const auto v = kv.Get("scale"); v && !ReadScale(*v, settings.scale))
        note("scale \"" + *v + "\" is not 0 to " + std::to_string(kMaxScale));
    if (const auto v = kv.Get("fullscreen"); v && !ReadFlag(*v, settings.fullScreen))
        note("fullscreen \"" + *v + "\" is not true or false");
    if (const auto v = kv.Get("fill"); v && !ReadFlag(*v, settings.fill))
        note("fill \"" + *v + "\" is not true or false");
    if (why) *why = bad;
    return settings;
}

DisplayOptions ReadWindowSettings() {
    const platform::ConfigFile file(kFileName);
    const std::optional<std::string> bytes = file.Read(kMaxBytes);
    if (!bytes) return {};
    std::string why;
    const DisplayOptions settings = WindowSettingsFromText(*bytes, &why);
    if (!why.empty()) file.Warn(why + "; defaults used for what cannot be read");
    return settings;
}

bool WriteWindowSettings(const DisplayOptions& settings) {
    platform::KeyValues kv;
    kv.Set("scale", std::to_string(settings.scale));
    kv.Set("fullscreen", settings.fullScreen ? "true" : "false");
    kv.Set("fill", settings.fill ? "true" : "false");
    return platform::ConfigFile(kFileName).Write(
        "# The player's window as it was left: scale (0: the largest that fits), fullscreen,\n"
        "# and fill (the fullscreen picture as large as the screen allows).\n" +
        kv.Format());
}

DisplayOptions OptionsForRun(const DisplayOptions& remembered, const Options& commandLine) {
    DisplayOptions run = remembered;
    // 0 means no --scale was given. A given scale also drops a remembered full screen, so
    // remembered full screen with --scale 2 starts as a window. --fullscreen is applied afterwards
    // and wins when both are given.
    if (commandLine.scale > 0) {
        run.scale = commandLine.scale;
        run.fullScreen = false;
    }
    if (commandLine.fullScreen) run.fullScreen = true;
    return run;
}

// Only a setting that differs from last_ is remembered. With scale 3 in last_ and 0 in
// remembered_, switching to full screen at scale 3 stores full screen and leaves the remembered
// scale at 0. last_ must be updated after the comparisons, or no change would be seen.
void WindowSettingsKeeper::Chosen(const DisplayOptions& chosen) {
    if (chosen.scale != last_.scale) remembered_.scale = chosen.scale;
    if (chosen.fullScreen != last_.fullScreen) remembered_.fullScreen = chosen.fullScreen;
    if (chosen.fill != last_.fill) remembered_.fill = chosen.fill;
    last_ = chosen;
    WriteWindowSettings(remembered_);
}

void UseWindowSettings(platform::Backend& backend, const Options& commandLine) {
    const DisplayOptions remembered = ReadWindowSettings();
    const DisplayOptions run = OptionsForRun(remembered, commandLine);
    backend.SetDisplayOptions(run);
    // The handler's copy of the shared pointer keeps the keeper alive after this function returns.
    auto keeper = std::make_shared<WindowSettingsKeeper>(remembered, run);
    backend.SetDisplayChosenHandler([keeper](const DisplayOptions& chosen) { keeper->Chosen(chosen); });
}

}  // namespace app
