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
#include "platform/Bitmap.h"
#include "platform/Forms.h"
#include "platform/Jpeg.h"
#include "platform/MediaPlayer.h"
#include "platform/backend/headless/HeadlessBackend.h"

namespace apptest {

namespace fs = std::filesystem;
using platform::headless::HeadlessBackend;
using platform::headless::HeadlessWindow;

inline const fs::path kRun = ORV_RUN_DIR;
inline const fs::path kButtons = fs::path(ORV_BINARY_DIR) / "content" / "buttons";

// A picture as 0x00BBGGRR pixels, top row first.
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t At(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
};

inline Pixels FromBitmap(const platform::TBitmap& source) {
    platform::TBitmap b;
    b.Assign(&source);
    b.SetPixelFormat(platform::pf32bit);
    Pixels p{b.Width(), b.Height(), {}};
    p.px.resize(static_cast<std::size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y) {
        const std::uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < p.width; ++x)
            p.px[static_cast<std::size_t>(y) * p.width + x] =
                platform::RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    }
    return p;
}

// Frame 1 of a GIF file as the player shows it.
inline Pixels GifPixels(const fs::path& file) {
    gif::TGIFImage g(nullptr);
    EXPECT_TRUE(g.LoadFromFile(file.string())) << file;
    platform::TBitmap* still = g.GetStillBitmap();
    return still ? FromBitmap(*still) : Pixels{};
}

inline Pixels JpegPixels(const fs::path& file) {
    platform::TJPEGImage j;
    j.LoadFromFile(file.string());
    return FromBitmap(j.Bitmap());
}

inline Pixels BmpPixels(const fs::path& file) {
    platform::TBitmap b;
    b.LoadFromFile(file.string());
    return FromBitmap(b);
}

// The sample title's pictures, decoded once.
inline const Pixels& Ref(const std::string& name) {
    static std::map<std::string, Pixels> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    Pixels p;
    if (name.ends_with(".GDT")) p = GifPixels(kRun / "Data" / name);
    else if (name.ends_with(".JDT")) p = JpegPixels(kRun / "Data" / name);
    else p = BmpPixels(kButtons / (name + ".bmp"));
    return cache.emplace(name, std::move(p)).first->second;
}

// An expected 600 x 420 client area, built in layers like the control tree.
struct Screen {
    Pixels p{600, 420, std::vector<std::uint32_t>(600 * 420, 0)};
    // Puts w x h of picture from (sx, sy) at (x, y); -1 sizes take the picture's.
    Screen& Put(const Pixels& pic, int x, int y, int sx = 0, int sy = 0, int w = -1, int h = -1) {
        if (w < 0) w = pic.width;
        if (h < 0) h = pic.height;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                if (x + i >= 0 && x + i < 600 && y + j >= 0 && y + j < 420)
                    p.px[static_cast<std::size_t>(y + j) * 600 + x + i] = pic.At(sx + i, sy + j);
        return *this;
    }
    Screen& Put(const std::string& name, int x, int y) { return Put(Ref(name), x, y); }
};

// The screens of the sample title, as the layout places the pictures.
inline Screen OpeningScreen() { return Screen().Put("Shell00.GDT", 0, 0); }
// look: 0 at rest, 1 pressed, 2 pointer over it.
inline Screen LineUpScreen(int look) {
    Screen s;
    s.Put("Shell01.GDT", 0, 0);
    s.Put(Ref("LineUp.GDT"), 168, 63, 0, look * 157, 208, 157);
    s.Put("BQuitLineUp", 516, 351);
    return s;
}
inline Screen ShowBackground() {
    Screen s;
    s.Put("Shell02.GDT", 0, 0);
    s.Put("BBack", 513, 281);
    s.Put("BQuitLineUp", 516, 351);
    return s;
}
inline Screen ShowTopScreen() {
    Screen s = ShowBackground();
    s.Put("HS000.GDT", 34, 63);
    s.Put("BHSView", 34 + 4, 63 + 295);
    s.Put("BHSComment", 34 + 273, 63 + 295);
    return s;
}
inline std::string PageName(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "HS%03d.JDT", n);
    return name;
}
inline Screen PageScreen(int n) { return ShowBackground().Put(PageName(n), 34, 63); }
inline Screen CommentScreen() { return ShowBackground().Put("HSCmnt.GDT", 161, 133); }

