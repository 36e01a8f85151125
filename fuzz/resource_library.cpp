// Fuzz target for the resource-library reader: arbitrary file bytes, and a
// lookup of every resource it accepted.
#include "foundation/Resources/ResourceLibrary.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ResourceModule module;
    if (!ResourceLibraryParse(std::string_view(reinterpret_cast<const char*>(data), size), &module)) return 0;
    size_t total = 0;
    for (const ResourceModule::Entry& entry : module.entries) {
        if (module.Find(entry.type, entry.name) == nullptr || entry.data[entry.size] != 0) __builtin_trap();
        total += entry.size;
    }
    if (total > size) __builtin_trap();
    return 0;
}
