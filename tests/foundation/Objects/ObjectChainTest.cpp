// The object chain: joining and leaving, dispatch answers, target filtering,
// enable queries, purging, and handlers that create, destroy or mark objects
// and dispatch again while a walk is under way.
#include "foundation/Objects/ObjectChain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One log is shared by the probes and the fixture. Destructors write to it as well, so a single
// string shows how commands and deletions interleave.
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

std::string Joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : " ") + part;
    return text;
}

// What a probe does when it receives command 1; any other command is only
// logged and answered with the probe's answer.
enum class Action { Answer, ReleaseSelf, MarkSelf, CreateObject, MarkSelfThenDispatch, MarkOtherThenDispatch };

// Records what the chain does to it and, on command 1, changes the chain from inside the handler.
// The nested dispatches send command 2, which returns before the switch, so a handler does not
// start itself again.
class Probe : public TKelObject {
public:
    explicit Probe(std::string label, StatusCode answer = kStatusOk) : label_(std::move(label)), answer_(answer)
    {
        // The name repeats the label so that ChainLabels can identify objects through the base
        // class.
        SetName(label_.c_str());
    }
    ~Probe() override { Log().push_back("~" + label_); }

    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override
    {
        Log().push_back(label_ + ":" + std::to_string(commandCode));
        lastParameter = event->GetParameter();
        if (commandCode != 1) return answer_;
        // The answer is copied to a local because some actions destroy this object. After the
        // switch only locals may be used; reading answer_ there would touch freed memory.
        StatusCode answer = answer_;
        switch (action) {
        case Action::Answer: break;
        case Action::ReleaseSelf: Release(); break; // this is gone now
        case Action::MarkSelf: MarkForDeletion(); break;
        // The pointer is dropped on purpose: the chain keeps the new probe reachable and TearDown
        // deletes it. Its own action is the default, so it creates no further objects.
        case Action::CreateObject: new Probe(label_ + "+"); break;
        case Action::MarkSelfThenDispatch:
            MarkForDeletion();
            KelDispatchCommand(nullptr, 2, 0); // purges this object at its end
            break;
        case Action::MarkOtherThenDispatch:
            // The test must set other before it dispatches command 1, since the pointer is used
            // unchecked.
            other->MarkForDeletion();
            KelDispatchCommand(nullptr, 2, 0);
            break;
        }
        return answer;
    }
    bool IsCommandEnabled(TKelEvent*) override { return enables; }

    using TKelElement::MarkForDeletion;

    Action action = Action::Answer;
    Probe* other = nullptr;
    bool enables = false;
    std::intptr_t lastParameter = 0;

private:
    std::string label_;
    StatusCode answer_;
};

// A window-like object that also accepts a handle of its own.
class HandleOwner : public Probe {
public:
    HandleOwner(std::string label, const void* handle) : Probe(std::move(label)), handle_(handle) {}
    // The base test still applies, so the object can be addressed by its handle as well as in the
    // ways a plain probe accepts.
    bool IsTarget(const void* target) override { return target == handle_ || Probe::IsTarget(target); }

private:
    const void* handle_;
};

std::string ChainLabels()
{
    std::vector<std::string> labels;
    for (TKelObject* object = KelGetFirstObject(); object; object = KelGetNextObject(object)) {
        // Each object in the chain needs a name here, because a std::string cannot be built from a
        // null pointer.
        labels.emplace_back(object->GetName());
    }
    return Joined(labels);
}

class ObjectChain : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The chain outlives a single test, so an object left over from elsewhere would falsify
        // the expected labels and logs.
        ASSERT_EQ(KelGetFirstObject(), nullptr);
        Log().clear();
    }
    // Deleting the head makes its successor the new head, so the loop runs until the chain is
    // empty. The log is cleared afterwards because the deletions write to it. Table-driven tests
    // also call this between cases, so it has to work repeatedly.
    void TearDown() override
    {
        while (TKelObject* head = KelGetFirstObject()) delete head;
        Log().clear();
    }
    // Empties the log as it reads it, so each expectation covers only what happened since the
    // previous call.
    std::string TakeLog()
    {
        std::string text = Joined(Log());
        Log().clear();
        return text;
    }
};

