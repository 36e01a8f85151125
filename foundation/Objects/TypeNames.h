// Type checks across module boundaries. A plug-in module and the program each
// carry their own type records of a class they both build, so the records
// never match across the boundary; their mangled names do.
#pragma once
#include <typeinfo>

// Whether the type or one of its bases carries the mangled type name.
bool TypeDerivesFromNamed(const std::type_info& type, const char* name);
