// Spectra, samples and colour vectors of the colorimetry library: the
// wavelength mapping, copies and the list behind a sample.
#include <gtest/gtest.h>

#include "colorimetry/CMetry/CVColorVector.h"
#include "colorimetry/CMetry/CVSpectrum.h"
#include "colorimetry/CMetry/Internals/CVSample.h"
#include "colorimetry/CMetry/MeasureConditionVocabulary.h"

namespace {

using namespace Corvane::CMetry;

TEST(CVSpectrum, PositiveSamples)
{
    CVSpectrum s;
    EXPECT_EQ(s.GetSampleCount(), 36);
    EXPECT_FALSE(s.HasPositiveSample());
    // A negative sample does not count as positive, and the one at index 35 proves that the search
    // reaches the last band.
    s[3] = -0.5f;
    EXPECT_FALSE(s.HasPositiveSample());
    s[35] = 0.001f;
    EXPECT_TRUE(s.HasPositiveSample());
}

TEST(CVSpectrum, WavelengthsAndIndices)
{
    const CVSpectrum s;
    // The index is (nm - 380) / 10 without its remainder, so 555 gives 17 and the last band runs
    // to 739. A wavelength outside gives 0, the same answer as 380, so callers must check the
    // range themselves.
    const std::pair<uint16_t, uint16_t> indexOf[] = {{380, 0}, {389, 0}, {390, 1}, {555, 17}, {730, 35},
                                                     {731, 35}, {739, 35}, {740, 0}, {379, 0}, {0, 0}};
    for (const auto& [nm, index] : indexOf) EXPECT_EQ(s.GetArrayIndex(nm), index) << nm;
    // An index past the last band gives 0, which is no valid wavelength and can be told apart from
    // a result.
    const std::pair<uint16_t, uint16_t> waveLengthOf[] = {{0, 380}, {17, 550}, {35, 730}, {36, 0}, {1000, 0}};
    for (const auto& [index, nm] : waveLengthOf) EXPECT_EQ(s.GetWaveLength(index), nm) << index;
}

TEST(CVSpectrum, CopiesAndAssignment)
{
    float values[36];
    for (int i = 0; i < 36; ++i) values[i] = 0.01f * i;
    // The constructor takes 36 samples and leaves the physical conditions at their defaults.
    CVSpectrum s(values);
    EXPECT_EQ(s.GetPhysMeasCond().GetMeasureCondition(kKeyObserver), "TwoDegree");

    const CVSpectrum copy(s);
    EXPECT_EQ(copy[20], values[20]);
    const CVSpectrum& self = s;
    s = self;  // assigning to itself changes nothing
    EXPECT_EQ(s[35], values[35]);
    CVSpectrum assigned;
    assigned = copy;
    for (uint16_t i = 0; i < 36; ++i) EXPECT_EQ(assigned[i], values[i]);
}

TEST(CVSample, FirstSpectrumOnly)
{
    Internals::CVSample sample;
    CVSpectrum out;
    // The marker shows that a sample without a spectrum returns false and leaves the output alone.
    out[0] = 7.0f;
    EXPECT_FALSE(sample.GetSpectrum(CVMeasureConditions(), out));
    EXPECT_EQ(out[0], 7.0f);

    CVSpectrum first, second;
    first[0] = 0.25f;
    second[0] = 0.75f;
    sample.SetSpectrum(first);
    // Adding a second spectrum does not replace the first one, which stays the answer.
    sample.SetSpectrum(second);
    first[0] = 0.5f;  // the sample holds its own copy
    CVMeasureConditions other;
    other.SetMeasureCondition(kKeyObserver, "TenDegree");
    // The requested conditions do not select or filter: a request for the ten-degree observer
    // still gets the stored spectrum.
    ASSERT_TRUE(sample.GetSpectrum(other, out));
    EXPECT_EQ(out[0], 0.25f);
}

TEST(CVColorVector, LengthAndDifference)
{
    CVColorVector v;
    v[0] = 3;
    v[1] = 4;
    // The length is the root of the sum of squares, 9 + 16 = 25. It holds only if the entries that
    // were not set start at zero.
    EXPECT_EQ(v.GetLength(), 5.0L);

    CVColorVector a, b;
    for (int16_t i = 0; i < 4; ++i) {
        a[i] = 5;
        b[i] = static_cast<float>(i + 1);
    }
    CVMeasureConditions c;
    c.SetMeasureCondition(kKeyWhiteBase, "Absolute");
    a.SetMeasureConditions(c);
    // Subtracts entry by entry, 5 - 1 = 4 down to 5 - 4 = 1, and keeps the conditions of the left
    // operand.
    a -= b;
    EXPECT_EQ(a[0], 4);
    EXPECT_EQ(a[1], 3);
    EXPECT_EQ(a[2], 2);
    EXPECT_EQ(a[3], 1);
    EXPECT_EQ(a.GetMeasureConditions().GetWhiteBase(), WhiteBaseType::Absolute);
}

}  // namespace
