// Filter runs on a stepped clock: when the progress display opens, cancel
// from it, refused colours and failing patches, a disabled filter, a source
// the transform has no output for, patch names and pictures.
#include "FilterTestData.h"

#include "colordata/Documents/ColorDocument.h"
#include "imageio/ImageDocumentServices.h"
#include "support/TempFolder.h"

using namespace filter_test;

namespace {

class FilterRun : public ::testing::Test {
protected:
    void TearDown() override
    {
        ProcessEvents();
        KelPurgeObjects();
    }
    // Runs an enabled filter once on a new document of count patches and
    // notes, per patch, whether the progress display was open.
    StatusCode RunOnce(int32_t count, uint64_t stepMs)
    {
        progressSeen.clear();
        TestFilterSwitches switches;
        switches.clock = &clock;
        switches.clockStepMs = stepMs;
        switches.onPatch = [this](int32_t) { progressSeen.push_back(OpenProgressDialog() != nullptr); };
        auto document = MakeDocumentDouble(LabDocument(count));
        auto* filter = new TestGridFilter(switches);
        filter->SetEnabled(true);
        const StatusCode status = document->AttachFilter(filter, true);
        filter->Close();
        return status;
    }
    int OpenedAt() const
    {
        for (size_t i = 0; i < progressSeen.size(); ++i)
            if (progressSeen[i]) return static_cast<int>(i);
        return -1;
    }

    FilterTestClock clock;
    std::vector<bool> progressSeen;
};

TEST_F(FilterRun, ProgressOnlyForLongRunsFarFromDone)
{
    const struct {
        int32_t count;
        uint64_t stepMs;
        int openedAt; // first patch that sees the display, -1 for never
    } cases[] = {
        {99, 100, -1},  // fewer than 100 patches, however long
        {400, 5, -1},   // 1000 ms pass only at patch 200, past a quarter
        {400, 20, 53},  // opened at patch 52 (1040 ms, a multiple of the step 4)
        {100, 50, 21},  // step 1: patch 20 is the first past 1000 ms
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunOnce(c.count, c.stepMs), kStatusOk);
        EXPECT_EQ(OpenedAt(), c.openedAt) << c.count << " patches at " << c.stepMs << " ms";
        // The run closes the display it opened.
        EXPECT_EQ(OpenProgressDialog(), nullptr);
        ProcessEvents();
        KelPurgeObjects();
    }
}

TEST_F(FilterRun, CancelFromTheProgressRestoresTheSourceSilently)
{
    MessageBoxRecorder boxes;
    TestFilterSwitches switches;
    switches.clock = &clock;
    auto document = MakeDocumentDouble(LabDocument(400));
    DocumentPtr source(document->ShownData()->Clone());
    auto* filter = new TestGridFilter(switches);
    // Readable after the closing click, whose dispatch purges closed dialogs.
    filter->Retain();
    ASSERT_EQ(document->AttachFilter(filter, true), kStatusCancelled);
    // A first, quick result through "Enable".
    filter->SetItemText(13, "50");
    Click(filter, 4);
    ASSERT_TRUE(document->ShowsFilterResult());

    // OK runs again, slowly; the user cancels once the display shows.
    filter->switches.clockStepMs = 20;
    bool cancelled = false;
    filter->switches.onPatch = [&cancelled](int32_t) {
        if (TStdProgressDlg* progress = OpenProgressDialog(); progress != nullptr && !cancelled) {
            cancelled = true;
            progress->ItemHit(nullptr, 2);
        }
    };
    filter->SetItemText(13, "40");
    const int32_t before = filter->patches;
    Click(filter, 1);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(filter->GetResult(), kStatusCancelled);
    EXPECT_LT(filter->patches - before, 400);
    EXPECT_TRUE(SameColours(document->ShownData(), source.get()));
    EXPECT_FALSE(document->ShowsFilterResult());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(OpenProgressDialog(), nullptr);
    filter->Release();
}

