// The check that every builder of geometry, tables or fits makes on the point
// sets it builds from: values that are not finite, or too large for the
// arithmetic built on them, refuse the whole set before anything is built.
// Writers that hand a whole set on check that it holds finite numbers only.
#pragma once
#include <cstddef>

#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spaces/ColorPlausible.h"
#include "foundation/System/StatusCode.h"

// The largest size of a value a point set may hold. The builders go up to
// fourth powers of coordinate differences (the Gram determinant of a hull
// face's edges, the elimination of the circumcentre and weight systems over
// up to ten channels): below 1e70 a difference stays below 2e70 and a sum of
// a hundred such products below 2e283, far from the largest double (1.8e308).
// Colour and device values of real sets stay below 1e5.
inline constexpr double kPointSetLimit = 1e70;

// True when each of the count values is finite and at most limit in size.
bool PointValuesUsable(const double* values, size_t count, double limit = kPointSetLimit);

// 20003 when a value of a patch (the set's channel count per patch) is not
// finite or larger than limit in size; 0 for a usable set, an empty one and
// a null one (the callers answer for a missing set themselves).
StatusCode DataSetCheckPoints(const ColorDataSet* set, double limit = kPointSetLimit);
// The same for the two sets of a pair (a colour set and its device values,
// a source set and its destination set).
StatusCode DataSetCheckPointPair(const ColorDataSet* first, const ColorDataSet* second,
                                 double limit = kPointSetLimit);

// True when no value of the set is a NaN or an infinity: its patches, its
// extra columns and its emission and reference sub-sets. A null set holds
// none.
bool DataSetHoldsFiniteValues(const ColorDataSet* set);
// The scale the set's colours are measured on: a light's own colour
// (ColorScale::kAbsolute) when the set says it holds emissions
// (DataSetSaysEmission: spectra of lights, and the colours CIE Colors or a
// transform compute of them, which keep that word), else relative to a white.
ColorScale DataSetColorScale(const ColorDataSet* set);
// True when the set holds finite values only (DataSetHoldsFiniteValues) and
// every patch of a colorimetric code, in its reference sub-set too, is a
// colour on the set's scale (ColorIsPlausible, DataSetColorScale; the
// reference sub-set on the outer set's scale when that is a light's). A code
// the colour kernel converts only one way (no colour of it reads back as
// CIELAB) is held to finite values alone. A null set holds none.
bool DataSetHoldsPlausibleColours(const ColorDataSet* set);
// The same for the patches from first on, refusing: 0 when each is a colour
// on the set's scale (values of other codes finite); else refusal, with
// words naming the first patch that is none, its values and why noted as
// the status's detail (StatusNoteDetail). Only the patches themselves are
// looked at. 0 for a null set.
StatusCode DataSetCheckColours(const ColorDataSet* set, StatusCode refusal, int32_t first = 0);
