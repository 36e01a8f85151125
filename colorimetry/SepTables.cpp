// The fixed tables of black generation, copied as they are published so they
// can be checked line by line.
#include "colorimetry/SepTables.h"

const SepPreset kSepPresetTable[kSepPresetCount] = {
    // method    StartK WidthK MaxC   MaxM   MaxY   MaxK
    {kSepGCR2, 0.0, 1.0, 90.0, 70.0, 65.0, 95.0},
    {kSepUCR, 60.0, 1.0, 100.0, 100.0, 100.0, 100.0},
    {kSepGCR4, 5.0, 1.0, 60.0, 45.0, 40.0, 95.0},
    {kSepGCR4, 40.0, 1.0, 55.0, 60.0, 45.0, 100.0},
    {kSepGCR3, 40.0, 1.0, 100.0, 100.0, 100.0, 100.0},
    {kSepGCR4, 0.0, 1.0, 100.0, 100.0, 100.0, 85.0},
    {kSepMaxK, 5.0, 1.0, 100.0, 100.0, 100.0, 100.0},
    {kSepGCR2, 0.0, 1.0, 40.0, 60.0, 60.0, 100.0},
};

const char* const kSepMethodNames[kSepMethodCount] = {
    "Simple",   "PS",       "TC40",       "UCR",        "GCR1",       "GCR2",  "GCR3",
    "GCR4",     "MaxK",     "Mueller",    "DuplexCK",   "DuplexMK",   "DuplexYK",
    "TriplexCMK", "TriplexCYK", "TriplexMYK", "NoK",     "Test1",      "Test2", "Test3",
};
const char* const kSepUnknownMethodName = "Untitled";

const SepChannelColorRow kSepChannelColorTable[kSepChannelColorRows] = {
    {kColorCMYK, 4, {{0, 255, 255}, {255, 0, 255}, {255, 255, 0}, {0, 0, 0}}},
    {kColorRGB, 3, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {}}},
    {kColorLab, 3, {{128, 128, 128}, {255, 0, 255}, {255, 255, 0}, {}}},
    {kColorGray, 1, {{128, 128, 128}, {}, {}, {}}},
};
const SepChannelColor kSepDefaultChannelColor = {212, 208, 200};
