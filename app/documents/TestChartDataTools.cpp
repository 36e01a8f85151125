/*
 * Carries out the data tools of a chart window: sorting, thinning and rearranging patches, adding
 * gradients, marking patches and opening displays of the data. InstallTestChartDataTools binds
 * each tool to its command number, and a tool then receives the window and the command's argument.
 * Tools that reorder, remove or add patches call KeepFilterSource before touching the document, so
 * that undo has the earlier content, then set the modified flag on success and rebuild the view.
 * Moves of patches are first worked out as a list of old indices and then applied by
 * DocumentRearrangePatches, which keeps names and device values with their colours.
 */
#include "app/documents/TestChartDataTools.h"

#include "colordata/Charts/DataSetLayout.h"
#include "colordata/Colorants/Colorant.h"
#include "colordata/Colorants/ColorantList.h"
#include "colordata/DataSet/DataSet.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Files/FileSpec.h"
#include "foundation/System/SysUtils.h"
#include "icc/Profile/DotGain.h"
#include "icc/Profile/IccProfileStatistics.h"
#include "ui/Controls/SettingsViewer.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Dialogs/EnterGradientDialog.h"
#include "ui/Displays/HistogramDisplay.h"
#include "ui/Displays/ICCGamutDisplay.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Lets the early returns in RearrangedAs, MakeGradientSet and TestChartAddGradient drop a set
// without freeing it by hand. Ownership leaves a SetPtr only through release().
struct SetFree {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using SetPtr = std::unique_ptr<ColorDataSet, SetFree>;

// Squared distances of patches closer than this count as the same colour.
constexpr double kRedundantDistance2 = 0.1;

THandleColor* DocumentOf(TTestChartDialog* window)
{
    return window != nullptr ? window->GetDocument() : nullptr;
}

// The set belongs to the document and must not be freed by the caller. Null stands for a missing
// window, document or set alike, so one test covers all three.
ColorDataSet* MainSetOf(TTestChartDialog* window)
{
    THandleColor* document = DocumentOf(window);
    return document != nullptr ? document->GetDataSet() : nullptr;
}

// The squared Euclidean distance of two patches over n channels.
double Distance2(const ColorDataSet* set, int32_t a, int32_t b, int32_t n)
{
    // Patches lie one after another, channelCount values each, so the stride is channelCount even
    // when n compares fewer channels. The casts make the product size_t, which a large set could
    // overflow in 32 bits.
    const double* va = set->values + size_t(a) * size_t(set->channelCount);
    const double* vb = set->values + size_t(b) * size_t(set->channelCount);
    double sum = 0;
    for (int32_t k = 0; k < n; ++k) sum += (va[k] - vb[k]) * (va[k] - vb[k]);
    return sum;
}

// Runs an operation that reorders or removes the colours of the main set on
// a copy of it, which tells where each colour came from, and then moves the
// document's patches so, each whole with its name and device values
// (DocumentRearrangePatches): an operation that moves colours alone would
// pair them with another patch's device values.
template <class Operation>
StatusCode RearrangedAs(THandleColor* document, const ColorDataSet* set, Operation operation)
{
    // The operation works on the copy, so one that fails halfway leaves the document as it was. Of
    // the result only origin is used: entry i holds the old index of the patch that goes to place
    // i. For example, {2, 0} puts the old third patch first, the old first patch second and drops
    // the one between.
    SetPtr copy(DataSetClone(set));
    if (copy == nullptr) return kStatusOutOfMemory;
    std::vector<int32_t> origin;
    const StatusCode status = operation(copy.get(), &origin);
    return status == kStatusOk ? DocumentRearrangePatches(document, origin) : status;
}

} // namespace

StatusCode TestChartSetRowLength(TTestChartDialog* window, intptr_t rowLength)
{
    ColorDataSet* set = MainSetOf(window);
    if (set == nullptr) return kStatusCancelled;
    // A row length below one would later divide the layout by zero.
    if (rowLength < 1 || rowLength > kDataSetMaxPatches) return kStatusIllegalArgument;
    // The range was tested on the full intptr_t, so this cast cannot turn an oversized argument
    // into a small valid one.
    const StatusCode status = DataSetSetRowLength(set, int32_t(rowLength));
    if (status != kStatusOk) return status;
    window->SetModified(true);
    window->Rebuild();
    return kStatusOk;
}

