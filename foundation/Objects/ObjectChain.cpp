// The chain of framework objects: joining and leaving it, finding objects,
// enable queries, dispatch and the purge of objects marked for deletion.
// Everything runs on the user-interface thread; handlers may create, mark and
// destroy objects and dispatch further events while a walk is under way.
#include "foundation/Objects/ObjectChain.h"

#include <vector>

namespace {

// Per-module state: the head of this module's chain. A module attached at run
// time adopts the host's head, so that both walk and extend the same chain.
TKelObject* g_firstObject = nullptr;

// True when some object of the chain accepts the object as its target, that
// is, when the object has not left the chain. Only addresses are compared, so
// an object that a handler destroyed is never touched.
bool IsStillInChain(const TKelObject* object)
{
    TKelObject* head = g_firstObject;
    if (!head) return false;
    return head->IsTarget(object) || KelFindFrom(head->GetNext(), object) != nullptr;
}

// Unlinks and releases the object after the given one when it is marked.
void ReleaseMarkedNext(TKelObject* object)
{
    TKelObject* following = object->GetNext();
    if (!following || !following->IsMarkedForDeletion()) return;
    object->RemoveFromChain(following);
    following->Release();
}

} // namespace

TKelObject::TKelObject()
{
    TKelObject* head = g_firstObject;
    if (!head) {
        g_firstObject = this;
    } else if (!head->next_) {
        head->next_ = this;
    } else {
        head->next_->AppendToChain(this);
    }
}

TKelObject::~TKelObject()
{
    TKelObject* head = g_firstObject;
    if (!head) return;
    if (head == this) {
        g_firstObject = next_;
    } else if (head->next_ == this) {
        head->next_ = next_;
    } else if (head->next_) {
        head->next_->RemoveFromChain(this);
    }
}

void TKelObject::AppendToChain(TKelObject* object)
{
    if (!object) return;
    TKelObject* last = this;
    while (last->next_) last = last->next_;
    last->next_ = object;
}

void TKelObject::RemoveFromChain(TKelObject* object)
{
    if (!object) return;
    for (TKelObject* before = this; before->next_; before = before->next_) {
        if (before->next_ == object) {
            before->next_ = object->next_;
            return;
        }
    }
}

// Objects go from the end of the chain towards this one. The walk is taken
// down first and then run backwards, so a long chain needs no deep recursion.
void TKelObject::PurgeAfter()
{
    std::vector<TKelObject*> walked;
    for (TKelObject* object = this; object; object = object->next_) walked.push_back(object);
    for (auto it = walked.rbegin(); it != walked.rend(); ++it) ReleaseMarkedNext(*it);
}

void KelSetFirstObject(TKelObject* object)
{
    g_firstObject = object;
}

TKelObject* KelGetFirstObject()
{
    return g_firstObject;
}

TKelObject* KelGetNextObject(TKelObject* object)
{
    return object ? object->GetNext() : nullptr;
}

TKelObject* KelFindFrom(TKelObject* start, const void* target)
{
    for (TKelObject* object = start; object; object = object->GetNext()) {
        if (object->IsTarget(target)) return object;
    }
    return nullptr;
}

TKelObject* KelFindObject(const void* target)
{
    return KelFindFrom(g_firstObject, target);
}

bool KelAnyEnablesFrom(TKelObject* start, TKelEvent* event)
{
    if (!event) return false;
    for (TKelObject* object = start; object; object = object->GetNext()) {
        if (object->IsTarget(event->target) && !object->IsCommandRefused(event) && object->IsCommandEnabled(event))
            return true;
    }
    return false;
}

bool KelIsEventEnabled(TKelEvent* event)
{
    return KelAnyEnablesFrom(g_firstObject, event);
}

StatusCode KelForEachObject(KelObjectCallback callback, void* user, void* data)
{
    if (!callback) return kStatusIllegalArgument;
    for (TKelObject* object = g_firstObject; object; object = object->GetNext()) {
        auto status = static_cast<StatusCode>(static_cast<uint16_t>(callback(user, object, data)));
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

TKelObject* KelFindNextObject(KelObjectPredicate predicate, TKelObject* after)
{
    KelPurgeObjects();
    TKelObject* object = g_firstObject;
    if (after) {
        TKelObject* found = KelFindObject(after);
        if (!found) return nullptr;
        object = found->GetNext();
    }
    for (; object; object = object->GetNext()) {
        if (!predicate || predicate(object)) return object;
    }
    return nullptr;
}

// Each step re-validates the current object before following its link: a
// handler may have destroyed it (or a nested dispatch purged it), and then
// the walk ends there. Objects appended by a handler are reached in turn.
StatusCode KelDispatchFrom(TKelObject* start, TKelEvent* event)
{
    StatusCode result = kStatusOk;
    TKelObject* current = start;
    while (current && result == kStatusOk) {
        if (event && !current->IsMarkedForDeletion() && current->IsTarget(event->target)) {
            result = current->HandleEvent(event);
        }
        if (!IsStillInChain(current)) break;
        current = current->GetNext();
    }
    if (result == kStatusHandled) return kStatusOk;
    return result;
}

StatusCode KelDispatchEvent(TKelEvent* event)
{
    if (!g_firstObject) return kStatusNoObject;
    StatusCode result = KelDispatchFrom(g_firstObject, event);
    KelPurgeObjects();
    return result;
}

StatusCode KelDispatchCommand(const void* target, int16_t commandCode, std::intptr_t parameter)
{
    TKelEvent event;
    event.InitCommand(target, commandCode, parameter);
    return KelDispatchEvent(&event);
}

StatusCode KelSendCommandTo(TKelObject* object, int16_t commandCode, std::intptr_t parameter)
{
    if (!object) return kStatusOk;
    TKelEvent event;
    event.InitCommand(object, commandCode, parameter);
    if (!object->IsTarget(object)) return kStatusOk;
    return object->HandleEvent(&event);
}

void KelPurgeObjects()
{
    TKelObject* head = g_firstObject;
    if (!head || !head->GetNext()) return;
    head->GetNext()->PurgeAfter();
    if (g_firstObject) ReleaseMarkedNext(g_firstObject);
}
