// Lookups in the standard chart tables: device values by sample number, and
// the recognition references built on them (a patch order plus the table its
// values come from).
#include "colordata/Charts/ChartReferences.h"

#include "colordata/Charts/ChartReferenceTables.h"

namespace {

// Finds CMYK values by chart and sample number, and one channel value by its running position in a
// recognition reference. Each entry of kReferences joins a patch count and patch order to the
// table its values come from. ChartReferenceValue goes from position to patch index, from there
// through the patch order to a sample number, and then to a table row. The data is constant, so
// the calls need no order.
const ChartReference kReferences[kChartReferenceCount] = {
    {1485, kChartTableNone, nullptr},
    {1485, kChartTableEci2002, kEci2002RandomByStrips},
    {1485, kChartTableNone, nullptr},
    {1496, kChartTableNone, nullptr},
    {1485, kChartTableEci2002, kEci2002RandomByColumns},
    {928, kChartTableIso12642, nullptr},
    {946, kChartTableNone, nullptr},
};

const uint8_t* TableRow(ChartTable table, int32_t sampleNumber)
{
    // Sample numbers start at 1, the arrays at 0. The count for kChartTableNone is 0, so this test
    // also keeps that table from falling into the ISO 12642 arm below.
    if (sampleNumber < 1 || sampleNumber > ChartTableSampleCount(table)) return nullptr;
    return table == kChartTableEci2002 ? kEci2002Cmyk[sampleNumber - 1] : kIso12642Cmyk[sampleNumber - 1];
}

}  // namespace

int32_t ChartTableSampleCount(ChartTable table)
{
    switch (table) {
    case kChartTableEci2002:
        return kEci2002SampleCount;
    case kChartTableIso12642:
        return kIso12642SampleCount;
    default:
        return 0;
    }
}

bool ChartTableCmyk(ChartTable table, int32_t sampleNumber, double cmyk[4])
{
    const uint8_t* row = TableRow(table, sampleNumber);
    if (row == nullptr) return false;
    for (int c = 0; c < 4; ++c) cmyk[c] = row[c];
    return true;
}

const ChartReference* ChartGetReference(int32_t reference)
{
    return reference >= 0 && reference < kChartReferenceCount ? &kReferences[reference] : nullptr;
}

int32_t ChartReferenceAvailable(int32_t reference)
{
    const ChartReference* entry = ChartGetReference(reference);
    return entry != nullptr && entry->table != kChartTableNone ? 1 : 0;
}

int32_t ChartReferenceSampleNumber(int32_t reference, int32_t index)
{
    const ChartReference* entry = ChartGetReference(reference);
    if (entry != nullptr && entry->sampleNumbers != nullptr && index >= 0 && index < entry->patchCount) {
        return entry->sampleNumbers[index];
    }
    // An unknown reference or an index outside a listed order also ends here, so the caller checks
    // the range, as ChartReferenceValue does.
    return index + 1;
}

bool ChartReferenceValue(int32_t reference, int32_t position, double* value)
{
    if (!ChartReferenceAvailable(reference) || position < 0) return false;
    const ChartReference& entry = kReferences[reference];
    // Each patch takes four positions: position 10 is index 2, channel 2, the Y of the third
    // patch.
    const int32_t index = position / 4;
    if (index >= entry.patchCount) return false;
    const uint8_t* row = TableRow(entry.table, ChartReferenceSampleNumber(reference, index));
    if (row == nullptr) return false;
    *value = row[position % 4];
    return true;
}
