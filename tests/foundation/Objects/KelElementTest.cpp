// The framework element: which handler each event kind reaches, and the
// default answers of the operations.
#include "foundation/Objects/KelElement.h"
#include "foundation/Objects/KelEvent.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Records which handler ran and answers a value of its own, so that the
// result of HandleEvent shows it is the handler's answer.
class Recorder : public TKelElement {
public:
    std::string called;
    // Stays -1 unless DoCommand runs, the one handler that also receives a code.
    int32_t commandCode = -1;

    StatusCode DoCommand(TKelEvent*, int32_t code) override { commandCode = code; return Note("DoCommand"); }
    StatusCode OnDropFiles(TKelEvent*) override { return Note("OnDropFiles"); }
    StatusCode OnIdle(TKelEvent*) override { return Note("OnIdle"); }
    StatusCode OnMouseMove(TKelEvent*) override { return Note("OnMouseMove"); }
    StatusCode OnMouseDown(TKelEvent*) override { return Note("OnMouseDown"); }
    StatusCode OnMouseUp(TKelEvent*) override { return Note("OnMouseUp"); }
    StatusCode OnKeyDown(TKelEvent*) override { return Note("OnKeyDown"); }
    StatusCode OnKeyUp(TKelEvent*) override { return Note("OnKeyUp"); }
    StatusCode OnPaint(TKelEvent*) override { return Note("OnPaint"); }
    StatusCode OnActivate(TKelEvent*) override { return Note("OnActivate"); }
    StatusCode OnDeactivate(TKelEvent*) override { return Note("OnDeactivate"); }
    StatusCode OnAppActivate(TKelEvent*) override { return Note("OnAppActivate"); }
    StatusCode OnAppDeactivate(TKelEvent*) override { return Note("OnAppDeactivate"); }
    StatusCode OnMenuCommand(TKelEvent*) override { return Note("OnMenuCommand"); }
    StatusCode OnKind23Event(TKelEvent*) override { return Note("OnKind23Event"); }
    StatusCode OnKind29Event(TKelEvent*) override { return Note("OnKind29Event"); }
    StatusCode OnKind30Event(TKelEvent*) override { return Note("OnKind30Event"); }
    StatusCode OnScroll(TKelEvent*) override { return Note("OnScroll"); }

private:
    // Shared end of all the handlers. The answer 4242 differs from kStatusOk, so a result that
    // HandleEvent dropped or replaced would show up. Only the latest name is kept.
    StatusCode Note(const char* name)
    {
        called = name;
        return 4242;
    }
};

// Keeps the default answers, but shows what SendCommandParam hands over.
class Plain : public TKelElement {
public:
    // Starts at a value SendCommandParam does not use, so a later 0 must have been copied from an
    // event.
    int32_t kind = -1;
    int32_t commandCode = 0;
    std::intptr_t parameter = 0;
    // Copies what it needs while the event is at hand, then calls the base version so that the
    // answer stays the default one.
    StatusCode DoCommand(TKelEvent* event, int32_t code) override
    {
        kind = event->kind;
        commandCode = code;
        parameter = event->GetParameter();
        return TKelElement::DoCommand(event, code);
    }
};

TEST(KelElement, EachEventKindReachesItsHandler)
{
    // Kinds 3 and 5 share OnKeyDown, which makes the mapping many to one. Gaps in the numbering,
    // kinds past the last handler and negative ones down to INT32_MIN must reach nothing.
    const struct {
        int32_t kind;
        const char* handler; // empty: no handler, answer 0
    } cases[] = {
        {0, "OnIdle"}, {1, "OnMouseDown"}, {2, "OnMouseUp"}, {3, "OnKeyDown"}, {4, "OnKeyUp"},
        {5, "OnKeyDown"}, {6, "OnPaint"}, {7, ""}, {8, "OnActivate"}, {9, "OnDeactivate"},
        {10, ""}, {16, ""}, {22, ""}, {23, "OnKind23Event"}, {24, "OnAppActivate"},
        {25, "OnAppDeactivate"}, {26, "DoCommand"}, {27, "OnMenuCommand"}, {28, "OnScroll"},
        {29, "OnKind29Event"}, {30, "OnKind30Event"}, {31, "OnDropFiles"}, {32, "OnMouseMove"},
        {33, ""}, {34, ""}, {-1, ""}, {INT32_MIN, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // A new recorder for each case keeps called empty at the start; a name left from the case
        // before would spoil the cases without a handler.
        Recorder recorder;
        TKelEvent event;
        event.kind = c.kind;
        // Set for every kind, though only the command event is expected to pass it on as the
        // argument of DoCommand.
        event.SetCommandCode(1117);
        StatusCode answer = recorder.HandleEvent(&event);
        EXPECT_EQ(recorder.called, c.handler);
        // Tests the first character of the name: an empty one means no handler, and then the
        // answer must be kStatusOk.
        EXPECT_EQ(answer, *c.handler ? 4242 : kStatusOk);
        if (c.kind == kKelEventCommand) {
            EXPECT_EQ(recorder.commandCode, 1117);
        }
    }
}

TEST(KelElement, DefaultAnswers)
{
    Plain element;
    Plain other;
    TKelEvent event;
    // A null target is accepted by the element, as is the element itself; a different element is
    // not.
    EXPECT_TRUE(element.IsTarget(nullptr));
    EXPECT_TRUE(element.IsTarget(&element));
    EXPECT_FALSE(element.IsTarget(&other));
    EXPECT_FALSE(element.IsCommandEnabled(&event));
    EXPECT_FALSE(element.IsCommandCodeEnabled(5));
    EXPECT_EQ(element.ReservedEventQuery(&event), kStatusOk);
    EXPECT_EQ(element.ReservedCommand(1, 2), kStatusNotDefined);
    EXPECT_EQ(element.GetName(), nullptr);
    EXPECT_FALSE(element.IsMarkedForDeletion());
    EXPECT_EQ(element.GetNext(), nullptr);

    event.kind = kKelEventScroll; // nobody takes scroll events by default
    EXPECT_EQ(element.HandleEvent(&event), kStatusNotHandled);
    event.kind = kKelEventKeyDown;
    // The default for key-down is kStatusOk, unlike scroll, so a caller cannot take that answer as
    // proof that something was done. A null event is answered the same way.
    EXPECT_EQ(element.HandleEvent(&event), kStatusOk);
    EXPECT_EQ(element.HandleEvent(nullptr), kStatusOk);
}

// DoCommand is reached directly with an event of kind 0, not the command kind 26, so an override
// must go by its code argument and not by event->kind. The negative parameter shows that the sign
// survives the trip.
TEST(KelElement, SendCommandParamCallsDoCommandWithAPlainEvent)
{
    Plain element;
    EXPECT_EQ(element.SendCommandParam(1305, -77), kStatusOk);
    EXPECT_EQ(element.kind, 0);
    EXPECT_EQ(element.commandCode, 1305);
    EXPECT_EQ(element.parameter, -77);
}

TEST(KelElement, IsCommandCodeEnabledAsksWithAnEventOfThatCode)
{
    class EnablesFortyTwo : public TKelElement {
    public:
        // True only for the exact event expected, so the two checks below prove that the code is
        // placed in an event of kind 0 and that the question goes through this virtual method.
        // Asking for 43 as well rules out an answer that ignores the code.
        bool IsCommandEnabled(TKelEvent* event) override
        {
            return event->kind == 0 && event->GetCommandCode() == 42;
        }
    } element;
    EXPECT_TRUE(element.IsCommandCodeEnabled(42));
    EXPECT_FALSE(element.IsCommandCodeEnabled(43));
}

} // namespace
