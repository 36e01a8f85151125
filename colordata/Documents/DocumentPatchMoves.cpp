// Patches that change places keep their names and device values: a measured
// chart pairs each measurement with the device values it was printed with,
// and moving only the colours would pair them with another patch's.
#include "colordata/Documents/ColorDocument.h"
#include "colordata/Charts/ChartReferences.h"
#include "colordata/Documents/ColorDocumentInternal.h"
#include "colordata/MeasurementText/MeasurementTextTables.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The second set when it holds the device values of every patch, one row
// each; null otherwise.
ColorDataSet* DeviceSetOf(const THandleColor* document)
{
    // A second set counts only with as many rows as the main set has patches: 10 rows beside 12
    // patches give null, as if there were none. The functions below rely on this to use one patch
    // index for both sets.
    const ColorDataSet* set = document != nullptr ? document->GetDataSet() : nullptr;
    ColorDataSet* device = document != nullptr ? document->GetSecondDataSet() : nullptr;
    if (set == nullptr || device == nullptr || device->patchCount != set->patchCount) return nullptr;
    return device;
}

// The set must not be null here. Valid indices run from 0 to patchCount - 1, so 12 is already bad
// in a set of 12.
bool BadIndex(const ColorDataSet* set, int32_t index) { return index < 0 || index >= set->patchCount; }

constexpr char kFormatKey[] = "FORMAT";

// The sample number goes where the patch goes; a destination without a form
// of its own takes the chart's.
StatusCode CarrySampleNumber(const ColorDataSet* fromSet, int32_t from, ColorDataSet* toSet, int32_t to)
{
    // Sample numbers that name no chart values stay as the destination has them.
    if (!DataSetSampleNumbersNameDeviceValues(fromSet)) return kStatusOk;
    toSet->patches[to].sampleNumber = fromSet->patches[from].sampleNumber;
    // Without the form beside it the copied number would not name chart values in the new set. A
    // form already there is kept.
    if (toSet == fromSet || DataSetGetAttribute(toSet, kFormatKey, nullptr) != nullptr) return kStatusOk;
    return DataSetSetAttribute(toSet, kFormatKey, DataSetGetAttribute(fromSet, kFormatKey, ""));
}

// A set that holds a patch twice has text sample IDs no more: the patch
// names stay names, and the IDs number the places. Nothing for a set whose
// IDs were never text.
StatusCode NamesAreNoIds(const ColorDataSet* source, ColorDataSet* set)
{
    // The source is asked and the other set is changed. A missing attribute reads as the empty
    // default, so it counts the same as an empty one.
    const char* marked = DataSetGetAttribute(source, kMeasurementTextIdsAttribute, "");
    return marked[0] != '\0' ? DataSetSetAttribute(set, kMeasurementTextIdsAttribute, "") : StatusCode{kStatusOk};
}

} // namespace

bool DataSetSampleNumbersNameDeviceValues(const ColorDataSet* set)
{
    return DataSetStandardChart(set) != kChartTableNone;
}

bool DocumentHasDeviceValues(const THandleColor* document)
{
    if (DeviceSetOf(document) != nullptr) return true;
    const ColorDataSet* set = document != nullptr ? document->GetDataSet() : nullptr;
    // Without a matching second set, the sample numbers can still lead to device values through
    // the chart table. A CMYK main set is left out of this route.
    return set != nullptr && set->colorSpace != kColorCMYK && DataSetSampleNumbersNameDeviceValues(set);
}

// Builds a CMYK set by looking up each patch's sample number in the chart table. Success with *out
// still null means there was nothing to build; otherwise the caller owns the set.
StatusCode DocumentChartDeviceValues(const THandleColor* document, ColorDataSet** out)
{
    if (document == nullptr || out == nullptr) return kStatusIllegalArgument;
    *out = nullptr;
    const ColorDataSet* set = document->GetDataSet();
    // A second set of another count belongs to no patch: it is no place for
    // the patches' values either.
    if (set == nullptr || document->GetSecondDataSet() != nullptr || !DocumentHasDeviceValues(document))
        return kStatusOk;
    // The second set is null at this point, so DocumentHasDeviceValues can only have said yes
    // because of a standard chart. The table is therefore never kChartTableNone here.
    const ChartTable chart = DataSetStandardChart(set);
    DocumentSetPtr device(DataSetCreate(kColorCMYK, set->patchCount, DataSetGetRowLength(set)));
    if (device == nullptr) return kStatusOutOfMemory;
    for (int32_t i = 0; i < set->patchCount; ++i) {
        double cmyk[kColorValueChannels] = {};
        ChartTableCmyk(chart, set->patches[i].sampleNumber, cmyk);
        const StatusCode status = DataSetSetColor(device.get(), i, cmyk);
        if (status != kStatusOk) return status;
    }
    *out = device.release();
    return kStatusOk;
}