TEST_F(ObjectChain, ObjectsJoinInConstructionOrderAndLeaveFromAnyPlace)
{
    auto* a = new Probe("a");
    EXPECT_EQ(KelGetFirstObject(), a); // constructed into an empty chain
    auto* b = new Probe("b");
    auto* c = new Probe("c");
    auto* d = new Probe("d");
    EXPECT_EQ(ChainLabels(), "a b c d");

    // A new object has a retain count of 0, so one Release destroys it and takes it out of the
    // chain.
    c->Release();
    EXPECT_EQ(ChainLabels(), "a b d");
    b->Release(); // the head's next
    EXPECT_EQ(ChainLabels(), "a d");
    a->Release(); // the head: its next takes over
    EXPECT_EQ(KelGetFirstObject(), d);
    // Joining after removals shows that the end of the chain is still found correctly: e lands
    // behind d.
    new Probe("e");
    EXPECT_EQ(ChainLabels(), "d e");
    EXPECT_EQ(KelGetNextObject(nullptr), nullptr);
}

TEST_F(ObjectChain, DispatchStopsAtTheFirstNonZeroAnswer)
{
    struct Case {
        std::vector<StatusCode> answers;
        StatusCode result;
        const char* reached;
    };
    // A zero answer passes the command on and any other answer ends the walk. Handled is reported
    // to the caller as success, while the other non-zero answers come back unchanged. In the
    // second row b handles the command, so c is not asked and the result is kStatusOk. NotHandled
    // also ends the walk, as the fourth row shows.
    const Case cases[] = {
        {{0, 0, 0}, kStatusOk, "a:1 b:1 c:1"},
        {{0, kStatusHandled, 0}, kStatusOk, "a:1 b:1"},
        {{0, kStatusCancelled, 0}, kStatusCancelled, "a:1 b:1"},
        {{kStatusNotHandled, 0, 0}, kStatusNotHandled, "a:1"},
        {{0, 0, kStatusFileNotFound}, kStatusFileNotFound, "a:1 b:1 c:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reached);
        const char* labels[] = {"a", "b", "c"};
        for (size_t i = 0; i < c.answers.size(); ++i) new Probe(labels[i], c.answers[i]);
        EXPECT_EQ(KelDispatchCommand(nullptr, 1, 0), c.result);
        EXPECT_EQ(TakeLog(), c.reached);
        // Clears the chain for the next case; otherwise its probes would join behind the old ones.
        TearDown();
    }
}

TEST_F(ObjectChain, SendCommandToOffersOneObjectAndKeepsItsAnswer)
{
    new Probe("a");
    auto* b = new Probe("b", kStatusHandled);
    new Probe("c");
    // The direct call returns the object's answer as it is, without turning kStatusHandled into
    // kStatusOk.
    EXPECT_EQ(KelSendCommandTo(b, 7, 99), kStatusHandled);
    EXPECT_EQ(TakeLog(), "b:7");
    EXPECT_EQ(b->lastParameter, 99);
    EXPECT_EQ(KelSendCommandTo(nullptr, 7, 0), kStatusOk);

    // Dispatch along the chain turns the same answer into success.
    EXPECT_EQ(KelDispatchCommand(b, 7, 0), kStatusOk);
    EXPECT_EQ(TakeLog(), "b:7");
}

TEST_F(ObjectChain, EventsReachOnlyTheirTarget)
{
    // Only the addresses of these two locals matter; they serve as distinct handles.
    int windowHandle = 0;
    int unknownHandle = 0;
    auto* a = new Probe("a");
    auto* b = new Probe("b");
    auto* w = new HandleOwner("w", &windowHandle);
    auto* c = new Probe("c");

    EXPECT_EQ(KelDispatchCommand(b, 1, 0), kStatusOk);
    EXPECT_EQ(TakeLog(), "b:1");
    EXPECT_EQ(KelDispatchCommand(&windowHandle, 1, 0), kStatusOk);
    EXPECT_EQ(TakeLog(), "w:1");
    // A target that nobody accepts is still a success, because the chain has objects. Only an
    // empty chain gives kStatusNoObject.
    EXPECT_EQ(KelDispatchCommand(&unknownHandle, 1, 0), kStatusOk);
    EXPECT_EQ(TakeLog(), "");

    EXPECT_EQ(KelFindObject(&windowHandle), w);
    EXPECT_EQ(KelFindObject(c), c);
    EXPECT_EQ(KelFindObject(&unknownHandle), nullptr);
    EXPECT_EQ(KelFindObject(nullptr), a); // a null target is everyone's
    // The search starts at c and runs towards the end, so b, which lies before it, is not found.
    // The start itself is included, as the next line shows.
    EXPECT_EQ(KelFindFrom(c, b), nullptr);
    EXPECT_EQ(KelFindFrom(b, b), b);
}

TEST_F(ObjectChain, EnableQueriesAskOnlyTargets)
{
    TKelEvent event;
    event.InitCommand(nullptr, 5, 0);
    EXPECT_FALSE(KelIsEventEnabled(&event)); // empty chain

    auto* a = new Probe("a");
    auto* b = new Probe("b");
    auto* c = new Probe("c");
    EXPECT_FALSE(KelIsEventEnabled(&event));
    b->enables = true;
    EXPECT_TRUE(KelIsEventEnabled(&event));
    // The query begins at c and so misses b, the only probe that enables.
    EXPECT_FALSE(KelAnyEnablesFrom(c, &event));

    event.target = a; // b enables, but the event is not meant for b
    EXPECT_FALSE(KelIsEventEnabled(&event));
    event.target = b;
    EXPECT_TRUE(KelAnyEnablesFrom(a, &event));
    EXPECT_FALSE(KelIsEventEnabled(nullptr));
}

TEST_F(ObjectChain, MarkedObjectsGetNoEventsAndArePurgedFromTheEndButNeverTheHead)
{
    auto* a = new Probe("a");
    auto* b = new Probe("b");
    new Probe("c");
    auto* d = new Probe("d");
    // The head a is marked too, to show that a purge leaves it in place while d and b go.
    a->MarkForDeletion();
    b->MarkForDeletion();
    d->MarkForDeletion();

    EXPECT_EQ(KelDispatchCommand(nullptr, 3, 0), kStatusOk);
    // The walk skips the marked objects, so only c logs the command. The purge follows the walk
    // and works backwards, which puts ~d before ~b.
    EXPECT_EQ(TakeLog(), "c:3 ~d ~b");
    EXPECT_EQ(ChainLabels(), "a c");
    KelPurgeObjects();
    EXPECT_EQ(ChainLabels(), "a c");
}

TEST_F(ObjectChain, APurgedObjectRetainedElsewhereLivesOnOutsideTheChain)
{
    new Probe("a");
    auto* b = new Probe("b");
    new Probe("c");
    // The extra reference raises the count to 1. The purge gives up one reference, so the count
    // falls to 0 and the object leaves the chain without being destroyed.
    b->Retain();
    b->MarkForDeletion();
    KelPurgeObjects();
    EXPECT_EQ(ChainLabels(), "a c");
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(b->GetRetainCount(), 0u);
    // Starting from an object outside the chain must give null and not follow whatever link it
    // still holds.
    EXPECT_EQ(KelFindNextObject(nullptr, b), nullptr); // no longer in the chain

    // The test has to drop the last reference itself, because TearDown reaches only objects in the
    // chain.
    b->Release();
    EXPECT_EQ(TakeLog(), "~b");
    EXPECT_EQ(ChainLabels(), "a c");
}

TEST_F(ObjectChain, AHandlerThatDestroysItsObjectEndsTheWalkThere)
{
    new Probe("a");
    auto* b = new Probe("b");
    new Probe("c");
    // b is destroyed inside its own handler, so the walk can no longer read its link and must end
    // there. That is why c gets no command although b answered zero.
    b->action = Action::ReleaseSelf;
    EXPECT_EQ(KelDispatchCommand(nullptr, 1, 0), kStatusOk);
    EXPECT_EQ(TakeLog(), "a:1 b:1 ~b");
    EXPECT_EQ(ChainLabels(), "a c");
}

TEST_F(ObjectChain, ObjectsCreatedByAHandlerGetTheEventWhenTheWalkGoesOn)
{
    struct Case {
        const char* creator;
        StatusCode answer;
        const char* log;
        const char* chain;
    };
    // New objects join at the end, so a walk that is still running reaches them with the same
    // command. In the first row a creates a+, then b and finally a+ log command 1. In the third
    // row the cancelled answer ends the walk at a, yet a+ has already joined the chain.
    const Case cases[] = {
        {"a", kStatusOk, "a:1 b:1 a+:1", "a b a+"},
        {"b", kStatusOk, "a:1 b:1 b+:1", "a b b+"}, // the last object creates
        {"a", kStatusCancelled, "a:1", "a b a+"},  // the walk stops before it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        const bool aCreates = std::string(c.creator) == "a";
        // Only the creating probe gets the answer of the case; the other must answer zero, or it
        // would end the walk itself.
        auto* a = new Probe("a", aCreates ? c.answer : StatusCode{kStatusOk});
        auto* b = new Probe("b", aCreates ? StatusCode{kStatusOk} : c.answer);
        (aCreates ? a : b)->action = Action::CreateObject;
        EXPECT_EQ(KelDispatchCommand(nullptr, 1, 0), c.answer);
        EXPECT_EQ(TakeLog(), c.log);
        EXPECT_EQ(ChainLabels(), c.chain);
        TearDown();
    }
}

TEST_F(ObjectChain, ANestedDispatchThatPurgesTheWalkedObjectEndsTheOuterWalk)
{
    new Probe("a");
    auto* b = new Probe("b");
    new Probe("c");
    b->action = Action::MarkSelfThenDispatch;
    EXPECT_EQ(KelDispatchCommand(nullptr, 1, 0), kStatusOk);
    // b is skipped by the nested walk and released by its purge; the outer
    // walk then stops at b instead of following a freed link.
    EXPECT_EQ(TakeLog(), "a:1 b:1 a:2 c:2 ~b");
    EXPECT_EQ(ChainLabels(), "a c");
}

TEST_F(ObjectChain, ANestedDispatchThatPurgesALaterObjectLeavesTheOuterWalkOnTheLiveChain)
{
    new Probe("a");
    auto* b = new Probe("b");
    auto* c = new Probe("c");
    new Probe("d");
    // While the outer walk stands at b, the nested one visits a, b and d with command 2 and then
    // purges c. The outer walk has to read the link of b after the handler returns, which now
    // leads to d. A link fetched beforehand would point to the freed c.
    b->action = Action::MarkOtherThenDispatch;
    b->other = c;
    EXPECT_EQ(KelDispatchCommand(nullptr, 1, 0), kStatusOk);
    EXPECT_EQ(TakeLog(), "a:1 b:1 a:2 b:2 d:2 ~c d:1");
    EXPECT_EQ(ChainLabels(), "a b d");
}

TEST_F(ObjectChain, ForEachStopsAtTheFirstNonZeroLowWord)
{
    // Each call uses up the first prepared answer and notes the visited name, so the answers line
    // up with the objects in chain order.
    auto callback = [](void* user, TKelObject* object, void* data) -> int32_t {
        auto* answers = static_cast<std::vector<int32_t>*>(user);
        static_cast<std::vector<std::string>*>(data)->emplace_back(object->GetName());
        int32_t answer = answers->front();
        answers->erase(answers->begin());
        return answer;
    };
    // Only the low 16 bits count. 0x10000 has a low word of 0 and lets the walk go on; 0x20007 has
    // 7, which ends it at c and becomes the result. The 9 is left unused.
    std::vector<int32_t> answers = {0x10000, 0, 0x20007, 9};
    std::vector<std::string> visited;
    // With no objects the callback is not called, so the four answers are still there for the
    // second run.
    EXPECT_EQ(KelForEachObject(callback, &answers, &visited), kStatusOk); // empty chain
    EXPECT_TRUE(visited.empty());

    for (const char* label : {"a", "b", "c", "d"}) new Probe(label);
    EXPECT_EQ(KelForEachObject(callback, &answers, &visited), 7);
    EXPECT_EQ(Joined(visited), "a b c");
}

TEST_F(ObjectChain, FindNextObjectPurgesFirstAndWalksOnFromTheGivenObject)
{
    auto* a = new Probe("a");
    auto* b = new Probe("b");
    auto* w = new HandleOwner("w", nullptr);
    auto* c = new Probe("c");
    auto* v = new HandleOwner("v", nullptr);
    b->MarkForDeletion();
    // Selects by type, so the null handles of w and v do not matter.
    auto isWindow = [](TKelObject* object) { return dynamic_cast<HandleOwner*>(object) != nullptr; };

    // A null filter accepts any object and a null start means the head is considered first. The
    // call purges b before it searches, so b must not be used from here on.
    EXPECT_EQ(KelFindNextObject(nullptr, nullptr), a);
    EXPECT_EQ(TakeLog(), "~b");
    EXPECT_EQ(KelFindNextObject(nullptr, a), w);
    EXPECT_EQ(KelFindNextObject(isWindow, nullptr), w);
    // The given object is excluded and c fails the filter, so the search goes from w to v.
    EXPECT_EQ(KelFindNextObject(isWindow, w), v);
    EXPECT_EQ(KelFindNextObject(isWindow, v), nullptr);
    EXPECT_EQ(KelFindNextObject(nullptr, c), v);
}

TEST_F(ObjectChain, AnEmptyChainAnswersWithoutHandlers)
{
    TKelEvent event;
    EXPECT_EQ(KelDispatchEvent(&event), kStatusNoObject);
    EXPECT_EQ(KelDispatchCommand(nullptr, 1, 0), kStatusNoObject);
    // A null start is simply a walk over nothing and succeeds, unlike a dispatch to the whole
    // empty chain.
    EXPECT_EQ(KelDispatchFrom(nullptr, &event), kStatusOk);
    EXPECT_EQ(KelFindObject(nullptr), nullptr);
    EXPECT_EQ(KelFindNextObject(nullptr, nullptr), nullptr);
    KelPurgeObjects();
}

TEST_F(ObjectChain, DispatchFromAStartSkipsTheObjectsBeforeIt)
{
    new Probe("a");
    auto* b = new Probe("b");
    new Probe("c");
    TKelEvent event;
    event.InitCommand(nullptr, 4, 0);
    EXPECT_EQ(KelDispatchFrom(b, &event), kStatusOk);
    EXPECT_EQ(TakeLog(), "b:4 c:4");
    EXPECT_EQ(KelDispatchFrom(b, nullptr), kStatusOk); // walks without offering
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ObjectChain, AnAttachedModuleWalksTheChainItWasHanded)
{
    auto* host = new Probe("host");
    new Probe("x");
    // This changes only the head pointer. The two objects stay alive and linked, and putting host
    // back makes them reachable again for the rest of the test and for TearDown.
    KelSetFirstObject(nullptr);
    EXPECT_EQ(KelDispatchCommand(nullptr, 1, 0), kStatusNoObject);
    KelSetFirstObject(host);
    // The new object goes behind x, so the end is found from the head that was handed in.
    new Probe("module");
    EXPECT_EQ(ChainLabels(), "host x module");
}

TEST_F(ObjectChain, ReleaseAboveOneKeepsTheObject)
{
    auto* a = new Probe("a");
    a->Retain();
    EXPECT_EQ(a->GetRetainCount(), 1u);
    // Release returns the count from before the call: 1 while the object lives on, and 0 from the
    // call that destroys it.
    EXPECT_EQ(a->Release(), 1u);
    EXPECT_EQ(a->GetRetainCount(), 0u);
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(ChainLabels(), "a");
    EXPECT_EQ(a->Release(), 0u);
    EXPECT_EQ(TakeLog(), "~a");
    EXPECT_EQ(KelGetFirstObject(), nullptr);
}

TEST_F(ObjectChain, NamesAreOwnedCopies)
{
    auto* a = new Probe("a");
    std::string text = "first";
    a->SetName(text.c_str());
    // Changing the caller's buffer shows that the object does not merely keep the pointer.
    text[0] = 'F';
    EXPECT_STREQ(a->GetName(), "first");
    // The new name is longer than the old one, so the storage has to grow with it.
    a->SetName("second name");
    EXPECT_STREQ(a->GetName(), "second name");
    a->SetName(nullptr);
    EXPECT_EQ(a->GetName(), nullptr);
}

} // namespace
