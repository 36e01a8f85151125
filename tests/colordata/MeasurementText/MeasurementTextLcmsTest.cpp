// LittleCMS 2 as an independent reader of the measurement text we write:
// every common kind of set (Lab, XYZ, CMYK with Lab, spectra with an emission
// block, n-colour, extra columns, the standard form, header values with
// blanks and quotes, names that need quoting) must load, and every value must
// come back to the precision it was written with.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/colordata/DataSetTestSupport.h"
#include "tests/colordata/MeasurementTextTestSupport.h"
#include "colordata/Charts/ChartReferences.h"
#include "colordata/Charts/DataSetLayout.h"

namespace {

// cmsHANDLE is a plain void pointer, for which std::unique_ptr has no usable default deleter, so
// this one has to be named. It is not called for a null handle, so a failed load needs no special
// care.
struct LcmsIt8Deleter {
    void operator()(void* handle) const { cmsIT8Free(handle); }
};
using LcmsIt8Ptr = std::unique_ptr<void, LcmsIt8Deleter>;

// What LittleCMS should find: the value columns after SampleID and
// SAMPLE_NAME, with their values per patch and the half step of the written
// precision.
struct Expected {
    // The three vectors go together by position: fields[f], tolerances[f] and rows[i][f] describe
    // column f + 2 of the table LittleCMS reads. Size rows to the patch count before calling the
    // helpers that add columns, because they index it and do not grow it.
    std::vector<std::string> fields;
    std::vector<std::vector<double>> rows;
    std::vector<double> tolerances;  // per field
    bool checkNames = true;          // LittleCMS 2.14 garbles field names that begin with a digit

