// The filter link as a document window sees it: attaching, runs that replace
// the shown data from the same kept source, failure and cancel restoring the
// source, undo after detaching, closing from either side. The tests run on
// any document window behind FilterLinkDocument.
#include "FilterTestData.h"

using namespace filter_test;

namespace {

// Drives a test filter through its life on a document window and checks after each step which data
// the window shows. A document comes from the factory given as the test parameter; a filter is
// attached, run by Apply or by a click on OK, and then closed by itself, by a button or by its
// document. Most checks compare the shown colours with a clone taken before attaching, or with a
// result computed from that clone. Filters read after closing must be held first; the fixture
// gives those references back at the end.
class FilterLink : public ::testing::TestWithParam<FilterLinkDocumentFactory> {
protected:
    void TearDown() override
    {
        ProcessEvents();
        KelPurgeObjects();
        // Each Release pairs with one Retain in Hold. It comes after the purge, so a held filter
        // outlives the purge and goes with this last reference.
        for (TFilterDialog* filter : held) filter->Release();
    }
    // Keeps a filter readable after it closed: the dispatch that follows a
    // click purges closed dialogs.
    template <typename Filter>
    Filter* Hold(Filter* filter)
    {
        filter->Retain();
        held.push_back(filter);
        return filter;
    }
    std::vector<TFilterDialog*> held;
    std::unique_ptr<FilterLinkDocument> MakeDocument(THandleColor* data) { return GetParam()(data); }
    // An enabled test filter attached to the document (not yet run).
    TestGridFilter* AttachEnabled(FilterLinkDocument* document, const TestFilterSwitches& switches = {})
    {
        // Held before attaching, so a test may read the filter even after a click or the document
        // has closed it.
        auto* filter = Hold(new TestGridFilter(switches));
        filter->SetEnabled(true);
        EXPECT_EQ(document->AttachFilter(filter, false), kStatusOk);
        return filter;
    }
};

TEST_P(FilterLink, SecondAttachOrNullFilterIsRefused)
{
    auto document = MakeDocument(LabDocument(20));
    EXPECT_EQ(document->AttachFilter(nullptr, true), kStatusCancelled);
    TestGridFilter* first = AttachEnabled(document.get());
    EXPECT_TRUE(document->HasFilter());
    auto* second = new TestGridFilter;
    EXPECT_EQ(document->AttachFilter(second, true), kStatusCancelled);
    EXPECT_FALSE(second->IsOpen());
    // A refused attach leaves the filter with the caller, so the test gives back its own reference
    // here.
    second->Release();
    first->Close();
    EXPECT_FALSE(document->HasFilter());
}

TEST_P(FilterLink, WindowWithoutDataRunsNothingAndSucceeds)
{
    auto document = MakeDocument(nullptr);
    auto* filter = new TestGridFilter;
    filter->SetEnabled(true);
    EXPECT_EQ(document->AttachFilter(filter, true), kStatusOk);
    EXPECT_TRUE(filter->IsOpen());
    // With no data a run still reports success; the zero patch count below shows that nothing was
    // processed.
    EXPECT_EQ(filter->Apply(), kStatusOk);
    EXPECT_EQ(document->ShownData(), nullptr);
    EXPECT_EQ(filter->patches, 0);
    EXPECT_EQ(filter->GetSourceData(), nullptr);
    filter->Close();
}

TEST_P(FilterLink, EachRunStartsFromTheKeptSource)
{
    auto document = MakeDocument(LabDocument(20));
    // The clone is taken before attaching because runs replace what the document shows.
    DocumentPtr source(document->ShownData()->Clone());
    TestGridFilter* filter = AttachEnabled(document.get());
    EXPECT_TRUE(SameColours(filter->GetSourceData(), source.get()));
    // Three runs with different values tell the two behaviours apart: the result must equal one
    // run at 70 on the source, not 90, 80 and 70 applied on top of each other.
    for (const char* whiteL : {"90", "80", "70"}) {
        filter->SetItemText(13, whiteL);
        EXPECT_EQ(filter->Apply(), kStatusOk);
    }
    DocumentPtr expected(Expected(source.get(), 70));
    EXPECT_TRUE(SameColours(document->ShownData(), expected.get()));
    EXPECT_TRUE(document->ShowsFilterResult());
    // Attaching with false adds no run, so just the three Apply calls count.
    EXPECT_EQ(filter->runs, 3);
    // The result keeps the document's path and counts as a change.
    EXPECT_EQ(document->ShownData()->IsModified(), 1);
    filter->Close();
}

TEST_P(FilterLink, FailingRunRestoresTheSource)
{
    auto document = MakeDocument(LabDocument(20));
    DocumentPtr source(document->ShownData()->Clone());
    TestGridFilter* filter = AttachEnabled(document.get());
    filter->SetItemText(13, "50");
    // This run must succeed and change the colours first; otherwise the comparison after the
    // failure would pass without any restoring.
    ASSERT_EQ(filter->Apply(), kStatusOk);
    EXPECT_FALSE(SameColours(document->ShownData(), source.get()));
    filter->switches.failAtPatch = 7;
    EXPECT_EQ(filter->Apply(), kStatusMiscError);
    EXPECT_TRUE(SameColours(document->ShownData(), source.get()));
    EXPECT_FALSE(document->ShowsFilterResult());
    filter->Close();
}

TEST_P(FilterLink, CancelSwapsBackSilently)
{
    MessageBoxRecorder boxes;
    auto document = MakeDocument(LabDocument(20));
    DocumentPtr source(document->ShownData()->Clone());
    TestGridFilter* filter = AttachEnabled(document.get());
    filter->SetItemText(13, "50");
    ASSERT_EQ(filter->Apply(), kStatusOk);
    // Item 2 is Cancel and item 1, used in the next test, is OK.
    Click(filter, 2);
    EXPECT_EQ(filter->GetResult(), kStatusCancelled);
    EXPECT_TRUE(SameColours(document->ShownData(), source.get()));
    EXPECT_FALSE(filter->IsOpen());
    EXPECT_FALSE(document->HasFilter());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_P(FilterLink, OkKeepsTheResultAndUndoSwapsAfterDetaching)
{
    auto document = MakeDocument(LabDocument(20));
    DocumentPtr source(document->ShownData()->Clone());
    DocumentPtr expected(Expected(source.get(), 60));
    auto* filter = Hold(new TestGridFilter);
    // The status is the same as for a refused attach, but here the filter stays attached: the OK
    // click below still produces the result at 60, with no call to Apply.
    ASSERT_EQ(document->AttachFilter(filter, true), kStatusCancelled); // created disabled
    filter->SetItemText(13, "60");
    Click(filter, 1);
    EXPECT_FALSE(filter->IsOpen());
    EXPECT_FALSE(document->HasFilter());
    EXPECT_TRUE(SameColours(document->ShownData(), expected.get()));

    EXPECT_EQ(document->EditUndo(), kStatusOk);
    EXPECT_TRUE(SameColours(document->ShownData(), source.get()));
    // A second undo works as a redo, since each one swaps source and result.
    EXPECT_EQ(document->EditUndo(), kStatusOk);
    EXPECT_TRUE(SameColours(document->ShownData(), expected.get()));
}

TEST_P(FilterLink, ClosingTheDocumentClosesTheFilter)
{
    auto document = MakeDocument(LabDocument(20));
    TestGridFilter* filter = AttachEnabled(document.get());
    // The menu's "show filter" reaches the filter as 405.
    EXPECT_EQ(document->ShowFilter(), kStatusOk);
    EXPECT_TRUE(filter->IsOpen());
    document->CloseWindow();
    EXPECT_FALSE(filter->IsOpen());
    EXPECT_TRUE(filter->IsMarkedForDeletion());
    EXPECT_FALSE(document->HasFilter());
}

TEST_P(FilterLink, WindowlessFilterClosesAfterItsFirstApply)
{
    auto document = MakeDocument(LabDocument(20));
    DocumentPtr source(document->ShownData()->Clone());
    TestFilterSwitches switches;
    switches.noWindow = true;
    auto* filter = Hold(new TestGridFilter(switches));
    // Value and enabling come before the attach, because the attach itself runs the filter and
    // closes it.
    filter->SetParameter(0, 80);
    filter->SetEnabled(true);
    // The filter closes itself inside Apply and must stay valid until Apply
    // returns; the purge that follows releases it.
    EXPECT_EQ(document->AttachFilter(filter, true), kStatusOk);
    EXPECT_FALSE(document->HasFilter());
    EXPECT_TRUE(filter->IsMarkedForDeletion());
    DocumentPtr expected(Expected(source.get(), 80));
    EXPECT_TRUE(SameColours(document->ShownData(), expected.get()));
    // Purges while the document still exists; the held reference remains until the fixture
    // releases it.
    KelPurgeObjects();
}

INSTANTIATE_TEST_SUITE_P(DocumentDouble, FilterLink, ::testing::Values(FilterLinkDocumentFactory(MakeDocumentDouble)));

} // namespace