// alt decides which channel leads. With 0 and four channels the sorts run over 3, 2, 1, 0, so
// channel 0 leads; otherwise they run 0, 1, 2, 3 and channel 3 leads.
StatusCode TestChartSort(TTestChartDialog* window, intptr_t alt)
{
    ColorDataSet* set = MainSetOf(window);
    if (set == nullptr) return kStatusCancelled;
    StatusCode status = window->KeepFilterSource();
    if (status != kStatusOk) return status;
    // Stable sorts one channel at a time: the channel sorted last decides
    // first, the earlier ones break its ties. The sorts move the patch
    // records with the colours, so each record's sample number, numbered
    // here, tells where its colour came from.
    const int32_t channels = set->channelCount;
    status = RearrangedAs(DocumentOf(window), set, [&](ColorDataSet* sorted, std::vector<int32_t>* origin) {
        // The numbers are written to the copy's patch records, so the document's own sample
        // numbers are not used up as markers.
        for (int32_t i = 0; i < sorted->patchCount; ++i) sorted->patches[i].sampleNumber = i;
        StatusCode result = kStatusOk;
        for (int32_t step = 0; step < channels && result == kStatusOk; ++step)
            result = DataSetSortByChannel(sorted, alt != 0 ? step : channels - 1 - step, 0);
        // After the last sort, the number found at place i is the old index of the patch now
        // there. If a sort failed, origin stays empty, and RearrangedAs returns the error without
        // using it.
        for (int32_t i = 0; i < sorted->patchCount && result == kStatusOk; ++i)
            origin->push_back(sorted->patches[i].sampleNumber);
        return result;
    });
    if (status == kStatusOk) window->SetModified(true);
    window->Rebuild();
    return status;
}

// Kind 0 drops near duplicates, kind 1 keeps the convex hull over the two channels passed as 1 and
// 2, and any other kind gives kStatusNotDefined. Dropped patches are simply absent from origin,
// which is how they leave the document.
StatusCode TestChartCalculateScope(TTestChartDialog* window, intptr_t kind)
{
    ColorDataSet* set = MainSetOf(window);
    if (set == nullptr) return kStatusCancelled;
    StatusCode status = window->KeepFilterSource();
    if (status != kStatusOk) return status;
    if (kind != 0 && kind != 1) {
        status = kStatusNotDefined;
    } else {
        status = RearrangedAs(DocumentOf(window), set, [kind](ColorDataSet* reduced, std::vector<int32_t>* origin) {
            return kind == 0 ? DataSetRemoveNearDuplicatesTraced(reduced, origin)
                             : DataSetConvexHull2DTraced(reduced, 1, 2, origin);
        });
    }
    if (status == kStatusOk) window->SetModified(true);
    window->FitSelection();
    window->Rebuild();
    return status;
}

StatusCode TestChartMarkRedundant(TTestChartDialog* window, intptr_t)
{
    ColorDataSet* set = MainSetOf(window);
    if (set == nullptr) return kStatusCancelled;
    const StatusCode status = window->KeepFilterSource();
    if (status != kStatusOk) return status;
    window->FitSelection();
    const int32_t count = DataSetGetCount(set);
    // The smaller count keeps the comparison inside each patch's stored values and leaves out
    // channels stored beyond those of the colour space.
    const int32_t channels = std::min<int32_t>(ColorGetChannelCount(DataSetGetColorSpace(set)), set->channelCount);
    // The later of two equal patches is the redundant one.
    for (int32_t i = 0; i + 1 < count; ++i)
        for (int32_t j = count - 1; j > i; --j)
            if (Distance2(set, i, j, channels) < kRedundantDistance2) window->SetSelected(j, true);
    window->Invalidate();
    return kStatusOk;
}

