// Fuzz target for the property-list reader: arbitrary bytes are read in the
// text form, in line mode and passing over damaged items; whatever was read
// must write out and read back, without damage, to the same tree. Every real
// read from the tree's texts, alone or as an array, is a finite number.
#include "foundation/PropertyLists/PropertyList.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

StatusCode AppendToString(void* context, uint32_t count, uint32_t* outCount, const void* data)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), count);
    if (outCount != nullptr) *outCount = count;
    return 0;
}

bool SameList(const PropertyList* a, const PropertyList* b)
{
    if (a->count != b->count) return false;
    for (int32_t i = 0; i < a->count; ++i) {
        const int32_t kind = PListGetKindAt(a, i);
        const PListValue va = PListGetValueAt(a, i);
        const PListValue vb = PListGetValueAt(b, i);
        if (std::strcmp(PListGetNameAt(a, i), PListGetNameAt(b, i)) != 0 || kind != PListGetKindAt(b, i)) return false;
        if (kind == kPListString && std::strcmp(reinterpret_cast<const char*>(va), reinterpret_cast<const char*>(vb)) != 0)
            return false;
        if (kind == kPListList &&
            !SameList(reinterpret_cast<const PropertyList*>(va), reinterpret_cast<const PropertyList*>(vb)))
            return false;
        if ((kind == kPListBool || kind == kPListInt) && va != vb) return false;
    }
    return true;
}

// The reals of every text item, read as a real and as an array.
void CheckReals(const PropertyList* list)
{
    for (int32_t i = 0; i < list->count; ++i) {
        const char* key = PListGetNameAt(list, i);
        if (PListGetKindAt(list, i) == kPListList) {
            CheckReals(reinterpret_cast<const PropertyList*>(PListGetValueAt(list, i)));
            continue;
        }
        if (!std::isfinite(PListGetReal(list, key, 0))) __builtin_trap();
        double values[36];
        int32_t count = 36;
        PListGetRealArray(list, key, &count, values);
        for (double value : values)
            if (!std::isfinite(value)) __builtin_trap();
    }
}

void ReadAndRoundTrip(const uint8_t* data, size_t size, bool lineMode, bool skipDamage)
{
    PropertyList* list = PListCreate();
    if (list == nullptr) return;
    PListSetLineMode(list, lineMode);
    PListMemoryRange range{data, static_cast<uint32_t>(size), 0};
    if (skipDamage) PListReadSkippingDamage(list, PListMemoryReader, &range);
    else PListRead(list, PListMemoryReader, &range);
    CheckReals(list);

    std::string text;
    PListWriter writer;
    writer.write = AppendToString;
    writer.context = &text;
    if (PListForEach(list, PListWriteItem, &writer) != 0) __builtin_trap();
    PropertyList* back = PListCreate();
    if (back != nullptr) {
        if (PListReadFromMemory(back, text.data(), static_cast<uint32_t>(text.size())) != 0) __builtin_trap();
        if (!SameList(list, back)) __builtin_trap();
        PListFree(back, true);
    }
    PListFree(list, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX) return 0;
    ReadAndRoundTrip(data, size, false, false);
    ReadAndRoundTrip(data, size, true, false);
    ReadAndRoundTrip(data, size, false, true);
    return 0;
}
