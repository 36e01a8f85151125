// Chart layout geometry: patch index to grid position and back, and the size
// of the grid, for plain row layouts and the four charts with their own
// geometry (264, 288, 528 and 928 patches).
#include <cstdlib>

#include "colordata/Charts/DataSetLayout.h"
#include "colordata/DataSet/DataSetTables.h"

namespace {

// Maps patch indexes to grid positions and back, and gives the grid size. Patch count and row
// length together choose the geometry, except that the 528 chart is known by its count alone. The
// 264, 288 and plain layouts use a pair of formulas, one for each direction, which have to be
// changed together. The 928 and 528 layouts are placed from tables, and their way back searches
// the forward mapping. Nothing is stored between calls.
constexpr LayoutPosition kNoPosition = {-1, -1};

LayoutPosition MakePosition(int32_t x, int32_t y)
{
    return {int16_t(x), int16_t(y)};
}

bool Is264Layout(int32_t patchCount, int32_t rowLength)
{
    return patchCount == 264 && rowLength == 19;
}

bool Is288Layout(int32_t patchCount, int32_t rowLength)
{
    return patchCount == 288 && rowLength == 22;
}

bool Is928Layout(int32_t patchCount, int32_t rowLength)
{
    return patchCount == kIso12642PatchCount && rowLength == 38;
}

bool Is528Layout(int32_t patchCount)
{
    return patchCount == kLayout528PatchCount;
}

// A row length below 1 counts as 1, which keeps the divisions by it defined and puts every patch
// in a row of its own.
int32_t PlainRowLength(int32_t rowLength)
{
    return rowLength < 1 ? 1 : rowLength;
}

LayoutPosition Position264(int32_t index)
{
    // Eight lines of 19 patches (0 to 151), four lines of 22 (152 to 239), then a strip of 24 at y
    // 13 that starts at x 0. Index 152 gives (1, 8), index 239 gives (22, 11) and index 240 gives
    // (0, 13); y 12 stays empty.
    if (index < 152) return MakePosition(index % 19 + 1, index / 19);
    if (index < 240) return MakePosition((index - 152) % 22 + 1, (index - 152) / 22 + 8);
    return MakePosition(index - 240, 13);
}

LayoutPosition Position288(int32_t index)
{
    if (index < 264) return MakePosition(index % 22 + 1, index / 22);
    return MakePosition(index - 264, 13);
}

LayoutPosition Position928(int32_t index)
{
    // The offset in the group splits into q full runs of group.width and a rest r. The group's
    // factors say how far each of them moves x and y, so a group can run along either axis.
    const Iso12642Group& group = kIso12642Groups[DataSetIso12642GroupOf(index)];
    const int32_t offset = index - group.firstIndex;
    const int32_t q = offset / group.width;
    const int32_t r = offset % group.width;
    return MakePosition(group.xr * r + group.xq * q + group.x0, group.yr * r + group.yq * q + group.y0);
}

LayoutPosition Position528(int32_t index)
{
    for (const Layout528Block& block : kLayout528Blocks) {
        // u spans the patches of one line and v the lines of the block. The absolute sum is the
        // number of steps when the vector lies along one axis, in either direction.
        const int32_t length = std::abs(block.ux + block.uy);
        const int32_t depth = std::abs(block.vx + block.vy);
        if (index < length * depth) {
            const int32_t a = index / length;
            const int32_t b = index % length;
            // The product comes first because a / depth and b / length alone would truncate to 0.
            // With uy = -6 and length 6, b = 4 gives -4, a run backwards from y0.
            return MakePosition(block.vx * a / depth + block.ux * b / length + block.x0,
                                block.vy * a / depth + block.uy * b / length + block.y0);
        }
        // The index is now counted from the start of the next block; one past the last block
        // leaves the loop and has no position.
        index -= length * depth;
    }
    return kNoPosition;
}

// The first index of 0..patchCount - 1 at the position, or -1.
int32_t SearchPosition(int32_t patchCount, int32_t rowLength, LayoutPosition position)
{
    for (int32_t i = 0; i < patchCount; ++i) {
        const LayoutPosition at = DataSetPositionFromIndex(patchCount, rowLength, i);
        if (at.x == position.x && at.y == position.y) return i;
    }
    return -1;
}

int32_t Index264(LayoutPosition p)
{
    if (p.x >= 1 && p.x <= 19 && p.y >= 0 && p.y <= 7) return p.y * 19 + p.x - 1;
    if (p.x >= 1 && p.x <= 22 && p.y >= 8 && p.y <= 11) return 152 + (p.y - 8) * 22 + p.x - 1;
    // Both y 13 and y 14 answer the strip patch, though Position264 places it at 13.
    if (p.x >= 0 && p.x <= 23 && (p.y == 13 || p.y == 14)) return 240 + p.x;
    return -1;
}

int32_t Index288(LayoutPosition p)
{
    if (p.x >= 1 && p.x <= 22 && p.y >= 0 && p.y <= 11) return p.y * 22 + p.x - 1;
    if (p.x >= 0 && p.x <= 23 && (p.y == 13 || p.y == 14)) return 264 + p.x;
    return -1;
}

}  // namespace

