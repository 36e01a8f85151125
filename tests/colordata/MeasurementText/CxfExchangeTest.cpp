// CXF exchange through a fake "CXFInterface" component whose behaviour each
// test scripts: every operation fails with 21524 when no module supplies the
// component, the mode flag reaches the component before each import, the
// caller always gets its own copy while the component's set goes back to it,
// and the component is released once after every use.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/colordata/DataSetTestSupport.h"
#include "colordata/MeasurementText/CxfExchange.h"
#include "foundation/Objects/ComponentManager.h"

using ::testing::ElementsAre;

namespace {

// What the fake hands out from an import that succeeds.
enum class Handout { Set, Nothing, NotADataSet, Uncopyable };

// The fake's behaviour and the record of what was asked of it.
struct FakeScript {
    Handout handout = Handout::Set;
    StatusCode status = kStatusOk;  // answer of every operation
    std::vector<std::string> calls;
    int created = 0;
    int released = 0;
    // Both lists hold addresses only for comparing. By the time a test looks at them the component
    // has already freed its sets, so they must not be dereferenced.
    std::vector<ColorDataSet*> handedOut;
    std::vector<ColorDataSet*> takenBack;
    const ColorDataSet* exported[2] = {};
    TColorant* colorant = nullptr;
};

// The script of the running test; null makes the factory answer null, which
// is how a process without the component looks to the program (the manager
// never forgets a registration).
FakeScript* script = nullptr;

// FakeFactory makes a new object for each use and Release deletes it, so everything a test wants
// to look at afterwards is kept in the script, not in the object. The private destructor leaves
// Release as the only way to end one.
class FakeCxf final : public CxfInterface {
public:
    StatusCode Release() override
    {
        script->calls.push_back("Release");
        ++script->released;
        // Nothing after this may touch a member; the return value is a constant and the script
        // lies outside the object.
        delete this;
        return kStatusOk;
    }
    void SetMode(int32_t mode) override { script->calls.push_back("SetMode " + std::to_string(mode)); }
    StatusCode ImportFile(const FileSpec* spec, ColorDataType wanted, ColorDataSet** outSet) override
    {
        script->calls.push_back("ImportFile " + std::to_string(wanted) + " " + spec->Path());
        return Import(outSet);
    }
    StatusCode ImportWithMode(const FileSpec* spec, ColorDataSet** outSet, int32_t mode) override
    {
        script->calls.push_back("ImportWithMode " + std::to_string(mode) + " " + spec->Path());
        return Import(outSet);
    }
    StatusCode Export(const FileSpec* spec, const ColorDataSet* set, const ColorDataSet* second) override
    {
        script->calls.push_back(std::string("Export ") + spec->Path());
        script->exported[0] = set;
        script->exported[1] = second;
        return script->status;
    }
    void FreeDataSet(ColorDataSet* set) override
    {
        script->calls.push_back("FreeDataSet");
        script->takenBack.push_back(set);
        // Undo the damage done to make the set unusable, then free it as ours.
        set->typeCode = kDataSetTypeCode;
        // An Uncopyable set arrives with a patchCount of -1. Import leaves capacity alone, so it
        // still gives a count that fits the storage when the set is freed.
        set->patchCount = set->capacity;
        DataSetFree(set);
    }
    StatusCode ImportInk(const FileSpec* spec, TColorant* colorant) override
    {
        script->calls.push_back(std::string("ImportInk ") + spec->Path());
        script->colorant = colorant;
        return script->status;
    }

private:
    ~FakeCxf() override = default;

