// The data tools of the test-chart window: sorting, scopes, redundant and
// extreme patches, neighbour distances, IT8 layouts as plain rectangles,
// gradients, the row length, and the gamut, histogram and profile-statistics
// windows. Each is a bound operation of TTestChartDialog.
#pragma once
#include "app/documents/TestChartDialog.h"

// Binds every data tool to its command.
void InstallTestChartDataTools();

// The operations (argument as the command sends it).
StatusCode TestChartSetRowLength(TTestChartDialog* window, intptr_t rowLength);
StatusCode TestChartSort(TTestChartDialog* window, intptr_t alt);
StatusCode TestChartCalculateScope(TTestChartDialog* window, intptr_t kind);
StatusCode TestChartMarkRedundant(TTestChartDialog* window, intptr_t);
StatusCode TestChartNeighbourDistance(TTestChartDialog* window, intptr_t);
StatusCode TestChartIT8ToRect(TTestChartDialog* window, intptr_t);
StatusCode TestChartProfileStatistics(TTestChartDialog* window, intptr_t);
StatusCode TestChartShowGamut(TTestChartDialog* window, intptr_t);
StatusCode TestChartShowHistogram(TTestChartDialog* window, intptr_t);
StatusCode TestChartAddGradient(TTestChartDialog* window, intptr_t);
StatusCode TestChartFindColorants(TTestChartDialog* window, intptr_t);
// Dot-gain curves of the measured main set along the reference set's wedges,
// one values window per colorant.
StatusCode TestChartShowDotGains(TTestChartDialog* window, intptr_t);

// The patches of a gradient from start to end (ten values each) in count
// steps, or with grid every combination of the channels' steps (channel 0
// slowest). 20003 for a count below 2 or more patches than a set holds;
// 21002 when the set cannot be made.
StatusCode MakeGradientSet(ColorDataType type, const double* start, const double* end, int32_t count, bool grid,
                           ColorDataSet** out);
