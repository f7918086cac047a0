/*
 * Raises EAbort, which HandleApplicationException drops silently when no handler is set.
 */
#include "platform/Exceptions.h"

namespace platform {

void Abort() { throw EAbort(); }

}  // namespace platform
