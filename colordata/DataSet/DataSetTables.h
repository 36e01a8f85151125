// The fixed tables of the data set and its chart layouts: default row lengths
// by patch count, the eight extreme directions, the ISO 12642 (IT8.7/3) group
// table and the 528-patch block table.
#pragma once
#include <cstdint>

struct DataSetRowLengthEntry {
    int16_t patchCount;
    int16_t rowLength;
};
inline constexpr int kDataSetRowLengthEntries = 10;
extern const DataSetRowLengthEntry kDataSetDefaultRowLengths[kDataSetRowLengthEntries];

// RGB direction of each extreme slot, in slot order.
extern const double kDataSetExtremeDirections[8][3];

// One group of the 928-patch layout: x = xr r + xq q + x0, y = yr r + yq q + y0
// with q and r the quotient and remainder of the offset by the width.
struct Iso12642Group {
    int16_t firstIndex, width, xq, xr, yq, yr, x0, y0;
};
inline constexpr int kIso12642GroupCount = 28;
inline constexpr int kIso12642PatchCount = 928;
extern const Iso12642Group kIso12642Groups[kIso12642GroupCount];

// One block of the 528-patch layout, taken in order.
struct Layout528Block {
    int16_t x0, y0, ux, uy, vx, vy, patches;
};
inline constexpr int kLayout528BlockCount = 15;
inline constexpr int kLayout528PatchCount = 528;
extern const Layout528Block kLayout528Blocks[kLayout528BlockCount];

// The group of the 928-patch layout an index belongs to: the last group whose
// first index is not above it (group 0 for a negative index).
int32_t DataSetIso12642GroupOf(int32_t index);
