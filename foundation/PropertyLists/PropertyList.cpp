// The property list's data model: creation and freeing, lookups by key and by
// index, setting items with their ownership rules, typed getters, nested
// lists, copying and the walk over the items.
#include "foundation/PropertyLists/PropertyList.h"

#include "foundation/System/Memory.h"
#include "foundation/Text/StrUtils.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps key/value items in one growing array in insertion order, with keys and texts held as the
// list's own copies. The typed setters go through PListSet, which replaces an item in place or
// appends it; getters by key go through PListFindKey. That scans short lists and, from 16 items
// on, probes a hash index that holds positions in the array, not keys. The index is a disposable
// cache: appending extends it, removal drops it and a later lookup builds it again. Code that
// moves items must therefore free or rebuild the index.
constexpr int32_t kCapacityStep = 20;
// Lists shorter than this are searched item by item; longer ones get an index.
constexpr int32_t kIndexedCount = 16;

} // namespace

// Open addressing over the item positions: slot value 0 is empty, n stands for
// the item at n - 1. The table is at most half full.
struct PListKeyIndex {
    uint32_t mask;   // slot count - 1 (a power of two)
    int32_t* slots;
};

namespace {

// Bytes are read as unsigned, so characters above 127 hash the same whether char is signed or not.
// The product wraps modulo 2^32, which is defined for unsigned arithmetic.
uint32_t HashKey(const char* key)
{
    uint32_t hash = 2166136261u; // FNV-1a
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(key); *c != 0; ++c)
        hash = (hash ^ *c) * 16777619u;
    return hash;
}

// The index owns only its slot table; the keys belong to the items. The null pointer left behind
// is what makes PListFindKey and IndexAppended build a new index.
void FreeIndex(PropertyList* list)
{
    if (list->keyIndex == nullptr) return;
    MemDispose(list->keyIndex->slots);
    MemDispose(list->keyIndex);
    list->keyIndex = nullptr;
}

// The item position of the key, or -1; the slot where the search ended goes to
// *slot (the empty slot where the key would go when it is missing).
int32_t ProbeIndex(const PropertyList* list, const char* key, uint32_t* slot)
{
    const PListKeyIndex* index = list->keyIndex;
    // Linear probing from the key's home slot; it ends because a table at most half full has empty
    // slots. Clearing a single slot would cut off keys that were pushed past it, so entries are
    // not taken out one by one: a removal drops the whole index.
    for (uint32_t i = HashKey(key) & index->mask;; i = (i + 1) & index->mask) {
        const int32_t entry = index->slots[i];
        if (entry == 0 || std::strcmp(list->items[entry - 1].key, key) == 0) {
            *slot = i;
            return entry - 1;
        }
    }
}

// Enters the item at position into the index; the first of equal keys stays.
void IndexItem(PropertyList* list, int32_t position)
{
    const char* key = list->items[position].key;
    // Null keys stay out of the table, so ProbeIndex can compare the entries it meets without a
    // null check.
    if (key == nullptr) return;
    uint32_t slot = 0;
    if (ProbeIndex(list, key, &slot) < 0) list->keyIndex->slots[slot] = position + 1;
}

// Builds the index for every item, with room to double; without memory the
// list is left without one (it is then searched item by item).
void BuildIndex(PropertyList* list)
{
    FreeIndex(list);
    // Doubles up to at least four slots per item, with a ceiling of 2^30: 16 items get 64 slots,
    // 33 items need 132 and get 256.
    uint32_t slotCount = 64;
    while (slotCount < 4 * static_cast<uint32_t>(list->count) && slotCount < (1u << 30)) slotCount *= 2;
    auto* index = static_cast<PListKeyIndex*>(MemAllocFixed(sizeof(PListKeyIndex)));
    // An unused slot must read 0, and the loop below writes only occupied ones, so the table
    // depends on MemAllocFixed handing out zeroed memory.
    auto* slots = static_cast<int32_t*>(MemAllocFixed(sizeof(int32_t) * slotCount));
    if (index == nullptr || slots == nullptr) {
        MemDispose(index);
        MemDispose(slots);
        return;
    }
    index->mask = slotCount - 1;
    index->slots = slots;
    list->keyIndex = index;
    for (int32_t i = 0; i < list->count; ++i) IndexItem(list, i);
}

// Keeps the index in step with an item appended at the end.
void IndexAppended(PropertyList* list)
{
    if (list->count < kIndexedCount) return;
    const PListKeyIndex* index = list->keyIndex;
    // A table of 64 slots serves up to 32 items; the 33rd makes 66 > 64 and brings a rebuild with
    // 256 slots. The comparison is done in 64 bits so that doubling the count cannot wrap.
    if (index == nullptr || 2 * static_cast<uint64_t>(list->count) > index->mask + 1ull)
        BuildIndex(list);
    else
        IndexItem(list, list->count - 1);
}

