/*
 * Gives the silent EAbort exception a single throwing function.
 */
#include "platform/core/Exceptions.h"

namespace platform {

void Abort() { throw EAbort(); }

}  // namespace platform
