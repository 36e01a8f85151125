// The sample file "Spc.txt": the copy shipped in the program folder, the
// folder it is read from, capacity, end marker, short and malformed entries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "colorimetry/Spectra/Spectrum.h"
#include "support/NonFiniteNumberTokens.h"
#include "support/TempFolder.h"

namespace {

// Fixture whose tests write a Spc.txt into a temporary folder, load it through Load and inspect
// spectra_ and xyz_. Entry k lands in spectra_[k] and its X, Y and Z in xyz_[3 * k] to xyz_[3 * k
// + 2].
class SpectrumSampleFile : public ::testing::Test {
protected:
    // The folder setting lives outside the fixture object, so without this reset the next test
    // would still look in the folder of the test before.
    void TearDown() override { SpectrumSetSampleFolder(nullptr); }

    // An entry line: the name and 36 values of the given reflectance.
    static std::string Entry(const std::string& name, double value, const char* lineEnd = "\n")
    {
        std::string line = name;
        // Each value brings its own leading space, so an empty name gives a line part that simply
        // continues the text before it. std::to_string writes six decimals, enough for the values
        // used here.
        for (int i = 0; i < kSpectrumBands; ++i) line += " " + std::to_string(value);
        return line + lineEnd;
    }

    static std::string Entries(int count)
    {
        std::string text;
        // The modulo keeps the reflectance within 0 to 0.999: S3 is 0.003 throughout, and S1000
        // starts again at 0.
        for (int k = 0; k < count; ++k) text += Entry("S" + std::to_string(k), 0.001 * (k % 1000));
        return text;
    }

    // Loads with the given capacity from the folder; the count read.
    int32_t Load(const TempFolder& folder, int32_t capacity, StatusCode* status)
    {
        SpectrumSetSampleFolder(folder.Path().c_str());
        // At least one element, so that data() is not null at capacity 0 and the loader sees a
        // zero count rather than a null argument. Assigning afresh also zeroes what an earlier
        // load left, so an untouched slot compares equal to Spectrum{}.
        spectra_.assign(std::max(capacity, 1), Spectrum{});
        xyz_.assign(3 * spectra_.size(), 0.0);
        // The count goes both ways: the capacity on the way in, the number of entries read on the
        // way out.
        int32_t count = capacity;
        *status = SpectrumLoadSampleFile(spectra_.data(), xyz_.data(), &count);
        return count;
    }

    std::vector<Spectrum> spectra_;
    std::vector<double> xyz_;
};

}  // namespace

TEST_F(SpectrumSampleFile, ShippedFileLoadsFromTheProgramFolder)
{
    SpectrumSetSampleFolder(VANTARIS_PROGRAM_DIR);
    std::vector<Spectrum> spectra(1000);
    std::vector<double> xyz(3000);
    int32_t count = 1000;
    ASSERT_EQ(SpectrumLoadSampleFile(spectra.data(), xyz.data(), &count), 0);
    // Well below the capacity of 1000, so the whole file was read and the limit did not cut it.
    EXPECT_EQ(count, 375);
    // The first sample is the paper white; every XYZ is that of its spectrum.
    for (double v : spectra[0]) EXPECT_EQ(v, 1.0);
    for (int k = 0; k < count; ++k) {
        double expected[3];
        SpectrumToXYZ(&spectra[k], nullptr, nullptr, expected);
        for (int c = 0; c < 3; ++c) ASSERT_EQ(xyz[3 * k + c], expected[c]) << k;
    }
    EXPECT_EQ(xyz[1], 100.0);
    EXPECT_LT(xyz[3 * (count - 1) + 1], 1.0) << "the last sample is the darkest";
}

TEST_F(SpectrumSampleFile, ReadsTheProgramFolderNotTheCurrentFolder)
{
    TempFolder folder;
    // A valid file of five entries in the current folder: a loader that looked there would return
    // 0 and a count of 5.
    folder.Write("Spc.txt", "BEGIN_DATA\n" + Entries(5) + "END_DATA\n");
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    SpectrumSetSampleFolder(nullptr);
    Spectrum spectra[5];
    double xyz[15];
    int32_t count = 5;
    // The test program's folder holds no sample file.
    EXPECT_EQ(SpectrumLoadSampleFile(spectra, xyz, &count), kStatusFileNotFound);
    // A failed load must clear the count, not leave the capacity in it.
    EXPECT_EQ(count, 0);
    // The working directory belongs to the whole process, so it is put back. The checks since the
    // first chdir are EXPECTs because a failing ASSERT would leave the test before this line.
    ASSERT_EQ(chdir(previous), 0);
}

