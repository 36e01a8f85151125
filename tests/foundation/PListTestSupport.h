// Helpers shared by the property-list tests: an owning list pointer, the keys
// of a list in order, and a writer callback that collects text in a string.
#pragma once
#include "foundation/PropertyLists/PropertyList.h"

#include <memory>
#include <string>
#include <vector>

struct ListDeleter {
    void operator()(PropertyList* list) const { PListFree(list, true); }
};
using ListPtr = std::unique_ptr<PropertyList, ListDeleter>;

inline ListPtr NewList()
{
    return ListPtr(PListCreate());
}

inline std::vector<std::string> Keys(const PropertyList* list)
{
    std::vector<std::string> keys;
    for (int32_t i = 0; i < list->count; ++i) keys.emplace_back(PListGetNameAt(list, i));
    return keys;
}

// A PListWriteFunc appending to the std::string given as context.
inline StatusCode AppendToString(void* context, uint32_t count, uint32_t* outCount, const void* data)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), count);
    if (outCount != nullptr) *outCount = count;
    return 0;
}
