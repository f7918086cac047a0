/*
 * Turns the argument list into an Options record in one pass from left to right, and supplies the
 * texts behind --help and --version. The parser prints nothing and does not exit: the first
 * mistake ends the pass and comes back as a line in error, beside whatever options were set before
 * it. The caller therefore has to look at error before acting on options.
 */
#include "app/CommandLine.h"

#include <cstdlib>

namespace app {

namespace {
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }
}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    Options& o = line.options;
    // Fills error in line itself and returns a copy of it, so "return fail(...)" is all a check
    // needs.
    auto fail = [&line](std::string why) {
        line.error = std::move(why) + " (see orvantis --help)";
        return line;
    };
    // Once "--" has been seen, every later argument is a name: "-- -x" gives the title "-x", and a
    // second "--" is a title too.
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" is a folder name like any other.
        if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            if (a == "--")
                optionsEnded = true;
            else if (a == "-h" || a == "--help")
                o.help = true;
            else if (a == "--version")
                o.version = true;
            else if (a == "--fullscreen")
                o.fullScreen = true;
            else if (a == "--scale" || a.rfind("--scale=", 0) == 0) {
                // "--scale=4" carries its value from index 8 on, the length of "--scale=".
                // "--scale 4" takes the next argument whatever it looks like, and advancing i
                // keeps that argument from being read again as a title. With nothing after it,
                // value stays empty and is refused below.
                std::string value;
                if (a != "--scale")
                    value = a.substr(8);
                else if (i + 1 < args.size())
                    value = args[++i];
                char* end = nullptr;
                const long n = std::strtol(value.c_str(), &end, 10);
                // strtol stops at the first character it cannot use, so "4x" leaves end on the x.
                // An empty value needs its own test, since end then rests on the terminator as it
                // does after a good number. A number too large for long comes back as the largest
                // long and fails the range test, which also makes the cast to int exact.
                if (value.empty() || *end != '\0' || n < 1 || n > kMaxScale)
                    return fail("--scale takes a whole number from 1 to " + std::to_string(kMaxScale));
                o.scale = static_cast<int>(n);
            } else
                return fail("unknown option " + Quoted(a));
            continue;
        }
        // A sub-folder is stored only after a title, so title can be dereferenced here.
        if (o.subfolder)
            return fail("one title and one sub-folder at most, but " + Quoted(*o.title) + ", " + Quoted(*o.subfolder) +
                        " and " + Quoted(a) + " given");
        if (o.title)
            o.subfolder = a;
        else
            o.title = a;
    }
    return line;
}

// The scale range is written out in this text as 1 to 16, so a change of kMaxScale has to be made
// here as well.
std::string UsageText() {
    return "Usage: orvantis [OPTION]... [TITLE [SUBFOLDER]]\n"
           "Plays an illustrated title: its opening picture, line-up screen and pages.\n"
           "\n"
           "TITLE is a folder holding a title as it sits on its disc: the data folder \"Data\",\n"
           "the INI file named after the program (\"Orvantis.ini\") and possibly a \"System\"\n"
           "folder with the click sound \"CLICKWAV.DAT\". Names are matched ignoring case.\n"
           "TITLE may also be the disc's image or an archive of its files, read in place and\n"
           "told apart by content: an ISO 9660 image (.iso, with Joliet or Rock Ridge names,\n"
           "zisofs), a CUE sheet with its raw track (.cue and .bin: MODE1/2048, MODE1/2352,\n"
           "MODE2/2352), a raw track alone (.bin), or a .zip, .7z, .tar or .tar.gz archive.\n"
           "An image's title is found at its root or in a folder up to three levels down;\n"
           "where several folders hold titles, SUBFOLDER names the one to play.\n"
           "Without TITLE, the title beside the program is played, or else the sample title\n"
           "installed with it.\n"
           "\n"
           "Options:\n"
           "      --scale N     show each picture pixel as N x N screen pixels (1 to 16;\n"
           "                    default: the largest that fits the screen)\n"
           "      --fullscreen  start full screen (F11 toggles, Escape leaves; Shift+F11\n"
           "                    switches whole pixels and filling the screen)\n"
           "  -h, --help        print this help and exit\n"
           "      --version     print the version and exit\n"
           "\n"
           "The window's scale, full screen and fill are remembered in\n"
           "$XDG_CONFIG_HOME/orvantis/player.conf; --scale and --fullscreen are for one run.\n"
           "\n"
           "Environment:\n"
           "  ORVANTIS_SYSTEM_DIR   the system folder, looked in first for CLICKWAV.DAT\n"
           "                        (default /usr/share/orvantis/system)\n"
           "  ORVANTIS_WINDOWS_DIR  the Windows folder (default /etc/orvantis)\n"
           "\n"
           "Exit status: 0 after quitting; 1 when the title or the display cannot be used;\n"
           "2 when the command line is wrong.\n";
}

std::string VersionText() { return std::string("orvantis ") + ORV_VERSION + "\n"; }

}  // namespace app
