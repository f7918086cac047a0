/*
 * Checks app::ParseCommandLine against a table of argument lists, and the texts of UsageText and
 * VersionText by their start, end and key words. Each row goes through the parser once and is
 * compared field by field with the expected options, or by its error message alone when one comes
 * back. The rows do not depend on each other.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

struct Case {
    std::vector<std::string> args;
    // nullopt means no title was given, which is not the same as an empty one: {""} expects "".
    std::optional<std::string> title;
    bool help;
    bool version;
    const char* error;  // empty: the line is good
    // The last three have defaults, so a row is written only as far as it needs: "--scale=16"
    // stops at 16, while a sub-folder forces scale and fullScreen to be spelled out before it.
    int scale = 0;
    bool fullScreen = false;
    std::optional<std::string> subfolder = std::nullopt;
};

// Brackets keep arguments apart in a failure trace: {"a b"} prints [a b], {"a", "b"} prints
// [a][b], and an empty argument still shows as [].
std::string Joined(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) s += "[" + a + "]";
    return s;
}

}  // namespace

TEST(CommandLine, ParsesOptionsAndOneTitle) {
    // Scale is tried at both ends of its range and just outside: 1 and 16 pass, 0 and 17 fail, and
    // "2x" shows that a number with trailing text is refused. A good row without --scale expects
    // 0, which the option itself cannot give.
    const Case cases[] = {
        {{}, std::nullopt, false, false, ""},
        {{"/media/cdrom"}, "/media/cdrom", false, false, ""},
        {{"--help"}, std::nullopt, true, false, ""},
        {{"-h"}, std::nullopt, true, false, ""},
        {{"--version"}, std::nullopt, false, true, ""},
        {{"title", "--help"}, "title", true, false, ""},  // options anywhere
        {{"-"}, "-", false, false, ""},                   // a folder named "-"
        {{"--", "--help"}, "--help", false, false, ""},   // "--" ends the options
        {{"--", "a", "--version"}, "a", false, false, "", 0, false, "--version"},
        {{"disc.iso", "--fullscreen", "GAME"}, "disc.iso", false, false, "", 0, true, "GAME"},
        {{"--frobnicate"}, std::nullopt, false, false, "unknown option \"--frobnicate\" (see orvantis --help)"},
        {{"-x", "title"}, std::nullopt, false, false, "unknown option \"-x\" (see orvantis --help)"},
        {{"--help=yes"}, std::nullopt, false, false, "unknown option \"--help=yes\" (see orvantis --help)"},
        {{"a", "b", "c"},
         "a",
         false,
         false,
         "one title and one sub-folder at most, but \"a\", \"b\" and \"c\" given (see orvantis --help)"},
        {{""}, "", false, false, ""},  // given, though empty: the folder check refuses it
        {{"--scale", "2", "disc"}, "disc", false, false, "", 2},
        {{"--scale=16"}, std::nullopt, false, false, "", 16},
        {{"--fullscreen", "--scale=1"}, std::nullopt, false, false, "", 1, true},
        {{"--scale"}, std::nullopt, false, false, "--scale takes a whole number from 1 to 16 (see orvantis --help)"},
        {{"--scale", "0"},
         std::nullopt,
         false,
         false,
         "--scale takes a whole number from 1 to 16 (see orvantis --help)"},
        {{"--scale=17"}, std::nullopt, false, false, "--scale takes a whole number from 1 to 16 (see orvantis --help)"},
        {{"--scale", "2x"},
         std::nullopt,
         false,
         false,
         "--scale takes a whole number from 1 to 16 (see orvantis --help)"},
        {{"--", "--scale"}, "--scale", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const app::CommandLine line = app::ParseCommandLine(c.args);
        EXPECT_EQ(line.error, c.error);
        // After a refusal only the message counts; the other columns of that row are not compared.
        if (!line.error.empty()) continue;
        EXPECT_EQ(line.options.title, c.title);
        EXPECT_EQ(line.options.help, c.help);
        EXPECT_EQ(line.options.version, c.version);
        EXPECT_EQ(line.options.scale, c.scale);
        EXPECT_EQ(line.options.fullScreen, c.fullScreen);
        EXPECT_EQ(line.options.subfolder, c.subfolder);
    }
}

TEST(CommandLine, HelpNamesTheTitleArgumentAndEveryOption) {
    const std::string usage = app::UsageText();
    // rfind with start 0 can match only at the front, so this is a starts-with test.
    EXPECT_EQ(usage.rfind("Usage: orvantis [OPTION]... [TITLE [SUBFOLDER]]\n", 0), 0u);
    for (const char* word : {"--help", "--version", "--scale", "--fullscreen", "Data", "CLICKWAV.DAT",
                             "ORVANTIS_SYSTEM_DIR", ".iso", ".cue", ".bin", ".zip", ".7z", ".tar", "SUBFOLDER"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    EXPECT_EQ(usage.back(), '\n');
    EXPECT_EQ(app::VersionText().rfind("orvantis ", 0), 0u);
    EXPECT_EQ(app::VersionText().back(), '\n');
}
