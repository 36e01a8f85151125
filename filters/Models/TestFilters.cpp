// The RGB model test filter and the hue-hexagon interpolation test.
#include "filters/Models/TestFilters.h"

#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Spaces/ColorDeviceFormulas.h"
#include "foundation/Numerics/Fitting/NumWeights.h"

#include <new>

namespace {

constexpr int32_t kGridFirstItem = 13;
constexpr int32_t kGridLastItem = 20;

// The fixed RGB model: gamma 2, the D50 white and its primaries' matrix.
constexpr double kTestGamma[3] = {2.0, 2.0, 2.0};
constexpr double kTestWhite[3] = {96.42, 100.0, 82.49};
// The rows add up to 0.9642, 0.9999 and 0.8249, which is kTestWhite divided by 100 to within
// 0.0001. Changing the white or the matrix alone would break that agreement.
constexpr double kTestMatrix[9] = {0.4184, 0.3627, 0.1831, 0.2126, 0.7152, 0.0721, 0.0146, 0.0903, 0.72};

constexpr int kHexagonNodes = 6;
// Node i takes row i here and the three values from 3 * i in kHexagonNodeColors, so both tables
// must keep the same order. The nodes lie about 50 from the centre: 43 and 25 give a distance of
// 49.7.
constexpr double kHexagonNodePositions[kHexagonNodes][2] = {{0, 50},  {-43, 25}, {-43, -25},
                                                            {0, -50}, {43, -25}, {43, 25}};
// Yellow, green, cyan, blue, magenta, red.
constexpr double kHexagonNodeColors[kHexagonNodes * 3] = {255, 255, 0, 0,   255, 0, 0,   255, 255,
                                                          0,   0,   255, 255, 0, 255, 255, 0,   0};
// The convex weights stop within this distance of the best mix.
constexpr double kConvexTolerance = 0.1;

} // namespace

TCTestPI::TCTestPI() { SetItemRange(kGridFirstItem, kGridLastItem); }

// destinationType_ is set after the base class's Prepare, so XYZ stands whatever the base chose,
// even when the status is a failure.
StatusCode TCTestPI::Prepare(FilterIORecord* record)
{
    const StatusCode status = TCGenericFilterDialog::Prepare(record);
    destinationType_ = kColorXYZ;
    return status;
}

StatusCode TCTestPI::TransformColor(double* values)
{
    // The result goes to a separate array so that no input channel is overwritten while the
    // formula may still read it. Entries of values past the third stay as they are.
    double xyz[3] = {};
    ColorRGBToXYZ(values, kTestMatrix, kTestGamma, kTestWhite, xyz);
    for (int i = 0; i < 3; ++i) values[i] = xyz[i];
    return kStatusOk;
}

