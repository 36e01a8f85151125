// The component manager: registration by exact name, category filters of
// Count, ForEach and GetAt, and the plain functions over this module's manager.
#include "foundation/Objects/ComponentManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Exercises the component registry with two factories whose results can be told apart: one returns
// a string containing the requested name, the other a fixed integer. Both return static storage,
// so nothing they hand out is to be freed, and the test must cast each result to the type of the
// factory it registered. Most tests work on a private manager from NewManager, while the last one
// swaps the module-wide manager and has to put it back.
void* FactoryA(const char* name)
{
    static std::string made;
    made = std::string("A:") + name;
    return &made;
}

void* FactoryB(const char*)
{
    static int b = 2;
    return &b;
}

std::unique_ptr<ComponentManager> NewManager()
{
    return std::unique_ptr<ComponentManager>(ComponentManagerCreate());
}

} // namespace

TEST(ComponentManager, SameNameReplacesLetterCaseDoesNot)
{
    auto manager = NewManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->Register("Trafo1", "ColorTrafo", FactoryA), kStatusOk);
    // Registering the name again replaces category and factory together, so the entry leaves
    // ColorTrafo and Create now reaches FactoryB.
    EXPECT_EQ(manager->Register("Trafo1", "Trafo", FactoryB), kStatusOk);
    EXPECT_EQ(manager->Count(nullptr), 1);
    EXPECT_EQ(manager->Count("ColorTrafo"), 0);
    EXPECT_EQ(manager->Count("Trafo"), 1);
    EXPECT_EQ(*static_cast<int*>(manager->Create("Trafo1")), 2);

    EXPECT_EQ(manager->Register("trafo1", "Trafo", FactoryA), kStatusOk);
    EXPECT_EQ(manager->Count(nullptr), 2);
    EXPECT_EQ(*static_cast<std::string*>(manager->Create("trafo1")), "A:trafo1");
    EXPECT_EQ(manager->Create("TRAFO1"), nullptr);
    EXPECT_EQ(manager->Create(nullptr), nullptr);
    EXPECT_EQ(manager->Register(nullptr, "x", FactoryA), kStatusIllegalArgument);
    EXPECT_EQ(manager->Register("x", "x", nullptr), kStatusIllegalArgument);
}

TEST(ComponentManager, EntriesWithoutCategoryCountButAreNotWalked)
{
    auto manager = NewManager();
    manager->Register("A", "ColorTrafo", FactoryA);
    manager->Register("B", nullptr, FactoryA);
    manager->Register("C", "Trafo", FactoryA);

    // B has no category and is counted under every filter asked here: A and B make 2. GetAt
    // includes it too, whereas ForEach with a category passes over it.
    EXPECT_EQ(manager->Count("ColorTrafo"), 2);
    EXPECT_EQ(manager->Count(nullptr), 3);
    EXPECT_STREQ(manager->GetAt("ColorTrafo", 0), "B"); // newest first
    EXPECT_STREQ(manager->GetAt("ColorTrafo", 1), "A");
    EXPECT_EQ(manager->GetAt("ColorTrafo", 2), nullptr);
    EXPECT_EQ(manager->GetAt("ColorTrafo", -1), nullptr);
    EXPECT_STREQ(manager->GetAt(nullptr, 0), "C");

    std::vector<std::string> visited;
    auto collect = [](void* user, const char* name, const char*) -> int32_t {
        static_cast<std::vector<std::string>*>(user)->push_back(name);
        return 0;
    };
    EXPECT_EQ(manager->ForEach("ColorTrafo", collect, &visited), kStatusOk);
    EXPECT_EQ(visited, std::vector<std::string>{"A"});
    visited.clear();
    EXPECT_EQ(manager->ForEach(nullptr, collect, &visited), kStatusOk);
    EXPECT_EQ(visited, (std::vector<std::string>{"C", "B", "A"}));

    // Only the low 16 bits of an answer count: 0x10000 goes on, 0x10005 stops with 5.
    int calls = 0;
    auto answer = [](void* user, const char*, const char*) -> int32_t {
        return ++*static_cast<int*>(user) == 1 ? 0x10000 : 0x10005;
    };
    EXPECT_EQ(manager->ForEach(nullptr, answer, &calls), 5);
    // Three entries are registered, so two calls show that the walk ended at the stopping answer.
    EXPECT_EQ(calls, 2);
}

TEST(ComponentManager, PlainFunctionsWithoutAndWithAManager)
{
    // Kept so that it can be restored at the end; the current manager is state shared by the whole
    // module.
    ComponentManager* own = ComponentGetManager();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(ComponentGetManager(), own);

    ComponentSetManager(nullptr);
    EXPECT_EQ(ComponentCount(nullptr), 0);
    EXPECT_EQ(ComponentCreate("A"), nullptr);
    EXPECT_EQ(ComponentGetAt(nullptr, 0), nullptr);
    // The callback would answer 1, so kStatusOk shows that it was not called.
    EXPECT_EQ(ComponentForEach(nullptr, [](void*, const char*, const char*) -> int32_t { return 1; }, nullptr),
              kStatusOk);
    // Registering creates a manager on first use.
    EXPECT_EQ(ComponentRegister("A", "Cat", FactoryA), kStatusOk);
    // The test takes over the manager created by the registration. It is deleted when the test
    // ends, by which time own is current again and the module no longer points to it.
    std::unique_ptr<ComponentManager> created(ComponentGetManager());
    EXPECT_NE(created.get(), own);
    EXPECT_EQ(ComponentCount("Cat"), 1);
    EXPECT_STREQ(ComponentGetAt("Cat", 0), "A");
    EXPECT_EQ(*static_cast<std::string*>(ComponentCreate("A")), "A:A");

    ComponentSetManager(own);
    EXPECT_EQ(ComponentGetManager(), own);
}
