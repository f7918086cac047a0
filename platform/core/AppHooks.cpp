/*
 * Keeps one process-wide handler for exceptions that escape event handlers, and prints their
 * message to standard error while none is set.
 */
#include "platform/core/AppHooks.h"

#include <cstdio>

#include "platform/core/Exceptions.h"

namespace platform {

namespace {
// Built on first call, so a handler can be installed even during another file's static
// initialization.
TExceptionHandler& Handler() {
    static TExceptionHandler handler;
    return handler;
}
}  // namespace

void SetApplicationExceptionHandler(TExceptionHandler handler) { Handler() = std::move(handler); }

void HandleApplicationException(TObject* sender) {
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

}  // namespace platform
