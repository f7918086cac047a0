#include <cstdio>
#include <exception>
#include <utility>

#include "app/CommandLine.h"
#include "app/Main.h"
#include "app/MainSettings.h"
#include "app/Startup.h"
#include "launcher/Launcher.h"
#include "platform/backend/Backend.h"
#include "platform/backend/qt/QtBackend.h"
#include "platform/backend/sdl/SdlAudio.h"
#include "platform/core/Consts.h"
#include "platform/forms/Forms.h"
#include "platform/services/ErrorLine.h"
#include "platform/services/Folders.h"
#include "platform/services/TitleSource.h"

// orvantis [OPTION]... [TITLE [SUBFOLDER]]: see app::UsageText().
int main(int argc, char** argv) {
    const app::CommandLine line = app::ParseCommandLine({argv + 1, argv + argc});
    const app::Options& options = line.options;
    if (!line.error.empty()) {
        platform::WriteErrorLine(line.error);
        return 2;
    }
    if (options.help) {
        std::fputs(app::UsageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(app::VersionText().c_str(), stdout);
        return 0;
    }
    // A title that cannot be played is said in a box once there is a display.
    std::string titleError;
    if (options.title) {
        const app::TitleArgument title = app::TitleFolderOf(*options.title, options.subfolder.value_or(""));
        if (title.usage) {
            platform::WriteErrorLine(title.error);
            return 2;
        }
        titleError = title.error;
        // An image's files are read where they lie: its root reads like a folder from here on.
        if (title.source) platform::MountTitle(title.source);
        platform::SetTitleDir(title.dir);
    } else {
        platform::SetTitleDir(app::DefaultTitleDir(platform::ExeDir()));
    }

    int status = 0;
    try {
        platform::qt::QtBackend backend;
        if (!backend.OpenDisplay()) {
            if (!titleError.empty()) platform::WriteErrorLine(titleError);
            platform::WriteErrorLine(platform::consts::SNoDisplay);
            return 1;
        }
        // No title asked for and none beside the program, as from the desktop's menu: the
        // launcher lists the titles and starts this program again for the one chosen.
        if (!options.title && !launcher::HoldsTitle(platform::ExeDir()))
            return launcher::RunLauncher(
                {platform::ExeName(), options.scale, options.fullScreen, platform::TitleDir()});
        app::UseWindowSettings(backend, options);
        platform::sdl::SdlAudio audio;
        platform::SetBackend(&backend);
        platform::SetAudioBackend(&audio);
        {
            platform::TApplication application;
            app::TitleFolders folders = app::InitStartup();
            const std::string missing = titleError.empty() ? app::MissingTitle(folders) : titleError;
            if (!missing.empty()) {
                // Nothing of the title can be shown: say why instead of a black window.
                application.SetTitle(app::SAppTitle);
                application.MessageBox(missing, application.Title(), platform::MB_OK | platform::MB_ICONERROR);
                status = 1;
            } else {
                application.Initialize();
                application.CreateForm(app::FrmMain, std::move(folders));
                application.Run();
            }
        }
        platform::SetAudioBackend(nullptr);
        platform::SetBackend(nullptr);
    } catch (const std::exception& e) {
        platform::WriteErrorLine(e.what());
        return 1;
    }
    return status;
}