// Replaces each patch by its distance to the patch one row length further on, shown as a grey. The
// last row has no partner and is dropped: 10 patches with a row length of 4 leave 6 distances.
StatusCode TestChartNeighbourDistance(TTestChartDialog* window, intptr_t)
{
    ColorDataSet* set = MainSetOf(window);
    if (set == nullptr) return kStatusCancelled;
    const int32_t rowLength = DataSetGetRowLength(set);
    if (rowLength < 1) return kStatusIllegalArgument;
    // Must come before the loop, which overwrites the colours in the document's own set.
    StatusCode status = window->KeepFilterSource();
    if (status != kStatusOk) return status;
    const int32_t count = DataSetGetCount(set);
    const ColorDataType space = DataSetGetColorSpace(set);
    const int32_t channels = set->channelCount;
    // Writing in place works because b rises: patch b is needed as a partner only at step b -
    // rowLength, which is already past when b is overwritten. Running downwards would measure
    // against distances instead of colours.
    for (int32_t b = 0; b + rowLength < count && status == kStatusOk; ++b) {
        ColorValue grey{};
        grey.type = kColorGray;
        grey.values[0] = std::sqrt(Distance2(set, b, b + rowLength, channels));
        double out[kColorValueChannels] = {};
        // The set is still in its old colour space here, so the grey is expressed in that space
        // before it is stored. The whole set becomes grey only after the loop.
        status = ColorConvert(kColorGray, grey, space, out);
        if (status == kStatusOk) status = DataSetSetColor(set, b, out);
    }
    // Each distance stays with the name and device values of the patch it
    // starts from.
    std::vector<int32_t> kept(size_t(std::max<int32_t>(0, count - rowLength)));
    // An identity list shorter than the set, which cuts off the last row and moves nothing. The
    // max before it gives an empty list when the row length exceeds the count, where a negative
    // difference would become a huge size_t.
    std::iota(kept.begin(), kept.end(), 0);
    if (status == kStatusOk) status = DocumentRearrangePatches(DocumentOf(window), kept);
    // Fetched again because the rearrangement may have changed what the document holds, and the
    // pointer from before it should not be relied on.
    set = MainSetOf(window);
    if (status == kStatusOk) status = DataSetConvertWith(set, kColorGray, nullptr);
    if (status == kStatusOk) window->SetModified(true);
    window->FitSelection();
    window->Rebuild();
    return status;
}

StatusCode TestChartIT8ToRect(TTestChartDialog* window, intptr_t)
{
    THandleColor* document = DocumentOf(window);
    const ColorDataSet* old = MainSetOf(window);
    if (old == nullptr) return kStatusOk;
    const int32_t count = DataSetGetCount(old);
    // The patch count alone selects the form: 928 patches go into 38 rows of 26, which leaves 60
    // of the 988 places as fillers, and any other count goes into 24 rows of 16.
    const bool large = count == 928;
    const int32_t rowLength = large ? 26 : 16;
    const int32_t newCount = large ? 38 * 26 : 24 * 16;
    // Where each place of the rectangle takes its patch from (-1: a filler of
    // mid-range colour and device values).
    std::vector<int32_t> origin(size_t(newCount), -1);
    for (int32_t j = 0; j < count; ++j) {
        const LayoutPosition at = document->PositionFromIndex(j);
        // at.x becomes the row and at.y the column, shifted by one in the small form. Position (3,
        // 5) goes to 3 * 26 + 5 = 83 in the large form and to 3 * 16 + 5 + 1 = 54 in the small
        // one.
        const int32_t target = large ? at.x * 26 + at.y : at.x * 16 + at.y + 1;
        // Any other layout can place a patch outside the rectangle.
        if (at.x < 0 || at.y < 0 || target >= newCount) return kStatusIllegalArgument;
        origin[size_t(target)] = j;
        // In the small form the patch at y 13 fills columns 14 and 15, so it appears twice. For x
        // 2 these are places 46 and 47. The test above covers the second place too: a target in
        // column 14 below 384 means x is at most 23, and 23 * 16 + 15 is 383.
        if (!large && at.y == 13) origin[size_t(at.x * 16 + 15)] = j;
    }
    // Reached only when every patch has a place, so a refused layout leaves both the content and
    // the source kept earlier alone.
    StatusCode status = window->KeepFilterSource();
    if (status == kStatusOk) status = DocumentRearrangePatches(document, origin, rowLength);
    if (status == kStatusOk) window->SetModified(true);
    window->FitSelection();
    window->Rebuild();
    return status;
}

StatusCode TestChartProfileStatistics(TTestChartDialog* window, intptr_t)
{
    // Alt is read before the file dialog, which takes the keyboard.
    const bool alt = SysIsAltKeyDown();
    THandleColor* document = DocumentOf(window);
    if (document == nullptr) return kStatusCancelled;
    FileSpec profile{};
    const StatusCode status = ChooseProfileFile(&profile);
    if (status != kStatusOk) return status;
    return IccShowProfileStatistics(&profile, document->GetDataSet(), alt ? 3 : 0);
}