StatusCode DocumentStoreChartDeviceValues(THandleColor* document)
{
    ColorDataSet* device = nullptr;
    const StatusCode status = DocumentChartDeviceValues(document, &device);
    // The document takes the set over. When none was built, the OK status passes through and the
    // document stays as it was.
    return status == kStatusOk && device != nullptr ? document->SetSecondDataSet(device) : status;
}

StatusCode DocumentLeaveChartForm(const THandleColor* source, THandleColor* destination)
{
    if (source == nullptr || destination == nullptr) return kStatusIllegalArgument;
    ColorDataSet* set = destination->GetDataSet();
    // The source decides whether a form is left, while the destination is renumbered. Patches
    // carrying 17, 17, 4 come out as 1, 2, 3.
    if (set == nullptr || !DataSetSampleNumbersNameDeviceValues(source->GetDataSet())) return kStatusOk;
    for (int32_t i = 0; i < set->patchCount; ++i) set->patches[i].sampleNumber = i + 1;
    return DataSetSetAttribute(set, kFormatKey, "");
}

StatusCode DocumentPatchesRepeated(const THandleColor* source, THandleColor* destination)
{
    if (source == nullptr || destination == nullptr) return kStatusIllegalArgument;
    ColorDataSet* set = destination->GetDataSet();
    if (set == nullptr || source->GetDataSet() == nullptr) return kStatusOk;
    // The chart's values that the carried sample numbers name go on as
    // device values of their own before the numbers number the places.
    StatusCode status = DataSetSampleNumbersNameDeviceValues(set) ? DocumentStoreChartDeviceValues(destination)
                                                                  : StatusCode{kStatusOk};
    // This must follow the storing above, because it overwrites the numbers used for the lookup.
    // Two copies of sample 17 first get a device row each with that sample's values, and only then
    // become 1 and 2. If storing failed, the numbers are left alone.
    if (status == kStatusOk) status = DocumentLeaveChartForm(source, destination);
    return status == kStatusOk ? NamesAreNoIds(source->GetDataSet(), set) : status;
}

StatusCode DocumentPrepareMovedPatches(const THandleColor* source, THandleColor* destination)
{
    if (source == nullptr || destination == nullptr) return kStatusIllegalArgument;
    const ColorDataSet* device = DeviceSetOf(source);
    const ColorDataSet* made = destination->GetDataSet();
    if (device == nullptr || made == nullptr) return kStatusOk;
    // The room takes its row count from the destination's main set, so that DeviceSetOf accepts
    // it, and its colour space from the source's device set, as DocumentCarryPatch demands. Call
    // this before carrying patches into a new destination.
    ColorDataSet* room = DataSetCreate(device->colorSpace, made->patchCount, made->rowLength);
    if (room == nullptr) return kStatusOutOfMemory;
    StatusCode status = device->attributes != nullptr ? DataSetCopyAttributes(device, room) : StatusCode{kStatusOk};
    if (status == kStatusOk) return destination->SetSecondDataSet(room);
    DataSetFree(room);
    return status;
}

StatusCode DocumentCarryPatch(const THandleColor* source, int32_t from, THandleColor* destination, int32_t to)
{
    if (source == nullptr || destination == nullptr) return kStatusIllegalArgument;
    const ColorDataSet* fromSet = source->GetDataSet();
    if (fromSet == nullptr) return kStatusOk;
    if (BadIndex(fromSet, from)) return kStatusColorIllegalArgument;
    const ColorDataSet* fromDevice = DeviceSetOf(source);
    ColorDataSet* toSet = destination->GetDataSet();
    if (toSet == nullptr) {
        // With no main set to write to, success is reported only if there is neither a name nor a
        // device row to lose.
        return fromSet->patches[from].name == nullptr && fromDevice == nullptr ? StatusCode{kStatusOk}
                                                                              : StatusCode{kStatusIllegalColorType};
    }
    if (BadIndex(toSet, to)) return kStatusColorIllegalArgument;
    ColorDataSet* toDevice = DeviceSetOf(destination);
    // Checked before anything is written, so a destination without fitting device room keeps its
    // patch unchanged.
    if (fromDevice != nullptr && (toDevice == nullptr || toDevice->colorSpace != fromDevice->colorSpace))
        return kStatusIllegalColorType;
    if (fromSet == toSet && from == to) return kStatusOk;
    StatusCode status = CarrySampleNumber(fromSet, from, toSet, to);
    if (status == kStatusOk) status = DataSetSetPatchName(toSet, to, fromSet->patches[from].name);
    if (status != kStatusOk || fromDevice == nullptr) return status;
    // At least one element, so that data() points to real storage even for a channel count of 0.
    std::vector<double> values(size_t(std::max<int16_t>(fromDevice->channelCount, 1)));
    status = DataSetGetValues(fromDevice, from, values.data());
    if (status == kStatusOk) status = DataSetSetValues(toDevice, to, values.data());
    if (status == kStatusOk) status = DataSetSetPatchName(toDevice, to, fromDevice->patches[from].name);
    return status;
}

