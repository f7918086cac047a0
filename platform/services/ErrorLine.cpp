/*
 * Builds a whole message in memory and hands it to stderr with one write and a flush.
 */
#include "platform/services/ErrorLine.h"

#include <cstdio>

#include "platform/services/Folders.h"

namespace platform {

std::string ProgramName() {
    const std::string exe = ExeName();
    // Without a '/' rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    return exe.empty() ? std::string("orvantis") : exe.substr(exe.rfind('/') + 1);
}

void WriteErrorLine(const std::string& text) {
    std::string line = ProgramName() + ": ";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // CR LF is one break.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            line += ' ';
        } else {
            line += c;
        }
    }
    line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace platform
