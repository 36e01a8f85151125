// Fuzz target for the language-table reader: arbitrary table bytes read in
// line mode and fixed for a language chosen by the first byte.
#include "foundation/Resources/Languages.h"
#include "foundation/System/Memory.h"
#include "foundation/PropertyLists/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kLanguages[] = {"English", "German", "French", "Spanish", "SwissGermanFrench"};
    const char* language = kLanguages[size > 0 ? data[0] % 5 : 0];
    MemHandle block = MemAllocMoveable(size + 1);
    if (block == nullptr) return 0;
    if (size > 0) std::memcpy(MemLock(block), data, size);
    MemUnlock(block);
    PropertyList* table = LangParseTable(block, language);
    MemDispose(block);
    if (table == nullptr) return 0;
    for (int32_t i = 0; i < table->count; ++i)
        if (PListGetKindAt(table, i) == kPListString && PListGetNameAt(table, i) == nullptr) __builtin_trap();
    PListFree(table, true);
    return 0;
}
