#include <cstdio>

#include "components/IniGT.h"
#include "tools/Tool.h"

namespace tools {

namespace {

// Prints the integer TIniGT::ReadInteger gives for FILE (a path as given; a bare name is
// relative to the current directory).
int IniRead(const std::vector<std::string>& args) {
    static const char* kUsage = "ini-read FILE SECTION KEY DEFAULT";
    if (args.size() != 4) return UsageError(kUsage);
    std::int32_t def;
    if (!components::TryStrToInt32(args[3], def)) return UsageError(kUsage);
    components::TIniGT ini(nullptr);
    ini.SetDefaultDir(components::ddNone);
    ini.SetFileName(args[0]);
    std::printf("%d\n", ini.ReadInteger(args[1], args[2], def));
    return 0;
}

const bool registered = RegisterCommand(
    {"ini-read", "ini-read FILE SECTION KEY DEFAULT",
     "print the integer the player reads from an INI file (VimoShow MaxPage: the page count)", IniRead});

}  // namespace

}  // namespace tools
