// DC compensation: evens out a brightness gradient across an RGB chart, such
// as the uneven lighting of a photographed chart, using the chart's measured
// XYZ values as reference. Each channel is linearised by a power law fitted
// on three grey patches, a plane over the chart position is fitted to the
// light border patches, and every patch is divided by that plane (normalised
// to its mean) before it is encoded again.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "filters/FilterReference.h"

// One channel's model (red with X, green with Y, blue with Z): the three
// greys (device values and the matching reference component, brightest
// first), the power law lin = slope * v^gamma + offset fitted through them,
// and the plane a * row + b * column + d over the light border patches,
// whose mean linearised value is mean.
struct DCChannelModel {
    double rgb[3] = {};
    double xyz[3] = {};
    double gamma = 1;
    double slope = 1;
    double offset = 0;
    double a = 0, b = 0, d = 1;
    double mean = 0;

    double Linear(double v) const;
};

// Fits the three channel models of DCCompensate without changing the set;
// the same statuses. Only a fit whose every number is finite answers 0 and
// writes the channels.
StatusCode DCCompensationFit(const ColorDataSet* rgb, const ColorDataSet* referenceXYZ, DCChannelModel* channels);

// Rewrites the RGB set's values in place. 20003 without an RGB set, 20704
// for a set of another space; 20719 when the reference does not match the
// layout or the model cannot be fitted (a value of either set that is not
// finite or beyond kPointSetLimit in size, unusable greys, too few distinct
// light border patches, an unsolvable plane, or any step that would divide
// by about zero or leave a value that is not finite). Nothing is written
// unless every value could be computed.
StatusCode DCCompensate(ColorDataSet* rgb, const ColorDataSet* referenceXYZ);

class TDCCompensationPI : public TReferenceChartFilter {
public:
    // The reference is the chart's measured XYZ.
    TDCCompensationPI();

    StatusCode Prepare(FilterIORecord* record) override;
    StatusCode Run(FilterIORecord* record) override;
};

// Constructor for the filter registry.
TFilterDialog* NewDCCompensationFilter(int32_t command, intptr_t argument);
