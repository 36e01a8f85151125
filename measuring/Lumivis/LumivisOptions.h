// The option texts of the Lumivis SDK that the driver reads: the measurement
// outcome "LastError", the filter "PhysicalFilter", the white base and the
// number "2009", and the condition text built from them. Numbers are read
// and written in the C locale whatever the desktop's.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstddef>
#include <cstdint>
#include <string>

// What "LastError" says of the last measurement: nothing, a saturated
// sensor, or some other remark of the SDK.
enum class LvMeasureOutcome { kNoError, kSaturated, kRemark };
LvMeasureOutcome LvOutcomeOf(const char* lastError);
// The status a measurement ends with: 20109 for a saturated sensor, else 0.
// The SDK's other remarks do not spoil the reading.
StatusCode LvOutcomeStatus(LvMeasureOutcome outcome);

// "No" for the filter number 1, "UVcut" for 2, else "Undefined".
const char* LvFilterName(const char* physicalFilter);

// The number as "%f" would write it; false when it does not fit.
bool LvFormatNumber(double value, char* buffer, size_t size);
// The number at the start of the text after blanks, as "%lf" would read it;
// false (and 0) when there is none or it is no finite number ("nan", "inf",
// beyond a double's range).
bool LvParseNumber(const char* text, double* value);

// The condition text of a device mode, items two blanks apart: the
// illumination (all but mode 3), the white base (all but the emission
// modes), the filter.
std::string LvConditionsText(int32_t mode, const char* whiteBase, const char* physicalFilter);
