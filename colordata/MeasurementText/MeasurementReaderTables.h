// The fixed vocabulary of measurement text: the header keys kept as
// attributes, the first fields of the colour groups, the device spaces tried
// for device data, the label orders of the media wedge and the chart families
// tried when recognising a chart.
#pragma once
#include <cstdint>

#include "colorimetry/Spaces/ColorTypes.h"

// Header keys, matched ignoring case and stored under this spelling.
inline constexpr int32_t kMeasurementHeaderKeyCount = 31;
extern const char* const kMeasurementHeaderKeys[kMeasurementHeaderKeyCount];

// The first field of a colour group and the group's colour space; the group
// spans this field and the next channel count - 1 fields.
struct MeasurementGroupField {
    const char* firstField;  // matched ignoring case
    ColorDataType colorSpace;
};
inline constexpr int32_t kMeasurementGroupFieldCount = 32;
extern const MeasurementGroupField kMeasurementGroupFields[kMeasurementGroupFieldCount];

// The device spaces, in the order the device-data readers try them.
inline constexpr int32_t kMeasurementDeviceSpaceCount = 18;
extern const ColorDataType kMeasurementDeviceSpaces[kMeasurementDeviceSpaceCount];

// The patch labels of a media wedge in file order, for row length 1 and 2.
inline constexpr int32_t kMediaWedgePatchCount = 46;
extern const char* const kMediaWedgeLabels[2][kMediaWedgePatchCount];

// One entry of a chart family: a row count and the recognition reference
// (ChartReferences.h) that a file of that many rows is compared with.
struct ChartFamilyEntry {
    int32_t rowCount;
    int32_t reference;
};
inline constexpr int32_t kEciFamilyCount = 6;
extern const ChartFamilyEntry kEciFamily[kEciFamilyCount];
inline constexpr int32_t kIsoFamilyCount = 4;
extern const ChartFamilyEntry kIsoFamily[kIsoFamilyCount];
