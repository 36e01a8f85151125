// Lookup in the deliverable's embedded resource table, and the empty table used
// when a program embeds none (the generated table overrides it at link time).
#include "foundation/Resources/EmbeddedResources.h"

#include <cstring>

__attribute__((weak)) const EmbeddedResource* ResEmbeddedTable(size_t* count)
{
    static const EmbeddedResource kEmpty[] = {{nullptr, nullptr, nullptr, 0u}};
    *count = 0;
    return kEmpty;
}

const EmbeddedResource* ResFindEmbedded(const char* type, const char* name)
{
    if (type == nullptr || name == nullptr) return nullptr;
    size_t count = 0;
    const EmbeddedResource* table = ResEmbeddedTable(&count);
    for (size_t i = 0; i < count; ++i) {
        if (std::strcmp(table[i].type, type) == 0 && std::strcmp(table[i].name, name) == 0)
            return &table[i];
    }
    return nullptr;
}
