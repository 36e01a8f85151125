/*
 * Searches a type and then, depth first, its bases through the run-time type records of the
 * Itanium C++ ABI, comparing mangled names as text.
 */
#include "foundation/Objects/TypeNames.h"

#include <cxxabi.h>

#include <cstring>

bool TypeDerivesFromNamed(const std::type_info& type, const char* name)
{
    if (std::strcmp(type.name(), name) == 0) return true;
    if (const auto* single = dynamic_cast<const abi::__si_class_type_info*>(&type))
        return TypeDerivesFromNamed(*single->__base_type, name);
    if (const auto* multiple = dynamic_cast<const abi::__vmi_class_type_info*>(&type)) {
        for (unsigned i = 0; i < multiple->__base_count; ++i)
            if (TypeDerivesFromNamed(*multiple->__base_info[i].__base_type, name)) return true;
    }
    // A class without bases matches neither cast, which ends the recursion.
    return false;
}
