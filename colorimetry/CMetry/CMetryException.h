// The failure the colorimetry library raises itself (a refused condition text,
// a missing paper white, a density that cannot be computed). Its callers in the
// plain colour layer catch it by this class.
#pragma once

#include "foundation/Utilities/Tools/Exceptions.h"

#include <string>

namespace Corvane::CMetry {

class CMetryException : public Utilities::Exceptions::RuntimeException {
public:
    CMetryException(const std::string& message, const std::string& location)
        : RuntimeException(message, location)
    {
    }
    ~CMetryException() override = default;
};

}  // namespace Corvane::CMetry