TEST_F(FilterRun, RefusedColourPassesAndFailingPatchEndsTheRun)
{
    THandleColor* data = LabDocument(30);
    ColorValue bright{};
    bright.values[0] = 95;
    data->SetColor(4, bright);
    auto document = MakeDocumentDouble(data);
    DocumentPtr source(document->ShownData()->Clone());
    TestFilterSwitches switches;
    switches.formulaRefusesOne = true;
    auto* filter = new TestGridFilter(switches);
    filter->SetEnabled(true);
    EXPECT_EQ(document->AttachFilter(filter, true), kStatusOk);
    // Only L* above 90 (patch 4) is refused.
    int refused = 0;
    for (int32_t i = 0; i < 30; ++i) {
        const std::vector<double> in = Colour(source.get(), i), out = Colour(document->ShownData(), i);
        if (in[0] > 90) {
            EXPECT_EQ(out, in) << i;
            ++refused;
        } else {
            EXPECT_EQ(out, (std::vector<double>{in[0] - 1, in[1], in[2]})) << i;
        }
    }
    EXPECT_EQ(refused, 1);

    // A failing patch ends the run with its status: later patches are not
    // transformed, and the source comes back.
    filter->switches.failAtPatch = 5;
    filter->switches.failStatus = kStatusMathError;
    filter->patches = 0;
    EXPECT_EQ(filter->Apply(), kStatusMathError);
    EXPECT_EQ(filter->patches, 6);
    EXPECT_TRUE(SameColours(document->ShownData(), source.get()));
    filter->Close();
}

TEST_F(FilterRun, CancelDuringARunIsRefusedAndLeavesTheKeptSource)
{
    // After a first result, a second run whose transform asks to cancel at
    // patch 3: the cancel answers 20002 and nothing swaps under the run, so
    // the full second result shows and the kept source is still the original.
    auto document = MakeDocumentDouble(LabDocument(20));
    DocumentPtr source(document->ShownData()->Clone());
    auto* filter = new TestGridFilter;
    filter->SetEnabled(true);
    ASSERT_EQ(document->AttachFilter(filter, false), kStatusOk);
    filter->SetItemText(13, "90");
    ASSERT_EQ(filter->Apply(), kStatusOk);
    StatusCode cancelled = kStatusOk;
    filter->switches.onPatch = [filter, &cancelled](int32_t index) {
        if (index == 3) cancelled = filter->Cancel();
    };
    filter->SetItemText(13, "60");
    ASSERT_EQ(filter->Apply(), kStatusOk);
    EXPECT_EQ(cancelled, kStatusCancelled);
    DocumentPtr expected(Expected(source.get(), 60));
    EXPECT_TRUE(SameColours(document->ShownData(), expected.get()));
    EXPECT_TRUE(document->ShowsFilterResult());
    EXPECT_TRUE(SameColours(filter->GetSourceData(), source.get()));
    // Out of a run the same cancel goes through and shows the source.
    filter->switches.onPatch = nullptr;
    EXPECT_EQ(filter->Cancel(), kStatusOk);
    EXPECT_TRUE(SameColours(document->ShownData(), source.get()));
    filter->Close();
}

TEST_F(FilterRun, DisabledFilterIsRefusedSilently)
{
    MessageBoxRecorder boxes;
    THandleColor* data = LabDocument(20);
    auto document = MakeDocumentDouble(data);
    auto* filter = new TestGridFilter;
    EXPECT_EQ(document->AttachFilter(filter, true), kStatusCancelled);
    EXPECT_EQ(document->ShownData(), data);
    EXPECT_EQ(filter->patches, 0);
    // The prepare step itself answers 20002.
    FilterIORecord record{data, nullptr};
    EXPECT_EQ(KelSendCommandTo(filter, cmdFilterPrepare, reinterpret_cast<intptr_t>(&record)), kStatusCancelled);
    EXPECT_TRUE(boxes.shown.empty());
    filter->Close();
}

TEST_F(FilterRun, CmykSourceHasNoBlackWhiteOutput)
{
    auto document = MakeDocumentDouble(LabDocument(20, 10, kColorCMYK));
    auto* filter = new TestGridFilter;
    filter->SetEnabled(true);
    EXPECT_EQ(document->AttachFilter(filter, true), kStatusIllegalColorType);
    EXPECT_EQ(filter->GetSourceType(), kColorCMYK);
    EXPECT_EQ(filter->patches, 0);
    filter->Close();
}

