// Patch names that spell keywords of the measurement text or need quoting,
// in a published characterisation file: saved, opened again by this program
// with the same names and values, and read by LittleCMS 2 with the labels we
// wrote. Skips when the file is not installed.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <iterator>
#include <memory>
#include <string>

#include "tests/colordata/MeasurementReaderTestSupport.h"
#include "tests/colordata/MeasurementTextTestSupport.h"
#include "tests/support/TempFolder.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"

namespace {

using namespace measurement_reader_test;

struct KeywordIt8Closer {
    void operator()(cmsHANDLE handle) const { cmsIT8Free(handle); }
};
using KeywordIt8Ptr = std::unique_ptr<void, KeywordIt8Closer>;

// A published file whose patches are renamed to every keyword of the format
// and to names that need quoting is saved, opened again with the same names
// and values, and read by LittleCMS with the labels we wrote.
TEST(MeasurementTextKeywordNames, RenamedPatchesSurviveASaveAndAreReadByLittleCms)
{
    const std::string path = "/usr/share/color/icc/FOGRA39L.ti3";
    const ParseResult source = Parse(FileBytes(path), kColorLab);
    if (source.status != kStatusOk && FileBytes(path).empty()) GTEST_SKIP() << path << " is not installed";
    ASSERT_EQ(source.status, kStatusOk);
    const char* const names[] = {
        "end data",        "END_DATA",        "End_Data_Format", "BEGIN DATA",     "begin_data_format",
        "NUMBER_OF_FIELDS", "number of sets", "KEYWORD",         "\"END_DATA\"",  "say \"hi\"",
        "tab\tname",       "#hash",          "A#1",             "12 leading",     "-3",
        "Gr\xc3\xbcn",     "\xe9t\xe9",      "$INCLUDE",        ".include",       "Originator",
        "BEGIN_DATA_EMISSION", "KELROWLENGTH", "plain",
    };
    const int32_t count = source.set->patchCount;
    for (int32_t i = 0; i < count; ++i)
        ASSERT_EQ(DataSetSetPatchName(source.set.get(), i, names[size_t(i) % std::size(names)]), kStatusOk);

    TempFolder folder;
    const std::string saved = folder.File("renamed.ti3");
    ASSERT_EQ(DataSetSaveFile(source.set.get(), nullptr, saved.c_str()), kStatusOk);

    // A double quote is saved as a single one, which every reader takes, and
    // a name in Windows-1252 in UTF-8.
    const auto savedName = [&names](int32_t i) {
        std::string name = names[size_t(i) % std::size(names)];
        for (char& c : name) c = c == '"' ? '\'' : c;
        return InUtf8(name);
    };
    // Our reader: every name comes back as it was saved.
    const ParseResult back = Parse(FileBytes(saved), kColorLab);
    ASSERT_EQ(back.status, kStatusOk);
    ASSERT_EQ(back.set->patchCount, count);
    for (int32_t i = 0; i < count; ++i) {
        const std::string expected = savedName(i);
        ASSERT_EQ(PatchName(back.set.get(), i), expected) << "patch " << i;
        ASSERT_EQ(ValuesOf(back.set.get(), i), ValuesOf(source.set.get(), i)) << "patch " << i;
    }

    KeywordIt8Ptr it8(cmsIT8LoadFromFile(nullptr, saved.c_str()));
    ASSERT_NE(it8, nullptr);
    ASSERT_EQ(int(cmsIT8GetPropertyDbl(it8.get(), "NUMBER_OF_SETS")), count);
    const int nameColumn = cmsIT8FindDataFormat(it8.get(), "SAMPLE_NAME");
    const int lightnessColumn = cmsIT8FindDataFormat(it8.get(), "LAB_L");
    ASSERT_GE(nameColumn, 0);
    ASSERT_GE(lightnessColumn, 0);
    // LittleCMS: each of these names needs quoting and is read as saved.
    for (int32_t i = 0; i < count; ++i) {
        const std::string expected = savedName(i);
        const char* label = cmsIT8GetDataRowCol(it8.get(), i, nameColumn);
        ASSERT_EQ(std::string(label != nullptr ? label : "(null)"), expected) << "patch " << i;
        ASSERT_NEAR(cmsIT8GetDataRowColDbl(it8.get(), i, lightnessColumn), ValuesOf(source.set.get(), i)[0], 0.005)
            << "patch " << i;
    }
}

}  // namespace
