// The standard charts that measurement text is recognised by and written
// against: the ECI 2002 and ISO 12642 (IT8.7/3) device values by sample
// number, and seven recognition references, each the CMYK values of one chart
// layout in patch order with the standard sample number of every patch.
// References whose layout is not available hold no values and never match.
#pragma once
#include <cstdint>

// The two standard charts of the writer's standard form.
enum ChartTable : int32_t {
    kChartTableNone = -1,
    kChartTableEci2002 = 0,   // 1485 samples
    kChartTableIso12642 = 1,  // 928 samples
};

// The C, M, Y, K (percent) of a 1-based sample number; false (and cmyk
// untouched) outside the table.
bool ChartTableCmyk(ChartTable table, int32_t sampleNumber, double cmyk[4]);
int32_t ChartTableSampleCount(ChartTable table);

// Recognition references 0 to 6:
//   0  1485 ECI 2002 visual layout, read down the columns   (not available)
//   1  1485 ECI 2002 random layout, strip by strip
//   2  1485 ECI 2002 visual layout, read across the rows    (not available)
//   3  1496 ECI 2002 layout of 1496 patches                 (not available)
//   4  1485 ECI 2002 random layout, patch column by column
//   5   928 ISO 12642 in standard order (sample = index + 1)
//   6   946 ISO 12642 layout of 946 patches                 (not available)
inline constexpr int32_t kChartReferenceCount = 7;

struct ChartReference {
    int32_t patchCount;            // patches of the layout
    ChartTable table;              // where the device values come from; none when not available
    const int16_t* sampleNumbers;  // per patch in layout order; null: index + 1
};

// Reference r, or null outside 0..6.
const ChartReference* ChartGetReference(int32_t reference);
// 1 when the reference's layout and values are available.
int32_t ChartReferenceAvailable(int32_t reference);
// The device value at a running position of the reference's value table
// (patch position / 4, channel position % 4); false when the position lies
// outside the table, which is always so for a reference that is not available.
bool ChartReferenceValue(int32_t reference, int32_t position, double* value);
// The standard sample number of the patch at index in the reference's order:
// its entry in the list, else index + 1.
int32_t ChartReferenceSampleNumber(int32_t reference, int32_t index);