StatusCode DocumentMovePatch(const THandleColor* source, int32_t from, THandleColor* destination, int32_t to)
{
    if (source == nullptr || destination == nullptr) return kStatusIllegalArgument;
    ColorValue value{};
    StatusCode status = source->GetColor(from, value.values);
    // The colour is written before the rest is carried, and nothing is rolled back: if
    // DocumentCarryPatch fails, the destination already has the new colour. The source patch is
    // only copied.
    if (status == kStatusOk) status = destination->SetColor(to, value);
    if (status == kStatusOk) status = DocumentCarryPatch(source, from, destination, to);
    return status;
}

// Exchanges what belongs to two patches besides their colours: names, chart sample numbers and
// device rows. The colours in the main set are not touched here.
StatusCode DocumentExchangeCarried(THandleColor* document, int32_t a, int32_t b)
{
    ColorDataSet* set = document != nullptr ? document->GetDataSet() : nullptr;
    if (set == nullptr) return kStatusOk;
    if (BadIndex(set, a) || BadIndex(set, b)) return kStatusColorIllegalArgument;
    // Names are owned blocks: exchanging the pointers moves them whole.
    std::swap(set->patches[a].name, set->patches[b].name);
    if (DataSetSampleNumbersNameDeviceValues(set))
        std::swap(set->patches[a].sampleNumber, set->patches[b].sampleNumber);
    ColorDataSet* device = DeviceSetOf(document);
    if (device == nullptr || a == b) return kStatusOk;
    std::swap(device->patches[a].name, device->patches[b].name);
    const size_t channels = size_t(std::max<int16_t>(device->channelCount, 1));
    // Both rows are read before either is written; with a single buffer the first write would
    // destroy one of them.
    std::vector<double> rowA(channels), rowB(channels);
    DataSetGetValues(device, a, rowA.data());
    DataSetGetValues(device, b, rowB.data());
    DataSetSetValues(device, a, rowB.data());
    return DataSetSetValues(device, b, rowA.data());
}

StatusCode DocumentRearrangePatches(THandleColor* document, const std::vector<int32_t>& origin, int32_t rowLength)
{
    if (document == nullptr) return kStatusIllegalArgument;
    // The size is checked as a 64-bit number before it is narrowed to int32_t below.
    const StatusCode checked = DataSetCheckPatchCount(int64_t(origin.size()));
    if (checked != kStatusOk) return checked;
    const ColorDataSet* set = document->GetDataSet();
    if (set == nullptr) return kStatusOk;
    const int32_t count = int32_t(origin.size());
    // Each patch of the chart once: its sample number still names its
    // device values in the chart.
    std::vector<bool> taken(size_t(set->patchCount), false);
    bool eachOnce = true;
    for (int32_t from : origin) {
        if (from >= set->patchCount) return kStatusColorIllegalArgument;
        // With four patches, the origins 2, 0, 1 keep eachOnce true although patch 3 is dropped.
        // 2, 2, 0 clears it, and so does a negative entry, which names no patch. An origin of 4 is
        // refused above.
        if (from < 0 || taken[size_t(from)]) eachOnce = false;
        else taken[size_t(from)] = true;
    }
    const bool numbered = DataSetSampleNumbersNameDeviceValues(set);
    const ColorDataSet* device = DeviceSetOf(document);
    // Out of the form, the chart's values that the sample numbers named go
    // on as device values of their own.
    ColorDataSet* made = nullptr;
    // Needed only when the chart form will be given up and no device set of the document's own
    // holds the values yet.
    StatusCode status = numbered && !eachOnce && device == nullptr ? DocumentChartDeviceValues(document, &made)
                                                                   : StatusCode{kStatusOk};
    const DocumentSetPtr chartDevice(made);
    if (chartDevice != nullptr) device = chartDevice.get();
    // chartDevice owns that set now. Were the pointer left in made, a failing rearrangement could
    // hand the same set to main as well and free it twice.
    made = nullptr;
    if (status == kStatusOk)
        status = DataSetRearranged(set, origin.data(), count, rowLength, eachOnce, &made);
    DocumentSetPtr main(made);
    DocumentSetPtr moved;
    if (status == kStatusOk && device != nullptr) {
        status = DataSetRearranged(device, origin.data(), count, rowLength, false, &made);
        moved.reset(made);
    }
    if (status == kStatusOk && numbered && !eachOnce) status = DataSetSetAttribute(main.get(), kFormatKey, "");
    if (status == kStatusOk && !eachOnce) status = NamesAreNoIds(set, main.get());
    if (status != kStatusOk) return status;
    // Both new sets are complete before the document is changed, so any earlier failure leaves it
    // as it was. The main set goes in first, then the device set that matches its new count.
    status = document->SetDataSet(main.release());
    if (status == kStatusOk && moved != nullptr) status = document->SetSecondDataSet(moved.release());
    return status;
}