TEST_F(SpectrumSampleFile, CapacityEndMarkerAndShortEntries)
{
    struct Case {
        const char* what;
        std::string text;
        int32_t capacity;
        int32_t expected;
    };
    const std::string longName(600, 'n');
    // Malformed text ends the reading without an error, so every case expects status 0 and differs
    // only in the count. In the non-number case A is complete and B breaks off at x, which gives
    // 1. With the long name only the name is passed over: its 36 values still count, which gives
    // 2.
    const Case cases[] = {
        {"capacity limits", "BEGIN_DATA\n" + Entries(1500) + "END_DATA\n", 1000, 1000},
        {"END_DATA after three", "BEGIN_DATA\n" + Entries(3) + "END_DATA\n" + Entries(4), 100, 3},
        {"no END_DATA", "header words\nBEGIN_DATA\n" + Entries(4), 100, 4},
        {"a short last entry is not counted", "BEGIN_DATA\n" + Entries(2) + "S2 0.5 0.5 0.5\n", 100, 2},
        {"no BEGIN_DATA", Entries(3) + "END_DATA\n", 100, 0},
        {"BEGIN_DATA must stand alone", "XBEGIN_DATA\n" + Entries(3), 100, 0},
        {"CR LF and CR line ends", "KEY \"v\"\r\nBEGIN_DATA\r" + Entry("A", 0.5, "\r\n") + Entry("B", 0.25, "\r"), 100, 2},
        {"a long name is skipped", "BEGIN_DATA\n" + Entry(longName, 0.5) + Entry("B", 0.5), 100, 2},
        {"a non-number stops", "BEGIN_DATA\n" + Entry("A", 0.5) + "B 0.5 x" + Entry("", 0.5), 100, 1},
        {"zero capacity", "BEGIN_DATA\n" + Entries(3), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        folder.Write("Spc.txt", c.text);
        StatusCode status;
        EXPECT_EQ(Load(folder, c.capacity, &status), c.expected);
        EXPECT_EQ(status, 0);
    }
}

TEST_F(SpectrumSampleFile, NumbersReadInEveryNotation)
{
    TempFolder folder;
    std::string entry = "A";
    // The three notations alternate over the bands, and 0.5 is exact in binary, so the result can
    // be compared with equality.
    for (int i = 0; i < kSpectrumBands; ++i) entry += i % 3 == 0 ? " +0.5" : (i % 3 == 1 ? " 5e-1" : " .5");
    // Markers and entry share one line here: spaces separate them as well as line ends do.
    folder.Write("Spc.txt", "BEGIN_DATA " + entry + " END_DATA");
    StatusCode status;
    ASSERT_EQ(Load(folder, 10, &status), 1);
    for (double v : spectra_[0]) EXPECT_EQ(v, 0.5);
}

// A band that is no finite number (or beyond a float's range) stops the
// entries as any non-number does, and nothing of its entry is stored; a
// subnormal and a signed zero still read.
TEST_F(SpectrumSampleFile, ANonFiniteBandStopsTheEntries)
{
    std::vector<std::string> tokens = NonFiniteNumberTokens();
    // Finite as a double, but above the largest float, about 3.4028e38.
    tokens.push_back("3.5e38");
    for (const std::string& token : tokens) {
        SCOPED_TRACE(token);
        TempFolder folder;
        std::string bad = "B";
        // The bad token sits in band 7, after seven good values, so a loader that stored bands as
        // it read them would leave a partial entry behind.
        for (int i = 0; i < kSpectrumBands; ++i) bad += i == 7 ? " " + token : " 0.5";
        // C is well formed but follows the refused B, so a count of 1 shows that reading stops
        // there and does not resume.
        folder.Write("Spc.txt", "BEGIN_DATA\n" + Entry("A", 0.25) + bad + "\n" + Entry("C", 0.5) + "END_DATA\n");
        StatusCode status;
        ASSERT_EQ(Load(folder, 10, &status), 1);
        EXPECT_EQ(status, 0);
        for (double v : spectra_[0]) EXPECT_EQ(v, 0.25);
        EXPECT_EQ(spectra_[1], Spectrum{}) << "nothing of the refused entry is stored";
        EXPECT_TRUE(std::isfinite(xyz_[0]) && std::isfinite(xyz_[1]) && std::isfinite(xyz_[2]));
    }
    TempFolder folder;
    std::string extremes = "E";
    // 1e-40 is below the smallest normal float, about 1.18e-38, but still representable as a
    // subnormal.
    for (int i = 0; i < kSpectrumBands; ++i) extremes += i == 0 ? " -0" : " 1e-40";
    folder.Write("Spc.txt", "BEGIN_DATA\n" + extremes + "\nEND_DATA\n");
    StatusCode status;
    ASSERT_EQ(Load(folder, 10, &status), 1);
    EXPECT_EQ(spectra_[0][0], 0.0);
    // -0.0 equals 0.0 in a comparison, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(spectra_[0][0]));
    // A subnormal float keeps few digits, so double(1e-40f) differs from the double 1e-40;
    // equality shows that the value passed through a float.
    EXPECT_EQ(spectra_[0][1], double(1e-40f));
}

TEST_F(SpectrumSampleFile, MissingFileAndNameCase)
{
    TempFolder folder;
    StatusCode status;
    EXPECT_EQ(Load(folder, 10, &status), 0);
    EXPECT_EQ(status, kStatusFileNotFound);

    // The program's own data files are found ignoring the case of the name.
    folder.Write("SPC.TXT", "BEGIN_DATA\n" + Entries(2) + "END_DATA\n");
    EXPECT_EQ(Load(folder, 10, &status), 2);
    EXPECT_EQ(status, 0);

    // The other arguments are valid in both calls, so the refusal can only come from the null
    // pointer.
    int32_t count = 1;
    EXPECT_EQ(SpectrumLoadSampleFile(nullptr, xyz_.data(), &count), kStatusColorIllegalArgument);
    EXPECT_EQ(SpectrumLoadSampleFile(spectra_.data(), xyz_.data(), nullptr), kStatusColorIllegalArgument);
}
