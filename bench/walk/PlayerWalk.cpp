// The player as the program runs it (Qt backend, the sample title), clicked through every
// screen and page and back; the memory benchmark measures this process's peak. It links what
// the player links and nothing of the benchmark library.
// Built a second time with ORV_WALK_SILENT: the recording audio backend, which plays nothing,
// is installed in place of SDL's and the audio library is not linked, so each run also shows
// what the audio library alone costs.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>
#include <exception>
#include <string>

#include "app/Main.h"
#include "app/Startup.h"
#include "components/IniGT.h"
#include "controls/ImgPnl.h"
#include "platform/backend/qt/QtBackend.h"
#include "platform/forms/Forms.h"
#ifdef ORV_WALK_SILENT
#include "platform/backend/headless/RecordingAudio.h"
using WalkAudio = platform::headless::RecordingAudio;
#else
#include "platform/backend/sdl/SdlAudio.h"
using WalkAudio = platform::sdl::SdlAudio;
#endif

namespace {

void Click(QWidget* w, int x, int y) {
    const QPointF local(x, y), global = w->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    QApplication::processEvents();
}

int Walk() {
    const std::string run = ORV_RUN_DIR;
    platform::qt::QtBackend backend;
    WalkAudio audio;
    platform::SetBackend(&backend);
    platform::SetAudioBackend(&audio);
    {
        platform::TApplication application;
        application.Initialize();
        application.CreateForm(app::FrmMain, app::FoldersOf(run + "/"));
        app::FrmMain->Ini->SetFileName(run + "/Orvantis.ini");
        app::FrmMain->Show();
        QApplication::processEvents();
        QWidget* w = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible()) w = t;
        if (!w) {
            std::fprintf(stderr, "no window is shown\n");
            return 1;
        }
        Click(w, 300, 200);  // opening
        Click(w, 270, 140);  // line-up
        Click(w, 118, 369);  // page 1
        for (int n = 2; n <= 12; ++n) Click(w, 200, 200);
        Click(w, 550, 311);  // back to the top
        Click(w, 397, 369);  // comment
        Click(w, 550, 311);
        Click(w, 550, 311);  // line-up
        if (app::FrmMain->PageNo != 0 || !app::FrmMain->PLineUp->Visible() || app::FrmMain->HSComment->Width() != 206) {
            std::fprintf(stderr, "the walk did not reach every screen\n");
            return 1;
        }
    }
    platform::SetAudioBackend(nullptr);
    platform::SetBackend(nullptr);
    return 0;
}

}  // namespace

int main() {
    try {
        return Walk();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
