// Densitometry of the colorimetry library and the colour layer's density
// entry point: hand-computed cases for every standard, the automatic filter
// choice, the paper white, the spectral maximum density, the failure value,
// and the ISO 5-3 products as an independent oracle for status A, E, T and
// visual densities on smooth spectra.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "colorimetry/CMetry/CMetryException.h"
#include "colorimetry/CMetry/DensityService.h"
#include "colorimetry/CMetry/Internals/BaseCalculator.h"
#include "colorimetry/CMetry/Internals/DensityCalculator.h"
#include "colorimetry/CMetry/Internals/DensityFilter.h"
#include "colorimetry/CMetry/MeasureConditionVocabulary.h"
#include "colorimetry/Spectra/CMetryComputeDensity.h"
#include "colorimetry/Spectra/Spectrum.h"

namespace {

using namespace Corvane::CMetry;
using Internals::DensityCalculator;
using Internals::DensityVector;
using Internals::kDensityFailure;

// Band i stands for 380 + 10 * i nm, so 36 bands reach 730 nm. A spectrum with one value
// everywhere has that value as its weighted mean under weights that sum to 1, which makes it the
// reference case for filters.
CVSpectrum Flat(float value)
{
    CVSpectrum s;
    for (uint16_t i = 0; i < 36; ++i) s[i] = value;
    return s;
}

// Narrows to the float samples of the library. The tolerances of the tests that use it have to
// cover this rounding.
CVSpectrum FromDoubles(const Spectrum& values)
{
    CVSpectrum s;
    for (uint16_t i = 0; i < 36; ++i) s[i] = static_cast<float>(values[i]);
    return s;
}

Spectrum FlatDoubles(double value)
{
    Spectrum s;
    s.fill(value);
    return s;
}

// The paper white is shared by the whole process, not held by a service object. Installing an
// empty pointer removes it, and a test that installs a paper has to do this at its end so that
// later tests do not inherit it.
void ClearPaperWhite()
{
    Internals::BaseCalculator::SetPaperWhitePointer(Corvane::Utilities::Tools::SmartPointer<Internals::CVSample>());
}

// Turns a refusal into its text, so one comparison checks both that the service threw and why.
// Exceptions of unrelated types pass through and fail the test.
std::string DensityServiceMessage(const CVSpectrum& s, const CVMeasureConditions& c)
{
    try {
        DensityService().GetDensity(s, c);
    } catch (const CMetryException& e) {
        return e.what();
    }
    return "no exception";
}

// Sets only the three conditions that select a density and leaves the others at their defaults.
// The texts go through the vocabulary check, so a misspelt one throws here, before any density is
// computed.
CVMeasureConditions Conditions(const char* standard, const char* mode, const char* whiteBase)
{
    CVMeasureConditions c;
    c.SetMeasureCondition(kKeyDensityStandard, standard);
    c.SetMeasureCondition(kKeyDensityFilterMode, mode);
    c.SetMeasureCondition(kKeyWhiteBase, whiteBase);
    return c;
}

struct NamedSpectrum {
    std::string name;
    Spectrum values;
};

// Each data line holds a name followed by the samples. A file that cannot be opened gives an empty
// list and no error, so a caller that relies on the data has to check the size.
std::vector<NamedSpectrum> InkSpectra()
{
    std::vector<NamedSpectrum> inks;
    std::ifstream in(VANTARIS_TEST_DATA_DIR "/ink_spectra_14.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        NamedSpectrum ink;
        fields >> ink.name;
        for (double& v : ink.values) fields >> v;
        inks.push_back(ink);
    }
    return inks;
}

// Reads blank-separated tokens: everything up to BEGIN_DATA is skipped, then a name and its
// samples repeat until END_DATA. A name containing a blank would shift all later values. A missing
// file gives an empty list.
std::vector<NamedSpectrum> ShippedSampleSpectra()
{
    std::vector<NamedSpectrum> spectra;
    std::ifstream in(VANTARIS_SOURCE_DIR "/resources/data/Spc.txt");
    std::string token;
    // The condition does the work: it consumes one header token per pass and stops at the marker
    // or at the end of the file.
    while (in >> token && token != "BEGIN_DATA") {
    }
    while (in >> token && token != "END_DATA") {
        NamedSpectrum s{token, {}};
        for (double& v : s.values) in >> v;
        spectra.push_back(s);
    }
    return spectra;
}

// The user standard is left out because its table is never filled and so yields no density.
const DensityStandardType kBuiltIn[] = {DensityStandardType::DIN,   DensityStandardType::DINNB,
                                        DensityStandardType::ANSIA, DensityStandardType::ANSIE,
                                        DensityStandardType::ANSII, DensityStandardType::ANSIT,
                                        DensityStandardType::SPI};

// Weights that sum to 1 leave a constant unchanged, so the densities must be 0, 1 and 2 under each
// standard and filter. The tolerance is for rounded weights: a row summing to 1.00004 would shift
// the density by about 0.000017.
TEST(CMetryDensity, FlatSpectraUnderEveryStandard)
{
    for (DensityStandardType standard : kBuiltIn) {
        for (float reflectance : {1.0f, 0.1f, 0.01f}) {
            DensityVector v;
            ASSERT_TRUE(DensityCalculator::GetDensityVector(Flat(reflectance), standard, WhiteBaseType::Absolute, v));
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(v[i], -std::log10(reflectance), 2e-5)
                    << "standard " << static_cast<int>(standard) << " filter " << i;
        }
    }
}

TEST(CMetryDensity, HandComputedKernels)
{
    // DIN narrow band reads one band per filter.
    CVSpectrum s = Flat(0.5f);
    // The index is (nm - 380) / 10, here (620 - 380) / 10 = 24.
    s[24] = 0.02f;  // 620 nm
    s[15] = 0.2f;   // 530 nm
    s[5] = 0.05f;   // 430 nm
    DensityVector v;
    DensityCalculator::GetDensityVector(s, DensityStandardType::DINNB, WhiteBaseType::Absolute, v);
    // Slot 0 of the vector is the visual density; slots 1, 2 and 3 are cyan, magenta and yellow,
    // read through the red, green and blue filters.
    EXPECT_NEAR(v[1], -std::log10(0.02), 1e-5);
    EXPECT_NEAR(v[2], -std::log10(0.2), 1e-5);
    EXPECT_NEAR(v[3], -std::log10(0.05), 1e-5);

    // DIN: the centre band carries 10/37 of the weight, the rest of the
    // kernel 27/37.
    DensityCalculator::GetDensityVector(s, DensityStandardType::DIN, WhiteBaseType::Absolute, v);
    // The weighted reflectance is 0.0054 + 0.3649 = 0.3703, a density of about 0.431. The changed
    // bands at 530 and 430 nm do not enter, since they lie outside the red kernel.
    EXPECT_NEAR(v[1], -std::log10(10.0 / 37 * 0.02 + 27.0 / 37 * 0.5), 1e-5);

    // ANSI status I: two bands of 0.515694 per colour row.
    CVSpectrum t = Flat(1.0f);
    t[24] = t[25] = 0.1f;  // 620, 630 nm
    DensityCalculator::GetDensityVector(t, DensityStandardType::ANSII, WhiteBaseType::Absolute, v);
    // The two bands weigh 1.031388 together, so the rest of the row sums to -0.031388 and lowers
    // the result: 0.103139 - 0.031388 = 0.071751, a density of about 1.144. Weights of a row may
    // thus be negative.
    EXPECT_NEAR(v[1], -std::log10(2 * 0.515694 * 0.1 + (1 - 2 * 0.515694)), 1e-5);

    // SPI: the red row sums to 1 over 590..660 nm only.
    CVSpectrum u = Flat(0.0f);
    for (int band = 21; band <= 28; ++band) u[static_cast<uint16_t>(band)] = 0.1f;
    DensityCalculator::GetDensityVector(u, DensityStandardType::SPI, WhiteBaseType::Absolute, v);
    EXPECT_NEAR(v[1], 1.0, 1e-5);
    // With light only from 590 to 660 nm the green row has no positive reading to take a logarithm
    // of, so its slot holds the failure value while the red one is valid.
    EXPECT_EQ(v[2], kDensityFailure);
}

// A reflectance of zero has no logarithm. The calculator marks this with a fixed value in the
// vector, and the service turns that value into an exception, so the tests look at both levels.
TEST(CMetryDensity, FailureValueIsKept)
{
    DensityVector v;
    DensityCalculator::GetDensityVector(Flat(0.0f), DensityStandardType::DIN, WhiteBaseType::Absolute, v);
    // The visual density does not become 11.99: it stays the failure value.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], kDensityFailure) << i;
    EXPECT_EQ(DensityServiceMessage(Flat(0.0f), Conditions("DIN", "Cyan", "Absolute")),
              "Calculation of Density failed");
    EXPECT_EQ(DensityServiceMessage(Flat(0.0f), Conditions("DIN", "Black", "Absolute")),
              "Calculation of Density failed");
    // The user table is never filled.
    EXPECT_EQ(DensityServiceMessage(Flat(0.5f), Conditions("User", "Yellow", "Absolute")),
              "Calculation of Density failed");

    // A code the calibration has no entry for.
    float density = 0;
    // Both outputs start with values that a valid result could have, so the checks below prove
    // that the failing call overwrites them.
    int filter = 1;
    EXPECT_FALSE(DensityCalculator::GetDensity(Flat(0.5f), static_cast<DensityStandardType>(9),
                                               WhiteBaseType::Absolute, density, filter, false));
    EXPECT_EQ(density, kDensityFailure);
    EXPECT_EQ(filter, -1);
}

// The choice goes to the largest colour density, with filter 0 as the answer for neutral samples.
// In the first row 1.2 is largest and 0.2 / 1.2 = 0.17 is far from grey, so cyan wins.
TEST(CMetryDensity, AutomaticFilterChoice)
{
    const struct {
        DensityVector v;
        int filter;
    } cases[] = {
        {{{0.5f, 1.2f, 0.3f, 0.2f}}, 1},
        {{{0.5f, 0.8f, 0.7f, 0.6f}}, 0},     // 0.6 / 0.8 > 0.7: grey
        {{{0.1f, 0.2f, 0.9f, 0.05f}}, 2},
        {{{0.3f, 0.1f, 0.2f, 1.4f}}, 3},
        {{{0.009f, 0.005f, 0.001f, 0.0f}}, 0},  // nearly white
        {{{0.2f, 1.0f, 1.0f, 0.1f}}, 1},     // ties: the lower index
        {{{1.5f, 0.9f, 0.1f, 0.1f}}, 0},     // visual largest
    };
    for (const auto& c : cases) EXPECT_EQ(DensityCalculator::GetDensityFilter(c.v), c.filter);

    float sorted[3];
    // The visual density in slot 0 takes no part. Slots 1 to 3 come out in descending order, so
    // sorted[0] is the largest and sorted[2] the smallest.
    DensityCalculator::SortColorDensities({{0.0f, 0.2f, 0.9f, 0.5f}}, sorted);
    EXPECT_EQ(sorted[0], 0.9f);
    EXPECT_EQ(sorted[1], 0.5f);
    EXPECT_EQ(sorted[2], 0.2f);
}

TEST(CMetryDensity, PaperWhite)
{
    // An earlier test in the same process may have left a paper installed, and the two checks
    // below need it to be absent.
    ClearPaperWhite();
    EXPECT_EQ(DensityServiceMessage(Flat(0.5f), Conditions("DIN", "Cyan", "Paper")), "Missing WhiteReference");
    // Automatic also asks for a paper white. It is the default white base, so conditions without
    // an explicit base need a paper as well.
    EXPECT_EQ(DensityServiceMessage(Flat(0.5f), Conditions("DIN", "Cyan", "Automatic")), "Missing WhiteReference");

    const CVSpectrum paper = Flat(0.8f);
    const DensityService service;
    // The call works on a const service because the paper is kept outside the object. Other
    // service instances and the static calculator functions see it too.
    service.SetPaperWhite(paper);
    for (const char* mode : {"Black", "Cyan", "Magenta", "Yellow"})
        EXPECT_NEAR(service.GetDensity(paper, Conditions("ANSIT", mode, "Paper")), 0.0f, 1e-6) << mode;
    // Relative to paper the reflectance is 0.08 / 0.8 = 0.1, hence exactly 1. The absolute density
    // of the same sample is about 1.097.
    EXPECT_NEAR(service.GetDensity(Flat(0.08f), Conditions("ANSIA", "Magenta", "Paper")), 1.0f, 1e-5);
    EXPECT_NEAR(service.GetDensity(Flat(0.08f), Conditions("ANSIA", "Magenta", "Absolute")), -std::log10(0.08f), 1e-5);

    // A paper white without a positive sample makes no paper-relative density.
    service.SetPaperWhite(Flat(0.0f));
    EXPECT_EQ(DensityServiceMessage(Flat(0.5f), Conditions("DIN", "Cyan", "Paper")), "Calculation of Density failed");

    // A spectrum without a density stays without one relative to the paper.
    service.SetPaperWhite(paper);
    CVSpectrum dark = Flat(0.5f);
    // Bands 20 to 35 are 580 to 730 nm, the whole range the red filter reads. The absolute cyan
    // density fails, and subtracting the paper's density must not turn the failure value into an
    // ordinary number.
    for (int band = 20; band < 36; ++band) dark[static_cast<uint16_t>(band)] = 0.0f;
    EXPECT_EQ(DensityServiceMessage(dark, Conditions("DIN", "Cyan", "Paper")), "Calculation of Density failed");
    ClearPaperWhite();
}

TEST(CMetryDensity, SpectralMaximumDensity)
{
    float density = 0;
    uint16_t nm = 0;
    CVSpectrum s = Flat(0.5f);
    // Two bands share the minimum, so the distance to 550 nm decides: 20 nm for the first against
    // 50 nm for the second.
    s[15] = s[22] = 0.05f;  // 530 and 600 nm: 530 is nearer to 550 nm
    ASSERT_TRUE(DensityCalculator::GetMaxDensity(s, WhiteBaseType::Absolute, density, nm));
    EXPECT_EQ(nm, 530);
    EXPECT_NEAR(density, -std::log10(0.05f), 1e-6);

    s = Flat(0.5f);
    s[12] = s[22] = 0.05f;  // 500 and 600 nm, equally near: the first found
    DensityCalculator::GetMaxDensity(s, WhiteBaseType::Absolute, density, nm);
    EXPECT_EQ(nm, 500);

    s = Flat(0.5f);
    // Indices 2 and 33 are 400 and 710 nm, one band beyond either end of the searched range, so
    // the much lower values there must not be found.
    s[2] = s[33] = 0.001f;  // outside 410..700 nm
    DensityCalculator::GetMaxDensity(s, WhiteBaseType::Absolute, density, nm);
    EXPECT_NEAR(density, -std::log10(0.5f), 1e-6);

    // Index 10 is 480 nm, inside the range. A single band of zero makes the minimum non-positive
    // and fails the whole search; it is not skipped.
    s[10] = 0.0f;
    DensityCalculator::GetMaxDensity(s, WhiteBaseType::Absolute, density, nm);
    EXPECT_EQ(density, kDensityFailure);

    // Relative to paper; a band where the paper reflects nothing is left out.
    const DensityService service;
    CVSpectrum paper = Flat(0.5f);
    // Index 20 is 580 nm. The ratio to the paper has no value there, so the low sample at this
    // band must not win the search.
    paper[20] = 0.0f;
    service.SetPaperWhite(paper);
    s = Flat(0.25f);
    s[20] = 0.001f;
    // Most bands give 0.25 / 0.5 = 0.5, while index 18, or 560 nm, gives 0.2 / 0.5 = 0.4. That is
    // the smallest ratio and a density of about 0.398.
    s[18] = 0.2f;
    ASSERT_TRUE(DensityCalculator::GetMaxDensity(s, WhiteBaseType::Paper, density, nm));
    EXPECT_EQ(nm, 560);
    EXPECT_NEAR(density, -std::log10(0.4f), 1e-6);

    // A paper of zeros is installed but leaves no band to compare, which yields the failure value.
    service.SetPaperWhite(Flat(0.0f));
    DensityCalculator::GetMaxDensity(Flat(0.5f), WhiteBaseType::Paper, density, nm);
    EXPECT_EQ(density, kDensityFailure);
    ClearPaperWhite();
    // With no paper installed at all the call itself returns false.
    EXPECT_FALSE(DensityCalculator::GetMaxDensity(Flat(0.5f), WhiteBaseType::Paper, density, nm));
}

// One filter object serves the whole process and is reloaded when a density is asked for under
// another standard. Its contents depend on the last call, so code that reads the curves directly
// has to know which standard was used last.
TEST(CMetryDensity, StandardsSwitchTheLoadedCurves)
{
    Internals::DensityFilter& filter = Internals::ProcessDensityFilter();
    DensityVector v;
    DensityCalculator::GetDensityVector(Flat(0.5f), DensityStandardType::DINNB, WhiteBaseType::Absolute, v);
    EXPECT_EQ(filter.GetDensityStandard(), DensityStandardType::DINNB);
    EXPECT_EQ(filter[1][24], 1.0f);
    DensityCalculator::GetDensityVector(Flat(0.5f), DensityStandardType::ANSIT, WhiteBaseType::Absolute, v);
    // The curves are stored as float, so the expected decimals are narrowed in the same way;
    // compared as doubles they would not be equal. The first index is the filter and the second
    // the band.
    EXPECT_EQ(filter[1][24], static_cast<float>(0.173605));
    EXPECT_EQ(filter[3][8], static_cast<float>(0.140388));
    EXPECT_EQ(filter[0][19], static_cast<float>(9.45784));
}

// The ISO 5-3 products (peak 100) per column: AR AG AB ER EG EB MR MG MB TR TG TB V.
std::vector<std::vector<double>> IsoProducts()
{
    // Stored by column, so products[c][i] is the weight of column c in band i.
    std::vector<std::vector<double>> columns(13);
    std::ifstream in(VANTARIS_DATA_DIR "/density_iso5-3_products_10nm.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        // The wavelength is read only to get past it. Bands are identified by row order, which
        // therefore has to match the band order of the spectra.
        double nm;
        fields >> nm;
        for (auto& column : columns) {
            double p;
            fields >> p;
            column.push_back(p);
        }
    }
    return columns;
}

// Takes the logarithm after averaging the reflectance. Dividing by the sum of the products cancels
// their scale, so the peak of 100 needs no correction. The product column must have at least 36
// entries.
double IsoDensity(const std::vector<double>& product, const Spectrum& r)
{
    double weighted = 0, total = 0;
    for (int i = 0; i < 36; ++i) {
        weighted += product[i] * r[i];
        total += product[i];
    }
    return -std::log10(weighted / total);
}

TEST(CMetryDensity, AgreesWithTheIsoProductsOnSmoothSpectra)
{
    const auto products = IsoProducts();
    // IsoDensity reads 36 entries by index, so a missing or short products file has to stop the
    // test here.
    ASSERT_EQ(products[0].size(), 36u);
    std::vector<NamedSpectrum> spectra = InkSpectra();
    ASSERT_EQ(spectra.size(), 14u);
    const std::vector<NamedSpectrum> shipped = ShippedSampleSpectra();
    ASSERT_FALSE(shipped.empty());
    spectra.insert(spectra.end(), shipped.begin(), shipped.end());

    const struct {
        DensityStandardType standard;
        // The green and blue columns follow directly. Status M occupies columns 6 to 8 and is not
        // compared, which is why T starts at 9.
        int firstColumn;  // red column of the standard in the products file
    } standards[] = {{DensityStandardType::ANSIA, 0}, {DensityStandardType::ANSIE, 3}, {DensityStandardType::ANSIT, 9}};
    double worst = 0;
    for (const NamedSpectrum& s : spectra) {
        for (const auto& st : standards) {
            DensityVector v;
            ASSERT_TRUE(DensityCalculator::GetDensityVector(FromDoubles(s.values), st.standard,
                                                            WhiteBaseType::Absolute, v));
            for (int k = 0; k < 3; ++k) {
                // The vector is offset by one because slot 0 is visual. For status T and k = 1,
                // v[2] is compared with column 10, the green product.
                const double difference = std::fabs(v[k + 1] - IsoDensity(products[st.firstColumn + k], s.values));
                worst = std::max(worst, difference);
                EXPECT_LT(difference, 0.005) << s.name << " standard " << static_cast<int>(st.standard) << " filter "
                                             << k + 1;
            }
            // The visual product is one column for all standards, so v[0] is held against column
            // 12 each time.
            const double visual = std::fabs(v[0] - IsoDensity(products[12], s.values));
            worst = std::max(worst, visual);
            EXPECT_LT(visual, 0.005) << s.name << " visual";
        }
    }
    RecordProperty("largest_difference_to_iso_5_3", std::to_string(worst));
}

TEST(CMetryComputeDensity, Kinds)
{
    // A set is passed by its address within the built-in table.
    const DensityFilterSet* din = &kDensityFilterSets[kDensityFiltersDin];
    const Spectrum tenth = FlatDoubles(0.1);
    // Minus one cannot be the density of this sample, so a call that reports success without
    // writing the output is caught.
    double d = -1;
    EXPECT_EQ(CMetryComputeDensity(&tenth, nullptr, din, kCMetryDensityBlack, &d), kStatusOk);
    EXPECT_NEAR(d, 1.0, 1e-5);
    for (int32_t kind : {0, 1, 2, 4, 5}) {
        d = -1;
        EXPECT_EQ(CMetryComputeDensity(&tenth, nullptr, din, kind, &d), kStatusOk) << kind;
        EXPECT_NEAR(d, 1.0, 1e-5) << kind;
    }
    d = -1;
    // With the sample as its own paper the two densities cancel.
    EXPECT_EQ(CMetryComputeDensity(&tenth, &tenth, din, kCMetryDensityCyan, &d), kStatusOk);
    EXPECT_NEAR(d, 0.0, 1e-6);

    // Kind 5 reads the minimum between 410 and 700 nm, under every set.
    Spectrum dip = FlatDoubles(0.6);
    // Index 3 is 410 nm, the first band of the range, and gives a density of 2. Index 0 is 380 nm
    // and lower still, but lies outside; if it were read the result would be 3.
    dip[3] = 0.01;
    dip[0] = 0.001;
    for (const DensityFilterSet& set : kDensityFilterSets) {
        d = -1;
        EXPECT_EQ(CMetryComputeDensity(&dip, nullptr, &set, kCMetryDensitySpectralMax, &d), kStatusOk);
        EXPECT_NEAR(d, 2.0, 1e-5);
    }

    // Under DIN narrow band the cyan density is that of 620 nm alone.
    Spectrum red = FlatDoubles(0.9);
    // All other bands reflect 0.9, so any weight outside this band would pull the density away
    // from about 1.523.
    red[24] = 0.03;
    EXPECT_EQ(CMetryComputeDensity(&red, nullptr, &kDensityFilterSets[kDensityFiltersDinNB], kCMetryDensityCyan, &d),
              kStatusOk);
    EXPECT_NEAR(d, -std::log10(0.03), 1e-5);
}

TEST(CMetryComputeDensity, FailuresLeaveTheOutputAlone)
{
    const DensityFilterSet* din = &kDensityFilterSets[kDensityFiltersDin];
    // A set is recognised by its address and not by its contents. Callers therefore have to pass
    // an entry of the built-in table, and a copy of one is refused.
    const DensityFilterSet copy = *din;  // equal contents, but not a built-in set
    const Spectrum zero = FlatDoubles(0.0), half = FlatDoubles(0.5);
    const struct {
        const Spectrum* spectrum;
        const Spectrum* paper;
        const DensityFilterSet* set;
        int32_t kind;
    } cases[] = {
        {&zero, nullptr, din, kCMetryDensityCyan},
        {&zero, nullptr, din, kCMetryDensityBlack},        // no 11.99 for a visual density
        {&zero, nullptr, din, kCMetryDensitySpectralMax},  // minimum not positive
        {&zero, nullptr, din, kCMetryDensityMax},
        {&half, nullptr, din, 6},
        {&half, nullptr, din, -1},
        {&half, nullptr, &copy, kCMetryDensityCyan},
        {&half, nullptr, nullptr, kCMetryDensityCyan},
        {&half, &zero, din, kCMetryDensityYellow},          // paper without a positive sample
        {&half, &zero, din, kCMetryDensitySpectralMax},
    };
    for (const auto& c : cases) {
        // The output is preset to a marker, which shows that a refused call writes nothing. This
        // differs from the calculator, which stores a failure value.
        double d = 42.0;
        EXPECT_EQ(CMetryComputeDensity(c.spectrum, c.paper, c.set, c.kind, &d), kStatusIllegalArgument) << c.kind;
        EXPECT_EQ(d, 42.0);
    }
    EXPECT_EQ(CMetryComputeDensity(&half, nullptr, din, 0, nullptr), kStatusIllegalArgument);
}

TEST(CMetryComputeDensity, PaperStaysInstalledButLaterCallsWithoutOneAreAbsolute)
{
    const DensityFilterSet* ansiA = &kDensityFilterSets[kDensityFiltersAnsiA];
    const Spectrum paper = FlatDoubles(0.9), ink = FlatDoubles(0.09);
    double relative = 0, absolute = 0;
    ASSERT_EQ(CMetryComputeDensity(&ink, &paper, ansiA, kCMetryDensityMagenta, &relative), kStatusOk);
    // The order matters: this call comes after a paper was installed. A null paper must mean
    // absolute, 1.046 here, and not fall back to the paper of the previous call, which would give
    // 1 again.
    ASSERT_EQ(CMetryComputeDensity(&ink, nullptr, ansiA, kCMetryDensityMagenta, &absolute), kStatusOk);
    EXPECT_NEAR(relative, 1.0, 1e-5);
    EXPECT_NEAR(absolute, -std::log10(0.09), 1e-5);
    // The paper white is still there for paper-relative requests of the library.
    EXPECT_NEAR(DensityService().GetDensity(FromDoubles(paper), Conditions("DIN", "Cyan", "Paper")), 0.0, 1e-6);
    ClearPaperWhite();
}

// For two equally weighted bands of 0.1 and 0.9 the library gives -log10(0.5) = 0.301, while the
// colour layer averages the densities 1 and 0.046 to 0.523. The gap grows with the variation
// inside a filter.
TEST(CMetryComputeDensity, DiffersFromTheColourLayerExceptOnFlatSpectra)
{
    // The colour layer weights the density spectrum (sum of w * -log10 R);
    // the library takes -log10 of the weighted reflectance. Both agree on flat
    // spectra and on single-weight filters, and differ on real inks.
    const struct {
        DensityFilterSetIndex set;
        int32_t kind;
        // The layer puts cyan, magenta and yellow at 0 to 2 and black at 3, while the library's
        // own vector starts with the visual density.
        int layerChannel;
    } pairs[] = {{kDensityFiltersAnsiT, kCMetryDensityCyan, 0}, {kDensityFiltersAnsiT, kCMetryDensityMagenta, 1},
                 {kDensityFiltersAnsiT, kCMetryDensityYellow, 2}, {kDensityFiltersAnsiT, kCMetryDensityBlack, 3},
                 {kDensityFiltersAnsiA, kCMetryDensityCyan, 0}, {kDensityFiltersDin, kCMetryDensityMagenta, 1},
                 {kDensityFiltersDinNB, kCMetryDensityYellow, 2}};
    // Narrow-band filters are tracked apart because both methods agree when only one band has
    // weight. A common maximum would hide a deviation there.
    double worstInks = 0, worstNarrow = 0;
    const Spectrum flat = FlatDoubles(0.3);
    for (const auto& p : pairs) {
        double ours = 0, layer[4];
        const DensityFilterSet* set = &kDensityFilterSets[p.set];
        ASSERT_EQ(CMetryComputeDensity(&flat, nullptr, set, p.kind, &ours), kStatusOk);
        SpectrumToStatusDensities(&flat, set, layer);
        EXPECT_NEAR(ours, layer[p.layerChannel], 2e-5);
        for (const NamedSpectrum& ink : InkSpectra()) {
            ASSERT_EQ(CMetryComputeDensity(&ink.values, nullptr, set, p.kind, &ours), kStatusOk);
            SpectrumToStatusDensities(&ink.values, set, layer);
            const double difference = std::fabs(ours - layer[p.layerChannel]);
            (p.set == kDensityFiltersDinNB ? worstNarrow : worstInks) =
                std::max(p.set == kDensityFiltersDinNB ? worstNarrow : worstInks, difference);
        }
    }
    EXPECT_LT(worstNarrow, 2e-5);
    // Measured: up to 0.43 D (the inks whose reflectance varies most inside
    // a filter band differ most).
    EXPECT_GT(worstInks, 0.01);
    RecordProperty("largest_difference_to_colour_layer_on_inks", std::to_string(worstInks));
}

}  // namespace
