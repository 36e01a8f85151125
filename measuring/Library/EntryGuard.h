// No exception leaves an entry point of the library: the host may not be
// built with the same runtime, and an exception crossing dlopen boundaries
// ends the process. A failed allocation becomes 21002, anything else 20001.
#pragma once
#include "foundation/System/StatusCode.h"

#include <new>

template <class Body>
StatusCode GuardEntry(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    } catch (...) {
        return kStatusGeneralError;
    }
}