    // Registers a heading and its tolerance only. The caller must also append one value to each
    // row, in the same order, or the later columns are compared with the wrong numbers.
    void Add(const std::string& field, double tolerance)
    {
        fields.push_back(field);
        tolerances.push_back(tolerance);
    }
};

// Rounding to two decimals moves a value by at most half of 0.01, so 12.344 written as 12.34 is
// off by 0.004. The extra 1e-9 absorbs binary rounding when a value lies right on the half step.
constexpr double kTwoDecimals = 0.005 + 1e-9;
constexpr double kFourDecimals = 0.00005 + 1e-9;

// Returns null both when the writer gives no text and when LittleCMS rejects it, so each caller
// asserts on the handle before using it. LittleCMS has finished parsing when the load call
// returns, which is why the text can be released at once.
LcmsIt8Ptr LoadWithLcms(const ColorDataSet* set, const ColorDataSet* second = nullptr)
{
    char* text = DataSetToTextCRLF(set, second);
    if (text == nullptr) return nullptr;
    LcmsIt8Ptr handle(cmsIT8LoadFromMem(nullptr, text, cmsUInt32Number(std::strlen(text))));
    MemDispose(text);
    return handle;
}

// The label as LittleCMS reads it: a label written bare has its blanks as
// underscores, one written in quotes (beginning with a digit, holding a byte
// beyond ASCII, a quote, "#", an underscore or a TAB of its own) is itself,
// with a single quote for each double quote.
std::string WrittenLabel(const ColorDataSet* set, int32_t index)
{
    char label[256];
    std::string text = DataSetGetPatchLabel(set, index, label, sizeof(label));
    // This has to come before the quoting test: a label such as say "hi" is recognised there by
    // the single quotes it has now.
    for (char& c : text) c = c == '"' ? '\'' : c;
    // "Solid Black" meets none of these conditions and becomes "Solid_Black", while "Cyan_100"
    // counts as quoted because of its own underscore and stays as it is. The cast matters where
    // char is signed: byte 0xFC would be negative there and never exceed 126.
    const bool quoted = text.empty() || (text[0] >= '0' && text[0] <= '9') || text[0] == '-' ||
                        text.find_first_of("#\"'_\t") != std::string::npos ||
                        std::any_of(text.begin(), text.end(),
                                    [](char c) { return static_cast<unsigned char>(c) > 126; });
    if (!quoted)
        for (char& c : text) c = c == ' ' ? '_' : c;
    return InUtf8(text);
}

// Checks the table LittleCMS has selected against the set's sample numbers
// and labels and the expected values.
void ExpectTable(cmsHANDLE handle, const ColorDataSet* set, const Expected& expected, const char* sampleField)
{
    // LittleCMS hands out its own array of headings here, so it stays valid only as long as the
    // handle and must not be freed.
    char** names = nullptr;
    const int fieldCount = cmsIT8EnumDataFormat(handle, &names);
    // The two extra columns are the sample number and the label. This is an ASSERT because the
    // loops below index names and columns by the expected count; with fewer columns they would run
    // past the end.
    ASSERT_EQ(fieldCount, int(expected.fields.size()) + 2);
    EXPECT_STREQ(names[0], sampleField);
    EXPECT_STREQ(names[1], "SAMPLE_NAME");
    if (expected.checkNames) {
        for (size_t f = 0; f < expected.fields.size(); ++f) EXPECT_EQ(names[f + 2], expected.fields[f]);
    }
    // Also fatal on a mismatch, since the loop below asks LittleCMS for one row per patch of the
    // set.
    ASSERT_EQ(cmsIT8GetPropertyDbl(handle, "NUMBER_OF_SETS"), double(set->patchCount));
    for (int32_t i = 0; i < set->patchCount; ++i) {
        EXPECT_EQ(cmsIT8GetDataRowColDbl(handle, i, 0), double(set->patches[i].sampleNumber));
        const char* label = cmsIT8GetDataRowCol(handle, i, 1);
        EXPECT_EQ(std::string(label != nullptr ? label : "(null)"), WrittenLabel(set, i)) << "patch " << i;
        for (size_t f = 0; f < expected.fields.size(); ++f) {
            // Cells are fetched by position, not by heading, so values are still compared when
            // checkNames is false.
            EXPECT_NEAR(cmsIT8GetDataRowColDbl(handle, i, int(f) + 2), expected.rows[size_t(i)][f],
                        expected.tolerances[f])
                << "patch " << i << " field " << expected.fields[f];
        }
    }
}

std::mt19937& Random()
{
    // One engine serves all tests in the program, with a fixed seed. A full run therefore repeats
    // its values, but a test run alone or in another order draws different ones, so no expectation
    // may depend on particular numbers.
    static std::mt19937 engine(12345);
    return engine;
}

double Uniform(double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(Random());
}

// A Lab set of n random colours.
DataSetPtr RandomLabSet(int32_t n)
{
    DataSetPtr set = MakeSet(kColorLab, n);
    for (int32_t i = 0; i < n; ++i) {
        const double lab[3] = {Uniform(0, 100), Uniform(-120, 120), Uniform(-120, 120)};
        DataSetSetValues(set.get(), i, lab);
    }
    return set;
}

// XYZ_X ... LAB_B of a colorimetric set.
void AddColorimetricColumns(Expected& expected, const ColorDataSet* set)
{
    // The order of these headings must match the order in which the loop below appends its values:
    // XYZ first, then Lab.
    for (const char* field : {"XYZ_X", "XYZ_Y", "XYZ_Z", "LAB_L", "LAB_A", "LAB_B"}) expected.Add(field, kTwoDecimals);
    for (int32_t i = 0; i < set->patchCount; ++i) {
        double values[10], xyz[3], lab[3];
        DataSetGetValues(set, i, values);
        // Both triples are derived from the set's own values, whichever colorimetric space it
        // holds, so one of the two conversions may be from a space to itself.
        ASSERT_EQ(ColorConvertCIE(set->colorSpace, values, kColorXYZ, xyz), kStatusOk);
        ASSERT_EQ(ColorConvertCIE(set->colorSpace, values, kColorLab, lab), kStatusOk);
        std::vector<double>& row = expected.rows[size_t(i)];
        row.insert(row.end(), {xyz[0], xyz[1], xyz[2], lab[0], lab[1], lab[2]});
    }
}

// The set's own channel values under the given names.
void AddChannelColumns(Expected& expected, const ColorDataSet* set, const std::vector<std::string>& fields,
                       double tolerance)
{
    for (const std::string& field : fields) expected.Add(field, tolerance);
    std::vector<double> values(size_t(set->channelCount));
    for (int32_t i = 0; i < set->patchCount; ++i) {
        DataSetGetValues(set, i, values.data());
        // Values go to the end of each row, so the order in which a test calls the column helpers
        // is the column order it expects in the file.
        expected.rows[size_t(i)].insert(expected.rows[size_t(i)].end(), values.begin(), values.end());
    }
}

std::vector<std::string> SpectralFields(const char* prefix)
{
    std::vector<std::string> fields;
    // Both ends are included: (730 - 380) / 10 + 1 gives 36 names, from nm380 to nm730 for the
    // prefix "nm". That must equal the number of bands RandomSpectralSet fills.
    for (int nm = 380; nm <= 730; nm += 10) fields.push_back(prefix + std::to_string(nm));
    return fields;
}

DataSetPtr RandomSpectralSet(int32_t n)
{
    DataSetPtr set = MakeSet(kColorSpkt, n);
    for (int32_t i = 0; i < n; ++i) {
        double bands[36];
        // The range goes above 1 so that bands with a non-zero digit before the decimal point are
        // covered too.
        for (double& band : bands) band = Uniform(0, 1.2);
        DataSetSetValues(set.get(), i, bands);
    }
    return set;
}

TEST(MeasurementTextLcms, LabWithNamesAndHeaderValuesWithBlanksAndQuotes)
{
    DataSetPtr set = RandomLabSet(40);
    // Between them these names reach the branches of WrittenLabel: plain, with a blank, leading
    // digit, byte beyond ASCII with "#", double quotes, and an underscore of its own. The
    // remaining patches are compared under the label the set reports for them.
    DataSetSetPatchName(set.get(), 0, "Paper");
    DataSetSetPatchName(set.get(), 1, "Solid Black");
    DataSetSetPatchName(set.get(), 2, "1A1");
    DataSetSetPatchName(set.get(), 3, "Gr\xfcn #2");
    DataSetSetPatchName(set.get(), 4, "say \"hi\"");
    DataSetSetPatchName(set.get(), 5, "Cyan_100");
    DataSetSetPatchName(set.get(), 6, "7_");
    // Unlike bare labels, header values must keep their blanks; only double quotes change, to
    // single ones.
    DataSetSetAttribute(set.get(), "INSTRUMENTATION", "Spectro \"2\" at 45/0");
    DataSetSetAttribute(set.get(), "KELMCSEPARATION", "GCR heavy with 'max' black");
    DataSetSetAttribute(set.get(), "DCTC-ID", "a b c");
    LcmsIt8Ptr handle = LoadWithLcms(set.get());
    ASSERT_NE(handle, nullptr);
    EXPECT_STREQ(cmsIT8GetProperty(handle.get(), "INSTRUMENTATION"), "Spectro '2' at 45/0");
    EXPECT_STREQ(cmsIT8GetProperty(handle.get(), "KELMCSEPARATION"), "GCR heavy with 'max' black");
    EXPECT_STREQ(cmsIT8GetProperty(handle.get(), "DCTC-ID"), "a b c");
    // Nothing in this test sets MEASUREMENT_SOURCE or a row length, so this check and the next pin
    // what the writer supplies by itself for 40 patches.
    EXPECT_STREQ(cmsIT8GetProperty(handle.get(), "MEASUREMENT_SOURCE"),
                 "Illumination=Unknown\tObserverAngle=Unknown\tWhiteBase=Abs\tFilter=Unknown");
    EXPECT_EQ(cmsIT8GetPropertyDbl(handle.get(), "KELROWLENGTH"), 6.0);
    Expected expected;
    expected.rows.resize(40);
    AddColorimetricColumns(expected, set.get());
    ExpectTable(handle.get(), set.get(), expected, "SampleID");
    // Looked up by sample number, as profilers do.
    EXPECT_NEAR(cmsIT8GetDataDbl(handle.get(), "17", "LAB_A"), set->values[16 * 3 + 1], kTwoDecimals);
}

TEST(MeasurementTextLcms, XyzAndLChSets)
{
    // Both spaces must give the same six XYZ and Lab columns, so a set's own space does not show
    // in the headings. LCh has no columns of its own.
    for (ColorDataType space : {kColorXYZ, kColorLCh}) {
        DataSetPtr set = MakeSet(space, 25);
        for (int32_t i = 0; i < 25; ++i) {
            const double values[3] = {Uniform(0, 95), Uniform(0, 100), Uniform(0, 80)};
            DataSetSetValues(set.get(), i, values);
        }
        LcmsIt8Ptr handle = LoadWithLcms(set.get());
        ASSERT_NE(handle, nullptr);
        Expected expected;
        expected.rows.resize(25);
        AddColorimetricColumns(expected, set.get());
        ExpectTable(handle.get(), set.get(), expected, "SampleID");
    }
}

TEST(MeasurementTextLcms, CmykWithLab)
{
    DataSetPtr lab = RandomLabSet(60);
    DataSetPtr cmyk = MakeSet(kColorCMYK, 60);
    for (int32_t i = 0; i < 60; ++i) {
        const double values[4] = {Uniform(0, 100), Uniform(0, 100), Uniform(0, 100), Uniform(0, 100)};
        DataSetSetValues(cmyk.get(), i, values);
    }
    // The Lab set comes first and the CMYK set second, yet the CMYK columns are expected ahead of
    // the XYZ and Lab ones. Sample numbers and labels are checked against the Lab set.
    LcmsIt8Ptr handle = LoadWithLcms(lab.get(), cmyk.get());
    ASSERT_NE(handle, nullptr);
    Expected expected;
    expected.rows.resize(60);
    AddChannelColumns(expected, cmyk.get(), {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"}, kTwoDecimals);
    AddColorimetricColumns(expected, lab.get());
    ExpectTable(handle.get(), lab.get(), expected, "SampleID");

    // The same device values as a set of their own.
    handle = LoadWithLcms(cmyk.get());
    ASSERT_NE(handle, nullptr);
    // Written alone, the CMYK set has just its four channels: the column count in ExpectTable
    // fails if XYZ or Lab columns appear as well.
    Expected own;
    own.rows.resize(60);
    AddChannelColumns(own, cmyk.get(), {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"}, kTwoDecimals);
    ExpectTable(handle.get(), cmyk.get(), own, "SampleID");
}

TEST(MeasurementTextLcms, SpectraWithAnEmissionBlock)
{
    DataSetPtr set = RandomSpectralSet(12);
    DataSetSetAttribute(set.get(), "ILLUMINATION_NAME", "D65 daylight");
    DataSetPtr emission = RandomSpectralSet(3);
    DataSetSetPatchName(emission.get(), 0, "Lamp one");
    // release() gives up the pointer, leaving the local variable empty, so the emission set is
    // reached through set->emission from here on.
    set->emission = emission.release();
    LcmsIt8Ptr handle = LoadWithLcms(set.get());
    ASSERT_NE(handle, nullptr);
    EXPECT_STREQ(cmsIT8GetProperty(handle.get(), "ILLUMINATION_NAME"), "D65 daylight");
    EXPECT_STREQ(cmsIT8GetProperty(handle.get(), "OBSERVER_ANGLE"), "2");
    Expected expected;
    expected.rows.resize(12);
    AddChannelColumns(expected, set.get(), SpectralFields("nm"), kFourDecimals);
    ExpectTable(handle.get(), set.get(), expected, "SampleID");

    // LittleCMS takes the emission block for a second table.
    ASSERT_GE(cmsIT8TableCount(handle.get()), 2u);
    // Tables count from 0, so 1 is the second. LittleCMS adds an empty table when asked for the
    // one just past the last, which is why the count is checked first. The selection stays in the
    // handle, so the main table has to be checked before this call.
    ASSERT_EQ(cmsIT8SetTable(handle.get(), 1), 1);
    Expected emitted;
    emitted.rows.resize(3);
    AddChannelColumns(emitted, set->emission, SpectralFields("nm"), kFourDecimals);
    ExpectTable(handle.get(), set->emission, emitted, "SampleID");
}

TEST(MeasurementTextLcms, NColourAndOtherDeviceSpaces)
{
    struct SpaceCase {
        ColorDataType space;
        std::vector<std::string> fields;
        bool namesReadable;
    };
    const SpaceCase cases[] = {
        {kColor6CLR, {"6CLR_1", "6CLR_2", "6CLR_3", "6CLR_4", "6CLR_5", "6CLR_6"}, false},
        {kColorRGB, {"RGB_R", "RGB_G", "RGB_B"}, true},
        {kColorGray, {"GRAY"}, true},
        {kColorDens, {"densC", "densM", "densY", "densK"}, true},
        {kColorLabK, {"LabK_L", "LabK_a", "LabK_b", "LabK_K"}, true},
    };
    for (const SpaceCase& c : cases) {
        DataSetPtr set = MakeSet(c.space, 30);
        for (int32_t i = 0; i < 30; ++i) {
            // Ten doubles are more than the widest space in the list needs, which is six. The
            // range starts at -5 so that negative values are written and read back too.
            double values[10];
            for (double& v : values) v = Uniform(-5, 100);
            DataSetSetValues(set.get(), i, values);
        }
        LcmsIt8Ptr handle = LoadWithLcms(set.get());
        ASSERT_NE(handle, nullptr) << c.fields[0];
        Expected expected;
        expected.rows.resize(30);
        expected.checkNames = c.namesReadable;
        AddChannelColumns(expected, set.get(), c.fields, kTwoDecimals);
        ExpectTable(handle.get(), set.get(), expected, "SampleID");
    }
}

TEST(MeasurementTextLcms, ExtraColumns)
{
    DataSetPtr set = RandomLabSet(20);
    Expected expected;
    expected.rows.resize(20);
    for (const char* name : {"Density C", "dE 2000", "Weight"}) {
        ASSERT_EQ(DataSetAddExtraColumn(set.get(), name), kStatusOk);
        // Taken anew after each added column, because it refers to the newest entry of an array
        // that the next addition may move.
        ExtraColumn& column = set->extraColumns[set->extraColumnCount - 1];
        for (int32_t i = 0; i < 20; ++i) {
            column.values[size_t(i)] = Uniform(-3, 300);
            expected.rows[size_t(i)].push_back(column.values[size_t(i)]);
        }
        std::string field = name;
        for (char& c : field) c = c == ' ' ? '_' : c;
        // Only the extra columns are expected, although the set is Lab: the column count in
        // ExpectTable would fail if XYZ and Lab columns were written beside them.
        expected.Add(field, kTwoDecimals);
    }
    LcmsIt8Ptr handle = LoadWithLcms(set.get());
    ASSERT_NE(handle, nullptr);
    ExpectTable(handle.get(), set.get(), expected, "SampleID");
}

TEST(MeasurementTextLcms, StandardFormOfTheIsoChart)
{
    DataSetPtr set = RandomLabSet(928);
    DataSetSetRowLength(set.get(), 38);
    DataSetSetAttribute(set.get(), "FORMAT", "IS12642");
    LcmsIt8Ptr handle = LoadWithLcms(set.get());
    ASSERT_NE(handle, nullptr);
    EXPECT_STREQ(cmsIT8GetSheetType(handle.get()), "IS12642");
    EXPECT_STREQ(cmsIT8GetProperty(handle.get(), "DESCRIPTOR"), "Output Characterisation");
    Expected expected;
    expected.rows.resize(928);
    for (const char* field : {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"}) expected.Add(field, kTwoDecimals);
    for (int32_t i = 0; i < 928; ++i) {
        double cmyk[4];
        // The set holds no device values, so the CMYK columns are expected from the chart table,
        // whose patches are numbered from 1 while rows start at 0.
        ASSERT_TRUE(ChartTableCmyk(kChartTableIso12642, i + 1, cmyk));
        // assign replaces the whole row, so this must run before AddColorimetricColumns appends
        // the XYZ and Lab values.
        expected.rows[size_t(i)].assign(cmyk, cmyk + 4);
    }
    AddColorimetricColumns(expected, set.get());
    // With this FORMAT the first heading is SAMPLE_ID, where the other tests expect SampleID.
    ExpectTable(handle.get(), set.get(), expected, "SAMPLE_ID");
}

}  // namespace
