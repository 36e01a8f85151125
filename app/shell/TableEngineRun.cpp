/*
 * Builds a colour transform from two profiles with the table engine, sends the device values of a
 * measurement file through it and saves the result, all steered by one property list.
 * TableEngineRunFile reads the list, builds the transform and loads the input in the transform's
 * source space; Convert then does the arithmetic on 16-bit words. The first step that fails ends
 * the run with its status. Small deleter types tie the list, the transform and both sets to
 * unique_ptr, so the early returns release what was made so far.
 */
#include "app/shell/TableEngineRun.h"

#include "colordata/DataSet/DataSet.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Files/FileSpec.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "icc/Engine/IccPrecalc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct ListFree {
    void operator()(PropertyList* list) const { PListFree(list, true); }
};
struct SetFree {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
struct PrecalcFree {
    void operator()(IccPrecalc* precalc) const { IccFreePrecalc(precalc); }
};

// The set's device values as 16-bit words through the table, into a new set
// of the table's destination space.
StatusCode Convert(const IccPrecalc* precalc, const ColorDataSet* input, ColorDataSet** out)
{
    const ColorDataType from = IccGetPrecalcSourceSpace(precalc), to = IccGetPrecalcDestSpace(precalc);
    const int n = ColorGetChannelCount(from), m = ColorGetChannelCount(to);
    // The values are read with the table's source channel count, so a set in another space would
    // be misread. The positive counts also keep the buffer sizes below meaningful.
    if (input->colorSpace != from || n <= 0 || m <= 0) return kStatusIllegalArgument;
    const int count = input->patchCount;
    // The cast comes before the multiplication so that the product is formed in size_t, not in
    // int.
    std::vector<uint16_t> src(size_t(count) * n), dst(size_t(count) * m);
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < n; ++c) {
            const double top = ColorGetChannelMax(from, int16_t(c));
            // Clamping keeps an out-of-range value from wrapping in the 16-bit cast. With a
            // channel maximum of 100, 50 becomes 0.5 and then 32768, while 120 is held at 65535.
            // The set is stepped by its own channelCount, the word buffer by n.
            const double v = std::clamp(input->values[size_t(i) * input->channelCount + c] / top, 0.0, 1.0);
            src[size_t(i) * n + c] = uint16_t(std::lround(v * 65535));
        }
    StatusCode status = IccApplyPrecalc(precalc, count, src.data(), dst.data(), 0, 0, nullptr, nullptr);
    if (status != kStatusOk) return status;
    // Created only after the transform succeeded, so the failure return above has no set to free.
    // On success the caller takes ownership through out.
    ColorDataSet* set = DataSetCreate(to, count, input->rowLength);
    if (set == nullptr) return kStatusOutOfMemory;
    set->patchCount = int16_t(count);
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < m; ++c)
            set->values[size_t(i) * set->channelCount + c] = dst[size_t(i) * m + c] / 65535.0 * ColorGetChannelMax(to, int16_t(c));
    *out = set;
    return kStatusOk;
}

}  // namespace

// Returns the status of the first failed step, or that of the final save.
StatusCode TableEngineRunFile(const char* path)
{
    std::unique_ptr<PropertyList, ListFree> list(PListCreate());
    if (!list) return kStatusOutOfMemory;
    StatusCode status = PListReadFromFile(list.get(), path);
    if (status != kStatusOk) return status;
    const PropertyList* l = list.get();

    IccPrecalcParams params{};
    params.useTableEngine = 1;
    PListCopyString(l, "Source", params.sourceProfile, sizeof params.sourceProfile, "");
    PListCopyString(l, "Destination", params.destinationProfile, sizeof params.destinationProfile, "");
    params.intent = int16_t(PListGetInt(l, "Intent", 0));
    params.kPassLevel = PListGetInt(l, "KPassLevel", 0);
    params.axisPassLevel = uint32_t(PListGetInt(l, "AxisPassLevel", 0));
    params.cornerAnchoringOff = uint32_t(PListGetInt(l, "CornerAnchoringOff", 0));
    // The last argument is the value used when the key is absent: 3 here, 400 for TotalInkLimit.
    params.cornerRadius = int16_t(PListGetInt(l, "CornerRadius", 3));
    params.chromaGainStrength = PListGetReal(l, "ChromaGainStrength", 1.0);
    params.separationMethod = uint32_t(PListGetInt(l, "SeparationMethod", 0));
    params.blackStart = PListGetReal(l, "BlackStart", 0);
    params.maxBlack = PListGetReal(l, "MaxBlack", 100);
    params.totalInkLimit = PListGetReal(l, "TotalInkLimit", 400);

    FileSpec specs[2];
    status = PathSet(&specs[0], params.sourceProfile);
    if (status == kStatusOk) status = PathSet(&specs[1], params.destinationProfile);
    if (status != kStatusOk) return status;
    // Two profiles in a row have one link between them, hence a single intent.
    const uint16_t intents[1] = {uint16_t(params.intent)};
    const uint32_t quality = uint32_t(PListGetInt(l, "Quality", 7));
    // The inner call runs first: starting from 0 it sets selector 3 to the quality, and the outer
    // call then sets selector 2 to 1 in that result.
    const uint32_t flags = IccSetPrecalcFlag(IccSetPrecalcFlag(0, 3, quality), 2, 1);
    IccPrecalc* raw = nullptr;
    status = IccNewPrecalcFromProfiles(0, 0, 2, specs, intents, flags, nullptr, nullptr, 1, &params, &raw);
    if (status != kStatusOk) return status;
    std::unique_ptr<IccPrecalc, PrecalcFree> precalc(raw);

    ColorDataSet* loaded = nullptr;
    status = DataSetLoadDeviceFile(PListGetString(l, "Input", ""), IccGetPrecalcSourceSpace(raw), true, false,
                                   &loaded);
    // Owned before the status is checked, so a set handed back along with a failure is freed too.
    std::unique_ptr<ColorDataSet, SetFree> input(loaded);
    if (status != kStatusOk) return status;
    ColorDataSet* converted = nullptr;
    status = Convert(raw, input.get(), &converted);
    std::unique_ptr<ColorDataSet, SetFree> output(converted);
    if (status != kStatusOk) return status;
    return DataSetSaveFile(output.get(), nullptr, PListGetString(l, "Output", ""));
}