// Pixels of the window that differ from want, on a 3-pixel grid plus the rectangle's edges.
inline int Mismatches(const HeadlessWindow& w, const Screen& want, std::string* first = nullptr) {
    int bad = 0;
    auto check = [&](int x, int y) {
        const std::uint32_t got = w.Pixel(x, y), exp = want.p.At(x, y);
        if (got == exp) return;
        if (!bad && first)
            *first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): got " + std::to_string(got) +
                     ", want " + std::to_string(exp);
        ++bad;
    };
    for (int y = 0; y < 420; y += 3)
        for (int x = 0; x < 600; x += 3) check(x, y);
    for (int x = 0; x < 600; ++x) check(x, 419);
    for (int y = 0; y < 420; ++y) check(599, y);
    return bad;
}

#define EXPECT_SCREEN(window, screen)                                    \
    do {                                                                 \
        std::string first_;                                              \
        EXPECT_EQ(apptest::Mismatches(window, screen, &first_), 0) << first_; \
    } while (0)

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kRun / "Data" / "Shell00.GDT")) << "the sample title is built by the build";
        dir_ = fs::temp_directory_path() /
               ("orv-app-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "System");
        fs::copy(kRun / "Data", dir_ / "Data", fs::copy_options::recursive);
        fs::copy_file(kRun / "System" / "CLICKWAV.DAT", dir_ / "System" / "CLICKWAV.DAT");
        WriteIni("[VimoShow]\r\nMaxPage=12\r\n");
        setenv("ORVANTIS_SYSTEM_DIR", (dir_ / "System").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        previous_ = platform::SetBackend(&backend);
        // Module state is zero at program start; each test is a program start.
        app::ShowMode = app::smTop;
        app::LineUpState = app::lsNormal;
        app::LineUpPressed = false;
        app::PageNo = 0;
        app::PageCount = 0;
    }
    void TearDown() override {
        application.reset();
        app::FrmMain = nullptr;
        platform::SetBackend(previous_);
        unsetenv("ORVANTIS_SYSTEM_DIR");
        fs::remove_all(dir_);
    }

    // Program entry up to the loop, with the data folder of this test.
    void Start() {
        application = std::make_unique<platform::TApplication>();
        app::InitStartup();
        app::DataDir = (dir_ / "Data").string() + "/";
        application->Initialize();
        application->CreateForm(app::FrmMain);
        F().Ini->SetFileName((dir_ / "Orvantis.ini").string());
        F().Show();
        backend.ProcessMessages();
    }
    app::TFrmMain& F() { return *app::FrmMain; }
    HeadlessWindow& W() { return *static_cast<HeadlessWindow*>(app::FrmMain->Handle()); }

    void WriteIni(const std::string& text) {
        std::ofstream(dir_ / "Orvantis.ini", std::ios::binary) << text;
    }
    fs::path Data(const std::string& name) const { return dir_ / "Data" / name; }
    void Damage(const std::string& name) { std::ofstream(Data(name), std::ios::binary) << "not a picture"; }

    // The click sound: Play puts the player into mpPlaying at once. Waiting for the end first
    // makes "no sound" observable as a player that stays stopped.
    void WaitSilent() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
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
        Click(300, 200);         // POpen
        Click(270, 140);         // LineUp
        ASSERT_EQ(app::ShowMode, app::smTop);
        ASSERT_FALSE(F().PLineUp->Visible());
    }

    std::size_t Boxes() const { return backend.AskedBoxes().size(); }

    HeadlessBackend backend;
    std::unique_ptr<platform::TApplication> application;
    fs::path dir_;

private:
    platform::Backend* previous_ = nullptr;
};

// Places of the controls in the window.
inline constexpr int kBHSViewX = 34 + 4 + 80, kBHSViewY = 63 + 295 + 11;
inline constexpr int kBHSCommentX = 34 + 273 + 90, kBHSCommentY = 63 + 295 + 11;
inline constexpr int kBBackX = 513 + 37, kBBackY = 281 + 30;
inline constexpr int kQuitX = 516 + 35, kQuitY = 351 + 28;
inline constexpr int kPageX = 200, kPageY = 200;
inline constexpr int kLineUpX = 270, kLineUpY = 140;

} // namespace apptest
