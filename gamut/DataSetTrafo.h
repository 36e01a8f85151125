// A colour transform through a pair of data sets with the same patches: the
// interpolation through the pair, optionally on top of a chart model fitted
// to it and after a gamut mapping into the source set's gamut.
#pragma once
#include "colordata/Models/ChartModel.h"
#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

class TGamutMapping;

struct DataSetTrafo {
    ColorDataSet* source;       // borrowed
    ColorDataSet* destination;  // borrowed
    TGamutMapping* mapping;     // borrowed, may be null
    ChartModel* model;          // owned, null when none could be fitted
    double deviation;           // of the last colour mapped
};

// 20003 for a null out pointer, 21002 without memory.
StatusCode DataSetTrafoCreate(DataSetTrafo** out);
// Stores the sets and the mapping and fits a chart model to the pair (source
// as device data); a pair that cannot be fitted works without one. 20003 for
// a missing transform or set, or for a set holding a value that is not finite
// or beyond kPointSetLimit in size (the transform then as created).
StatusCode DataSetTrafoInit(DataSetTrafo* trafo, ColorDataSet* source, ColorDataSet* destination,
                            TGamutMapping* mapping);
StatusCode DataSetTrafoFree(DataSetTrafo* trafo);
// One colour (ten doubles in the source set's space) into destination values,
// the fitted source colour (ten doubles, may be null) and the deviation.
StatusCode DataSetTrafoMapColor(DataSetTrafo* trafo, const double* color, double* outDestination,
                                double* outFitted, double* deviation);
// The per-colour callback: the colour of sourceType through the transform
// (user data) into out in destinationType. 20003 without a transform.
StatusCode DataSetTrafoApply(ColorDataType sourceType, const ColorValue& value, ColorDataType destinationType,
                             double* out, void* trafo);
