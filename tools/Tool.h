#pragma once
#include <functional>
#include <string>
#include <vector>

namespace tools {

// One orvantis-tool command. run gets the arguments after the command name and returns the
// exit status: 0 done, 1 bad input (message on stderr), 2 usage error.
struct Command {
    std::string name;
    std::string usage;    // e.g. "gif-info FILE"
    std::string summary;  // what it is for, one line for --help
    std::function<int(const std::vector<std::string>& args)> run;
};

// Registers a command at start-up (use from a namespace-scope object in the command's file).
bool RegisterCommand(Command command);

// The text of --help: the usage, then each command's usage and summary.
std::string UsageText();

// Prints "usage: orvantis-tool <usage>" to stderr and returns 2.
int UsageError(const std::string& usage);

}  // namespace tools
