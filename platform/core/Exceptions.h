#pragma once
#include <stdexcept>
#include <string>

namespace platform {

// Base of every toolkit failure: carries the message shown by the top-level error box.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const { return message_; }

private:
    std::string message_;
};

#define ORV_EXCEPTION(Name, Base) \
    class Name : public Base {    \
    public:                       \
        using Base::Base;         \
    }

ORV_EXCEPTION(EStreamError, Exception);
ORV_EXCEPTION(EReadError, EStreamError);
ORV_EXCEPTION(EWriteError, EStreamError);
ORV_EXCEPTION(EFileStreamError, EStreamError);
// A file that cannot be opened; the message names the file.
ORV_EXCEPTION(EFOpenError, EFileStreamError);
ORV_EXCEPTION(EFCreateError, EFileStreamError);
ORV_EXCEPTION(EInvalidOperation, Exception);
ORV_EXCEPTION(EOutOfResources, Exception);
ORV_EXCEPTION(EConvertError, Exception);
ORV_EXCEPTION(EMCIDeviceError, Exception);
ORV_EXCEPTION(EInvalidGraphic, Exception);
ORV_EXCEPTION(EJPEG, Exception);
ORV_EXCEPTION(EOutOfMemory, Exception);
ORV_EXCEPTION(EClassNotFound, Exception);

#undef ORV_EXCEPTION

// The silent exception: unwinds like any other, but the top-level handler shows nothing.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
    using Exception::Exception;
};

// Raises EAbort.
[[noreturn]] void Abort();

}  // namespace platform
