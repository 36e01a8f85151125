// Reading a scanned chart back: a grid is laid over the whole picture and
// every patch of a data set takes the average colour of the middle third of
// its grid cell. The scanner targets of 264 and 288 patches have a fixed grid
// of their own; every other set uses the plain grid of its layout.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "foundation/System/StatusCode.h"

#include <cstdint>

class THandleColor;

// The average of the middle third of cell (column, row) of a grid of columns
// x rows over the picture, ten values (channels beyond the picture's are 0).
// At least one pixel column and row is averaged, however narrow the cell.
// 20003 for a grid or cell that does not fit or a picture without pixels.
StatusCode ChartReadoutCellAverage(const THandleColor* picture, int32_t columns, int32_t rows, int32_t column,
                                   int32_t row, double* values);
// The IT8.7 scanner target over a grid of 24 x 16 cells: the chart rows 1 to
// 12 (columns 1 to 22; rows 1 to 8 only to column 19 for a set of exactly 264
// patches), then the 24 greys of row 14, into patches 0, 1, 2 ... as long as
// the set has patches.
StatusCode ChartReadoutFixedLayout(const THandleColor* picture, ColorDataSet* set);
// Fills the set from the picture: the fixed layout for 264/19 and 288/22,
// otherwise the plain grid of the set's own layout (each row of the set runs
// down one grid column).
StatusCode ChartReadoutFromImage(const THandleColor* picture, ColorDataSet* set);
