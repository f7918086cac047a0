#include <cstdio>
#include <exception>
#include <map>

#include "platform/core/Exceptions.h"
#include "tools/Tool.h"

namespace tools {

namespace {
std::map<std::string, Command>& Commands() {
    static std::map<std::string, Command> commands;
    return commands;
}
}  // namespace

bool RegisterCommand(Command command) {
    Commands()[command.name] = std::move(command);
    return true;
}

int UsageError(const std::string& usage) {
    std::fprintf(stderr, "usage: orvantis-tool %s\n", usage.c_str());
    return 2;
}

}  // namespace tools

int main(int argc, char** argv) {
    auto& commands = tools::Commands();
    if (argc < 2 || !commands.count(argv[1])) {
        std::fprintf(stderr, "usage: orvantis-tool COMMAND [ARGS]\ncommands:\n");
        for (auto& [name, c] : commands) std::fprintf(stderr, "  %s\n", c.usage.c_str());
        return 2;
    }
    const tools::Command& c = commands.at(argv[1]);
    std::vector<std::string> args(argv + 2, argv + argc);
    try {
        return c.run(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvantis-tool %s: %s\n", c.name.c_str(), e.what());
        return 1;
    }
}
