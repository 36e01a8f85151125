// Basis terms and the model fitter: the saturating curves, the fixed term
// table, callback counts, constraints, weights, residuals and failures.
#include "foundation/Numerics/Fitting/NumBasisModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Samples of a known two-output model over three inputs.
struct Samples {
    std::vector<std::vector<double>> inputs;
    std::vector<std::vector<double>> targets;
    int inputCalls = 0;
    int targetCalls = 0;
    int failAt = -1;  // sample whose input fetch fails
};

// Counts the call before testing failAt, so a failing fetch is included in inputCalls. With failAt
// at -1 no sample index matches and the fetch succeeds.
StatusCode FetchInput(int s, double* values, void* user)
{
    auto* d = static_cast<Samples*>(user);
    ++d->inputCalls;
    if (s == d->failAt) return kStatusFileFormat;
    for (size_t i = 0; i < d->inputs[static_cast<size_t>(s)].size(); ++i) values[i] = d->inputs[static_cast<size_t>(s)][i];
    return kStatusOk;
}

StatusCode FetchTarget(int s, double* values, void* user)
{
    auto* d = static_cast<Samples*>(user);
    ++d->targetCalls;
    for (size_t i = 0; i < d->targets[static_cast<size_t>(s)].size(); ++i) values[i] = d->targets[static_cast<size_t>(s)][i];
    return kStatusOk;
}

// Downweights sample 0 strongly.
double WeightFirstLow(int s, int, const double*, const double*, void*)
{
    return s == 0 ? 0.001 : 5.0;
}

const NumBasisFunction kLinear3[] = {NumBasisX0, NumBasisX1, NumBasisX2};
// Coefficients follow this order, so a fitted row reads constant, x0, x1, x2.
const NumBasisFunction kAffine[] = {NumBasisOne, NumBasisX0, NumBasisX1, NumBasisX2};

// out0 = 1 + 2 x0 - x1 + 0.5 x2, out1 = -3 + x2.
Samples AffineSamples(int count)
{
    Samples d;
    for (int s = 0; s < count; ++s) {
        // Three different shapes keep the columns linearly independent; otherwise several
        // coefficient sets would fit equally well.
        double x0 = std::sin(s * 1.3), x1 = std::cos(s * 0.7), x2 = 0.1 * s;
        d.inputs.push_back({x0, x1, x2});
        d.targets.push_back({1 + 2 * x0 - x1 + 0.5 * x2, -3 + x2});
    }
    return d;
}

}  // namespace

TEST(NumBasis, SaturatingCurvesAndSignedSquare)
{
    EXPECT_EQ(NumSaturate1(0.0), 0.0);
    EXPECT_EQ(NumSaturate2(0.0), 0.0);
    EXPECT_DOUBLE_EQ(NumSaturate1(-1.0), -1.0);
    EXPECT_EQ(NumSaturate2(2.0), 1.5);
    EXPECT_EQ(NumSaturate2(-2.0), -1.5);
    EXPECT_NEAR(NumSaturate1(1e9), 1.1, 1e-9);
    EXPECT_EQ(NumSignedSquare(-3.0), -9.0);
    const double x[] = {1, 2, 3, 4};
    EXPECT_EQ(NumBasisX0X1X2X3(x), 24.0);
    EXPECT_EQ(NumBasisQ3(x), 16.0);
    EXPECT_EQ(NumBasisX1X3(x), 8.0);
    // x[1] + x[2] is 5 here, and 3 - 6/7 lies on the same curve as NumSaturate2(2) = 3 - 6/4 =
    // 1.5.
    EXPECT_DOUBLE_EQ(NumBasisS2Sum12(x), 3.0 - 6.0 / 7.0);
}

TEST(NumBasis, ThreeChannelSaturatingTableOrder)
{
    const double x[] = {0.2, 0.5, 1.0, 9.0};
    // After the constant and the single channels come the pair sums in the order 0+1, 0+2, 1+2
    // (0.7, 1.2, 1.5), then the sum of the three (1.7) and their product (0.1). The fourth input,
    // 9.0, enters none of them. Coefficients belong to terms by index, so reordering the table
    // would change what a coefficient set means.
    const double expected[19] = {1, 0.2, 0.5, 1.0,
                                 NumSaturate1(0.2), NumSaturate1(0.5), NumSaturate1(1.0),
                                 NumSaturate2(0.2), NumSaturate2(0.5), NumSaturate2(1.0),
                                 NumSaturate1(0.7), NumSaturate1(1.2), NumSaturate1(1.5),
                                 NumSaturate2(0.7), NumSaturate2(1.2), NumSaturate2(1.5),
                                 NumSaturate1(1.7), NumSaturate2(1.7), 0.1};
    for (int i = 0; i < 19; ++i) EXPECT_DOUBLE_EQ(NumBasis3Saturating[i](x), expected[i]) << i;
    EXPECT_EQ(NumBasis3Saturating[19], nullptr);
}

