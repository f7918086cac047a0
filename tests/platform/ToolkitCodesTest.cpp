// The one boundary between the backend interface's key and message-box types and the codes the
// toolkit's callers use.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/forms/ToolkitCodes.h"

using namespace platform;

// The codes are the Windows virtual-key codes, in which digits and letters equal their upper-case
// ASCII characters.
TEST(ToolkitCodes, EveryKeyHasItsVirtualKeyCode) {
    struct Case {
        KeyCode key;
        unsigned vk;
    };
    // The table takes the ends of each run of keys and some keys between, by enumerator and
    // through the helper functions. Runs are consecutive: F1 is 0x70, so F24 is 0x70 + 23 = 0x87,
    // and keypad 9 is nine above VK_NUMPAD0, 0x69.
    const Case cases[] = {
        {KeyCode::None, 0},           {KeyCode::Backspace, VK_BACK},
        {KeyCode::Tab, VK_TAB},       {KeyCode::Return, VK_RETURN},
        {KeyCode::Escape, VK_ESCAPE}, {KeyCode::Space, VK_SPACE},
        {KeyCode::PageUp, VK_PRIOR},  {KeyCode::PageDown, VK_NEXT},
        {KeyCode::End, VK_END},       {KeyCode::Home, VK_HOME},
        {KeyCode::Left, VK_LEFT},     {KeyCode::Up, VK_UP},
        {KeyCode::Right, VK_RIGHT},   {KeyCode::Down, VK_DOWN},
        {KeyCode::Plus, VK_OEM_PLUS}, {KeyCode::Minus, VK_OEM_MINUS},
        {KeyCode::KeypadAdd, VK_ADD}, {KeyCode::KeypadSubtract, VK_SUBTRACT},
        {KeyCode::Digit0, '0'},       {DigitKey(7), '7'},
        {KeyCode::Digit9, '9'},       {KeyCode::Keypad0, VK_NUMPAD0},
        {KeypadKey(9), 0x69},         {KeyCode::A, 'A'},
        {LetterKey('Q'), 'Q'},        {KeyCode::Z, 'Z'},
        {KeyCode::F1, 0x70},          {FunctionKey(11), VK_F11},
        {KeyCode::F24, 0x87},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        EXPECT_EQ(VirtualKey(c.key), c.vk);
    }
    // No two keys share a code.
    std::set<unsigned> seen;
    // Walks every enumerator value from the one after None up to F24. insert reports false for a
    // code already seen, so two keys that both lacked a code and gave 0 would fail here too.
    for (int k = 1; k <= static_cast<int>(KeyCode::F24); ++k)
        EXPECT_TRUE(seen.insert(VirtualKey(static_cast<KeyCode>(k))).second) << k;
}

// One flags word packs four choices in separate bit fields: buttons, icon, default button and
// modality. Each case gives a word and the request it must unpack to, along with the answer that
// the default button stands for.
TEST(ToolkitCodes, FlagsAskForTheBoxTheyName) {
    struct Case {
        const char* what;
        unsigned flags;
        BoxButtons buttons;
        BoxIcon icon;
        int defaultButton;
        BoxModality modality;
        BoxAnswer byDefault;
    };
    // Default buttons count from 0, so MB_DEFBUTTON2 becomes 1, which in a Yes/No box is No. The
    // index is kept as asked even where the box has fewer buttons: OK/Cancel with MB_DEFBUTTON3
    // stores 2, and only DefaultAnswer brings it back to the last button, Cancel. The last case
    // fills the button and icon fields with values that name nothing, and these fall back to a
    // plain OK box.
    const Case cases[] = {
        {"MB_OK", MB_OK, BoxButtons::Ok, BoxIcon::None, 0, BoxModality::Application, BoxAnswer::Ok},
        {"error", MB_OK | MB_ICONERROR, BoxButtons::Ok, BoxIcon::Error, 0, BoxModality::Application, BoxAnswer::Ok},
        {"the high-colour warning", MB_OK | MB_ICONWARNING | MB_TASKMODAL, BoxButtons::Ok, BoxIcon::Warning, 0,
         BoxModality::Task, BoxAnswer::Ok},
        {"the quit question", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL, BoxButtons::YesNo,
         BoxIcon::Question, 1, BoxModality::Task, BoxAnswer::No},
        {"Yes by default", MB_YESNO, BoxButtons::YesNo, BoxIcon::None, 0, BoxModality::Application, BoxAnswer::Yes},
        {"a third default of two buttons is the last", MB_OKCANCEL | MB_DEFBUTTON3 | MB_SYSTEMMODAL,
         BoxButtons::OkCancel, BoxIcon::None, 2, BoxModality::System, BoxAnswer::Cancel},
        {"abort, retry, ignore", MB_ABORTRETRYIGNORE | MB_ICONINFORMATION | MB_DEFBUTTON3, BoxButtons::AbortRetryIgnore,
         BoxIcon::Information, 2, BoxModality::Application, BoxAnswer::Ignore},
        {"yes, no, cancel", MB_YESNOCANCEL | MB_DEFBUTTON3, BoxButtons::YesNoCancel, BoxIcon::None, 2,
         BoxModality::Application, BoxAnswer::Cancel},
        {"retry, cancel", MB_RETRYCANCEL, BoxButtons::RetryCancel, BoxIcon::None, 0, BoxModality::Application,
         BoxAnswer::Retry},
        {"unnamed button set and icon", 0x000F | 0x00F0, BoxButtons::Ok, BoxIcon::None, 0, BoxModality::Application,
         BoxAnswer::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MessageBoxRequest r = BoxRequest("text", "caption", c.flags);
        EXPECT_EQ(r.text, "text");
        EXPECT_EQ(r.caption, "caption");
        EXPECT_EQ(r.buttons, c.buttons);
        EXPECT_EQ(r.icon, c.icon);
        EXPECT_EQ(r.defaultButton, c.defaultButton);
        EXPECT_EQ(r.modality, c.modality);
        // Takes the request and not the flags, so it depends on the buttons and default index
        // checked above.
        EXPECT_EQ(DefaultAnswer(r), c.byDefault);
    }
}

// Callers compare a box's result with the Windows ID constants, so a wrong mapping would make them
// act on another button.
TEST(ToolkitCodes, AnswersAreTheirIds) {
    struct Case {
        BoxAnswer answer;
        int id;
    };
    const Case cases[] = {{BoxAnswer::Ok, IDOK},       {BoxAnswer::Cancel, IDCANCEL}, {BoxAnswer::Abort, IDABORT},
                          {BoxAnswer::Retry, IDRETRY}, {BoxAnswer::Ignore, IDIGNORE}, {BoxAnswer::Yes, IDYES},
                          {BoxAnswer::No, IDNO}};
    for (const Case& c : cases) EXPECT_EQ(BoxResult(c.answer), c.id);
}