    // Shared by both imports, so one script setting drives either entry point. The set belongs to
    // the component until FreeDataSet gets it back, which is why its address is recorded on the
    // way out.
    static StatusCode Import(ColorDataSet** outSet)
    {
        // In both cases outSet is left unwritten. Nothing with kStatusOk therefore means success
        // without a set, which the exchange has to tell apart from a real one.
        if (script->status != kStatusOk || script->handout == Handout::Nothing) return script->status;
        DataSetPtr set = MakeSetOf(kColorLab, {{95, 0, 2}, {20, 1, 1}});
        DataSetSetPatchName(set.get(), 1, "Black");
        DataSetSetAttribute(set.get(), "ORIGINATOR", "plug-in");
        // The damage is done last, because the setters above need a valid set.
        if (script->handout == Handout::NotADataSet) set->typeCode = 8;
        if (script->handout == Handout::Uncopyable) set->patchCount = -1;  // no copy can be made of it
        *outSet = set.release();
        script->handedOut.push_back(*outSet);
        return kStatusOk;
    }
};

void* FakeFactory(const char* /*name*/)
{
    if (script == nullptr) return nullptr;
    // Counted only when an object is really made, so a null answer leaves nothing for the count of
    // releases to match.
    ++script->created;
    // The cast comes before the conversion to void*, which forgets the type: whoever turns the
    // pointer back into a CxfInterface must get exactly the address of that base.
    return static_cast<CxfInterface*>(new FakeCxf);
}

// Stands in for a colorant: the exchange only passes its address on.
alignas(16) char colorantStandIn[64];
TColorant* const colorant = reinterpret_cast<TColorant*>(colorantStandIn);

// What an out set holds before a call, so that a call that clears it shows.
alignas(16) char unsetStandIn[64];
ColorDataSet* const notASet = reinterpret_cast<ColorDataSet*>(unsetStandIn);

FileSpec SpecOf(const char* path)
{
    FileSpec spec;
    PathSet(&spec, path);
    return spec;
}

// Every operation, run with a reference and an out set (which only the
// imports of data sets fill).
struct Operation {
    const char* name;
    // False for the export and the ink import, whose lambdas ignore the out set. It then keeps its
    // old value, so the tests must not expect null there.
    bool givesSet;
    std::function<StatusCode(const FileSpec*, ColorDataSet**)> run;
};

std::vector<Operation> AllOperations()
{
    // Static, so the export lambda can use it without a capture and it is still alive when the
    // returned operations run. It is made once and shared by every call of this function.
    static DataSetPtr main = MakeSet(kColorLab, 1);
    using Out = ColorDataSet**;
    return {
        {"import file", true, [](const FileSpec* s, Out out) { return DataSetImportCxfFile(s, kColorLab, out); }},
        {"import with mode", true, [](const FileSpec* s, Out out) { return DataSetImportCxfWithMode(s, 2, out); }},
        {"import object", true, [](const FileSpec* s, Out out) { return DataSetImportCxfObject(s, out); }},
        {"export", false, [](const FileSpec* s, Out) { return DataSetExportCxf(s, main.get(), nullptr); }},
        {"import ink", false, [](const FileSpec* s, Out) { return CxfImportInk(s, colorant); }},
    };
}

// Holds whichever suite runs first: either the component is not registered yet, or the registered
// factory answers null because the script is null outside the fixture's tests.
TEST(CxfExchangeWithoutComponent, EveryOperationFailsWith21524AndGivesNoSet)
{
    ASSERT_EQ(script, nullptr);
    const FileSpec spec = SpecOf("/data/colors.cxf");
    for (const Operation& operation : AllOperations()) {
        // Starting from a non-null marker makes the check below meaningful: a null afterwards can
        // only have been written by the call.
        ColorDataSet* set = notASet;
        EXPECT_EQ(operation.run(&spec, &set), kStatusComponentMissing) << operation.name;
        if (operation.givesSet) {
            EXPECT_EQ(set, nullptr) << operation.name;
        }
    }
}

// Points the global script at a fresh record for each test and checks the two ownership rules
// after each one, so the tests need not repeat them.
class CxfExchange : public ::testing::Test {
protected:
    // Done once for the suite, since a registration lasts for the rest of the process. SetUp and
    // TearDown then switch the component on and off through the script.
    static void SetUpTestSuite() { ASSERT_EQ(ComponentRegister(kCxfComponentName, nullptr, FakeFactory), kStatusOk); }

    void SetUp() override
    {
        script = &fake;
        // The value 5 differs from the modes passed explicitly (1, 2 and 7) and from the 3 of the
        // object import, so mixing up the flag and the argument would show in the recorded calls.
        CxfSetMode(5);
    }

    // The script must be cleared here because it points into the fixture, which is destroyed next.
    // The flag goes back to 0, the value CxfModeScope's test expects to start from.
    void TearDown() override
    {
        EXPECT_EQ(fake.released, fake.created) << "one release after every use";
        EXPECT_EQ(fake.takenBack, fake.handedOut) << "every set of the component goes back to it";
        script = nullptr;
        CxfSetMode(0);
    }