TEST(NumBasisModel, EvaluatesInPlaceAndBeyond32Outputs)
{
    const double coefficients[] = {1, 2, 3, -1, 0, 1};  // two outputs of three terms
    double x[] = {2, 3, 4, 0};
    // Input and output share x. Output 0 is 2 + 6 + 12 = 20 and output 1 is -2 + 4 = 2; storing 20
    // in x[0] before computing output 1 would give -20 + 4 = -16 instead.
    ASSERT_EQ(NumEvalBasisModel(3, kLinear3, coefficients, 3, x, 2, x), kStatusOk);
    EXPECT_EQ(x[0], 20.0);
    EXPECT_EQ(x[1], 2.0);

    const int p = 40;
    std::vector<double> many(3 * p);
    // Output j uses only x0 with factor j, so out[39] is 39 * 1.5.
    for (int j = 0; j < p; ++j) many[static_cast<size_t>(3 * j)] = j;
    std::vector<double> in = {1.5, 0, 0}, out(p);
    ASSERT_EQ(NumEvalBasisModel(3, kLinear3, many.data(), 3, in.data(), p, out.data()), kStatusOk);
    EXPECT_EQ(out[39], 39 * 1.5);
}

TEST(NumBasisModel, FitRecoversTheModelAndFetchesEachSampleOncePerOutput)
{
    Samples d = AffineSamples(12);
    double c[8], residual = -1;
    ASSERT_EQ(NumFitBasisModel(12, 3, FetchInput, &d, 2, FetchTarget, &d, nullptr, nullptr, 4, kAffine, c,
                               nullptr, nullptr, nullptr),
              kStatusOk);
    // Checked before the second fit, because the counter keeps adding up across calls.
    EXPECT_EQ(d.inputCalls, 12 * 2);
    const double expected[] = {1, 2, -1, 0.5, -3, 0, 0, 1};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(c[i], expected[i], 1e-9) << i;

    ASSERT_EQ(NumFitBasisModel(12, 3, FetchInput, &d, 2, FetchTarget, &d, nullptr, nullptr, 4, kAffine, c,
                               &residual, nullptr, nullptr),
              kStatusOk);
    EXPECT_LT(residual, 1e-18);
    // Rules out the starting value -1, so the residual was really written.
    EXPECT_GE(residual, 0.0);
}

TEST(NumBasisModel, ConstrainedFitKeepsTheCoefficientSums)
{
    // Targets are x0 + x1 + x2 plus a disturbance; the sum constraint forces
    // the three coefficients of output 0 to add up to 1.
    Samples d;
    for (int s = 0; s < 9; ++s) {
        // s % 3 and the integer quotient s / 3 walk a 3 by 3 grid: s = 5 gives (2, 1). Then x2 =
        // 0.5 + 0.25 * x0 + 0.75 * x1, and only the offset 0.5 keeps it independent of the other
        // two.
        double x0 = s % 3, x1 = s / 3, x2 = 0.5 + 0.25 * s;
        d.inputs.push_back({x0, x1, x2});
        // The factors 0.2, 0.3 and 0.5 add up to 1, so the constraint agrees with them; the 0.01
        // on odd samples keeps the fit from being exact.
        d.targets.push_back({0.2 * x0 + 0.3 * x1 + 0.5 * x2 + 0.01 * (s % 2)});
    }
    const double sums[] = {1.0};
    double c[3];
    ASSERT_EQ(NumFitBasisModel(9, 3, FetchInput, &d, 1, FetchTarget, &d, nullptr, nullptr, 3, kLinear3, c,
                               nullptr, sums, nullptr),
              kStatusOk);
    EXPECT_DOUBLE_EQ(c[0] + c[1] + c[2], 1.0);
    EXPECT_NEAR(c[0], 0.2, 0.01);
    EXPECT_NEAR(c[1], 0.3, 0.01);
}

TEST(NumBasisModel, WeightsSteerTheFitAndFailuresStopIt)
{
    // A constant model of targets (10, 0, 0, 0): weighting sample 0 down pulls
    // the constant towards 0.
    Samples d;
    for (int s = 0; s < 4; ++s) {
        d.inputs.push_back({0, 0, 0});
        d.targets.push_back({s == 0 ? 10.0 : 0.0});
    }
    const NumBasisFunction constant[] = {NumBasisOne};
    double plain, weighted;
    ASSERT_EQ(NumFitBasisModel(4, 3, FetchInput, &d, 1, FetchTarget, &d, nullptr, nullptr, 1, constant, &plain,
                               nullptr, nullptr, nullptr),
              kStatusOk);
    ASSERT_EQ(NumFitBasisModel(4, 3, FetchInput, &d, 1, FetchTarget, &d, WeightFirstLow, nullptr, 1, constant,
                               &weighted, nullptr, nullptr, nullptr),
              kStatusOk);
    // An unweighted constant fit is the mean, 10 / 4.
    EXPECT_DOUBLE_EQ(plain, 2.5);
    // The weighted mean is 0.01 / 15.001, about 0.00067.
    EXPECT_NEAR(weighted, 10.0 * 0.001 / (0.001 + 15.0), 1e-12);

    Samples failing = AffineSamples(6);
    failing.failAt = 4;
    double c[8];
    EXPECT_EQ(NumFitBasisModel(6, 3, FetchInput, &failing, 2, FetchTarget, &failing, nullptr, nullptr, 4, kAffine,
                               c, nullptr, nullptr, nullptr),
              kStatusFileFormat);
    // Samples 0 to 4 are fetched for the first output; the failure at 4 ends the fit before sample
    // 5 or the second output.
    EXPECT_EQ(failing.inputCalls, 5);
}
