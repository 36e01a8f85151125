// Loading measurement text from files and memory ranges, and the device data
// of a text tried space by space.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/colordata/MeasurementReaderTestSupport.h"
#include "foundation/Streams/FileStream.h"
#include "support/TempFolder.h"

namespace {

using namespace measurement_reader_test;

// CMYK device values beside measured Lab values, 330 rows of 22 per row.
std::string CmykLabText()
{
    std::string text = "KELROWLENGTH 22\r\nBEGIN_DATA_FORMAT\r\nSampleID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B"
                       "\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n";
    // The C value is i % 100, so it identifies the source row within each hundred: row index 287
    // carries 87. The other columns are the same in every row.
    for (int i = 0; i < 330; ++i)
        text += std::to_string(i + 1) + " " + std::to_string(i % 100) + " 10 20 30 50 1 2\r\n";
    return text + "END_DATA\r\n";
}

struct FileLoaded {
    StatusCode status;
    DataSetPtr set;
};

// The result owns the set, so a check that fails early still frees it. The status is returned
// untouched for the failure cases.
FileLoaded LoadFile(const FileSpec& spec, ColorDataType wanted)
{
    ColorDataSet* set = nullptr;
    const StatusCode status = DataSetLoadFile(&spec, wanted, true, false, &set);
    return {status, DataSetPtr(set)};
}

TEST(MeasurementFileLoading, FilesAndMemoryRangesReadAlike)
{
    TempFolder folder;
    std::string bytes = CmykLabText();
    FileSpec path;
    ASSERT_EQ(PathSet(&path, folder.Write("chart.txt", bytes).c_str()), kStatusOk);
    FileSpec memory;
    MemFileInitMemory(bytes.data(), uint32_t(bytes.size()), &memory);

    // Both references go through the same checks, so a difference between reading a file and
    // reading a memory range fails in one of the two passes.
    for (const FileSpec* spec : {&path, &memory}) {
        // The post-read rules apply: the 330 chart becomes the 288 layout.
        const FileLoaded lab = LoadFile(*spec, 0);
        // With 0 as the wanted space the measured Lab values are chosen although the CMYK columns
        // come first in the text; the device values must be asked for by name.
        ASSERT_EQ(lab.status, kStatusOk);
        EXPECT_EQ(lab.set->colorSpace, kColorLab);
        EXPECT_EQ(lab.set->patchCount, 288);
        const FileLoaded cmyk = LoadFile(*spec, kColorCMYK);
        ASSERT_EQ(cmyk.status, kStatusOk);
        EXPECT_EQ(cmyk.set->colorSpace, kColorCMYK);
        // The last of the 288 patches still has the C value of row index 287, 287 % 100 = 87.
        EXPECT_EQ(ValuesOf(cmyk.set.get(), 287)[0], 87);
    }

    FileSpec missing;
    PathSet(&missing, folder.File("missing.txt").c_str());
    EXPECT_EQ(LoadFile(missing, 0).status, kStatusFileCannotOpen);
    ColorDataSet* set = nullptr;
    EXPECT_EQ(DataSetLoadFile(nullptr, 0, true, false, &set), kStatusIllegalArgument);

    // An open stream is read from its start.
    FILE* stream = nullptr;
    ASSERT_EQ(FileOpen(path.Path(), kFileModeRead, &stream), kStatusOk);
    // Moves the position one byte on, so a reader that did not go back would meet "ELROWLENGTH" as
    // the first word.
    std::fgetc(stream);
    // The text has no XYZ columns, so this also needs the Lab values converted. The stream stays
    // open and is closed here by the caller.
    EXPECT_EQ(DataSetReadStream(stream, kColorXYZ, false, false, &set), kStatusOk);
    std::fclose(stream);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->colorSpace, kColorXYZ);
    EXPECT_EQ(set->patchCount, 288);
    DataSetFree(set);
}

// A key of 0 takes the first device space the text holds, while a key that names a space accepts
// that space only.
TEST(MeasurementFileLoading, DeviceTextTriesTheDeviceSpacesInOrder)
{
    const std::string text = CmykLabText();
    ColorDataSet* set = nullptr;
    ASSERT_EQ(DataSetParseDeviceText(text.data(), text.size(), 0, true, false, &set), kStatusOk);
    EXPECT_EQ(set->colorSpace, kColorCMYK);
    DataSetFree(set);
    EXPECT_EQ(DataSetParseDeviceText(text.data(), text.size(), kColorRGB, true, false, &set),
              kStatusIllegalColorType);
    // The pointer still held the address of the set freed above, so null shows that the failed
    // call cleared it.
    EXPECT_EQ(set, nullptr);

    // RGB is found after CMYK when the key asks for it.
    const std::string both = TextOf({"BEGIN_DATA_FORMAT", "CMYK_C CMYK_M CMYK_Y CMYK_K RGB_R RGB_G RGB_B",
                                     "END_DATA_FORMAT", "BEGIN_DATA", "1 2 3 4 5 6 7", "END_DATA"});
    ASSERT_EQ(DataSetParseDeviceText(both.data(), both.size(), kColorRGB, true, false, &set), kStatusOk);
    EXPECT_EQ(set->colorSpace, kColorRGB);
    // The RGB columns are the fifth to seventh of the row 1 2 3 4 5 6 7, so CMYK values read by
    // mistake would show.
    EXPECT_EQ(ValuesOf(set, 0), (std::vector<double>{5, 6, 7}));
    DataSetFree(set);

    // Colorimetric data only are no device data.
    const std::string lab = TextOf({"BEGIN_DATA_FORMAT", "LAB_L LAB_A LAB_B", "END_DATA_FORMAT", "BEGIN_DATA",
                                    "50 1 2", "END_DATA"});
    // Lab values are not converted to a device space to satisfy the call, even though a key of 0
    // names no particular one.
    EXPECT_EQ(DataSetParseDeviceText(lab.data(), lab.size(), 0, true, false, &set), kStatusIllegalColorType);
}

}  // namespace
