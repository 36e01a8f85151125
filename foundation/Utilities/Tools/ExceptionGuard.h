// The guard around every public operation of the colorimetry library: nothing
// but framework exceptions leaves it, and each one records the guard it passed.
#pragma once

#include "foundation/Utilities/Tools/Exceptions.h"

#include <utility>

namespace Corvane::Utilities::Exceptions {

// Runs `body` and returns its result. A framework exception gets this guard's
// location appended and goes on as the same object; a standard exception is
// converted to its framework class; anything else becomes a RuntimeException.
// The location is the class and operation names with the caller's file and
// line (filled in at the call; std::source_location is missing under clang 14).
template <class Body>
decltype(auto) RunGuarded(const char* className, const char* operationName, Body&& body,
                          const char* file = __builtin_FILE(), long line = __builtin_LINE())
{
    const auto location = [&] {
        return FormatTraceLocation(className, operationName, file, line);
    };
    try {
        return std::forward<Body>(body)();
    } catch (TraceableException& traced) {
        traced.AddTrace(location());
        throw;
    } catch (const std::exception& standard) {
        ThrowTraceableFromStd(location(), standard);
    } catch (...) {
        throw RuntimeException("unkown exception caught", location());
    }
}

}  // namespace Corvane::Utilities::Exceptions
