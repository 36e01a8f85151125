// The component manager: named factories registered by category and created
// by name, so that deliverables and plug-in modules share services without
// linking against each other. Each module has its own manager until it adopts
// the host's (ComponentSetManager), after which the registrations of all
// modules meet in one list.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstdint>

// Makes the object of a component; null when it cannot.
using ComponentFactory = void* (*)(const char* name);
// Called for each entry of a walk; the low 16 bits of a non-zero answer end
// the walk and become its status.
using ComponentCallback = int32_t (*)(void* user, const char* name, const char* category);

class ComponentManager {
public:
    ComponentManager() = default;
    ComponentManager(const ComponentManager&) = delete;
    ComponentManager& operator=(const ComponentManager&) = delete;
    // Frees the entries. A manager in use lives as long as the process.
    virtual ~ComponentManager();

    // Names and categories are not copied: they must live as long as the
    // process (constant texts). An entry with exactly the same name gets the
    // new category and factory; otherwise a new entry goes to the front.
    // 21002 when no entry can be allocated, 20003 for a null name or factory.
    virtual StatusCode Register(const char* name, const char* category, ComponentFactory factory);
    // Walks the entries from the front (with a category, only those whose
    // category equals it) until the callback answers non-zero.
    virtual StatusCode ForEach(const char* category, ComponentCallback callback, void* user);
    // The object made by the factory of the first entry with exactly that
    // name; null when there is none.
    virtual void* Create(const char* name);
    // The entries of the category, entries without one included; every entry
    // for a null category.
    virtual int32_t Count(const char* category);
    // The name of the entry at a 0-based index among those Count counts, in
    // list order; null when the index is out of range.
    virtual const char* GetAt(const char* category, int32_t index);

private:
    struct Entry;
    Entry* head_ = nullptr;
};

// Category and name of the component that shares the log channels.
inline constexpr const char* kLogInfoComponent = "theLogInfo";
inline constexpr const char* kLogInfoCategory = "Zintel";

// A new empty manager; null without memory.
ComponentManager* ComponentManagerCreate();
// This module's manager, created on first use (null without memory).
ComponentManager* ComponentGetManager();
// Makes the given manager this module's (a host's, handed over at attachment);
// an own manager is left as it is, not freed.
void ComponentSetManager(ComponentManager* manager);
// The operations over this module's manager. Register creates the manager
// (21002 when it cannot); the others answer 0 or null without one.
StatusCode ComponentRegister(const char* name, const char* category, ComponentFactory factory);
StatusCode ComponentForEach(const char* category, ComponentCallback callback, void* user);
void* ComponentCreate(const char* name);
int32_t ComponentCount(const char* category);
const char* ComponentGetAt(const char* category, int32_t index);
