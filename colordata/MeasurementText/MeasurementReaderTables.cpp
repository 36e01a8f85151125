// The tables of MeasurementReaderTables.h, in the order the reader tries them.
#include "colordata/MeasurementText/MeasurementReaderTables.h"

// Holds the constant vocabulary and candidate lists that steer the reading of measurement text and
// the recognition of charts. Their sizes come from the header's counts: a surplus entry does not
// compile, but a shortage goes unnoticed and leaves zeroed entries, with null pointers among the
// strings. A change to a table therefore needs its count changed too. Where entries are tried in
// turn, their order is part of the behaviour.
const char* const kMeasurementHeaderKeys[kMeasurementHeaderKeyCount] = {
    "KELMCSEPARATION",    "INSTRUMENTATION",      "MEASUREMENT_SOURCE",     "ILLUMINATION_NAME",
    "OBSERVER_ANGLE",     "ORIGINATOR",           "DESCRIPTOR",             "PRINT_CONDITIONS",
    "NumberOfStrips",     "Paperwhite",           "Mean_dE",                "Max_dE",
    "Primaries",          "Measurement_mode",     "CORR_COLORANTS_COUNT",   "STRIPOLA_CSV",
    "KELMCCHANNEL01",     "KELMCCHANNEL02",       "KELMCCHANNEL03",         "KELMCCHANNEL04",
    "KELMCCHANNEL05",     "KELMCCHANNEL06",       "KELMCCHANNEL07",         "KELMCCHANNEL08",
    "KELMCCHANNEL09",     "KELMCCHANNEL10",       "KELMCCMYKSEPARATION",    "KELMCOPTIONS",
    "KELDTP41_51PATCHHEIGHT", "KELDTP41_51GAPHEIGHT", "DCTC-ID",
};

// CMYK_C, for example, stands for itself and the next three fields. The last three entries name a
// band at 380; a column such as nm400 is not found here but by MeasurementSpectralFieldOf, which
// goes by the wavelength.
const MeasurementGroupField kMeasurementGroupFields[kMeasurementGroupFieldCount] = {
    {"XYZ_X", kColorXYZ},
    {"LAB_L", kColorLab},
    {"Lab_L", kColorLab},
    {"LCH_L", kColorLCh},
    {"deltaE", kColorGray},
    {"deltaD", kColorGray},
    {"delta", kColorGray},
    {"RGB_R", kColorRGB},
    {"HSV_H", kColorHSV},
    {"HLS_H", kColorHLS},
    {"CMY_C", kColorCMY},
    {"CMYK_C", kColorCMYK},
    {"LabK_L", kColorLabK},
    {"densC", kColorDens},
    {"GRAY", kColorGray},
    {"2CLR_1", kColor2CLR},
    {"3CLR_1", kColor3CLR},
    {"4CLR_1", kColor4CLR},
    {"5CLR_1", kColor5CLR},
    {"6CLR_1", kColor6CLR},
    {"7CLR_1", kColor7CLR},
    {"8CLR_1", kColor8CLR},
    {"9CLR_1", kColor9CLR},
    {"ACLR_1", kColorACLR},
    {"BCLR_1", kColorBCLR},
    {"CCLR_1", kColorCCLR},
    {"DCLR_1", kColorDCLR},
    {"ECLR_1", kColorECLR},
    {"FCLR_1", kColorFCLR},
    {"nm380", kColorSpkt},
    {"SPECTRAL_380", kColorSpkt},
    {"SPECTRAL_NM_380", kColorSpkt},
};

// The order decides the result when several spaces load: without a key, MeasurementTryDeviceSpaces
// keeps the first, so CMYK wins over RGB. The list also defines what a device space is, since
// MeasurementTryDeviceSpacesBeside refuses an own space not found in it.
const ColorDataType kMeasurementDeviceSpaces[kMeasurementDeviceSpaceCount] = {
    kColorCMYK, kColorRGB,  kColorCMY,  kColorGray, kColor2CLR, kColor3CLR, kColor4CLR, kColor5CLR, kColor6CLR,
    kColor7CLR, kColor8CLR, kColor9CLR, kColorACLR, kColorBCLR, kColorCCLR, kColorDCLR, kColorECLR, kColorFCLR,
};

// The first index is the row length minus 1. Both rows hold the same 46 labels (17 A, 17 B, 6 K, 6
// G) in different places: B1 is at index 23 for row length 1 and at index 1 for row length 2.
const char* const kMediaWedgeLabels[2][kMediaWedgePatchCount] = {
    // Row length 1: the A patches, the K steps, the B patches, the G steps.
    {"A1",  "A2",  "A3",  "A4",  "A5",  "A6",  "A7",  "A8",  "A9",  "A10", "A11", "A12",
     "A13", "A14", "A15", "A16", "A17", "K10", "K20", "K40", "K60", "K80", "K100",
     "B1",  "B2",  "B3",  "B4",  "B5",  "B6",  "B7",  "B8",  "B9",  "B10", "B11", "B12",
     "B13", "B14", "B15", "B16", "B17", "G10", "G20", "G40", "G60", "G80", "G100"},
    // Row length 2: A and B in pairs, then K and G in pairs.
    {"A1",  "B1",  "A2",  "B2",  "A3",  "B3",  "A4",  "B4",  "A5",  "B5",  "A6",  "B6",
     "A7",  "B7",  "A8",  "B8",  "A9",  "B9",  "A10", "B10", "A11", "B11", "A12", "B12",
     "A13", "B13", "A14", "B14", "A15", "B15", "A16", "B16", "A17", "B17",
     "K10", "G10", "K20", "G20", "K40", "G40", "K60", "G60", "K80", "G80", "K100", "G100"},
};

// A row count alone does not settle the chart: 1485 rows appear with references 0 and 1, while
// 1494 and 1512 rows share reference 4.
const ChartFamilyEntry kEciFamily[kEciFamilyCount] = {
    {1485, 0}, {1485, 1}, {1488, 2}, {1496, 3}, {1494, 4}, {1512, 4},
};

// Three of the row counts share reference 5; 946 rows have reference 6 to themselves.
const ChartFamilyEntry kIsoFamily[kIsoFamilyCount] = {
    {936, 5}, {928, 5}, {972, 5}, {946, 6},
};
