// The chain of framework objects: every TKelObject joins the one global chain
// of its module when it is constructed and leaves it when it is destroyed.
// Events are offered to the objects in chain order until one answers; objects
// marked for deletion are released by the purge that follows each dispatch.
#pragma once
#include "foundation/Objects/KelElement.h"
#include "foundation/Objects/KelEvent.h"

#include <cstdint>

class TKelObject : public TKelElement {
public:
    // Appends the object to the chain (it becomes the head of an empty one).
    TKelObject();
    // Unlinks the object from the chain.
    ~TKelObject() override;

    // Appends an object at the end of the chain that starts here.
    void AppendToChain(TKelObject* object);
    // Unlinks an object that follows this one in its chain; null and objects
    // that are not found are ignored.
    void RemoveFromChain(TKelObject* object);
    // Unlinks and releases every marked object after this one, from the end
    // of the chain towards this object.
    void PurgeAfter();
};

using KelObjectPredicate = bool (*)(TKelObject* object);
// Its low 16 bits are a status; a non-zero status ends the walk.
using KelObjectCallback = int32_t (*)(void* user, TKelObject* object, void* data);

// Makes the object the head of the chain (the application object does so; a
// module attached at run time passes the host's head so that both share it).
void KelSetFirstObject(TKelObject* object);
// The head, null when the chain is empty.
TKelObject* KelGetFirstObject();
// The object after the given one, null at the end (or for null).
TKelObject* KelGetNextObject(TKelObject* object);
// The first object from start (inclusive) that accepts the target, else null.
TKelObject* KelFindFrom(TKelObject* start, const void* target);
// KelFindFrom from the head.
TKelObject* KelFindObject(const void* target);
// True when some object from start on is a target of the event, does not refuse
// it and enables it.
bool KelAnyEnablesFrom(TKelObject* start, TKelEvent* event);
// KelAnyEnablesFrom from the head; false for an empty chain.
bool KelIsEventEnabled(TKelEvent* event);
// Calls the callback for each object from the head until one answers a
// non-zero status, which is returned; 0 when none did. The callback must not
// destroy the object it is given (it may mark it for deletion).
StatusCode KelForEachObject(KelObjectCallback callback, void* user, void* data);
// Purges, then returns the first object after the given one (from the head
// when none is given) that the predicate accepts (any object without one);
// null when there is none or the given object is no longer in the chain.
TKelObject* KelFindNextObject(KelObjectPredicate predicate, TKelObject* after);
// Offers the event to each object from start until one answers non-zero;
// 21305 (handled) is reported as 0, any other answer unchanged.
StatusCode KelDispatchFrom(TKelObject* start, TKelEvent* event);
// Dispatches over the whole chain, then purges; 2001 for an empty chain.
StatusCode KelDispatchEvent(TKelEvent* event);
// Dispatches a command event (a null target reaches every object).
StatusCode KelDispatchCommand(const void* target, int16_t commandCode, std::intptr_t parameter);
// Offers a command event to one object alone and returns its answer as it
// stands (21305 included); 0 for a null object.
StatusCode KelSendCommandTo(TKelObject* object, int16_t commandCode, std::intptr_t parameter);
// Unlinks and releases the marked objects; the head itself is never purged.
void KelPurgeObjects();
