// The component manager's entry list and the plain functions over this
// module's manager.
#include "foundation/Objects/ComponentManager.h"

#include "foundation/System/Memory.h"
#include "foundation/System/SysUtils.h"

#include <cstring>
#include <new>

// One node of a singly linked list. The node is a MemAllocFixed block owned by the manager, while
// both texts are borrowed pointers.
struct ComponentManager::Entry {
    Entry* next;
    const char* name;
    const char* category;  // may be null
    ComponentFactory factory;
};

namespace {

// Per-module state: this module's manager, or the host's once adopted.
ComponentManager* g_manager = nullptr;

// Null equals nothing, not even another null, so an entry without a category fails every
// comparison by category.
bool SameText(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

} // namespace

ComponentManager::~ComponentManager()
{
    while (head_ != nullptr) {
        // The link is read before its node is freed.
        Entry* next = head_->next;
        MemDispose(head_);
        head_ = next;
    }
}

StatusCode ComponentManager::Register(const char* name, const char* category, ComponentFactory factory)
{
    if (name == nullptr || factory == nullptr) return kStatusIllegalArgument;
    // A name already present is updated in place, so names stay unique, the entry keeps its
    // position and the indices of GetAt do not shift.
    for (Entry* entry = head_; entry != nullptr; entry = entry->next) {
        if (SameText(entry->name, name)) {
            entry->category = category;
            entry->factory = factory;
            return kStatusOk;
        }
    }
    auto* entry = static_cast<Entry*>(MemAllocFixed(sizeof(Entry)));
    if (entry == nullptr) return kStatusOutOfMemory;
    *entry = Entry{head_, name, category, factory};
    // The node is linked only once it is filled. Registering A and then B puts B at index 0 and A
    // at index 1.
    head_ = entry;
    return kStatusOk;
}

StatusCode ComponentManager::ForEach(const char* category, ComponentCallback callback, void* user)
{
    if (callback == nullptr) return kStatusIllegalArgument;
    for (Entry* entry = head_; entry != nullptr; entry = entry->next) {
        // Unlike Count and GetAt, a walk with a category leaves out entries that have none, so it
        // can visit fewer entries than Count reports.
        if (category != nullptr && !SameText(entry->category, category)) continue;
        // The test is on the truncated status, so an answer that truncates to kStatusOk lets the
        // walk go on. An entry registered by the callback goes to the front and is not reached by
        // this walk.
        const StatusCode status = TruncateStatus(callback(user, entry->name, entry->category));
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

void* ComponentManager::Create(const char* name)
{
    // The factory receives the name stored in the entry, not the caller's pointer, so it gets the
    // text that was registered.
    for (Entry* entry = head_; entry != nullptr; entry = entry->next)
        if (SameText(entry->name, name)) return entry->factory(entry->name);
    return nullptr;
}

int32_t ComponentManager::Count(const char* category)
{
    int32_t count = 0;
    for (Entry* entry = head_; entry != nullptr; entry = entry->next)
        if (category == nullptr || entry->category == nullptr || SameText(entry->category, category)) ++count;
    return count;
}

const char* ComponentManager::GetAt(const char* category, int32_t index)
{
    if (index < 0) return nullptr;
    for (Entry* entry = head_; entry != nullptr; entry = entry->next) {
        // This must stay the same filter as in Count, so that the indices 0 to Count - 1 all find
        // an entry.
        if (category != nullptr && entry->category != nullptr && !SameText(entry->category, category)) continue;
        // The index counts down over the matches: for index 2 the first two lower it to 0 and the
        // third is returned.
        if (index-- == 0) return entry->name;
    }
    return nullptr;
}

ComponentManager* ComponentManagerCreate()
{
    return new (std::nothrow) ComponentManager;
}

ComponentManager* ComponentGetManager()
{
    // A failed creation leaves the pointer null, so the next call tries again.
    if (g_manager == nullptr) g_manager = ComponentManagerCreate();
    return g_manager;
}

void ComponentSetManager(ComponentManager* manager)
{
    // Entries already in the previous manager are not moved, so the functions below no longer
    // reach them. After a null, the next ComponentGetManager creates an empty manager.
    g_manager = manager;
}

StatusCode ComponentRegister(const char* name, const char* category, ComponentFactory factory)
{
    ComponentManager* manager = ComponentGetManager();
    return manager != nullptr ? manager->Register(name, category, factory) : StatusCode{kStatusOutOfMemory};
}

StatusCode ComponentForEach(const char* category, ComponentCallback callback, void* user)
{
    // The pointer is read directly, so a query does not create a manager; walking without one
    // counts as a success with no entries.
    return g_manager != nullptr ? g_manager->ForEach(category, callback, user) : StatusCode{kStatusOk};
}

void* ComponentCreate(const char* name)
{
    return g_manager != nullptr ? g_manager->Create(name) : nullptr;
}

int32_t ComponentCount(const char* category)
{
    return g_manager != nullptr ? g_manager->Count(category) : 0;
}

const char* ComponentGetAt(const char* category, int32_t index)
{
    return g_manager != nullptr ? g_manager->GetAt(category, index) : nullptr;
}
