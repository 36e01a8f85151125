// What happens to a set after the measurement text reader made it: the 330
// patch chart cut to its 288 layout, CMYK without black (or with black only)
// turned into CMY (or grey), colorimetric data brought into the wanted space;
// and the device-data reader that tries the device spaces in turn.
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/DataSet/DataSetPoints.h"

#include "colordata/MeasurementText/MeasurementDeviceSpaces.h"
#include "colorimetry/Spaces/ColorTags.h"

namespace {

constexpr int32_t kCutLayoutCount = 330;
constexpr int32_t kCutLayoutRowLength = 22;
constexpr int32_t kCutLayoutKeptCount = 288;
constexpr double kZeroInk = 1.2e-6;

StatusCode SimplifyCmyk(ColorDataSet* set)
{
    double minimum[kColorValueChannels];
    double maximum[kColorValueChannels];
    const StatusCode status = DataSetGetMinMax(set, minimum, maximum);
    if (status != kStatusOk) return status;
    if (maximum[3] <= kZeroInk) return DataSetConvertWith(set, kColorCMY, ConvertCmykToCmy);
    if (maximum[0] <= kZeroInk && maximum[1] <= kZeroInk && maximum[2] <= kZeroInk)
        return DataSetConvertWith(set, kColorGray, ConvertCmykToGray);
    return kStatusOk;
}

}  // namespace

StatusCode ConvertCmykToCmy(ColorDataType source, ColorValue value, ColorDataType destination, double* out)
{
    if (source != kColorCMYK || destination != kColorCMY || out == nullptr) return kStatusIllegalArgument;
    for (int c = 0; c < 3; ++c) out[c] = value.values[c];
    return kStatusOk;
}

StatusCode ConvertCmykToGray(ColorDataType source, ColorValue value, ColorDataType destination, double* out)
{
    if (source != kColorCMYK || destination != kColorGray || out == nullptr) return kStatusIllegalArgument;
    out[0] = value.values[3];
    return kStatusOk;
}

StatusCode DataSetNormalizeAfterRead(ColorDataSet* set, ColorDataType wanted)
{
    if (set == nullptr) return kStatusOk;
    const ColorDataType asRead = set->colorSpace;
    // A colour that is no colour on the set's scale (an L* of 1e30, an XYZ
    // of -50 that CIELAB would hide) is refused as a value that is no number
    // is, before any conversion could hide it, naming the first such patch.
    StatusCode status = ColorIsColorimetric(asRead) ? DataSetCheckColours(set, kStatusFileFormat) : kStatusOk;
    if (status != kStatusOk) return status;
    if (set->patchCount == kCutLayoutCount && set->rowLength == kCutLayoutRowLength)
        status = DataSetSetCount(set, kCutLayoutKeptCount);
    if (status == kStatusOk && asRead == kColorCMYK) status = SimplifyCmyk(set);
    if (status != kStatusOk) return status;
    if (ColorIsColorimetric(asRead) && ColorIsColorimetric(wanted)) {
        if (wanted == asRead) return kStatusOk;
        status = DataSetConvertWith(set, wanted, nullptr);
        // A value too large for the wanted space (a huge XYZ or Lab overflows
        // on the way) is no more a number than one beyond a double's range.
        if (status == kStatusOk && !DataSetHoldsFiniteValues(set)) status = kStatusFileFormat;
        return status;
    }
    return wanted != 0 && wanted != asRead ? StatusCode{kStatusIllegalColorType} : StatusCode{kStatusOk};
}

StatusCode DataSetParseTextAs(const char* text, size_t length, ColorDataType wanted, bool names, bool scrambled,
                              ColorDataSet** outSet)
{
    ColorDataSet* set = nullptr;
    StatusCode status = DataSetParseText(text, length, wanted, names, scrambled, &set);
    if (status == kStatusOk) status = DataSetNormalizeAfterRead(set, wanted);
    if (status != kStatusOk) {
        DataSetFree(set);
        set = nullptr;
    }
    if (outSet != nullptr) *outSet = set;
    return status;
}

StatusCode DataSetParseDeviceText(const char* text, size_t length, ColorDataType key, bool names, bool scrambled,
                                  ColorDataSet** outSet)
{
    if (outSet == nullptr) return kStatusIllegalArgument;
    return MeasurementTryDeviceSpaces(key, outSet, [&](ColorDataType space, ColorDataSet** set) {
        return DataSetParseTextAs(text, length, space, names, scrambled, set);
    });
}

StatusCode DataSetParseDeviceTextBeside(const char* text, size_t length, ColorDataType own, bool names,
                                        bool scrambled, ColorDataSet** outSet)
{
    if (outSet == nullptr) return kStatusIllegalArgument;
    return MeasurementTryDeviceSpacesBeside(own, outSet, [&](ColorDataType space, ColorDataSet** set) {
        return DataSetParseTextAs(text, length, space, names, scrambled, set);
    });
}
