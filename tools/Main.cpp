/*
 * Keeps the table of commands and runs the one named by the first argument. Command files add
 * their entries through RegisterCommand during static initialisation, and main then handles the
 * help and version flags, looks up the name and passes on the remaining arguments. The exit status
 * is the command's own, 1 for an exception it let through, or 2 for wrong usage.
 */
#include <cstdio>
#include <exception>
#include <map>

#include "platform/core/Exceptions.h"
#include "tools/Tool.h"

namespace tools {

namespace {
// A static inside the function is created on first use, so registration works in whatever order
// the files' initialisers run.
std::map<std::string, Command>& Commands() {
    static std::map<std::string, Command> commands;
    return commands;
}
}  // namespace

// A second command with the same name replaces the first. The constant true lets callers register
// from an initialiser.
bool RegisterCommand(Command command) {
    Commands()[command.name] = std::move(command);
    return true;
}

std::string UsageText() {
    std::string text =
        "usage: orvantis-tool COMMAND [ARGS]\n"
        "       orvantis-tool --help | --version\n"
        "Reads a title's files the way the player does, for title authors and maintainers.\n"
        "\n"
        "commands:\n";
    // The map is sorted, so the help lists commands by name, not by registration order.
    for (const auto& [name, c] : Commands()) text += "  " + c.usage + "\n      " + c.summary + "\n";
    return text;
}

int UsageError(const std::string& usage) {
    std::fprintf(stderr, "usage: orvantis-tool %s\n", usage.c_str());
    return 2;
}

}  // namespace tools

int main(int argc, char** argv) {
    auto& commands = tools::Commands();
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
        std::fputs(tools::UsageText().c_str(), stdout);
        return 0;
    }
    if (first == "--version") {
        std::fputs("orvantis-tool " ORV_VERSION "\n", stdout);
        return 0;
    }
    if (first.empty()) {
        std::fputs(tools::UsageText().c_str(), stderr);
        return 2;
    }
    if (!commands.count(first)) {
        std::fprintf(stderr, "orvantis-tool: unknown command \"%s\" (see orvantis-tool --help)\n", first.c_str());
        return 2;
    }
    const tools::Command& c = commands.at(first);
    // first is not empty here, so argc is at least 2 and argv + 2 is within range.
    std::vector<std::string> args(argv + 2, argv + argc);
    try {
        return c.run(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvantis-tool %s: %s\n", c.name.c_str(), e.what());
        return 1;
    }
}