bool IsIndexValid(const PropertyList* list, int32_t index)
{
    return list != nullptr && index >= 0 && index < list->count;
}

const PListItem* FindItem(const PropertyList* list, const char* key)
{
    const int32_t index = PListFindKey(list, key);
    return index < 0 ? nullptr : &list->items[index];
}

const char* TextOf(const PListItem* item)
{
    return item != nullptr && item->kind == kPListString ? reinterpret_cast<const char*>(item->value) : nullptr;
}

// Frees what an item owns in its value.
void FreeValue(int32_t kind, PListValue value, bool recursive)
{
    // Without recursive a nested list is left alive, and whoever else holds its address has to
    // free it. Bool, int and pointer values own nothing.
    if (kind == kPListString || kind == kPListBlock)
        MemDispose(reinterpret_cast<void*>(value));
    else if (kind == kPListList && recursive)
        PListFree(reinterpret_cast<PropertyList*>(value), true);
}

// A fixed-block copy of an owned block; null for null or without memory.
void* CopyBlock(const void* block)
{
    if (block == nullptr) return nullptr;
    const size_t size = MemGetSize(block);
    void* copy = MemAllocFixed(size);
    if (copy != nullptr) MemMoveBlock(block, copy, size);
    return copy;
}

bool IsWord(const char* text, const char* word)
{
    return StrCompareNoCase(text, word) == 0;
}

} // namespace

PropertyList* PListCreate()
{
    auto* list = static_cast<PropertyList*>(MemAllocFixed(sizeof(PropertyList)));
    if (list == nullptr) return nullptr;
    list->items = static_cast<PListItem*>(MemAllocFixed(sizeof(PListItem) * kCapacityStep));
    if (list->items == nullptr) {
        MemDispose(list);
        return nullptr;
    }
    list->lineMode = 0;
    list->count = 0;
    list->capacity = kCapacityStep;
    list->keyIndex = nullptr;
    return list;
}

void PListFree(PropertyList* list, bool recursive)
{
    if (list == nullptr) return;
    for (int32_t i = 0; i < list->count; ++i) {
        MemDispose(list->items[i].key);
        FreeValue(list->items[i].kind, list->items[i].value, recursive);
    }
    FreeIndex(list);
    MemDispose(list->items);
    MemDispose(list);
}

void PListSetLineMode(PropertyList* list, bool lineMode)
{
    if (list != nullptr) list->lineMode = lineMode ? 1 : 0;
}

StatusCode PListGrow(PropertyList* list)
{
    if (list == nullptr) return kStatusIllegalArgument;
    // From 20 the capacity goes to 40, 60, 90 and 135: half the capacity takes over from the fixed
    // step once it exceeds 20.
    const int32_t step = std::max(kCapacityStep, list->capacity / 2);
    if (list->capacity > INT32_MAX - step) return kStatusOutOfMemory;
    const int32_t capacity = list->capacity + step;
    auto* items = static_cast<PListItem*>(MemAllocFixed(sizeof(PListItem) * static_cast<size_t>(capacity)));
    if (items == nullptr) return kStatusOutOfMemory;
    if (list->count > 0) MemMoveBlock(list->items, items, sizeof(PListItem) * static_cast<size_t>(list->count));
    MemDispose(list->items);
    list->items = items;
    list->capacity = capacity;
    return kStatusOk;
}

StatusCode PListRemoveAt(PropertyList* list, int32_t index, bool recursive)
{
    if (!IsIndexValid(list, index)) return kStatusIllegalArgument;
    const PListItem item = list->items[index];
    MemDispose(item.key);
    FreeValue(item.kind, item.value, recursive);
    const int32_t after = list->count - index - 1;
    // Closes the gap: removing index 2 of 5 items gives after = 2, and the items at 3 and 4 move
    // to 2 and 3.
    if (after > 0) MemMoveBlock(&list->items[index + 1], &list->items[index], sizeof(PListItem) * static_cast<size_t>(after));
    --list->count;
    // Positions after the item changed: the index is built again when needed.
    FreeIndex(list);
    return kStatusOk;
}

