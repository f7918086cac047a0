#include <cstdio>
#include <exception>

#include "app/Main.h"
#include "app/Startup.h"
#include "platform/backend/Backend.h"
#include "platform/backend/qt/QtBackend.h"
#include "platform/forms/Forms.h"

// No command-line argument is read.
int main() {
    try {
        platform::qt::QtBackend backend;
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