int32_t DataSetIso12642GroupOf(int32_t index)
{
    // The walk relies on ascending firstIndex values. An index past the last group's start stays
    // in the last group.
    int32_t group = 0;
    while (group + 1 < kIso12642GroupCount && kIso12642Groups[group + 1].firstIndex <= index) ++group;
    return group;
}

int32_t DataSetIsKnownLayout(int32_t patchCount, int32_t rowLength)
{
    return Is928Layout(patchCount, rowLength) || Is264Layout(patchCount, rowLength) ||
                   Is288Layout(patchCount, rowLength)
               ? 1
               : 0;
}

LayoutPosition DataSetPositionFromIndex(int32_t patchCount, int32_t rowLength, int32_t index)
{
    // Only the lower bound is tested here; except in the 528 layout, an index past the patch count
    // is still placed by formula.
    if (index < 0) return kNoPosition;
    if (Is264Layout(patchCount, rowLength)) return Position264(index);
    if (Is288Layout(patchCount, rowLength)) return Position288(index);
    if (Is928Layout(patchCount, rowLength)) return Position928(index);
    if (Is528Layout(patchCount)) return Position528(index);
    const int32_t row = PlainRowLength(rowLength);
    // With rows of 20, index 45 lies at (2, 5); the way back is 20 * 2 + 5.
    return MakePosition(index / row, index % row);
}

int32_t DataSetIndexFromPosition(int32_t patchCount, int32_t rowLength, LayoutPosition position)
{
    int32_t index;
    if (Is264Layout(patchCount, rowLength)) {
        index = Index264(position);
    } else if (Is288Layout(patchCount, rowLength)) {
        index = Index288(position);
    } else if (Is928Layout(patchCount, rowLength) || Is528Layout(patchCount)) {
        index = SearchPosition(patchCount, rowLength, position);
    } else {
        index = PlainRowLength(rowLength) * position.x + position.y;
    }
    return index >= 0 && index < patchCount ? index : -1;
}

StatusCode DataSetIndexAtPosition(const ColorDataSet* set, LayoutPosition position, int32_t* index)
{
    if (set == nullptr) return kStatusIllegalArgument;
    *index = DataSetIndexFromPosition(set->patchCount, set->rowLength, position);
    return kStatusOk;
}

LayoutSize DataSetGetLayoutSize(int32_t patchCount, int32_t rowLength)
{
    if (Is264Layout(patchCount, rowLength) || Is288Layout(patchCount, rowLength)) return {15, 24};
    if (Is528Layout(patchCount)) return {22, 29};
    if (Is928Layout(patchCount, rowLength)) return {26, 38};
    const int32_t row = PlainRowLength(rowLength);
    // Height is the row length because y runs within the row. The division rounds up for a
    // part-filled last row: 45 patches in rows of 20 give 64 / 20 = 3 rows.
    return {int16_t(row), int16_t((patchCount + row - 1) / row)};
}
