#pragma once
#include <string>

namespace platform {

// The program's name in its messages: the executable's file name.
std::string ProgramName();

// Writes "<program>: <text>" to standard error as one line (line breaks in text become
// spaces), so a message the user saw in a box can be read again in the terminal.
void WriteErrorLine(const std::string& text);

}  // namespace platform
