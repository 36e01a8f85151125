// Saved filters: the command's state, a cancelled save dialog, and a saved
// file that the class registry turns back into the very transform the filter
// applied.
#include "FilterTestData.h"

#include "colordata/DataSet/LTDataSet.h"
#include "colorimetry/LT/LTTrafoRegistry.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "support/DecimalCommaLocale.h"
#include "support/TempFolder.h"
#include "ui/Files/FileDialogs.h"

using namespace filter_test;

namespace {

// Checks when a filter can be saved and that the saved text rebuilds a transform with the same
// effect. While a script object lives, a hook stands in for the file dialog: it notes the request
// in static members and answers with the chosen path. The round trip runs a filter, sends it the
// save command, reads the file as a property list, has the registry create the transform and
// applies that to the original source.
struct SaveDialogScript {
    static inline std::string answer; // empty: cancel
    static inline std::vector<UiFileDialogRequest> asked;
    static bool Answer(const UiFileDialogRequest& request, UiFileDialogAnswer* out)
    {
        asked.push_back(request);
        if (answer.empty()) return false;
        out->path = answer;
        return true;
    }
    // The hook is a plain function, so its data has to be static. A nested script would put back
    // the hook, but not the outer one's answer or requests.
    explicit SaveDialogScript(std::string path) : previous(UiSetFileDialogHook(&Answer))
    {
        answer = std::move(path);
        asked.clear();
    }
    ~SaveDialogScript() { UiSetFileDialogHook(previous); }
    UiFileDialogHook previous;
};

// As a deleter it frees the list even when an ASSERT leaves the test early.
struct ListFree {
    void operator()(PropertyList* list) const { PListFree(list, true); }
};
struct TrafoRelease {
    void operator()(LTTrafo* trafo) const { trafo->Release(); }
};

class FilterSave : public ::testing::Test {
protected:
    // The registry can only create classes it knows. This runs before each test, so registering
    // again must answer 0 too.
    void SetUp() override { ASSERT_EQ(RegisterTrafoClasses(), 0); }
    void TearDown() override
    {
        ProcessEvents();
        KelPurgeObjects();
    }
};

TEST_F(FilterSave, OnlyAFilterWithATransformCanBeSaved)
{
    TestFilterSwitches switches;
    switches.noTransform = true;
    TestGridFilter plain(switches);
    EXPECT_FALSE(plain.IsCommandCodeEnabled(cmdSaveFilter));
    SaveDialogScript script("/tmp/never-written.txt");
    // Called directly, past the command's state: without a transform it must give up before asking
    // for a path.
    EXPECT_EQ(plain.SaveFilter(), kStatusCancelled);
    EXPECT_TRUE(script.asked.empty());

    TestGridFilter withTrafo;
    EXPECT_TRUE(withTrafo.IsCommandCodeEnabled(cmdSaveFilter));
    // The link commands are always enabled.
    for (int16_t code : {cmdFilterPrepare, cmdFilterRun, cmdFilterAfterRun})
        EXPECT_TRUE(withTrafo.IsCommandCodeEnabled(code)) << code;
}

TEST_F(FilterSave, CancelledSaveDialogCancels)
{
    SaveDialogScript script("");
    TestGridFilter filter;
    EXPECT_EQ(KelSendCommandTo(&filter, cmdSaveFilter, 0), kStatusCancelled);
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_TRUE(script.asked[0].save);
    EXPECT_EQ(script.asked[0].fileName, "");
}

TEST_F(FilterSave, SavedFilterReproducesTheLastResult)
{
    DecimalCommaLocale comma;
    TempFolder folder;
    auto document = MakeDocumentDouble(LabDocument(60));
    DocumentPtr source(document->ShownData()->Clone());
    auto* filter = new TestGridFilter;
    filter->SetEnabled(true);
    ASSERT_EQ(document->AttachFilter(filter, false), kStatusOk);
    const char* const fields[] = {"95.25", "1.5", "-2.25", "3.5", "0.25", "-0.75"};
    for (int16_t i = 0; i < 6; ++i) filter->SetItemText(static_cast<int16_t>(13 + i), fields[i]);
    // Attaching already ran the filter with its initial fields; the file must match this later
    // run.
    ASSERT_EQ(filter->Apply(), kStatusOk);

    const std::string path = folder.File("filter.txt");
    {
        SaveDialogScript script(path);
        ASSERT_EQ(KelSendCommandTo(filter, cmdSaveFilter, 0), kStatusOk);
    }
    const std::string text = folder.Read("filter.txt");
    // The locale would write 95.25 with a comma; the file must hold the point.
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    EXPECT_NE(text.find("95.25"), std::string::npos) << text;

    std::unique_ptr<PropertyList, ListFree> list(PListCreate());
    ASSERT_EQ(PListReadFromFile(list.get(), path.c_str()), kStatusOk);
    EXPECT_STREQ(PListGetString(list.get(), "Type", ""), "LTCIEBlackWhiteTrafo");
    std::unique_ptr<LTTrafo, TrafoRelease> trafo(CreateTrafoFromTree(list.get()));
    auto* colourTrafo = dynamic_cast<LTColorTrafo*>(trafo.get());
    ASSERT_NE(colourTrafo, nullptr);

    ColorDataSet* sourceSet = source->GetDataSet();
    // The clone supplies a destination of the same layout, while the source set stays the input.
    DocumentPtr reapplied(source->Clone());
    ASSERT_EQ(LTApplyToDataSet(colourTrafo, sourceSet, reapplied->GetDataSet()), 0);
    EXPECT_TRUE(SameColours(reapplied.get(), document->ShownData()));
    filter->Close();
}

} // namespace
