// The cube root behind L*, a*, b*, one value or a run at a time: the C
// library's result bit for bit, over every value an 8-bit RGB picture can
// bring to it and over the whole range.
#include "colorimetry/Spaces/ColorLabFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <iterator>
#include <random>
#include <vector>

#include "colorimetry/Spaces/ColorConvertTables.h"
#include "colorimetry/Spaces/ColorDeviceFormulas.h"

namespace {

// The compression function through the library's cube root.
double LibraryLabF(double t)
{
    return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
}

}  // namespace

TEST(ColorCbrt, EveryValueOfAnEightBitPicture)
{
    // The device RGB road to Lab: each byte made linear, the matrix and the
    // white, then each axis over the white into the cube root.
    double linear[3][256];
    for (int byte = 0; byte < 256; ++byte)
        for (int channel = 0; channel < 3; ++channel)
            linear[channel][byte] = ColorRGBChannelToLinear(double(byte), kColorDeviceRGBGamma, channel);
    const double* white = WhitePointTable[kWhiteD50];
    // One at a time, and a row at a time as pictures take them; the
    // library's root is taken once per value.
    int64_t mismatches = 0;
    std::vector<double> row(256 * 3), expected(row.size());
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g) {
            for (int b = 0; b < 256; ++b) {
                const double rgb[3] = {linear[0][r], linear[1][g], linear[2][b]};
                double xyz[3];
                ColorLinearRGBToXYZ(rgb, kColorDeviceRGBToXYZ, white, xyz);
                for (int i = 0; i < 3; ++i) {
                    const size_t at = size_t(b) * 3 + size_t(i);
                    row[at] = xyz[i] / white[i];
                    expected[at] = LibraryLabF(row[at]);
                    if (ColorLabF(row[at]) != expected[at] && ++mismatches < 5)
                        ADD_FAILURE() << r << ' ' << g << ' ' << b;
                }
            }
            ColorLabFRun(row.data(), row.size());
            if (row != expected && ++mismatches < 5) ADD_FAILURE() << "the row of " << r << ' ' << g;
        }
    EXPECT_EQ(mismatches, 0);
}

TEST(ColorCbrt, TheWholeRangeAndItsEdges)
{
    std::mt19937_64 random(86);
    std::uniform_int_distribution<uint64_t> anyBits;
    for (int i = 0; i < 2000000; ++i) {
        double x;
        const uint64_t bits = anyBits(random);
        std::memcpy(&x, &bits, sizeof x);
        if (std::isnan(x)) continue;
        ASSERT_EQ(ColorCbrt(x), std::cbrt(x)) << x;
    }
    const double edges[] = {0.0,
                            -0.0,
                            1.0,
                            8.0,
                            27.0,
                            0.008856,
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            -27.0};
    for (const double x : edges) EXPECT_EQ(ColorCbrt(x), std::cbrt(x)) << x;
    // A run of them, odd length, pairs mixing both sides of the joint.
    std::vector<double> run(std::begin(edges), std::end(edges));
    run.insert(run.end(), {0.5, 0.008856, 0.0088561, 1e-3, 3e305, 0.9, 0.25});
    std::vector<double> expected(run);
    for (double& t : expected) t = LibraryLabF(t);
    ColorLabFRun(run.data(), run.size());
    for (size_t i = 0; i < run.size(); ++i) {
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(run[i])) << i;
        else
            EXPECT_EQ(run[i], expected[i]) << i;
    }
    EXPECT_TRUE(std::isnan(ColorCbrt(std::nan(""))));
}
