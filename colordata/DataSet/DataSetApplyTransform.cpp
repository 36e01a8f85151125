// Running a data set through a colour-engine match. The engine sits in a
// higher layer, which installs the runner at start-up; without it the
// conversion answers 21524 and changes nothing.
#include <memory>

#include "colordata/DataSet/DataSetInternal.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colorimetry/Pixels/PixelEncoding.h"

namespace {

const DataSetMatchRunner*& InstalledRunner()
{
    static const DataSetMatchRunner* runner = nullptr;
    return runner;
}

struct DataSetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};

}  // namespace

void DataSetSetMatchRunner(const DataSetMatchRunner* runner)
{
    InstalledRunner() = runner;
}

const DataSetMatchRunner* DataSetGetMatchRunner()
{
    return InstalledRunner();
}

StatusCode DataSetApplyTransform(ColorDataSet* set, IccMatch* match)
{
    const DataSetMatchRunner* runner = InstalledRunner();
    if (runner == nullptr) return kStatusComponentMissing;
    if (set == nullptr || match == nullptr) return kStatusIllegalArgument;
    if (runner->sourceSpace(match) != set->colorSpace) return kStatusIllegalColorType;
    if (set->channelCount > kColorValueChannels) return kStatusMathDimMismatch;
    const ColorDataType destination = runner->destSpace(match);
    // The results go to a new block: the destination may have more channels
    // than the set's block holds per patch.
    std::unique_ptr<ColorDataSet, DataSetDeleter> converted(
        DataSetCreate(destination, set->patchCount, set->rowLength));
    if (converted == nullptr) return kStatusOutOfMemory;
    if (converted->channelCount > kColorValueChannels) return kStatusMathDimMismatch;
    for (int32_t i = 0; i < set->patchCount; ++i) {
        double values[kColorValueChannels] = {};
        uint16_t in[kColorValueChannels] = {}, out[kColorValueChannels] = {};
        StatusCode status = DataSetGetColor(set, i, values);
        if (status == kStatusOk) status = ColorEncode16Scaled(set->colorSpace, values, in);
        if (status == kStatusOk)
            status = runner->applyPixels(match, in, out, 1, set->channelCount, converted->channelCount);
        double result[kColorValueChannels] = {};
        if (status == kStatusOk) status = ColorDecode16Scaled(destination, out, result);
        if (status == kStatusOk) status = DataSetSetColor(converted.get(), i, result);
        if (status != kStatusOk) return status;
    }
    DataSetTakeValues(set, converted.get());
    return kStatusOk;
}
