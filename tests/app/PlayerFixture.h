#pragma once
// The player on the headless backend: a data folder copied from the generated sample title into
// a temp dir (cases delete or damage files there), the click sound in a system folder of its
// own, and the expected screens composed from the title's own pictures at the layout's places.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Main.h"
#include "app/Startup.h"
#include "components/ClickWav.h"
#include "components/IniGT.h"
#include "controls/ImgPnl.h"
#include "gif/GIFImage.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/sdl/SdlAudio.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Jpeg.h"
#include "platform/services/MediaPlayer.h"
#include "support/HeadlessApp.h"
#include "support/TitleScreens.h"

namespace apptest {

namespace fs = std::filesystem;
using platform::headless::HeadlessBackend;
using platform::headless::HeadlessWindow;

using namespace titlescreens;

inline int Mismatches(const HeadlessWindow& w, const Screen& want, std::string* first = nullptr) {
    return titlescreens::Mismatches([&w](int x, int y) { return w.Pixel(x, y); }, want, first);
}

#define EXPECT_SCREEN(window, screen)                                         \
    do {                                                                      \
        std::string first_;                                                   \
        EXPECT_EQ(apptest::Mismatches(window, screen, &first_), 0) << first_; \
    } while (0)

class PlayerTest : public testsupport::HeadlessAppTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kRun / "Data" / "Shell00.GDT")) << "the sample title is built by the build";
        dir_ = fs::temp_directory_path() / ("orv-app-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "System");
        fs::copy(kRun / "Data", dir_ / "Data", fs::copy_options::recursive);
        fs::copy_file(kRun / "System" / "CLICKWAV.DAT", dir_ / "System" / "CLICKWAV.DAT");
        WriteIni("[VimoShow]\r\nMaxPage=12\r\n");
        setenv("ORVANTIS_SYSTEM_DIR", (dir_ / "System").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        HeadlessAppTestOf::TearDown();
        unsetenv("ORVANTIS_SYSTEM_DIR");
        fs::remove_all(dir_);
    }

    // Program entry up to the loop, with the data folder of this test.
    void Start() {
        application = std::make_unique<platform::TApplication>();
        application->Initialize();
        application->CreateForm(app::FrmMain, app::FoldersOf(dir_.string() + "/"));
        F().Ini->SetFileName((dir_ / "Orvantis.ini").string());
        F().Show();
        backend.ProcessMessages();
    }
    // Ends the program; the next Start() begins as a program does.
    void Stop() { application.reset(); }
    app::TFrmMain& F() { return *app::FrmMain; }
    HeadlessWindow& W() { return testsupport::WindowOf(*app::FrmMain); }

    void WriteIni(const std::string& text) { std::ofstream(dir_ / "Orvantis.ini", std::ios::binary) << text; }
    fs::path Data(const std::string& name) const { return dir_ / "Data" / name; }
    void Damage(const std::string& name) { std::ofstream(Data(name), std::ios::binary) << "not a picture"; }

    // The click sound: Play puts the player into mpPlaying at once. Waiting for the end first
    // makes "no sound" observable as a player that stays stopped.
    void WaitSilent() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (F().MP->Mode() == platform::mpPlaying && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(F().MP->Mode(), platform::mpStopped) << "the click sound is open and idle";
    }
    // A left click at (x, y); returns whether the press played the click sound.
    bool Click(int x, int y) {
        WaitSilent();
        W().Press(x, y);
        const bool sound = F().MP->Mode() == platform::mpPlaying;
        W().Release(x, y);
        return sound;
    }
    bool Press(int x, int y, platform::MouseButton b = platform::MouseButton::Left) {
        WaitSilent();
        W().Press(x, y, b);
        return F().MP->Mode() == platform::mpPlaying;
    }

    // Clicks from the opening into the show's top picture.
    void ToShowTop() {
        Click(300, 200);  // POpen
        Click(270, 140);  // LineUp
        ASSERT_EQ(F().ShowMode, app::smTop);
        ASSERT_FALSE(F().PLineUp->Visible());
    }

    std::size_t Boxes() const { return backend.AskedBoxes().size(); }
    std::string LastBox() const { return backend.AskedBoxes().empty() ? "" : backend.AskedBoxes().back().text; }
    // Puts the sample title's own file back at name.
    void Restore(const std::string& name) {
        fs::remove_all(Data(name));
        fs::copy_file(kRun / "Data" / name, Data(name));
    }

    // The click sound on SDL's audio, as the program plays it (the dummy driver).
    testsupport::InstalledAudio<platform::sdl::SdlAudio> audio;
    fs::path dir_;
};

// Places of the controls in the window.
inline constexpr int kBHSViewX = 34 + 4 + 80, kBHSViewY = 63 + 295 + 11;
inline constexpr int kBHSCommentX = 34 + 273 + 90, kBHSCommentY = 63 + 295 + 11;
inline constexpr int kBBackX = 513 + 37, kBBackY = 281 + 30;
inline constexpr int kQuitX = 516 + 35, kQuitY = 351 + 28;
inline constexpr int kPageX = 200, kPageY = 200;
inline constexpr int kLineUpX = 270, kLineUpY = 140;

}  // namespace apptest