StatusCode TestChartShowGamut(TTestChartDialog* window, intptr_t)
{
    const ColorDataSet* set = MainSetOf(window);
    if (set == nullptr) return kStatusIllegalArgument;
    auto* display = new (std::nothrow) TICCGamutDisplay;
    if (display == nullptr) return kStatusOutOfMemory;
    if (display->Create(kDlgDeleteWhenClosed, window->GetWindow(), 0) != kStatusOk) {
        // Until Create succeeds the display is owned here. Afterwards kDlgDeleteWhenClosed ties
        // its life to its window, so a later failure must not delete it.
        delete display;
        return kStatusOutOfMemory;
    }
    char title[256] = {};
    window->GetTitle(title, sizeof title);
    return display->AddGamut(set, title, window, nullptr);
}

StatusCode TestChartShowHistogram(TTestChartDialog* window, intptr_t)
{
    THandleColor* document = DocumentOf(window);
    if (document == nullptr) return kStatusIllegalArgument;
    auto* histogram = new (std::nothrow) THistogramDisplay;
    if (histogram == nullptr) return kStatusOutOfMemory;
    if (histogram->Create(kDlgDeleteWhenClosed, window->GetWindow(), 0) != kStatusOk) {
        delete histogram;
        return kStatusOutOfMemory;
    }
    window->AddHistogramWindow(histogram);
    return histogram->SetDocument(document);
}

// Without a grid the result has count patches on a line from start to end; with one it has count
// to the power of the channels, so 5 steps in 3 channels make 125. A count below 2 is refused
// because the step width divides by count - 1. On success the caller owns the set in *out.
StatusCode MakeGradientSet(ColorDataType type, const double* start, const double* end, int32_t count, bool grid,
                           ColorDataSet** out)
{
    if (out == nullptr || start == nullptr || end == nullptr) return kStatusIllegalArgument;
    *out = nullptr;
    const int32_t channels = ColorGetChannelCount(type);
    if (count < 2 || channels < 1 || channels > kColorValueChannels) return kStatusIllegalArgument;
    // Counted in 64 bits, and the loop stops as soon as the limit is passed, so many channels
    // cannot overflow the product before DataSetCheckPatchCount sees it.
    int64_t patches = grid ? 1 : count;
    for (int32_t k = 0; grid && k < channels && patches <= kDataSetMaxPatches; ++k) patches *= count;
    const StatusCode checked = DataSetCheckPatchCount(patches);
    if (checked != kStatusOk) return checked;
    SetPtr set(DataSetCreate(type, int32_t(patches), 0));
    if (set == nullptr) return kStatusOutOfMemory;
    for (int32_t i = 0; i < int32_t(patches); ++i) {
        double values[kColorValueChannels] = {};
        int32_t rest = i;
        // The last channel steps fastest; without a grid all channels step
        // together.
        for (int32_t k = channels - 1; k >= 0; --k) {
            // On a grid, i is read as a number in base count, one digit per channel. With count 3
            // and three channels, i = 7 gives the steps 0, 2, 1, which between 0 and 100 are the
            // values 0, 100, 50.
            const int32_t step = grid ? rest % count : i;
            if (grid) rest /= count;
            values[k] = start[k] + (end[k] - start[k]) * step / (count - 1);
        }
        const StatusCode status = DataSetSetColor(set.get(), i, values);
        if (status != kStatusOk) return status;
    }
    *out = set.release();
    return kStatusOk;
}

StatusCode TestChartAddGradient(TTestChartDialog* window, intptr_t)
{
    THandleColor* document = DocumentOf(window);
    // Where the patches could not be added (a picture's pixels; a chart
    // whose patches have device values beside their colours, which a
    // gradient has not) that is said before any colours are asked for.
    if (window->ShowsPicture()) return kStatusPictureTakesNoPatches;
    if (DocumentHasDeviceValues(document)) return kStatusPatchesLackDeviceValues;
    const ColorDataType type = document != nullptr ? document->GetColorDataType() : kColorRGB;
    TEnterGradientDialog dialog(type);
    StatusCode status = dialog.RunModal(0, window->GetWindow());
    if (status == kStatusOk && !dialog.IsAccepted()) status = kStatusCancelled;
    if (status != kStatusOk) return status;
    ColorDataSet* made = nullptr;
    status = MakeGradientSet(type, dialog.GetStart(), dialog.GetEnd(), dialog.GetCount(), dialog.IsGrid(), &made);
    // Wrapped before the status is looked at; after a failure made is still null and there is
    // nothing to free. The gradient stays owned here and is freed on return, after InsertDataSets
    // has used it.
    SetPtr set(made);
    if (status != kStatusOk) return status;
    // Kept only once the dialog was accepted and the set was made, so a cancel does not replace
    // the source that undo would return to.
    status = window->KeepFilterSource();
    if (status == kStatusOk) status = window->InsertDataSets(set.get(), nullptr);
    if (status == kStatusOk) window->SetModified(true);
    window->FitSelection();
    window->Rebuild();
    return status;
}

