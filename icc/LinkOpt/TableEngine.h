// The table engine: fills a precalculated transform's grid with a link table
// that the link optimiser computes from the two profiles of the parameter
// block, instead of sampling the match point by point.
#pragma once
#include "foundation/System/StatusCode.h"
#include "icc/Engine/Lut.h"

#include <cstdint>

// gridPoints^inputs x outputs words in grid order (last input fastest).
// 2002 for separation method 3, 21002 without memory for the context, the
// preparation's status, 20003 when the profiles' channel counts differ from
// the table's (or exceed 9), 1 when the word table or the builder fails.
StatusCode LutFillGridByTableEngine(uint16_t* grid, const IccPrecalcParams* params, int inputs, int outputs,
                                    int gridPoints);