    // The calls since the last look, which are then forgotten.
    std::vector<std::string> TakeCalls() { return std::exchange(fake.calls, {}); }

    FakeScript fake;
    const FileSpec spec = SpecOf("/data/colors.cxf");
};

TEST_F(CxfExchange, ImportsHandOverTheModeFlagFirstAndGiveTheCallerItsOwnCopy)
{
    struct Case {
        std::function<StatusCode(ColorDataSet**)> import;
        std::string importCall;
    };
    // The last case takes no mode from its caller, yet the component must see mode 3 with the flag
    // at 5. The third passes 7 through unchanged.
    const Case cases[] = {
        {[&](ColorDataSet** out) { return DataSetImportCxfFile(&spec, kColorLab, out); },
         "ImportFile " + std::to_string(kColorLab) + " /data/colors.cxf"},
        {[&](ColorDataSet** out) { return DataSetImportCxfFile(&spec, 0, out); }, "ImportFile 0 /data/colors.cxf"},
        {[&](ColorDataSet** out) { return DataSetImportCxfWithMode(&spec, 7, out); },
         "ImportWithMode 7 /data/colors.cxf"},
        {[&](ColorDataSet** out) { return DataSetImportCxfObject(&spec, out); }, "ImportWithMode 3 /data/colors.cxf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.importCall);
        ColorDataSet* raw = nullptr;
        ASSERT_EQ(c.import(&raw), kStatusOk);
        DataSetPtr set(raw);
        // The flag is handed over even when the import carries a mode of its own. FreeDataSet has
        // to come before Release, which destroys the object that takes the set back.
        EXPECT_THAT(TakeCalls(), ElementsAre("SetMode 5", c.importCall, "FreeDataSet", "Release"));

        // The component has freed its own set by now: the copy stands alone.
        ASSERT_NE(set, nullptr);
        // The copy was made while the component's set still existed, so the two addresses cannot
        // be equal by reuse of freed memory.
        EXPECT_NE(set.get(), fake.handedOut.back());
        EXPECT_EQ(DataSetCheck(set.get()), kStatusOk);
        ASSERT_EQ(DataSetGetCount(set.get()), 2);
        EXPECT_EQ(set->values[0], 95);
        // Lab has three channels per patch, so index 3 is the first value of the second patch,
        // {20, 1, 1}.
        EXPECT_EQ(set->values[3], 20);
        EXPECT_EQ(PatchName(set.get(), 1), "Black");
        EXPECT_STREQ(DataSetGetAttribute(set.get(), "ORIGINATOR", ""), "plug-in");
    }
    EXPECT_EQ(fake.created, 4);
    EXPECT_EQ(CxfGetMode(), 5) << "the imports leave the flag alone";
}

TEST_F(CxfExchange, FailedImportsGiveNoSetAndStillHandBackAndRelease)
{
    struct Case {
        const char* what;
        Handout handout;
        StatusCode componentStatus;
        StatusCode expected;
        bool handsBack;
    };
    // The second row answers kStatusOk with a null set, so a caller must look at the set as well
    // as the status. In the last two the component did hand out a set, which must go back although
    // the caller gets none.
    const Case cases[] = {
        {"component error passes unchanged", Handout::Set, kStatusFileReadFailed, kStatusFileReadFailed, false},
        {"nothing found", Handout::Nothing, kStatusOk, kStatusOk, false},
        {"not a data set", Handout::NotADataSet, kStatusOk, kStatusVersionConflict, true},
        {"no copy can be made", Handout::Uncopyable, kStatusOk, kStatusOutOfMemory, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.handout = c.handout;
        fake.status = c.componentStatus;
        for (int withMode = 0; withMode < 2; ++withMode) {
            ColorDataSet* set = notASet;
            const StatusCode status = withMode ? DataSetImportCxfWithMode(&spec, 1, &set)
                                               : DataSetImportCxfFile(&spec, kColorLab, &set);
            EXPECT_EQ(status, c.expected);
            EXPECT_EQ(set, nullptr);
            const std::vector<std::string> calls = TakeCalls();
            // Four calls are SetMode, the import, FreeDataSet and Release; without a set to hand
            // back there are three. The assertion stops the test before calls[2] could be read out
            // of range.
            ASSERT_EQ(calls.size(), c.handsBack ? 4u : 3u);
            EXPECT_EQ(calls.front(), "SetMode 5");
            if (c.handsBack) {
                EXPECT_EQ(calls[2], "FreeDataSet");
            }
            EXPECT_EQ(calls.back(), "Release");
            // Checked after each import as well as in TearDown, so a missing release is reported
            // with the case that caused it.
            EXPECT_EQ(fake.released, fake.created);
        }
    }
}

TEST_F(CxfExchange, ExportPassesBothSetsAndTheComponentStatus)
{
    DataSetPtr main = MakeSet(kColorLab, 3);
    DataSetPtr second = MakeSet(kColorSpkt, 1);
    ASSERT_EQ(DataSetExportCxf(&spec, main.get(), second.get()), kStatusOk);
    EXPECT_THAT(TakeCalls(), ElementsAre("Export /data/colors.cxf", "Release")) << "no mode for an export";
    EXPECT_EQ(fake.exported[0], main.get());
    EXPECT_EQ(fake.exported[1], second.get());

    fake.status = kStatusFileWriteFailed;
    EXPECT_EQ(DataSetExportCxf(&spec, main.get(), nullptr), kStatusFileWriteFailed);
    // The first export left the second set's address here, so null shows that the missing set was
    // passed on as null.
    EXPECT_EQ(fake.exported[1], nullptr);
    EXPECT_THAT(TakeCalls(), ElementsAre("Export /data/colors.cxf", "Release"));
}

TEST_F(CxfExchange, InkImportHandsOverTheModeAndTheColorant)
{
    // A failure is scripted so that one call shows both that the status passes through and that
    // the component is still released.
    fake.status = kStatusFileReadFailed;
    EXPECT_EQ(CxfImportInk(&spec, colorant), kStatusFileReadFailed);
    EXPECT_THAT(TakeCalls(), ElementsAre("SetMode 5", "ImportInk /data/colors.cxf", "Release"));
    EXPECT_EQ(fake.colorant, colorant);
}

TEST_F(CxfExchange, NullArgumentsAreRefusedBeforeTheComponentIsMade)
{
    for (const Operation& operation : AllOperations()) {
        ColorDataSet* set = notASet;
        EXPECT_EQ(operation.run(nullptr, &set), kStatusIllegalArgument) << operation.name;
        if (operation.givesSet) {
            EXPECT_EQ(set, nullptr) << operation.name;
        }
    }
    // With no out set there is nothing to clear, so only the status can be checked.
    EXPECT_EQ(DataSetImportCxfFile(&spec, 0, nullptr), kStatusIllegalArgument);
    EXPECT_EQ(DataSetImportCxfWithMode(&spec, 0, nullptr), kStatusIllegalArgument);
    EXPECT_EQ(CxfImportInk(&spec, nullptr), kStatusIllegalArgument);
    // The refusals come before a component is asked for, so no calls are recorded and TearDown
    // compares 0 with 0.
    EXPECT_EQ(fake.created, 0);
}

TEST(CxfModeScope, SetsTheFlagAndRestoresThePreviousValueHoweverTheStretchEnds)
{
    EXPECT_EQ(CxfGetMode(), 0) << "0 at start (every test restores it)";
    CxfSetMode(7);
    {
        CxfModeScope device(1);
        EXPECT_EQ(CxfGetMode(), 1);
        {
            CxfModeScope keep;  // remembers 1; the stretch changes the flag itself
            EXPECT_EQ(CxfGetMode(), 1);
            CxfSetMode(4);
        }
        EXPECT_EQ(CxfGetMode(), 1);
        auto leaveEarly = [] {
            // The exception leaves through this scope, whose destructor runs during unwinding and
            // puts back 1, the value found on entry.
            CxfModeScope inner(2);
            throw 0;
        };
        EXPECT_ANY_THROW(leaveEarly());
        EXPECT_EQ(CxfGetMode(), 1);
    }
    // The outer scope remembered 7 when it was entered, whatever the inner scopes did to the flag
    // since.
    EXPECT_EQ(CxfGetMode(), 7);
    CxfSetMode(0);
}

}  // namespace
