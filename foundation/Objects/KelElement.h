// The framework element: a named, reference-counted object that answers
// events and numbered commands. Every interactive object of the system
// (dialog, control, menu, application object) derives from it.
#pragma once
#include "foundation/Objects/BasicObject.h"
#include "foundation/System/StatusCode.h"

#include <cstdint>

class TKelEvent;
class TKelObject;

// The abstract step between the counted root and the framework element.
class TCommandObject : public TBasicObject {
protected:
    TCommandObject() = default;
};

class TKelElement : public TCommandObject {
public:
    ~TKelElement() override;

    // The name text, null when there is none.
    const char* GetName() const { return name_; }
    // Replaces the name by a copy of the text; without memory (or without a
    // text) the element is left without a name.
    void SetName(const char* text);

    // The following object of the chain, null at the end.
    TKelObject* GetNext() const { return next_; }
    // Dispatch skips a marked object and the next purge releases it.
    bool IsMarkedForDeletion() const { return deletionMark_ != 0; }

    // Builds a command event with the code and answers IsCommandEnabled for it.
    virtual bool IsCommandCodeEnabled(int16_t commandCode);
    virtual StatusCode ReservedEventQuery(TKelEvent* event);
    // Builds an event with the code and parameter and calls DoCommand directly.
    virtual StatusCode SendCommandParam(int16_t commandCode, std::intptr_t parameter);
    virtual StatusCode ReservedCommand(std::intptr_t first, std::intptr_t second);
    virtual StatusCode DoCommand(TKelEvent* event, int32_t commandCode);
    // True for a null target and for this object; dialogs and menus also
    // accept their window and menu handles.
    virtual bool IsTarget(const void* target);
    virtual bool IsCommandEnabled(TKelEvent* event);
    // True while the object turns the command away whatever IsCommandEnabled
    // says (a window busy in a loop that holds its content): it then counts
    // as disabled. The default turns nothing away.
    virtual bool IsCommandRefused(TKelEvent* event);
    // Calls the handler of the event's kind; kinds without one answer 0.
    virtual StatusCode HandleEvent(TKelEvent* event);
    virtual StatusCode OnDropFiles(TKelEvent* event);
    virtual StatusCode OnIdle(TKelEvent* event);
    virtual StatusCode OnMouseMove(TKelEvent* event);
    virtual StatusCode OnMouseDown(TKelEvent* event);
    virtual StatusCode OnMouseUp(TKelEvent* event);
    virtual StatusCode OnKeyDown(TKelEvent* event);
    virtual StatusCode OnKeyUp(TKelEvent* event);
    virtual StatusCode OnPaint(TKelEvent* event);
    virtual StatusCode OnActivate(TKelEvent* event);
    virtual StatusCode OnDeactivate(TKelEvent* event);
    virtual StatusCode OnAppActivate(TKelEvent* event);
    virtual StatusCode OnAppDeactivate(TKelEvent* event);
    virtual StatusCode OnMenuCommand(TKelEvent* event);
    virtual StatusCode OnKind23Event(TKelEvent* event);
    virtual StatusCode OnKind29Event(TKelEvent* event);
    virtual StatusCode OnKind30Event(TKelEvent* event);
    // Answers 21303: a scroll event nobody takes stops where it arrives.
    virtual StatusCode OnScroll(TKelEvent* event);

protected:
    TKelElement() = default;

    // Asks for deletion: from now on dispatch skips the object and the next
    // purge of the chain unlinks and releases it.
    void MarkForDeletion() { deletionMark_ = 1; }

    TKelObject* next_ = nullptr;

private:
    char* name_ = nullptr; // a fixed block
    uint32_t deletionMark_ = 0;
};