StatusCode TestChartFindColorants(TTestChartDialog* window, intptr_t)
{
    ColorDataSet* set = MainSetOf(window);
    if (set == nullptr) return kStatusCancelled;
    // Stores the extremes with the set, where DataSetGetExtremeIndex reads them below, so it has
    // to run first. A negative index means there is no patch to select for that extreme.
    const StatusCode status = DataSetFindExtremes(set);
    if (status != kStatusOk) return status;
    window->FitSelection();
    for (int32_t k = 0; k < kDataSetExtremeCount; ++k) {
        const int32_t index = DataSetGetExtremeIndex(set, k);
        if (index >= 0) window->SetSelected(index, true);
    }
    window->Invalidate();
    return kStatusOk;
}

namespace {

StatusCode ShowGradationWindow(const InkGradation& gradation, const char* title)
{
    PropertyList* list = PListCreate();
    if (list == nullptr) return kStatusOutOfMemory;
    StatusCode status = gradation.Save(list);
    if (status != kStatusOk) {
        PListFree(list, true);
        return status;
    }
    // The list is freed in this function only when Save fails; from this call on it is no longer
    // released here.
    return UiShowValuesWindow(list, title);
}

} // namespace

StatusCode TestChartShowDotGains(TTestChartDialog* window, intptr_t)
{
    THandleColor* document = DocumentOf(window);
    const ColorDataSet* measured = MainSetOf(window);
    if (measured == nullptr) return kStatusCancelled;
    // document needs no test of its own: measured would be null without one.
    const ColorDataSet* reference = document->GetSecondDataSet();
    if (reference == nullptr) {
        UiMessageBox("Das geht nur, wenn das Dokument Referenzdaten enthält.", 0, "", window->GetWindow(), 0, 0);
        return kStatusCancelled;
    }
    auto curve = std::make_unique<GradationCurve>();
    StatusCode status = CalcDotGainFromWedges(measured, reference, curve.get());
    if (status != kStatusOk) return status;
    auto colorants = std::make_unique<TColorantList>();
    status = colorants->InitFromDataSet(reference);
    if (status != kStatusOk) return status;
    const int32_t channels = ColorGetChannelCount(DataSetGetColorSpace(reference));
    for (int32_t c = 0; c < channels && status == kStatusOk; ++c) {
        TColorant* colorant = colorants->GetColorant(int16_t(c));
        if (colorant == nullptr) return kStatusGeneralError;
        InkGradation* gradation = colorant->GetGradation();
        // The curve goes into the temporary colorant list built from the reference, not into the
        // document. ShowGradationWindow saves it to a property list at once. A failure ends the
        // loop, but windows opened for earlier channels stay.
        gradation->Set(curve->controlX[c], curve->controlY[c], curve->pointCount[c]);
        status = ShowGradationWindow(*gradation, colorant->InkName());
    }
    return status;
}

// All tools share one signature so that they can be bound alike. Only 1502 (row length), 1113
// (alt) and 1115 (kind) read the argument; the others leave it unnamed.
void InstallTestChartDataTools()
{
    TestChartBindOperation(1141, TestChartShowDotGains);
    TestChartBindOperation(1502, TestChartSetRowLength);
    TestChartBindOperation(1113, TestChartSort);
    TestChartBindOperation(1115, TestChartCalculateScope);
    TestChartBindOperation(1120, TestChartMarkRedundant);
    TestChartBindOperation(1137, TestChartNeighbourDistance);
    TestChartBindOperation(1121, TestChartIT8ToRect);
    TestChartBindOperation(1126, TestChartProfileStatistics);
    TestChartBindOperation(1130, TestChartShowGamut);
    TestChartBindOperation(1131, TestChartShowHistogram);
    TestChartBindOperation(1525, TestChartAddGradient);
    TestChartBindOperation(1139, TestChartFindColorants);
}