int32_t PListFindKey(const PropertyList* list, const char* key)
{
    if (list == nullptr || key == nullptr) return -1;
    if (list->count >= kIndexedCount) {
        // The index is a cache of the items: building it changes nothing a
        // caller can see.
        auto* indexed = const_cast<PropertyList*>(list);
        // A lookup can thus allocate memory and write to a list passed as const. When no index can
        // be built, the scan below gives the same answer, the first match.
        if (indexed->keyIndex == nullptr) BuildIndex(indexed);
        uint32_t slot = 0;
        if (indexed->keyIndex != nullptr) return ProbeIndex(indexed, key, &slot);
    }
    for (int32_t i = 0; i < list->count; ++i)
        if (list->items[i].key != nullptr && std::strcmp(list->items[i].key, key) == 0) return i;
    return -1;
}

bool PListHasKey(const PropertyList* list, const char* key)
{
    return PListFindKey(list, key) >= 0;
}

int32_t PListGetKind(const PropertyList* list, const char* key)
{
    const PListItem* item = FindItem(list, key);
    return item != nullptr ? item->kind : 0;
}

PListValue PListGetValue(const PropertyList* list, const char* key)
{
    const PListItem* item = FindItem(list, key);
    // A false bool and a zero int also give 0; PListHasKey tells them from a missing key.
    return item != nullptr ? item->value : 0;
}

int32_t PListGetKindAt(const PropertyList* list, int32_t index)
{
    return IsIndexValid(list, index) ? list->items[index].kind : 0;
}

const char* PListGetNameAt(const PropertyList* list, int32_t index)
{
    return IsIndexValid(list, index) ? list->items[index].key : nullptr;
}

PListValue PListGetValueAt(const PropertyList* list, int32_t index)
{
    return IsIndexValid(list, index) ? list->items[index].value : 0;
}

StatusCode PListSet(PropertyList* list, const char* key, int32_t kind, PListValue value)
{
    if (list == nullptr || key == nullptr) return kStatusIllegalArgument;
    if (kind == kPListString) {
        if (value == 0) return kStatusIllegalArgument;
        // Copied before the list is touched, so running out of memory leaves the old item intact,
        // and a caller may pass the very text the item holds, which is freed further down.
        value = reinterpret_cast<PListValue>(StrDuplicate(reinterpret_cast<const char*>(value)));
        if (value == 0) return kStatusOutOfMemory;
    }
    const int32_t index = PListFindKey(list, key);
    if (index >= 0) {
        PListItem& item = list->items[index];
        const int32_t oldKind = item.kind;
        const PListValue oldValue = item.value;
        item.kind = kind;
        item.value = value;
        // An old nested list is only unlinked here, so a caller who wants to free it must fetch
        // its address before the set.
        if (oldKind == kPListString || oldKind == kPListBlock) FreeValue(oldKind, oldValue, false);
        return kStatusOk;
    }
    char* keyCopy = StrDuplicate(key);
    StatusCode status = keyCopy == nullptr ? StatusCode{kStatusOutOfMemory} : StatusCode{kStatusOk};
    if (status == kStatusOk && list->count == list->capacity) status = PListGrow(list);
    // Only the copies made here are freed. A block stays with the caller on failure, which is why
    // PListCopy disposes of its own copy when this call fails.
    if (status != kStatusOk) {
        MemDispose(keyCopy);
        if (kind == kPListString) MemDispose(reinterpret_cast<void*>(value));
        return status;
    }
    list->items[list->count++] = PListItem{keyCopy, kind, value};
    // Must follow the count increase, because IndexAppended looks for the new item at count - 1.
    IndexAppended(list);
    return kStatusOk;
}

StatusCode PListSetString(PropertyList* list, const char* key, const char* text)
{
    return PListSet(list, key, kPListString, reinterpret_cast<PListValue>(text));
}

StatusCode PListSetBool(PropertyList* list, const char* key, bool flag)
{
    return PListSet(list, key, kPListBool, flag ? 1 : 0);
}

StatusCode PListSetInt(PropertyList* list, const char* key, int32_t value)
{
    // A negative number is sign-extended into the wider value word; PListGetInt narrows it back to
    // the same number.
    return PListSet(list, key, kPListInt, value);
}

// The result is the list's own text, not a copy: it lasts only until that key is set again or
// removed, or the list is freed. PListCopyString gives a text that outlives this.
const char* PListGetString(const PropertyList* list, const char* key, const char* defaultText)
{
    const char* text = TextOf(FindItem(list, key));
    return text != nullptr ? text : defaultText;
}

StatusCode PListCopyString(const PropertyList* list, const char* key, char* destination, size_t size,
                           const char* defaultText)
{
    if (destination == nullptr || size == 0) return kStatusIllegalArgument;
    const char* text = PListGetString(list, key, defaultText);
    if (text == nullptr) text = "";
    const size_t length = std::strlen(text);
    // The terminator needs a byte too: "false" has length 5 and fits only from size 6 on.
    if (length >= size) {
        destination[0] = '\0';
        return kStatusBufferTooSmall;
    }
    std::memcpy(destination, text, length + 1);
    return kStatusOk;
}

