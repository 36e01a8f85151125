// The fixed tables of black generation, copied as they are published so they
// can be checked line by line.
#include "colorimetry/Separation/SepTables.h"

// Constant data that the rest of the separation code reads by position. A preset's row number is
// the index that SepLoadPreset takes and SepFindPreset returns, so reordering rows changes what an
// index means. SepFindPreset returns the first row that fits; rows sharing a method stay apart
// because their maxima differ widely, as rows 2 and 3 do with a squared distance of 25 + 225 + 25
// + 25 = 300.
const SepPreset kSepPresetTable[kSepPresetCount] = {
    // method, StartK, WidthK, MaxC, MaxM, MaxY, MaxK
    {kSepGCR2, 0.0, 1.0, 90.0, 70.0, 65.0, 95.0},  // 0
    {kSepUCR, 60.0, 1.0, 100.0, 100.0, 100.0, 100.0},  // 1
    {kSepGCR4, 5.0, 1.0, 60.0, 45.0, 40.0, 95.0},  // 2
    {kSepGCR4, 40.0, 1.0, 55.0, 60.0, 45.0, 100.0},  // 3
    {kSepGCR3, 40.0, 1.0, 100.0, 100.0, 100.0, 100.0},  // 4
    {kSepGCR4, 0.0, 1.0, 100.0, 100.0, 100.0, 85.0},  // 5
    {kSepMaxK, 5.0, 1.0, 100.0, 100.0, 100.0, 100.0},  // 6
    {kSepGCR2, 0.0, 1.0, 40.0, 60.0, 60.0, 100.0},  // 7
};

// The position is the SepMethod id, so a new id needs its name at the same place.
const char* const kSepMethodNames[kSepMethodCount] = {
    "Simple",      // 0
    "PS",          // 1
    "TC40",        // 2
    "UCR",         // 3
    "GCR1",        // 4
    "GCR2",        // 5
    "GCR3",        // 6
    "GCR4",        // 7
    "MaxK",        // 8
    "Mueller",     // 9
    "DuplexCK",    // 10
    "DuplexMK",    // 11
    "DuplexYK",    // 12
    "TriplexCMK",  // 13
    "TriplexCYK",  // 14
    "TriplexMYK",  // 15
    "NoK",         // 16
    "Test1",       // 17
    "Test2",       // 18
    "Test3",       // 19
};
const char* const kSepUnknownMethodName = "Untitled";

// Entries left as {} lie beyond channelCount and only fill the row.
const SepChannelColorRow kSepChannelColorTable[kSepChannelColorRows] = {
    {kColorCMYK, 4, {{0, 255, 255}, {255, 0, 255}, {255, 255, 0}, {0, 0, 0}}},
    {kColorRGB, 3, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {}}},
    {kColorLab, 3, {{128, 128, 128}, {255, 0, 255}, {255, 255, 0}, {}}},
    {kColorGray, 1, {{128, 128, 128}, {}, {}, {}}},
};
const SepChannelColor kSepDefaultChannelColor = {212, 208, 200};
