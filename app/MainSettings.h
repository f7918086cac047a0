#pragma once
#include <string>
#include <string_view>

#include "platform/backend/Backend.h"

namespace app {

struct Options;

// The main window's settings, kept for the user in "player.conf" of the user's config folder
// (platform::ConfigFile) as key=value lines: scale (0 for the largest that fits the screen, or
// 1 to kMaxScale), fullscreen and fill (true or false). A missing file gives the defaults; a
// damaged one the defaults for what cannot be read, with one line on standard error.
platform::DisplayOptions ReadWindowSettings();
// The settings a file's text gives; why (when given) says what could not be read, empty when
// all could.
platform::DisplayOptions WindowSettingsFromText(std::string_view text, std::string* why);
// Replaces the file; false (with one line on standard error) when it cannot be written.
bool WriteWindowSettings(const platform::DisplayOptions& settings);

// The options of this run: the remembered ones, with what the command line asks for this run
// only. --scale N asks for a window at scale N (unless --fullscreen is given too); --fullscreen
// starts fullscreen.
platform::DisplayOptions OptionsForRun(const platform::DisplayOptions& remembered, const Options& commandLine);

// Keeps what the user changes during a run: each change the window reports replaces that one
// setting of the remembered ones, and the file is written again. What the command line asked
// for this run only is not written unless the user changes it.
class WindowSettingsKeeper {
public:
    WindowSettingsKeeper(const platform::DisplayOptions& remembered, const platform::DisplayOptions& run)
        : remembered_(remembered), last_(run) {}
    void Chosen(const platform::DisplayOptions& chosen);
    const platform::DisplayOptions& Remembered() const { return remembered_; }

private:
    platform::DisplayOptions remembered_, last_;
};

// Reads the remembered settings, gives backend the options of this run and has it keep what
// the user changes.
void UseWindowSettings(platform::Backend& backend, const Options& commandLine);

}  // namespace app
