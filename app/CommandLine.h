#pragma once
#include <optional>
#include <string>
#include <vector>

namespace app {

// What the player's command line asks for.
struct Options {
    std::optional<std::string> title;      // TITLE as given; none: the title beside the program
    std::optional<std::string> subfolder;  // SUBFOLDER as given: the title's folder inside TITLE
    bool help = false;
    bool version = false;
    int scale = 0;  // --scale N, 1..kMaxScale; 0: the largest that fits the screen
    bool fullScreen = false;
};

inline constexpr int kMaxScale = 16;

struct CommandLine {
    Options options;
    // One line naming what is wrong, without the program's name; empty when the line is good.
    std::string error;
};

// Reads the arguments after the program's name: options first or anywhere, "--" ends them,
// one TITLE and one SUBFOLDER at most. Looks at no file: what TITLE is, the caller finds out.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The texts of --help and --version, each ending in a line break.
std::string UsageText();
std::string VersionText();

}  // namespace app
