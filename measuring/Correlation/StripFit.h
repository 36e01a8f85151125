// Fitting a scanned strip to its expected colours by single deletions and
// gap insertions, the heart of strip correlation.
#pragma once
#include "measuring/Correlation/StripLabList.h"

// Edits the list while that does not make it fit worse: up to 20 rounds, in
// each the cheapest single deletion or (only when strictly cheaper) gap
// insertion. The cost of a list is 160 per entry too many or too few plus
// the distance of its best slide along the expected list; the final cost is
// returned.
double LvFitToExpected(LvLabList& list, const LvLabList& expected);
