/*
 * Translates between the backend's enums and the integer codes that toolkit callers use.
 * VirtualKey turns a key into its code, BoxRequest unpacks a flag word into a request for the
 * backend, and BoxResult turns the backend's answer into an ID* value. The functions keep no
 * state, so they can be called in any order.
 */
#include "platform/forms/ToolkitCodes.h"

#include <utility>

namespace platform {

// Digits, letters and function keys are mapped by their distance from the first key of their
// range, so the KeyCode enumerators of a range must stay consecutive and in order. A key that is
// neither in a range nor in the switch gives 0.
std::uint16_t VirtualKey(KeyCode key) {
    const int k = static_cast<int>(key);
    if (key >= KeyCode::Digit0 && key <= KeyCode::Digit9)
        return static_cast<std::uint16_t>('0' + k - int(KeyCode::Digit0));
    if (key >= KeyCode::Keypad0 && key <= KeyCode::Keypad9)
        return static_cast<std::uint16_t>(VK_NUMPAD0 + k - int(KeyCode::Keypad0));
    if (key >= KeyCode::A && key <= KeyCode::Z) return static_cast<std::uint16_t>('A' + k - int(KeyCode::A));
    // F11 is ten after F1, so it gives 0x70 + 10 = 0x7A.
    if (key >= KeyCode::F1 && key <= KeyCode::F24) return static_cast<std::uint16_t>(VK_F1 + k - int(KeyCode::F1));
    switch (key) {
        case KeyCode::Backspace: return VK_BACK;
        case KeyCode::Tab: return VK_TAB;
        case KeyCode::Return: return VK_RETURN;
        case KeyCode::Escape: return VK_ESCAPE;
        case KeyCode::Space: return VK_SPACE;
        case KeyCode::PageUp: return VK_PRIOR;
        case KeyCode::PageDown: return VK_NEXT;
        case KeyCode::End: return VK_END;
        case KeyCode::Home: return VK_HOME;
        case KeyCode::Left: return VK_LEFT;
        case KeyCode::Up: return VK_UP;
        case KeyCode::Right: return VK_RIGHT;
        case KeyCode::Down: return VK_DOWN;
        case KeyCode::Plus: return VK_OEM_PLUS;
        case KeyCode::Minus: return VK_OEM_MINUS;
        case KeyCode::KeypadAdd: return VK_ADD;
        case KeyCode::KeypadSubtract: return VK_SUBTRACT;
        default: return 0;
    }
}

// Each group of flags has its own bits, so each is masked out and matched separately. For example,
// 0x0124 asks for Yes/No (4), the question icon (0x20) and default button index 1, with
// application modality.
MessageBoxRequest BoxRequest(std::string text, std::string caption, unsigned flags) {
    MessageBoxRequest r;
    r.text = std::move(text);
    r.caption = std::move(caption);
    switch (flags & 0xF) {
        case MB_OKCANCEL: r.buttons = BoxButtons::OkCancel; break;
        case MB_ABORTRETRYIGNORE: r.buttons = BoxButtons::AbortRetryIgnore; break;
        case MB_YESNOCANCEL: r.buttons = BoxButtons::YesNoCancel; break;
        case MB_YESNO: r.buttons = BoxButtons::YesNo; break;
        case MB_RETRYCANCEL: r.buttons = BoxButtons::RetryCancel; break;
        default: r.buttons = BoxButtons::Ok; break;
    }
    switch (flags & 0xF0) {
        case MB_ICONERROR: r.icon = BoxIcon::Error; break;
        case MB_ICONQUESTION: r.icon = BoxIcon::Question; break;
        case MB_ICONWARNING: r.icon = BoxIcon::Warning; break;
        case MB_ICONINFORMATION: r.icon = BoxIcon::Information; break;
        default: r.icon = BoxIcon::None; break;
    }
    r.defaultButton = static_cast<int>((flags >> 8) & 0xF);
    switch (flags & 0x3000) {
        case MB_SYSTEMMODAL: r.modality = BoxModality::System; break;
        case MB_TASKMODAL: r.modality = BoxModality::Task; break;
        default: r.modality = BoxModality::Application; break;
    }
    return r;
}

int BoxResult(BoxAnswer answer) {
    switch (answer) {
        case BoxAnswer::Ok: return IDOK;
        case BoxAnswer::Cancel: return IDCANCEL;
        case BoxAnswer::Abort: return IDABORT;
        case BoxAnswer::Retry: return IDRETRY;
        case BoxAnswer::Ignore: return IDIGNORE;
        case BoxAnswer::Yes: return IDYES;
        case BoxAnswer::No: return IDNO;
    }
    // Reached when answer holds a value outside the cases above; it counts as a cancel.
    return IDCANCEL;
}

}  // namespace platform