int32_t PListGetInt(const PropertyList* list, const char* key, int32_t defaultValue)
{
    const PListItem* item = FindItem(list, key);
    if (item == nullptr) return defaultValue;
    if (item->kind == kPListBool || item->kind == kPListInt) return static_cast<int32_t>(item->value);
    int32_t value = 0;
    const char* text = TextOf(item);
    return text != nullptr && StrParseInt(text, &value, false) ? value : defaultValue;
}

int32_t PListGetBool(const PropertyList* list, const char* key, int32_t defaultValue)
{
    const PListItem* item = FindItem(list, key);
    if (item != nullptr && item->kind == kPListBool) return static_cast<int32_t>(item->value);
    if (const char* text = TextOf(item)) {
        if (IsWord(text, "true") || IsWord(text, "yes") || std::strcmp(text, "1") == 0) return 1;
        if (IsWord(text, "false") || IsWord(text, "no") || std::strcmp(text, "0") == 0) return 0;
    }
    // Int items and other texts end up here, and the number is not reduced to 0 or 1: an int item
    // holding 7 answers 7.
    return PListGetInt(list, key, defaultValue);
}

PropertyList* PListGetList(const PropertyList* list, const char* key)
{
    const PListItem* item = FindItem(list, key);
    return item != nullptr && item->kind == kPListList ? reinterpret_cast<PropertyList*>(item->value) : nullptr;
}

PropertyList* PListGetOrAddList(PropertyList* list, const char* key)
{
    if (list == nullptr || key == nullptr) return nullptr;
    if (PropertyList* nested = PListGetList(list, key)) return nested;
    PropertyList* nested = PListCreate();
    if (nested == nullptr) return nullptr;
    // A text or other value under the key is overwritten by the new list. Until the set succeeds
    // the new list belongs to this function, so it is freed on failure; afterwards it is reached
    // through the item.
    if (PListSet(list, key, kPListList, reinterpret_cast<PListValue>(nested)) != kStatusOk) {
        PListFree(nested, false);
        return nullptr;
    }
    return nested;
}

// Works through the setters, so keys the destination already has are overwritten in place and the
// rest appended. An error stops the copy, and the items done so far stay in the destination.
// Without deep, nested lists are passed over entirely, not shared; items of unknown kind are
// dropped either way.
StatusCode PListCopy(const PropertyList* source, PropertyList* destination, bool deep)
{
    if (source == nullptr) return kStatusOk;
    if (destination == nullptr) return kStatusIllegalArgument;
    StatusCode status = kStatusOk;
    for (int32_t i = 0; i < source->count && status == kStatusOk; ++i) {
        const PListItem& item = source->items[i];
        if (item.key == nullptr) continue;
        switch (item.kind) {
        case kPListString: {
            const char* text = TextOf(&item);
            status = PListSetString(destination, item.key, text != nullptr ? text : "");
            break;
        }
        case kPListList:
            if (deep) {
                PropertyList* nested = PListGetOrAddList(destination, item.key);
                if (nested == nullptr) return kStatusOutOfMemory;
                status = PListCopy(reinterpret_cast<const PropertyList*>(item.value), nested, true);
            }
            break;
        case kPListBlock: {
            void* copy = CopyBlock(reinterpret_cast<const void*>(item.value));
            // A null block value is copied as null; only a null copy of a real block means that
            // memory ran out.
            if (copy == nullptr && item.value != 0) return kStatusOutOfMemory;
            status = PListSet(destination, item.key, kPListBlock, reinterpret_cast<PListValue>(copy));
            if (status != kStatusOk) MemDispose(copy);
            break;
        }
        case kPListBool:
        case kPListInt:
        case kPListPointer:
            status = PListSet(destination, item.key, item.kind, item.value);
            break;
        default:
            break;
        }
    }
    return status;
}

StatusCode PListForEach(const PropertyList* list, PListItemFunc callback, void* user)
{
    if (list == nullptr || callback == nullptr) return kStatusOk;
    // Count and item array are read afresh each round, so an item the callback appends is visited
    // as well, while removing the current item makes the walk miss the one after it.
    for (int32_t i = 0; i < list->count; ++i) {
        const PListItem& item = list->items[i];
        if (item.key == nullptr) continue;
        const StatusCode status = callback(user, item.key, item.kind, item.value);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}
