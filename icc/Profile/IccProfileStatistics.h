// How well a profile reproduces a data set: the set in Lab as the reference,
// and the same colours sent through the profile (Lab -> device -> Lab) as the
// sample. The statistics window lives in a higher layer, which installs its
// opener here at start-up.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "foundation/Files/FileSpec.h"
#include "foundation/System/StatusCode.h"

#include <cstdint>

// Opens the statistics window on the two sets; the window keeps copies of
// them, so both stay the caller's.
using IccStatisticsWindowOpener = StatusCode (*)(const ColorDataSet* reference, const ColorDataSet* sample);
// Installs the opener; null removes it.
void IccSetStatisticsWindowOpener(IccStatisticsWindowOpener opener);

// The reference (a copy of the set in Lab) and the sample (the reference
// through the profile and back) as new sets for the caller to free. Device
// sets reach Lab through the profile, colorimetric and spectral sets by
// conversion. 20003 for a missing argument; the statuses of the profile, the
// engine (21524 without the data-set match runner) and the sets. Both outputs
// are null on failure, and nothing is left behind.
StatusCode IccProfileStatisticsSets(const FileSpec* profile, const ColorDataSet* set, uint16_t intent,
                                    ColorDataSet** reference, ColorDataSet** sample);
// Builds the two sets and shows them in the statistics window; 21524 without
// the window, the opener's status otherwise.
StatusCode IccShowProfileStatistics(const FileSpec* profile, const ColorDataSet* set, uint16_t intent);
