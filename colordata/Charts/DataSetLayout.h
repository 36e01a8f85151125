// Chart layouts and patch labels: where a patch index lies in the chart grid
// and back, how large the grid is, and the label of a patch without a stored
// name (A1, GS12, 2A1 ...). The layout follows from the patch count and the
// row length; four charts (264, 288, 528 and 928 patches) have their own.
#pragma once
#include <cstddef>
#include <cstdint>

#include "colordata/DataSet/DataSet.h"

// A position in the chart grid. For plain row layouts x is the row number
// and y the place within the row.
struct LayoutPosition {
    int16_t x;
    int16_t y;
};

// Every position of a layout has 0 <= y < height and 0 <= x < width.
struct LayoutSize {
    int16_t height;
    int16_t width;
};

// 1 for (928, 38), (264, 19) and (288, 22), else 0.
int32_t DataSetIsKnownLayout(int32_t patchCount, int32_t rowLength);
// The position of an index; (-1, -1) for an index the layout cannot place.
LayoutPosition DataSetPositionFromIndex(int32_t patchCount, int32_t rowLength, int32_t index);
// The index at a position, or -1 when it is no patch of the layout (also when
// it lies beyond the patch count).
int32_t DataSetIndexFromPosition(int32_t patchCount, int32_t rowLength, LayoutPosition position);
// DataSetIndexFromPosition with the set's count and row length; 20003 for a
// null set.
StatusCode DataSetIndexAtPosition(const ColorDataSet* set, LayoutPosition position, int32_t* index);
LayoutSize DataSetGetLayoutSize(int32_t patchCount, int32_t rowLength);

// Row letters: 'A' + row below lettersPerRow (taken as 26 outside 1..26),
// else the 1-based cycle and a letter ("2A"). At most length - 1 characters,
// always terminated; answers the buffer.
char* DataSetRowLabel(int32_t row, char* text, size_t length, int32_t lettersPerRow);
// The 1-based column number.
char* DataSetColumnLabel(int32_t column, char* text, size_t length);

// The stored name of the patch (flag 0), or the label from the layout of
// patchCount and rowLength (flag 1); fixed-width layout labels keep their
// trailing blanks. Set and flag may be null; answers the buffer.
char* DataSetMakePatchLabel(const ColorDataSet* set, int32_t patchCount, int32_t index, int32_t rowLength,
                            char* text, size_t length, int32_t* flag);
// The label with trailing blanks removed; "A%2d" (index + 1) for a null set.
char* DataSetGetPatchLabel(const ColorDataSet* set, int32_t index, char* text, size_t length);
// The first patch whose trimmed label equals label exactly; -1 when none.
int32_t DataSetFindPatchByLabel(const ColorDataSet* set, const char* label);
// 1 when the attribute "FORMAT" is "IS12642" or "KELO_IS12642" (any case).
int32_t DataSetIsIS12642Format(const ColorDataSet* set);
