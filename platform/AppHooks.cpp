/*
 * Holds the application's title and exception handler, each with a fallback while unset: the
 * program's file name, and a line on standard error.
 */
#include "platform/AppHooks.h"

#include <cstdio>

#include "platform/Exceptions.h"
#include "platform/Folders.h"

namespace platform {

namespace {
TExceptionHandler& Handler() {
    static TExceptionHandler handler;
    return handler;
}
std::string& Title() {
    static std::string title;
    return title;
}
} // namespace

void SetApplicationTitle(std::string title) { Title() = std::move(title); }

std::string ApplicationTitle() {
    if (!Title().empty()) return Title();
    std::string name = ExeName();
    name = name.substr(name.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    // "player.bin" becomes "player"; a leading dot, as in ".player", does not count as an
    // extension.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

void SetApplicationExceptionHandler(TExceptionHandler handler) { Handler() = std::move(handler); }

void HandleApplicationException(TObject* sender) {
    // Call this from within a catch block: elsewhere the pointer is null, and rethrowing a null
    // one is undefined.
    std::exception_ptr error = std::current_exception();
    if (Handler()) {
        Handler()(sender, error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}

} // namespace platform