// Places the query on the hexagon's plane, lets the chosen method weight the six nodes, then mixes
// their colours with those weights. For example u = 0.5, v = 1/12 gives the query (0, 50), which
// is exactly the yellow node.
StatusCode HueHexagonColor(double u, double v, int32_t mode, double maxErrorSquared, double* rgb)
{
    // The unit square spans -60..60 both ways, up the page.
    const double queryX = 120.0 * u - 60.0;
    const double queryY = 60.0 - 120.0 * v;
    double offsets[kHexagonNodes * 2];
    // Offsets run from the query to each node, which puts the query at the origin: weights that
    // reproduce the point make the weighted offsets add up to zero.
    for (int i = 0; i < kHexagonNodes; ++i) {
        offsets[2 * i] = kHexagonNodePositions[i][0] - queryX;
        offsets[2 * i + 1] = kHexagonNodePositions[i][1] - queryY;
    }
    double weights[kHexagonNodes] = {};
    double squaredNorm = 0;
    StatusCode status = kStatusOk;
    // Both bordered modes normalise their weights after the fit, while squaredNorm keeps the value
    // the fit reported. An unknown mode returns before rgb is written.
    switch (mode) {
    case kHexagonConvex:
        status = NumFitConvexWeights(2, kHexagonNodes, offsets, weights, kConvexTolerance, &squaredNorm, true);
        break;
    case kHexagonBordered:
        status = NumFitWeightsBordered(2, kHexagonNodes, offsets, weights, &squaredNorm);
        if (status == kStatusOk) NumNormalizeWeights(kHexagonNodes, weights);
        break;
    case kHexagonBorderedInverseDistance:
        status = NumFitWeightsInverseDistance(2, kHexagonNodes, offsets, weights, &squaredNorm);
        if (status == kStatusOk) NumNormalizeWeights(kHexagonNodes, weights);
        break;
    case kHexagonInverseDistance:
        status = NumInverseDistanceWeights(2, kHexagonNodes, offsets, 1.0, &squaredNorm, weights);
        break;
    case kHexagonInverseSquareDistance:
        status = NumInverseDistanceWeights(2, kHexagonNodes, offsets, 2.0, &squaredNorm, weights);
        break;
    default:
        return kStatusIllegalArgument;
    }
    if (status != kStatusOk) return status;
    // Corners of the square lie outside the hexagon. For u = v = 0 the query is (-60, 60), and the
    // nearest convex mix misses it by about 1505 squared, far above the default limit of 1. Equal
    // weights then give 127.5 in each channel, a mid grey. A miss exactly at the limit still keeps
    // its weights.
    if (squaredNorm > maxErrorSquared) {
        for (double& weight : weights) weight = 1.0 / kHexagonNodes;
    }
    NumCombineWeighted(3, kHexagonNodes, kHexagonNodeColors, weights, rgb, nullptr);
    return kStatusOk;
}

TInterpolationTestPI::TInterpolationTestPI()
{
    SetItemRange(kGridFirstItem, kGridLastItem);
    parameters_[1] = 1.0;
}

StatusCode TInterpolationTestPI::OnInitDialog()
{
    const StatusCode status = TCGenericFilterDialog::OnInitDialog();
    SetItemText(5, "Mode");
    SetItemText(6, "MaxErrSqr");
    return status;
}

StatusCode TInterpolationTestPI::Prepare(FilterIORecord* record)
{
    const StatusCode status = TCGenericFilterDialog::Prepare(record);
    destinationType_ = kColorRGB;
    return status;
}

// Replaces the base class's loop, because the colour depends on the patch's position and
// TransformColor sees only values. The first failure ends the loop, and patches already painted
// keep their new colour.
StatusCode TInterpolationTestPI::Run(FilterIORecord* record)
{
    if (record == nullptr || record->source == nullptr || record->destination == nullptr) {
        return kStatusIllegalArgument;
    }
    THandleColor* source = record->source;
    // Held as double so that dividing a position by them gives a fraction of the layout for u and
    // v.
    const double width = source->GetWidth();
    const double height = source->GetHeight();
    // A typed mode beyond the int range is no mode at all.
    const double typed = parameters_[0];
    // The range is tested before the cast because converting a double that int32_t can't hold is
    // undefined. The cast drops the fraction: 2.9 becomes mode 2 and -0.5 becomes mode 0. The
    // values -1 and 5 pass the test but are refused by HueHexagonColor, and NaN fails both
    // comparisons and becomes -1.
    const int32_t mode = typed >= -1 && typed <= kHexagonInverseSquareDistance + 1 ? static_cast<int32_t>(typed) : -1;
    StatusCode status = kStatusOk;
    for (int32_t i = 0; i < count_ && status == kStatusOk; ++i) {
        const LayoutPosition position = source->PositionFromIndex(i);
        ColorValue colour{};
        colour.type = kColorRGB;
        status = HueHexagonColor(position.x / width, position.y / height, mode, parameters_[1], colour.values);
        if (status == kStatusOk) status = record->destination->SetColor(i, colour);
    }
    return status;
}

TFilterDialog* NewColorTestFilter(int32_t, intptr_t) { return new (std::nothrow) TCTestPI; }

TFilterDialog* NewInterpolationTestFilter(int32_t, intptr_t) { return new (std::nothrow) TInterpolationTestPI; }
