#pragma once
#include <string>

namespace launcher {

// What the program tells the launcher when it shows it.
struct LauncherStart {
    std::string program;      // the player's executable, started once per title
    int scale = 0;            // --scale for every title; 0: none
    bool fullScreen = false;  // --fullscreen for every title
    std::string sampleDir;    // the sample title installed with the program, or empty
};

// Whether the folder dir holds a title the player can play.
bool HoldsTitle(const std::string& dir);

// Shows the launcher on the application object the program has made (a Qt Widgets application,
// the display already open) and runs its loop until the window is closed; returns the exit
// status, 0. Its words follow the locale: Japanese where the user's language is Japanese,
// else English.
int RunLauncher(const LauncherStart& start);

}  // namespace launcher
