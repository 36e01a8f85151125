// Published measurement files that no one here wrote (characterisation data
// of icc-profiles-free, chart and target files of argyll-ref and colord-data),
// read by the program and by LittleCMS 2's CGATS reader: both must find the
// same patches, values, sample numbers, names and header keys. Standard charts
// among them are recognised when read as positional files. Tests skip when the
// packages are not installed.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/colordata/MeasurementReaderTestSupport.h"
#include "tests/colordata/MeasurementTextTestSupport.h"
#include "colordata/Charts/ChartReferences.h"
#include "colordata/Charts/DataSetLayout.h"
#include "colordata/MeasurementText/MeasurementReaderTables.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "foundation/System/Memory.h"

namespace {

using namespace measurement_reader_test;

struct PeerIt8Closer {
    void operator()(cmsHANDLE handle) const { cmsIT8Free(handle); }
};
using PeerIt8Ptr = std::unique_ptr<void, PeerIt8Closer>;

std::vector<std::string> PeerFiles()
{
    std::vector<std::string> files;
    const struct {
        const char* folder;
        std::vector<std::string> extensions;
    } places[] = {
        {"/usr/share/color/icc", {".ti3"}},
        {"/usr/share/color/argyll/ref", {".ti1", ".ti2", ".ti3", ".cie"}},
        {"/usr/share/colord/ti1", {".ti1"}},
    };
    for (const auto& place : places) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(place.folder, error)) {
            const std::string extension = entry.path().extension().string();
            if (std::find(place.extensions.begin(), place.extensions.end(), extension) != place.extensions.end())
                files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct Group {
    ColorDataType space;
    std::vector<const char*> fields;
};
const Group kComparedGroups[] = {
    {kColorLab, {"LAB_L", "LAB_A", "LAB_B"}},
    {kColorXYZ, {"XYZ_X", "XYZ_Y", "XYZ_Z"}},
    {kColorCMYK, {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"}},
    {kColorRGB, {"RGB_R", "RGB_G", "RGB_B"}},
};

class PeerFile {
public:
    explicit PeerFile(const std::string& path) : path_(path), bytes_(FileBytes(path))
    {
        it8_.reset(cmsIT8LoadFromMem(nullptr, bytes_.data(), cmsUInt32Number(bytes_.size())));
        if (it8_ == nullptr) return;
        char** names = nullptr;
        const int count = cmsIT8EnumDataFormat(it8_.get(), &names);
        for (int i = 0; i < count; ++i) fields_.emplace_back(names[i]);
    }

    bool Loaded() const { return it8_ != nullptr; }
    const std::string& Bytes() const { return bytes_; }
    int Sets() const { return int(cmsIT8GetPropertyDbl(it8_.get(), "NUMBER_OF_SETS")); }
    int Column(const char* field) const
    {
        const auto found = std::find(fields_.begin(), fields_.end(), field);
        return found == fields_.end() ? -1 : int(found - fields_.begin());
    }
    double Value(int row, int column) const { return cmsIT8GetDataRowColDbl(it8_.get(), row, column); }
    std::string Text(int row, int column) const
    {
        const char* text = cmsIT8GetDataRowCol(it8_.get(), row, column);
        return text != nullptr ? text : "";
    }
    const char* Property(const char* key) const { return cmsIT8GetProperty(it8_.get(), key); }
    std::string SheetType() const { return cmsIT8GetSheetType(it8_.get()); }
    cmsHANDLE Handle() const { return it8_.get(); }

private:
    std::string path_;
    std::string bytes_;
    PeerIt8Ptr it8_;
    std::vector<std::string> fields_;
};

void CompareGroup(const PeerFile& peer, const Group& group, const std::string& path)
{
    std::vector<int> columns;
    for (const char* field : group.fields) columns.push_back(peer.Column(field));
    if (std::find(columns.begin(), columns.end(), -1) != columns.end()) return;
    SCOPED_TRACE(path + " as " + group.fields[0]);
    // ArgyllCMS's files hold RGB in percent, which the program reads on its
    // scale of 255, unless a value lies beyond 100 (no percent).
    std::string sheet = peer.SheetType();
    sheet.erase(sheet.find_last_not_of(" \t") + 1);  // LittleCMS keeps the blanks after it
    double largest = 0;
    for (int row = 0; row < peer.Sets(); ++row)
        for (int column : columns) largest = std::max(largest, peer.Value(row, column));
    const bool percent = group.space == kColorRGB && (sheet == "CTI1" || sheet == "CTI2" || sheet == "CTI3") &&
                         largest <= 100;
    const double scale = percent ? 255.0 / 100.0 : 1.0;
    const ParseResult ours = Parse(peer.Bytes(), group.space);
    ASSERT_EQ(ours.status, kStatusOk);
    ASSERT_EQ(ours.set->colorSpace, group.space);
    ASSERT_EQ(ours.set->patchCount, peer.Sets());
    for (int row = 0; row < peer.Sets(); ++row) {
        const std::vector<double> values = ValuesOf(ours.set.get(), row);
        for (size_t c = 0; c < columns.size(); ++c) {
            const double theirs = peer.Value(row, columns[c]) * scale;
            ASSERT_NEAR(values[c], theirs, 1e-9 * std::max(1.0, std::fabs(theirs))) << "row " << row;
        }
    }
}

void ComparePatchRecords(const PeerFile& peer, const std::string& path)
{
    SCOPED_TRACE(path);
    const ParseResult ours = Parse(peer.Bytes());
    ASSERT_EQ(ours.status, kStatusOk);
    ASSERT_EQ(ours.set->patchCount, peer.Sets());
    const int idColumn = peer.Column("SAMPLE_ID");
    const int locColumn = peer.Column("SAMPLE_LOC");
    for (int row = 0; row < peer.Sets(); ++row) {
        if (idColumn >= 0) {
            const std::string id = peer.Text(row, idColumn);
            const int expected = std::isdigit(static_cast<unsigned char>(id[0])) ? std::atoi(id.c_str()) : row + 1;
            ASSERT_EQ(ours.set->patches[row].sampleNumber, expected) << "row " << row;
        }
        if (locColumn >= 0) {
            std::string name = peer.Text(row, locColumn);
            std::replace(name.begin(), name.end(), '_', ' ');
            ASSERT_EQ(PatchName(ours.set.get(), row), name) << "row " << row;
        }
    }
    // Every header key the file has, and none it lacks.
    for (const char* key : kMeasurementHeaderKeys) {
        const char* theirs = peer.Property(key);
        EXPECT_EQ(Attribute(ours.set.get(), key), theirs != nullptr ? theirs : "(absent)") << key;
    }
}

TEST(MeasurementTextPeerFiles, ReadLikeLittleCms)
{
    const std::vector<std::string> files = PeerFiles();
    if (files.empty()) GTEST_SKIP() << "icc-profiles-free, argyll-ref and colord-data are not installed";
    int compared = 0;
    for (const std::string& path : files) {
        const PeerFile peer(path);
        if (!peer.Loaded()) {
            // LittleCMS refuses a few files whose NUMBER_OF_FIELDS does not
            // count the fields listed; they must still be read.
            EXPECT_EQ(Parse(peer.Bytes()).status, kStatusOk) << path;
            continue;
        }
        ComparePatchRecords(peer, path);
        for (const Group& group : kComparedGroups) CompareGroup(peer, group, path);
        ++compared;
    }
    EXPECT_GT(compared, 0);
    RecordProperty("FilesCompared", compared);
}

// A standard chart file read as a positional file (as strip readers write
// them, with a row length) is recognised by its device values.
ParseResult ReadPositional(const std::string& path, int rowLength)
{
    const std::string bytes = FileBytes(path);
    if (bytes.empty()) return {kStatusFileNotFound, nullptr};
    return Parse("KELROWLENGTH " + std::to_string(rowLength) + "\r\n" + bytes, kColorXYZ);
}

TEST(MeasurementTextPeerFiles, RecognisesTheIso12642Chart)
{
    const std::string path = "/usr/share/color/icc/TR002.ti3";
    const ParseResult positional = ReadPositional(path, 38);
    if (positional.status == kStatusFileNotFound) GTEST_SKIP() << path << " is not installed";
    ASSERT_EQ(positional.status, kStatusOk);
    EXPECT_EQ(Attribute(positional.set.get(), "FORMAT"), "KELO_IS12642");
    EXPECT_EQ(positional.set->patches[927].sampleNumber, 928);

    // As published (not positional) the file keeps its own sample numbers
    // and takes the chart's labels from its layout.
    const ParseResult plain = Parse(FileBytes(path));
    ASSERT_EQ(plain.status, kStatusOk);
    EXPECT_EQ(Attribute(plain.set.get(), "FORMAT"), "(absent)");
    char label[32];
    EXPECT_STREQ(DataSetGetPatchLabel(plain.set.get(), 182, label, sizeof label), "1A1");
}

TEST(MeasurementTextPeerFiles, RecognisesTheEci2002RandomChart)
{
    const std::string path = "/usr/share/color/argyll/ref/ECI2002R.ti2";
    const ParseResult positional = ReadPositional(path, 33);
    if (positional.status == kStatusFileNotFound) GTEST_SKIP() << path << " is not installed";
    ASSERT_EQ(positional.status, kStatusOk);
    EXPECT_EQ(Attribute(positional.set.get(), "FORMAT"), "KELO_ECI2002");
    // The standard sample numbers come from the chart and equal the file's.
    const PeerFile peer(path);
    const int idColumn = peer.Column("SAMPLE_ID");
    for (int row = 0; row < 1485; ++row)
        ASSERT_EQ(positional.set->patches[row].sampleNumber, std::atoi(peer.Text(row, idColumn).c_str()));

    // One device value off by more than the tolerance and the chart is not
    // recognised.
    std::string changed = "KELROWLENGTH 33\r\n" + FileBytes(path);
    const size_t firstRow = changed.find("810\t\"A1\"\t10\t20\t20\t20");
    ASSERT_NE(firstRow, std::string::npos);
    changed.replace(firstRow, 20, "810\t\"A1\"\t10\t20\t20\t21");
    const ParseResult unrecognised = Parse(changed, kColorXYZ);
    ASSERT_EQ(unrecognised.status, kStatusOk);
    EXPECT_EQ(Attribute(unrecognised.set.get(), "FORMAT"), "(absent)");
    EXPECT_EQ(unrecognised.set->patches[0].sampleNumber, 810);
}

}  // namespace

// A published file saved and read again keeps its identifier line and every
// header keyword with its value, for this program and for LittleCMS.
TEST(MeasurementTextPeerFiles, SavedFilesKeepTheirHeader)
{
    int saved = 0;
    for (const char* path : {"/usr/share/color/icc/FOGRA39L.ti3", "/usr/share/color/icc/TR002.ti3"}) {
        const PeerFile original(path);
        if (!original.Loaded()) continue;
        SCOPED_TRACE(path);
        // Saved as a document saves it: the colours and the device values.
        const ParseResult read = Parse(original.Bytes());
        ASSERT_EQ(read.status, kStatusOk);
        ColorDataSet* device = nullptr;
        ASSERT_EQ(DataSetParseDeviceText(original.Bytes().data(), original.Bytes().size(), 0, true, false, &device),
                  kStatusOk);
        const DataSetPtr deviceSet(device);
        const std::string text = SavedText(read.set.get(), device);
        ASSERT_FALSE(text.empty());

        const ParseResult again = Parse(text);
        ASSERT_EQ(again.status, kStatusOk);
        PeerIt8Ptr theirs(cmsIT8LoadFromMem(nullptr, text.data(), cmsUInt32Number(text.size())));
        ASSERT_NE(theirs, nullptr) << text.substr(0, 2000);
        EXPECT_STREQ(cmsIT8GetSheetType(theirs.get()), "CTI3");

        char** keys = nullptr;
        const int count = cmsIT8EnumProperties(original.Handle(), &keys);
        int compared = 0;
        for (int k = 0; k < count; ++k) {
            const std::string key = keys[k];
            // The writer counts its own fields and sets.
            if (key == "NUMBER_OF_FIELDS" || key == "NUMBER_OF_SETS") continue;
            const std::string value = original.Property(key.c_str());
            EXPECT_EQ(Attribute(again.set.get(), key.c_str()), value) << key;
            const char* lcms = cmsIT8GetProperty(theirs.get(), key.c_str());
            EXPECT_EQ(lcms != nullptr ? lcms : "(absent)", value) << key;
            ++compared;
        }
        EXPECT_GE(compared, 5);

        // The sample IDs stay in a column of the same name.
        const int ours = cmsIT8FindDataFormat(theirs.get(), "SAMPLE_ID");
        ASSERT_GE(ours, 0);
        for (int row = 0; row < original.Sets(); ++row) {
            const char* id = cmsIT8GetDataRowCol(theirs.get(), row, ours);
            ASSERT_EQ(id != nullptr ? id : "", original.Text(row, original.Column("SAMPLE_ID"))) << "row " << row;
        }
        ++saved;
    }
    if (saved == 0) GTEST_SKIP() << "icc-profiles-free is not installed";
}

// colord's CIE test colours (5 nm from 360 nm, SPEC_ columns, text sample IDs)
// saved: LittleCMS finds the IDs, the 36 bands (named as the file names them)
// with the values of the file at their wavelengths, and spectral keywords
// that describe the bands written.
TEST(MeasurementTextPeerFiles, SavedSpectraKeepTheirIdsAndBands)
{
    const PeerFile original("/usr/share/colord/ref/CIE-TCS.sp");
    if (!original.Loaded()) GTEST_SKIP() << "colord-data is not installed";
    const ParseResult read = Parse(original.Bytes());
    ASSERT_EQ(read.status, kStatusOk);
    const std::string text = SavedText(read.set.get());
    ASSERT_FALSE(text.empty());

    PeerIt8Ptr theirs(cmsIT8LoadFromMem(nullptr, text.data(), cmsUInt32Number(text.size())));
    ASSERT_NE(theirs, nullptr) << text.substr(0, 2000);
    EXPECT_STREQ(cmsIT8GetSheetType(theirs.get()), "SPECT");
    EXPECT_STREQ(cmsIT8GetProperty(theirs.get(), "SPECTRAL_BANDS"), "36");
    EXPECT_STREQ(cmsIT8GetProperty(theirs.get(), "SPECTRAL_START_NM"), "380");
    EXPECT_STREQ(cmsIT8GetProperty(theirs.get(), "SPECTRAL_END_NM"), "730");
    EXPECT_STREQ(cmsIT8GetProperty(theirs.get(), "SPECTRAL_NORM"), "1");
    const int id = cmsIT8FindDataFormat(theirs.get(), "SAMPLE_ID");
    ASSERT_GE(id, 0);
    for (int row = 0; row < 15; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_STREQ(cmsIT8GetDataRowCol(theirs.get(), row, id), original.Text(row, 0).c_str());
        for (int nm : {380, 385, 390, 550, 730}) {
            const std::string field = "SPEC_" + std::to_string(nm), theirField = field;
            const int column = cmsIT8FindDataFormat(theirs.get(), field.c_str());
            if (nm % 10 != 0) {
                EXPECT_LT(column, 0) << field;
                continue;
            }
            ASSERT_GE(column, 0) << field;
            EXPECT_NEAR(cmsIT8GetDataRowColDbl(theirs.get(), row, column),
                        original.Value(row, original.Column(theirField.c_str())), 5e-5)
                << field;
        }
    }
    const ParseResult again = Parse(text);
    ASSERT_EQ(again.status, kStatusOk);
    EXPECT_EQ(PatchName(again.set.get(), 8), "TCS09");
}
