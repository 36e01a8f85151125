// The engine and the profiles seen from the colour data layer: a data set's
// patches as 16-bit pixels through a match, and measurement text kept in a
// profile's text tag.
#include "icc/Transforms/IccDataSetTransfer.h"

#include <cstring>
#include <memory>

#include "colordata/DataSet/DataSetUtilities.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "foundation/System/Memory.h"
#include "icc/Engine/IccMatch.h"
#include "icc/Profile/IccMeasurementData.h"

namespace {

constexpr uint32_t kTextTagHeaderSize = 8;
constexpr int kWordBytes = 2;

StatusCode ApplyPixels(IccMatch* match, const uint16_t* src, uint16_t* dst, int32_t count, int inChannels,
                       int outChannels)
{
    return IccApplyMatchPixels(match, nullptr, src, dst, count, inChannels, outChannels, 0, 0, kWordBytes);
}

struct MemBlockDeleter {
    void operator()(char* block) const { MemDispose(block); }
};

}  // namespace

void IccInstallDataSetMatchRunner()
{
    static const DataSetMatchRunner runner{ApplyPixels, IccGetMatchSourceSpace, IccGetMatchDestSpace};
    DataSetSetMatchRunner(&runner);
}

namespace {

// The text of a 'text' tag after its header, parsed by the reader given.
template <class Parse>
StatusCode ParseTextTag(IccProfile* profile, IccSignature tag, ColorDataSet** outSet, Parse parse)
{
    if (outSet == nullptr) return kStatusIllegalArgument;
    *outSet = nullptr;
    char* copied = nullptr;
    uint32_t size = 0;
    const StatusCode status = DataSetReadTextTag(profile, tag, &copied, &size);
    if (status != kStatusOk) return status;
    const std::unique_ptr<char, MemBlockDeleter> block(copied);
    if (size < kTextTagHeaderSize) return kStatusFileFormat;
    const char* text = block.get() + kTextTagHeaderSize;
    return parse(text, strnlen(text, size - kTextTagHeaderSize));
}

}  // namespace

StatusCode DataSetLoadFromTextTag(IccProfile* profile, IccSignature tag, ColorDataSet** outSet)
{
    return ParseTextTag(profile, tag, outSet, [outSet](const char* text, size_t length) {
        return DataSetParseTextAs(text, length, 0, false, false, outSet);
    });
}

StatusCode DataSetLoadDeviceFromTextTag(IccProfile* profile, IccSignature tag, ColorDataSet** outSet)
{
    return ParseTextTag(profile, tag, outSet, [outSet](const char* text, size_t length) {
        return DataSetParseDeviceText(text, length, 0, false, false, outSet);
    });
}
