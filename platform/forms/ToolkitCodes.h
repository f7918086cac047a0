#pragma once
#include <cstdint>
#include <string>

#include "platform/backend/Backend.h"

namespace platform {

// The key and message-box codes the toolkit's callers use, with the values and names of the
// platform the toolkit imitates. The backend interface speaks KeyCode and MessageBoxRequest;
// these are mapped to and from them here and nowhere else.

// Virtual-key codes; letters and digits are their upper-case ASCII codes, F1.. is 0x70...
inline constexpr unsigned VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_ESCAPE = 0x1B, VK_SPACE = 0x20;
inline constexpr unsigned VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24;
inline constexpr unsigned VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28;
inline constexpr unsigned VK_NUMPAD0 = 0x60, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_F1 = 0x70, VK_F11 = 0x7A;
inline constexpr unsigned VK_OEM_PLUS = 0xBB, VK_OEM_MINUS = 0xBD;

// The virtual-key code of a key; 0 for KeyCode::None.
std::uint16_t VirtualKey(KeyCode key);

// Message-box flags: buttons, icon, default button and modality, or-ed together.
inline constexpr unsigned MB_OK = 0x0000, MB_OKCANCEL = 0x0001, MB_ABORTRETRYIGNORE = 0x0002, MB_YESNOCANCEL = 0x0003,
                          MB_YESNO = 0x0004, MB_RETRYCANCEL = 0x0005;
inline constexpr unsigned MB_ICONERROR = 0x0010, MB_ICONQUESTION = 0x0020, MB_ICONWARNING = 0x0030,
                          MB_ICONINFORMATION = 0x0040;
inline constexpr unsigned MB_DEFBUTTON1 = 0x0000, MB_DEFBUTTON2 = 0x0100, MB_DEFBUTTON3 = 0x0200;
inline constexpr unsigned MB_APPLMODAL = 0x0000, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000;
// What a message box returns: the button pressed.
inline constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

// The box that flags ask for. Button sets and icons beyond the ones named give OK and no icon.
MessageBoxRequest BoxRequest(std::string text, std::string caption, unsigned flags);
// The ID* value of an answer.
int BoxResult(BoxAnswer answer);

}  // namespace platform
