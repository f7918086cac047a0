#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "app/Main.h"
#include "app/Startup.h"
#include "platform/backend/Backend.h"
#include "platform/backend/qt/QtBackend.h"
#include "platform/forms/Forms.h"

namespace {

constexpr int kMaxScale = 16;

// --scale N and --fullscreen: how the window shows the title. False, with a message on
// standard error, for anything else.
bool ParseDisplayOptions(int argc, char** argv, platform::DisplayOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--fullscreen") {
            options.fullScreen = true;
            continue;
        }
        std::string value;
        if (arg == "--scale")
            value = i + 1 < argc ? argv[++i] : "";
        else if (arg.rfind("--scale=", 0) == 0)
            value = arg.substr(8);
        else {
            std::fprintf(stderr, "orvantis: unknown argument %s\nusage: orvantis [--scale N] [--fullscreen]\n",
                         arg.c_str());
            return false;
        }
        char* end = nullptr;
        const long n = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || n < 1 || n > kMaxScale) {
            std::fprintf(stderr, "orvantis: --scale takes a whole number from 1 to %d\n", kMaxScale);
            return false;
        }
        options.scale = static_cast<int>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    platform::DisplayOptions options;
    if (!ParseDisplayOptions(argc, argv, options)) return 2;
    try {
        platform::qt::QtBackend backend;
        backend.SetDisplayOptions(options);
        platform::SetBackend(&backend);
        {
            platform::TApplication application;
            app::InitStartup();
            application.Initialize();
            application.CreateForm(app::FrmMain);
            application.Run();
        }
        platform::SetBackend(nullptr);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
