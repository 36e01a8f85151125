// The chart definition text that tells a strip reader's own software where
// the patch array and the two position bars lie on a printed chart. Every
// value is a whole number of tenths of a millimetre, measured from the chart
// picture's top-left corner; the text exists as a file (CR LF lines) and as
// one attribute line (the same lines joined by "|").
#pragma once
#include <cstdint>
#include <optional>
#include <string>

struct ChartDefinitionValues {
    int32_t chartSize[2] = {};     // width, height of the chart picture
    int32_t smallBarPos[2] = {};   // centre of the small position bar
    int32_t smallBarSize[2] = {};
    int32_t largeBarPos[2] = {};   // centre of the large position bar
    int32_t largeBarSize[2] = {};
    std::string lastValidPatch;    // label of the last cell of the first chart
    int32_t patchArray[2] = {};    // columns and rows of one chart (counts)
    int32_t firstPatchPos[2] = {}; // centre of the top-left patch
    int32_t lastPatchPos[2] = {};  // centre of the bottom-right patch
    int32_t patchSize[2] = {};
};

// A length in millimetres as tenths, rounded half up (lengths are positive);
// nothing for a length of more tenths than the integers count.
std::optional<int32_t> ChartDefinitionTenths(double millimetres);

// The 24 lines, each ended by CR LF (file form) or joined by "|" with no
// separator after the last (attribute form). The label is cut to 99
// characters, and a CR, LF or "|" in it becomes "?", so that the text always
// has its 24 lines.
std::string ChartDefinitionText(const ChartDefinitionValues& values, bool attributeForm);