TEST_F(FilterRun, RecordChecks)
{
    TestGridFilter filter;
    FilterIORecord empty;
    EXPECT_EQ(filter.Prepare(nullptr), kStatusCancelled);
    EXPECT_EQ(filter.Prepare(&empty), kStatusIllegalArgument);
    EXPECT_EQ(filter.CreateDestination(&empty), kStatusIllegalArgument);
    EXPECT_EQ(filter.Run(nullptr), kStatusIllegalArgument);
    EXPECT_EQ(filter.Run(&empty), kStatusIllegalArgument);
}

TEST_F(FilterRun, PatchNamesAreCopied)
{
    auto document = MakeDocumentDouble(LabDocument(25, 5));
    auto* filter = new TestGridFilter;
    filter->SetEnabled(true);
    ASSERT_EQ(document->AttachFilter(filter, true), kStatusOk);
    THandleColor* result = document->ShownData();
    EXPECT_EQ(filter->GetDestinationType(), kColorLab);
    for (int32_t i = 0; i < 25; ++i) {
        char name[64];
        result->GetPatchName(i, name, sizeof name);
        EXPECT_EQ(std::string(name), "P" + std::to_string(i));
    }
    EXPECT_EQ(result->GetWidth(), 5);
    filter->Close();
}

// A picture document that counts the reads of patch names.
class NameCountingPicture : public THandlePict {
public:
    StatusCode GetPatchName(int32_t index, char* text, size_t length) const override
    {
        ++nameReads;
        return THandlePict::GetPatchName(index, text, length);
    }
    mutable int nameReads = 0;
};

TEST_F(FilterRun, TiffPictureRunsPixelByPixel)
{
    ImageInstallDocumentImageOps();
    TempFolder folder;
    const std::string path = folder.File("picture.tif");
    {
        DocumentPtr picture(new THandlePict);
        ASSERT_EQ(picture->Create(6, 4, 0, kColorRGB), kStatusOk);
        ASSERT_EQ(picture->SetColorDataType(kColorLab), kStatusOk);
        for (int32_t i = 0; i < 24; ++i) {
            ColorValue value{};
            value.values[0] = 4 * i;
            value.values[1] = i - 12;
            value.values[2] = 12 - i;
            picture->SetColor(i, value);
        }
        FileSpec spec;
        PathSet(&spec, path.c_str());
        ASSERT_EQ(picture->SaveAs(&spec), kStatusOk);
    }
    FileSpec spec;
    PathSet(&spec, path.c_str());
    auto* picture = new NameCountingPicture;
    ASSERT_EQ(picture->SetPathAndLoad(&spec), kStatusOk);
    {
        // Pixels have no names to copy.
        TestGridFilter probe;
        FilterIORecord record{picture, nullptr};
        ASSERT_EQ(probe.Prepare(&record), kStatusOk);
        ASSERT_EQ(probe.CreateDestination(&record), kStatusOk);
        EXPECT_NE(record.destination->GetImage(), nullptr);
        EXPECT_EQ(picture->nameReads, 0);
        record.destination->Release();
    }
    ASSERT_EQ(picture->GetColorDataType(), kColorLab);
    DocumentPtr expected(Expected(picture, 50));
    auto document = MakeDocumentDouble(picture);
    auto* filter = new TestGridFilter;
    filter->SetParameter(0, 50);
    filter->WriteParameters();
    filter->SetEnabled(true);
    ASSERT_EQ(document->AttachFilter(filter, true), kStatusOk);
    THandleColor* result = document->ShownData();
    ASSERT_NE(result->GetImage(), nullptr);
    EXPECT_EQ(result->GetWidth(), 6);
    EXPECT_EQ(result->GetHeight(), 4);
    EXPECT_EQ(filter->patches, 24);
    EXPECT_TRUE(SameColours(result, expected.get()));
    filter->Close();
}

} // namespace
