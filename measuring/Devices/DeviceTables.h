// Fixed tables of the device framework.
#pragma once
#include <cstddef>

// Module names of the instrument families answered by IsListedModule,
// compared case-sensitively.
extern const char* const kListedModuleNames[];
extern const size_t kListedModuleNameCount;

// The measurement-condition texts of a base device (Windows-1252: 0xB0 is
// the degree sign; the double quotes belong to the text).
extern const char kEmissionConditionsText[];
extern const char kUnknownConditionsText[];
