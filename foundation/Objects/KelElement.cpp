// The framework element: its name, the default answers of its operations and
// the mapping from event kinds to handlers.
#include "foundation/Objects/KelElement.h"

#include "foundation/Objects/KelEvent.h"
#include "foundation/System/Memory.h"

#include <cstring>

TKelElement::~TKelElement()
{
    // The name is the only thing owned here. The next_ link is left alone, so destroying an
    // element does not release the one after it.
    MemDispose(name_);
}

void TKelElement::SetName(const char* text)
{
    MemDispose(name_);
    // Cleared at once, so that the early returns below leave no pointer to the freed block.
    name_ = nullptr;
    if (!text) return;
    // The terminator is counted, so "Open" takes 5 bytes and the memcpy brings it along.
    size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemAllocFixed(size));
    if (!copy) return;
    std::memcpy(copy, text, size);
    name_ = copy;
}

bool TKelElement::IsCommandCodeEnabled(int16_t commandCode)
{
    // The event lives on the stack, so an override of IsCommandEnabled must not keep its address.
    // IsCommandRefused is not asked here; a caller that needs it must ask separately.
    TKelEvent event;
    event.SetCommandCode(commandCode);
    return IsCommandEnabled(&event);
}

StatusCode TKelElement::ReservedEventQuery(TKelEvent*)
{
    return kStatusOk;
}

StatusCode TKelElement::SendCommandParam(int16_t commandCode, std::intptr_t parameter)
{
    // This goes past HandleEvent and does not check whether the command is enabled. The code
    // travels both in the event and as an argument, as it does for a command event in HandleEvent.
    // The event ends with this call, so DoCommand must not keep it.
    TKelEvent event;
    event.SetCommandCode(commandCode);
    event.SetParameter(parameter);
    return DoCommand(&event, commandCode);
}

StatusCode TKelElement::ReservedCommand(std::intptr_t, std::intptr_t)
{
    return kStatusNotDefined;
}

// The base accepts each command without acting on it, so kStatusOk does not prove that a command
// was carried out.
StatusCode TKelElement::DoCommand(TKelEvent*, int32_t)
{
    return kStatusOk;
}

bool TKelElement::IsTarget(const void* target)
{
    // The address compared is that of the TKelElement part. A caller that holds the object through
    // another base has to convert the pointer before passing it as void.
    return target == nullptr || target == static_cast<const void*>(this);
}

bool TKelElement::IsCommandEnabled(TKelEvent*)
{
    // Commands are disabled by default, so a class has to override this for those it offers;
    // IsCommandCodeEnabled follows the override.
    return false;
}

bool TKelElement::IsCommandRefused(TKelEvent*)
{
    return false;
}

// Kinds compare as unsigned numbers, so a negative kind reaches no handler.
StatusCode TKelElement::HandleEvent(TKelEvent* event)
{
    if (!event) return kStatusOk;
    switch (static_cast<uint32_t>(event->kind)) {
    case kKelEventIdle: return OnIdle(event);
    case kKelEventMouseDown: return OnMouseDown(event);
    case kKelEventMouseUp: return OnMouseUp(event);
    case kKelEventKeyDown: return OnKeyDown(event);
    case kKelEventKeyUp: return OnKeyUp(event);
    // Both key-down kinds share one handler; an override that must tell them apart reads
    // event->kind.
    case kKelEventKeyDownOther: return OnKeyDown(event);
    case kKelEventPaint: return OnPaint(event);
    case kKelEventActivate: return OnActivate(event);
    case kKelEventDeactivate: return OnDeactivate(event);
    case kKelEventKind23: return OnKind23Event(event);
    case kKelEventAppActivate: return OnAppActivate(event);
    case kKelEventAppDeactivate: return OnAppDeactivate(event);
    // The code is taken from the event, so it must be set before dispatch. A menu event goes to
    // OnMenuCommand instead and reaches DoCommand only if an override passes it on.
    case kKelEventCommand: return DoCommand(event, event->GetCommandCode());
    case kKelEventMenu: return OnMenuCommand(event);
    case kKelEventScroll: return OnScroll(event);
    case kKelEventKind29: return OnKind29Event(event);
    case kKelEventKind30: return OnKind30Event(event);
    case kKelEventDropFiles: return OnDropFiles(event);
    case kKelEventMouseMove: return OnMouseMove(event);
    default: return kStatusOk; // 7, 10 to 22, 33 and above
    }
}

// These defaults ignore the event and answer the same status as a kind without a handler, so the
// result does not show whether anything took the event.
StatusCode TKelElement::OnDropFiles(TKelEvent*) { return kStatusOk; }
StatusCode TKelElement::OnIdle(TKelEvent*) { return kStatusOk; }
StatusCode TKelElement::OnMouseMove(TKelEvent*) { return kStatusOk; }
StatusCode TKelElement::OnMouseDown(TKelEvent*) { return kStatusOk; }
StatusCode TKelElement::OnMouseUp(TKelEvent*) { return kStatusOk; }
StatusCode TKelElement::OnKeyDown(TKelEvent*) { return kStatusOk; }
StatusCode TKelElement::OnKeyUp(TKelEvent*) { return kStatusOk; }
StatusCode TKelElement::OnPaint(TKelEvent*) { return kStatusOk; }
StatusCode TKelElement::OnActivate(TKelEvent*) { return kStatusOk; }
StatusCode TKelElement::OnDeactivate(TKelEvent*) { return kStatusOk; }
StatusCode TKelElement::OnAppActivate(TKelEvent*) { return kStatusOk; }
StatusCode TKelElement::OnAppDeactivate(TKelEvent*) { return kStatusOk; }
StatusCode TKelElement::OnMenuCommand(TKelEvent*) { return kStatusOk; }
StatusCode TKelElement::OnKind23Event(TKelEvent*) { return kStatusOk; }
StatusCode TKelElement::OnKind29Event(TKelEvent*) { return kStatusOk; }
StatusCode TKelElement::OnKind30Event(TKelEvent*) { return kStatusOk; }
StatusCode TKelElement::OnScroll(TKelEvent*) { return kStatusNotHandled; }
