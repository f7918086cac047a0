#pragma once
#include <exception>
#include <functional>

namespace platform {

class TObject;

// Where a failure that escapes an event handler goes. The application installs its top-level
// handler (an error box captioned with the title; EAbort shows nothing); until then the
// message goes to standard error.
using TExceptionHandler = std::function<void(TObject* sender, std::exception_ptr error)>;
void SetApplicationExceptionHandler(TExceptionHandler handler);
// Hands the exception being handled (call from a catch block) to the installed handler.
void HandleApplicationException(TObject* sender);

// Runs fn; a failure it raises goes to the installed handler (HandleApplicationException)
// instead of going further: for event handlers called from the message loop.
template <class F>
void RunHandled(TObject* sender, F&& fn) {
    try {
        fn();
    } catch (...) {
        HandleApplicationException(sender);
    }
}

}  // namespace platform
