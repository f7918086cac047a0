/*
 * Starts the program against a simulated screen and checks the colour depth gate, the main window,
 * the quit question, the error box and the title folders. Start() sets the depth first, because
 * start-up acts on it, then creates the application and the main form, which the tests reach
 * through app::FrmMain. The backend records message boxes and answers them from a script or with
 * their default button, so nothing waits for a user. Loops that start the program several times
 * destroy the application at the end of each round.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/Main.h"
#include "app/Startup.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Exceptions.h"
#include "platform/forms/Forms.h"
#include "platform/services/ErrorLine.h"
#include "platform/services/Folders.h"
#include "support/HeadlessApp.h"

using namespace platform;
using platform::headless::HeadlessBackend;
using platform::headless::HeadlessWindow;

namespace {

constexpr const char* kQuitText = "終了しますか？";

// Lets a test look at the program at the moment a message box is asked.
class BoxWatchingBackend : public HeadlessBackend {
public:
    BoxAnswer MessageBox(const MessageBoxRequest& request) override {
        // Runs before the base class handles the request, so the hook sees the program as it was
        // when the box was asked. The check is needed because calling an empty std::function
        // throws.
        if (onBox) onBox();
        return HeadlessBackend::MessageBox(request);
    }
    std::function<void()> onBox;
};

class StartupTest : public testsupport::HeadlessAppTestOf<BoxWatchingBackend> {
protected:
    // Program entry up to the loop: start-up, application, main form.
    void Start(int depth) {
        backend.SetScreenBitsPerPixel(depth);
        application = std::make_unique<TApplication>();
        application->Initialize();
        // InitStartup() is an argument, so it has finished before CreateForm() begins.
        application->CreateForm(app::FrmMain, app::InitStartup());
    }
    // Valid only after Start(), as it dereferences the main form.
    HeadlessWindow& Window() { return testsupport::WindowOf(*app::FrmMain); }
};

}  // namespace

// The class does not rise with the depth: 16 bits give 1, while 4, 24 and 32 give 2. High colour
// means any class but 0, so a 4-bit screen passes and only 8 bits are refused.
TEST_F(StartupTest, ColourClassMapsOnlyEightBitsToZero) {
    struct Case {
        int depth;
        int colorClass;
        bool high;
    };
    const Case cases[] = {{4, 2, true}, {8, 0, false}, {16, 1, true}, {24, 2, true}, {32, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        backend.SetScreenBitsPerPixel(c.depth);
        EXPECT_EQ(app::GetColorClass(), c.colorClass);
        EXPECT_EQ(app::IsHighColor(), c.high);
    }
}

TEST_F(StartupTest, HighColourScreensOpenTheFixedBlackWindow) {
    for (int depth : {4, 16, 24, 32}) {
        SCOPED_TRACE(depth);
        Start(depth);
        EXPECT_EQ(application->Title(), "ORVANTIS");
        EXPECT_EQ(application->MainForm(), app::FrmMain);
        EXPECT_EQ(app::FrmMain->Name(), "FrmMain");
        EXPECT_TRUE(backend.AskedBoxes().empty());
        EXPECT_FALSE(application->Terminated());
        app::FrmMain->Show();
        // Lets the window handle its pending messages, so that the pixels below are read after
        // painting.
        backend.ProcessMessages();
        HeadlessWindow& w = Window();
        EXPECT_EQ(w.Caption(), "ORVANTIS");
        EXPECT_EQ(w.ClientWidth(), 600);
        EXPECT_EQ(w.ClientHeight(), 420);
        EXPECT_TRUE(w.MinimizeBox());
        EXPECT_FALSE(w.MaximizeBox());
        EXPECT_TRUE(w.Centered());
        // Half of the width left over by the 600-pixel client area lies on the left.
        EXPECT_EQ(w.ScreenLeft(), (HeadlessWindow::kScreenWidth - 600) / 2);
        EXPECT_EQ(app::FrmMain->BorderStyle(), bsSingle);
        EXPECT_EQ(w.Pixel(0, 0), clBlack);
        // The last pixel of a 600 x 420 area. Together with the first pixel and one near the
        // middle it shows black across the window.
        EXPECT_EQ(w.Pixel(599, 419), clBlack);
        EXPECT_EQ(w.Pixel(300, 200), clBlack);
        application.reset();
    }
}

TEST_F(StartupTest, EightBitScreenIsRefusedWithTheWarningAndEndsWithoutTheQuitBox) {
    // Starts as true so that the check below also fails if no box is ever asked.
    bool quitAskedBeforeTheBox = true;
    backend.onBox = [&] { quitAskedBeforeTheBox = backend.QuitPosted(); };
    // Captures start-up alone, as the warning is written while Start() runs.
    testing::internal::CaptureStderr();
    Start(8);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(backend.AskedBoxes().size(), 1u);
    const auto& box = backend.AskedBoxes()[0];
    EXPECT_EQ(box.text, "このコンテンツはハイカラー\r\n以上でお楽しみください。");
    EXPECT_EQ(box.caption, "ORVANTIS");
    // MB_OK | MB_ICONWARNING | MB_TASKMODAL
    EXPECT_EQ(box.buttons, BoxButtons::Ok);
    EXPECT_EQ(box.icon, BoxIcon::Warning);
    EXPECT_EQ(box.modality, BoxModality::Task);
    // The box may not be drawable at 8 bits: the same text on stderr, as one line, first (this
    // fixture plays no title: the line on its missing opening picture follows).
    EXPECT_EQ(err.substr(0, err.find('\n') + 1),
              ProgramName() + ": このコンテンツはハイカラー 以上でお楽しみください。\n");
    EXPECT_FALSE(quitAskedBeforeTheBox) << "the program ends after the warning is dismissed";
    EXPECT_TRUE(backend.QuitPosted());
    // The form is still set up, and the run step shows it before the loop ends at the quit.
    EXPECT_EQ(app::FrmMain->ClientWidth(), 600);
    EXPECT_EQ(app::FrmMain->Caption(), "ORVANTIS");
    // The quit is already posted, so the loop returns by itself and needs no idle handler or
    // scripted answer.
    application->Run();
    EXPECT_TRUE(app::FrmMain->Visible());
    EXPECT_EQ(backend.AskedBoxes().size(), 1u);  // no "終了しますか？"
}

TEST_F(StartupTest, EnterOnTheQuitBoxAnswersNoAndTheProgramKeepsRunning) {
    Start(32);
    app::FrmMain->Show();
    testing::internal::CaptureStderr();
    Window().RequestClose();  // no scripted answer: the box's default button
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(backend.AskedBoxes().size(), 1u);
    const auto& box = backend.AskedBoxes()[0];
    EXPECT_EQ(box.text, kQuitText);
    EXPECT_EQ(box.caption, "ORVANTIS");
    // MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL
    EXPECT_EQ(box.buttons, BoxButtons::YesNo);
    EXPECT_EQ(box.icon, BoxIcon::Question);
    // Counted from 0, so 1 is the second button, No. Enter pressed by accident therefore keeps the
    // program running.
    EXPECT_EQ(box.defaultButton, 1);
    EXPECT_EQ(box.modality, BoxModality::Task);
    EXPECT_EQ(box.answer, BoxAnswer::No);
    EXPECT_EQ(err, "") << "a question is no error";
    EXPECT_FALSE(application->Terminated());
    EXPECT_TRUE(app::FrmMain->Visible());
}

TEST_F(StartupTest, YesOnTheQuitBoxEndsTheLoop) {
    Start(32);
    backend.ScriptAnswers({BoxAnswer::No, BoxAnswer::Yes});
    int idle = 0;
    // Called whenever the loop has nothing left to do, and each call asks to close the window. The
    // first answer is No, so the loop goes on and falls idle again. The second is Yes and ends it,
    // hence exactly two calls.
    backend.SetIdleHandler([&] {
        ++idle;
        Window().RequestClose();
    });
    application->Run();
    EXPECT_EQ(idle, 2);
    ASSERT_EQ(backend.AskedBoxes().size(), 2u);
    EXPECT_EQ(backend.AskedBoxes()[1].text, kQuitText);
    EXPECT_TRUE(application->Terminated());
}

TEST_F(StartupTest, ConfirmQuitIsTrueOnlyForYes) {
    Start(32);
    struct Case {
        BoxAnswer answer;
        bool quit;
    };
    // A Yes/No box does not offer Cancel or Ok. They are scripted to show that the test is for
    // Yes, not for anything other than No.
    for (const Case& c : {Case{BoxAnswer::Yes, true}, Case{BoxAnswer::No, false}, Case{BoxAnswer::Cancel, false},
                          Case{BoxAnswer::Ok, false}}) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        backend.ScriptAnswers({c.answer});
        EXPECT_EQ(app::ConfirmQuit(), c.quit);
    }
}

TEST_F(StartupTest, FailuresEscapingHandlersShowTheTitleAndTheLoopGoesOn) {
    Start(32);
    backend.Post([] { throw EReadError("bad data"); });
    // Abort() raises the silent exception, which ends a handler without a message. Two failures
    // are posted, but one box and one error line are expected.
    backend.Post([] { Abort(); });
    testing::internal::CaptureStderr();
    application->ProcessMessages();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ProgramName() + ": bad data\n") << "the error box, once more";
    ASSERT_EQ(backend.AskedBoxes().size(), 1u);
    EXPECT_EQ(backend.AskedBoxes()[0].text, "bad data");
    EXPECT_EQ(backend.AskedBoxes()[0].caption, "ORVANTIS");
    EXPECT_EQ(backend.AskedBoxes()[0].buttons, BoxButtons::Ok);
    EXPECT_EQ(backend.AskedBoxes()[0].icon, BoxIcon::Error);
    EXPECT_FALSE(application->Terminated());
}

TEST_F(StartupTest, DataDirComesFromTheExecutableNotTheWorkingDirectory) {
    // A working directory of its own, with a Data folder that must not be taken: the build may
    // lie anywhere, /tmp included.
    const std::filesystem::path cwd = std::filesystem::current_path();
    // The process number keeps test programs running at the same time out of each other's folder.
    const std::filesystem::path elsewhere =
        std::filesystem::temp_directory_path() / ("orv-startup-cwd-" + std::to_string(::getpid()));
    std::filesystem::create_directories(elsewhere / "Data");
    std::filesystem::current_path(elsewhere);
    Start(32);
    // Goes back right after start-up, before any check can end the test, so later tests do not run
    // in a folder about to be removed.
    std::filesystem::current_path(cwd);
    const std::string exe = ExeName();
    ASSERT_FALSE(exe.empty());
    const app::TitleFolders& folders = app::FrmMain->Folders;
    // parent_path() drops the closing slash, and the program's folder names keep it, so it is
    // added for the comparison.
    EXPECT_EQ(folders.ExeDir, std::filesystem::path(exe).parent_path().string() + "/");
    EXPECT_EQ(folders.DataDir, folders.ExeDir + "Data/");
    EXPECT_NE(folders.ExeDir, elsewhere.string() + "/");
    std::filesystem::remove_all(elsewhere);
}
