// The rows of the filter registry, sorted by command.
#pragma once
#include "app/documents/FilterRegistry.h"

extern const FilterRegistryRow kFilterRegistryRows[];
extern const int32_t kFilterRegistryRowCount;
