// The column names and header key lists of the measurement text writer,
// copied as the format defines them.
#include "colordata/MeasurementText/MeasurementTextTables.h"

// Constant tables that pair colour spaces with their column names and fix the order of header
// keys; the included header's extern declarations give these const arrays external linkage. In
// each row the count equals the number of names before the null padding, so GRAY has 1 name and
// three nulls.
const MeasurementFieldNames kMeasurementFieldNames[kMeasurementFieldNameCount] = {
    {kColorCMY, 3, {"CMY_C", "CMY_M", "CMY_Y", nullptr}},
    {kColorCMYK, 4, {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"}},
    {kColorGray, 1, {"GRAY", nullptr, nullptr, nullptr}},
    {kColorHLS, 3, {"HLS_H", "HLS_L", "HLS_S", nullptr}},
    {kColorHSV, 3, {"HSV_H", "HSV_S", "HSV_V", nullptr}},
    {kColorLabK, 4, {"LabK_L", "LabK_a", "LabK_b", "LabK_K"}},
    {kColorRGB, 3, {"RGB_R", "RGB_G", "RGB_B", nullptr}},
    {kColorDens, 4, {"densC", "densM", "densY", "densK"}},
    {kColorStat, 4, {"delta", "delta1", "delta2", "delta3"}},
};

// Index i holds channel number i + 1, so index 0 is KELMCCHANNEL01.
const char* const kMeasurementChannelKeys[kMeasurementChannelKeyCount] = {
    "KELMCCHANNEL01", "KELMCCHANNEL02", "KELMCCHANNEL03", "KELMCCHANNEL04", "KELMCCHANNEL05",
    "KELMCCHANNEL06", "KELMCCHANNEL07", "KELMCCHANNEL08", "KELMCCHANNEL09", "KELMCCHANNEL10",
};

// Array order is output order. A new key needs the header's count raised too; a count above the
// number of strings would leave null pointers at the end.
const char* const kMeasurementTrailingKeys[kMeasurementTrailingKeyCount] = {
    "KELMCCMYKSEPARATION",    "STRIPOLA_CSV",         "Measurement_mode",
    "CORR_COLORANTS_COUNT",   "KELDTP41_51PATCHHEIGHT", "KELDTP41_51GAPHEIGHT",
    "DENSITY_FILTER_STANDARD", "DENSITY_WHITE_REFERENCE", "DENSITY_OFFSET_DATA",
};
