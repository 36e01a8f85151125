// Sub-sets and extra columns: the emission test, looking up a spectrum by
// label along the chain of emission sub-sets (whole 36-band spectra, never
// written past the caller's buffer), and extra columns kept in step with
// every change of the patches.
#include <gtest/gtest.h>

#include <vector>

#include "tests/colordata/DataSetTestSupport.h"
#include "colordata/DataSet/DataSet.h"

namespace {

TEST(DataSetIsEmission, NeedsSpectraAndAnEmissionAttribute)
{
    struct Case {
        ColorDataType space;
        const char* key;
        const char* value;
        int32_t expected;
    };
    // ILLUMINATION_NAME has to match as a whole but in either case, so a trailing D50 fails.
    // MEASUREMENT_SOURCE needs the Illumination entry among its fields, in exact case. Other keys,
    // and sets that are not spectral, do not count.
    const Case cases[] = {
        {kColorSpkt, "ILLUMINATION_NAME", "Emission", 1},
        {kColorSpkt, "ILLUMINATION_NAME", "EMISSION", 1},
        {kColorSpkt, "ILLUMINATION_NAME", "Emission D50", 0},
        {kColorSpkt, "MEASUREMENT_SOURCE", "Illumination=Emission\tObserverAngle=2", 1},
        {kColorSpkt, "MEASUREMENT_SOURCE", "Illumination=emission", 0},
        {kColorSpkt, "ORIGINATOR", "Emission", 0},
        {kColorLab, "ILLUMINATION_NAME", "Emission", 0},
    };
    for (const Case& c : cases) {
        DataSetPtr set = MakeSet(c.space, 1);
        DataSetSetAttribute(set.get(), c.key, c.value);
        EXPECT_EQ(DataSetIsEmission(set.get()), c.expected) << c.key << " = " << c.value;
    }
    EXPECT_EQ(DataSetIsEmission(MakeSet(kColorSpkt, 1).get()), 0);
    EXPECT_EQ(DataSetIsEmission(nullptr), 0);
}

// An emission sub-set of spectra whose patch i, band b holds base + i + b/100.
ColorDataSet* EmissionSet(const std::vector<const char*>& names, double base)
{
    // Returned as a raw pointer because the caller hangs it on a parent set, which then owns it.
    ColorDataSet* set = DataSetCreate(kColorSpkt, int32_t(names.size()), 0);
    for (size_t i = 0; i < names.size(); ++i) {
        DataSetSetPatchName(set, int32_t(i), names[i]);
        // For example, base 20, patch 1, band 35 gives 20 + 1 + 0.35 = 21.35. A value therefore
        // reveals its sub-set, patch and band.
        for (int b = 0; b < 36; ++b) set->values[i * 36 + size_t(b)] = base + double(i) + b / 100.0;
    }
    return set;
}

TEST(DataSetFindInSubsets, CopiesTheWholeSpectrumFromTheFirstSubsetThatHasTheLabel)
{
    DataSetPtr set = MakeSet(kColorSpkt, 1);
    DataSetSetPatchName(set.get(), 0, "Lamp");  // the set itself is not searched
    // Lamp is patch 1 here, with values from 11, and patch 0 one level deeper, with values from
    // 20. Finding 11 proves that the nearer sub-set wins.
    set->emission = EmissionSet({"TL84", "Lamp"}, 10);
    set->emission->emission = EmissionSet({"Lamp", "LED"}, 20);

    // Four entries more than a spectrum needs, preset to -1, so that a write beyond band 35 shows
    // up in buffer[36].
    std::vector<double> buffer(40, -1.0);
    ASSERT_EQ(DataSetFindInSubsets(set.get(), "Lamp", buffer.data(), 36), 1);
    for (int b = 0; b < 36; ++b) EXPECT_DOUBLE_EQ(buffer[size_t(b)], 11 + b / 100.0);
    EXPECT_EQ(buffer[36], -1.0);

    // LED exists only in the second sub-set, so the search has to follow the chain past the first.
    ASSERT_EQ(DataSetFindInSubsets(set.get(), "LED", buffer.data(), 36), 1);
    EXPECT_DOUBLE_EQ(buffer[35], 21.35);
    EXPECT_EQ(DataSetFindInSubsets(set.get(), "Sun", buffer.data(), 36), 0);
    EXPECT_EQ(DataSetFindInSubsets(set.get(), "A1", buffer.data(), 36), 0) << "named patches answer by name";
}

TEST(DataSetFindInSubsets, NeverWritesPastTheBuffer)
{
    DataSetPtr set = MakeSet(kColorSpkt, 0);
    set->emission = EmissionSet({"Lamp"}, 10);
    // One entry more than the size passed below; the eleventh is a guard.
    std::vector<double> ten(11, -1.0);
    // A spectrum that does not fit is treated as not found. It is not cut to ten bands, so the
    // buffer stays untouched.
    EXPECT_EQ(DataSetFindInSubsets(set.get(), "Lamp", ten.data(), 10), 0);
    EXPECT_EQ(ten[0], -1.0);
    EXPECT_EQ(ten[10], -1.0);

    // A colour sub-set fits ten values.
    set->emission->emission = DataSetCreate(kColorLab, 1, 0);
    set->emission->emission->values[2] = 7;
    // The unnamed patch answers to its position label A1. The search passes over the named
    // spectrum in front of it, and the three Lab values fit into ten.
    EXPECT_EQ(DataSetFindInSubsets(set.get(), "A1", ten.data(), 10), 1);
    EXPECT_EQ(ten[2], 7);
    EXPECT_EQ(DataSetFindInSubsets(nullptr, "A1", ten.data(), 10), 0);
}

// Extra column values of patch order, for the checks below.
std::vector<double> Column(const ColorDataSet* set, int c)
{
    // Returns a copy of the values, so later changes to the set do not alter a result already
    // taken.
    return set->extraColumns[c].values;
}

TEST(DataSetExtraColumns, StayInStepWithThePatches)
{
    // Out of order on purpose. The weights set below are a tenth of the greys, so after any move
    // it is easy to see whether they followed their patches.
    DataSetPtr set = MakeSetOf(kColorGray, {{30}, {10}, {20}});
    ASSERT_EQ(DataSetAddExtraColumn(set.get(), "Weight"), kStatusOk);
    ASSERT_EQ(DataSetAddExtraColumn(set.get(), "Tone Value"), kStatusOk);
    EXPECT_EQ(set->extraColumnCount, 2);
    EXPECT_EQ(set->extraColumns[1].name, "Tone Value");
    // A new column gets one zero for each patch the set already has.
    EXPECT_EQ(Column(set.get(), 0), (std::vector<double>{0, 0, 0}));
    set->extraColumns[0].values = {3, 1, 2};

    ASSERT_EQ(DataSetSortByChannel(set.get(), 0, 1), kStatusOk);
    EXPECT_EQ(Column(set.get(), 0), (std::vector<double>{1, 2, 3}));

    ASSERT_EQ(DataSetRemovePatch(set.get(), 0), kStatusOk);
    EXPECT_EQ(Column(set.get(), 0), (std::vector<double>{2, 3}));
    EXPECT_EQ(Column(set.get(), 1).size(), 2u);

    const double grey[10] = {40};
    // The removal left two patches in room for three, so this append needs no growth. The new
    // patch's column value starts at 0.
    ASSERT_EQ(DataSetAddPatch(set.get(), grey), kStatusOk);
    EXPECT_EQ(Column(set.get(), 0), (std::vector<double>{2, 3, 0}));

    ASSERT_EQ(DataSetGrow(set.get(), 2), kStatusOk);
    ASSERT_EQ(DataSetAddPatchValues(set.get(), grey), kStatusOk);
    // Growing by two added room but no column entries; the fourth value appears with the patch.
    EXPECT_EQ(Column(set.get(), 0), (std::vector<double>{2, 3, 0, 0}));

    // Shortening drops the column values beyond the new count, so a column's length equals the
    // patch count.
    ASSERT_EQ(DataSetSetCount(set.get(), 2), kStatusOk);
    EXPECT_EQ(Column(set.get(), 0), (std::vector<double>{2, 3}));

    DataSetPtr clone(DataSetClone(set.get()));
    ASSERT_EQ(clone->extraColumnCount, 2);
    EXPECT_EQ(clone->extraColumns[0].name, "Weight");
    EXPECT_EQ(Column(clone.get(), 0), (std::vector<double>{2, 3}));

    DataSetPtr destination = MakeSet(kColorLab, 5);
    // The source's two columns replace this one. Extra columns do not merge as attributes do.
    ASSERT_EQ(DataSetAddExtraColumn(destination.get(), "Old"), kStatusOk);
    ASSERT_EQ(DataSetCopy(set.get(), destination.get()), kStatusOk);
    ASSERT_EQ(destination->extraColumnCount, 2);
    EXPECT_EQ(destination->extraColumns[1].name, "Tone Value");
    EXPECT_EQ(Column(destination.get(), 0), (std::vector<double>{2, 3}));
    // The copy has room for as many patches as its capacity.
    ASSERT_EQ(DataSetAddPatch(destination.get(), grey), kStatusOk);
    // A third patch fits because the destination kept its larger capacity, and the copied columns
    // must be able to grow with it.
    EXPECT_EQ(Column(destination.get(), 0).size(), 3u);

    EXPECT_EQ(DataSetAddExtraColumn(nullptr, "x"), kStatusIllegalArgument);
    EXPECT_EQ(DataSetAddExtraColumn(set.get(), nullptr), kStatusIllegalArgument);
}

}  // namespace
