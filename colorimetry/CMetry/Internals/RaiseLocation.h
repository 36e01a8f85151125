// The location text of an exception raised inside the colorimetry library:
// class and operation names with the raising file and line.
#pragma once

#include <string>

#include "foundation/Utilities/Tools/Exceptions.h"

namespace Corvane::CMetry::Internals {

inline std::string RaiseLocation(const char* className, const char* operationName,
                                 const char* file = __builtin_FILE(), long line = __builtin_LINE())
{
    return Utilities::Exceptions::FormatTraceLocation(className, operationName, file, line);
}

}  // namespace Corvane::CMetry::Internals
