// Patch-by-patch colour differences of two measurement data sets with their
// statistics, and the text report of such a comparison.
#pragma once

#include <cstdio>

#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spaces/ColorDeltaE.h"
#include "foundation/System/StatusCode.h"

// The colours a comparison takes of a set: a spectral set's Lab under D50 and
// the 2 degree observer (an emission set's without the illuminant), as the
// document windows show spectra, in a new set *converted (with the patch
// records); any other set is taken as it is (*converted null). 20003 for a
// null output; the status of DataSetSpectraAsColors.
StatusCode DeltaEColoursOf(const ColorDataSet* set, ColorDataSet** converted);

// A set as a comparison takes it (DeltaEColoursOf), owning a converted set.
class DeltaEComparedSet {
public:
    explicit DeltaEComparedSet(const ColorDataSet* set);
    ~DeltaEComparedSet();
    DeltaEComparedSet(const DeltaEComparedSet&) = delete;
    DeltaEComparedSet& operator=(const DeltaEComparedSet&) = delete;
    // The set's colours, or the set itself.
    const ColorDataSet* Get() const { return set_; }
    StatusCode Status() const { return status_; }

private:
    const ColorDataSet* set_;
    ColorDataSet* converted_ = nullptr;
    StatusCode status_ = kStatusOk;
};

// Compares patch i of set1 with patch i of set2: colorimetric sets in Lab by
// the kind's formula (spectral sets as their colours, DeltaEColoursOf),
// others by the Euclidean distance of their values.
// Patch i of the statistics set becomes (dE, d1, d2, d3) (the first three
// differences of set1 - set2) and the set is retagged 'stat'. Mean, standard
// deviation and maximum of dE go where asked (each may be null); two empty
// sets give 0 for all three. 20703 for a null set, 20719 for differing patch
// counts, 20732 when one set holds colours and the other device values or
// the two hold device values of different kinds, else the first failing
// status of a read, conversion or store.
StatusCode DeltaECompareSets(const ColorDataSet* set1, const ColorDataSet* set2, DeltaEKind kind,
                             ColorDataSet* statistics, double* mean, double* deviation, double* maximum);

// Writes the rows of a statistics set (each mark names the compared patch)
// and the summary comment lines; 3004 when writing fails, 20003 and nothing
// written when a number of them is not finite.
StatusCode DeltaEWriteRows(FILE* file, const ColorDataSet* statistics, const ColorDataSet* set1,
                           const ColorDataSet* set2);

// The report: average and deviation, the table in patch order and again
// sorted by dE, lines ending CR LF, numbers in the C locale. Nothing is
// written unless the comparison succeeds and every number of the report is
// finite (a NaN or an infinity, of the sets or of their Lab: 20003). 20003
// for a null file or set, 21002 without memory, the comparison's status,
// 3004 when writing fails.
StatusCode DeltaEWriteReport(FILE* file, const ColorDataSet* set1, const ColorDataSet* set2, DeltaEKind kind);
