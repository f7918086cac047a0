/*
 * Shows how an animated GIF is drawn, either as a series of BMP files or live in a window.
 * gif-compose decodes the file with ReadGifFile and drives a GifComposer by hand, one step at a
 * time, with no timer or window. gif-view instead lets the GIF control load the file itself and
 * runs it on a form under the Qt backend, which has to be set before the application is created
 * and unset after it is gone.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "gif/GIFImage.h"
#include "gif/composer/GifComposer.h"
#include "platform/backend/Backend.h"
#include "platform/backend/qt/QtBackend.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/services/Folders.h"
#include "tools/GifFile.h"
#include "tools/Tool.h"

namespace tools {

namespace {

// Returns false for trailing characters, empty text or overflow. With trailing characters out has
// already been changed, so callers must not use it after a false result.
bool ParseInt(const std::string& text, int& out) {
    try {
        std::size_t used = 0;
        out = std::stoi(text, &used);
        return used == text.size();
    } catch (const std::exception&) {
        return false;
    }
}

// Pads the step to three digits so that file names sort in step order up to 999: prefix "out" and
// step 7 give "out-007.bmp". Larger steps just get longer, and the buffer has room for any int.
std::string StepName(const std::string& prefix, int step, const char* suffix) {
    char number[16];
    std::snprintf(number, sizeof number, "-%03d", step);
    return prefix + number + suffix;
}

// Writes the mask file only when the composer has a mask, so a step may produce one file or two.
void SaveScreen(gif::GifComposer& composer, const std::string& prefix, int step) {
    composer.ScreenBuffer()->SaveToFile(StepName(prefix, step, ".bmp"));
    if (composer.ScreenMask()) composer.ScreenMask()->SaveToFile(StepName(prefix, step, "-mask.bmp"));
}

// The composed screen after the load and after each animation step (dispose the frame drawn
// last, draw the next one), as the control's ticks after the first compose it.
int GifCompose(const std::vector<std::string>& args) {
    const char* usage = "gif-compose FILE STEPS OUTPREFIX";
    int steps = 0;
    // Zero steps is valid and saves just the screen after loading, as step 000.
    if (args.size() != 3 || !ParseInt(args[1], steps) || steps < 0) return UsageError(usage);
    GifFile gif;
    ReadGifFile(args[0], gif);
    if (!gif.Loaded()) {
        std::fprintf(stderr, "orvantis-tool gif-compose: %s does not load (LastError %d)\n", args[0].c_str(),
                     gif.lastError);
        return 1;
    }
    // A GIF without an image loads, but there is no frame to step through.
    if (gif.image.frameCount == 0) {
        std::fprintf(stderr, "orvantis-tool gif-compose: %s holds no image\n", args[0].c_str());
        return 1;
    }
    gif::GifComposer composer;
    composer.Start(gif.image);
    composer.DrawFrame(1);
    SaveScreen(composer, args[2], 0);
    const int frames = gif.image.frameCount;
    int shown = 1;
    for (int step = 1; step <= steps; ++step) {
        // Wraps from the last frame to the first: with 3 frames, 1 gives 2, 2 gives 3 and 3 gives
        // 1. A single frame follows itself. The file's loop count plays no part, and the remainder
        // needs the check for zero frames above.
        const int next = shown % frames + 1;
        // Disposal must name the frame drawn last, so shown is updated only after both calls.
        composer.DisposeFrame(shown);
        composer.DrawFrame(next);
        shown = next;
        SaveScreen(composer, args[2], step);
    }
    return 0;
}

// Shows FILE animated through the control on a form, until the window is closed.
int GifView(const std::vector<std::string>& args) {
    const char* usage = "gif-view FILE [--stretch] [--ratio] [--tile] [--center] [--speed N] [--loop]";
    if (args.empty()) return UsageError(usage);
    bool stretch = false, ratio = false, tile = false, center = false, loop = false;
    int speed = 100;
    // Options are read before the backend exists, so a wrong one ends in the usage line without
    // opening a window. --speed takes the next argument and skips it; when that is absent or not a
    // whole number, the chain falls through to the usage error.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--stretch")
            stretch = true;
        else if (args[i] == "--ratio")
            ratio = true;
        else if (args[i] == "--tile")
            tile = true;
        else if (args[i] == "--center")
            center = true;
        else if (args[i] == "--loop")
            loop = true;
        else if (args[i] == "--speed" && i + 1 < args.size() && ParseInt(args[i + 1], speed))
            ++i;
        else
            return UsageError(usage);
    }
    platform::qt::QtBackend backend;
    platform::SetBackend(&backend);
    int status = 0;
    {
        // The inner block destroys the application before the backend is unset and destroyed. A
        // failed load therefore records its status and runs to the end instead of returning from
        // here.
        platform::TApplication application;
        application.SetTitle("gif-view");
        platform::TForm* form = nullptr;
        application.CreateForm(form);
        form->SetCaption("gif-view " + args[0]);
        form->SetColor(platform::RGB(48, 96, 128));  // shows where the picture is transparent
        auto* g = platform::TComponent::Make<gif::TGIFImage>(*form);
        g->SetName("View");
        if (!g->LoadFromFile(platform::ResolveCaseInsensitive(args[0]))) {
            std::fprintf(stderr, "orvantis-tool gif-view: %s does not load (LastError %d)\n", args[0].c_str(),
                         g->LastError());
            status = 1;
        } else {
            // Scaled, tiled and centred views get a fixed area; the plain view the picture's size.
            const bool placed = stretch || ratio || tile || center;
            // The form is 20 larger each way, which leaves a margin of 10 around the view: a 208 x
            // 471 picture gets a 228 x 491 form, a placed view 500 x 380.
            const int w = placed ? 480 : g->ScreenWidth(), h = placed ? 360 : g->ScreenHeight();
            form->SetBounds(0, 0, w + 20, h + 20);
            g->SetParent(form);
            g->SetBounds(10, 10, w, h);
            g->SetStretch(stretch);
            g->SetStretchRatio(ratio);
            g->SetTile(tile);
            g->SetCenter(center);
            g->SetSpeed(speed);
            g->SetLoop(loop);
            g->SetAnimate(true);
            form->Show();
            application.Run();
        }
    }
    platform::SetBackend(nullptr);
    return status;
}

// Registers both commands during static initialisation; the chain continues because
// RegisterCommand returns true.
const bool kRegistered =
    RegisterCommand({"gif-compose", "gif-compose FILE STEPS OUTPREFIX",
                     "write an animated GIF's composed screen after loading and after each of STEPS steps",
                     GifCompose}) &&
    RegisterCommand({"gif-view", "gif-view FILE [--stretch] [--ratio] [--tile] [--center] [--speed N] [--loop]",
                     "show a GIF animated in a window, as the player's GIF control draws it, until it is closed",
                     GifView});

}  // namespace

}  // namespace tools
