// Colour documents and their files: published measurement files open with
// the values the reader gives and the device values as second set, a saved
// document reads back in LittleCMS 2, every save and export writes through a
// temporary file so that a failure (a file-size limit midway, a missing
// component, a failing writer) leaves the old file byte for byte, and the
// imports ask the scripted file dialog.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "tests/colordata/DataSetTestSupport.h"
#include "tests/colordata/DocumentTestSupport.h"
#include "colordata/Documents/ColorDocument.h"
#include "colordata/MeasurementText/CxfExchange.h"
#include "colordata/DataSet/DataSetChooseAndLoad.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "foundation/Files/AtomicFile.h"
#include "foundation/Objects/ComponentManager.h"
#include "foundation/System/StatusDetail.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

namespace {

using namespace document_test;

struct Releaser {
    void operator()(THandleColor* document) const { document->Release(); }
};
template <class T>
using DocPtr = std::unique_ptr<T, Releaser>;

FileSpec SpecOf(const std::string& path)
{
    FileSpec spec;
    PathSet(&spec, path.c_str());
    return spec;
}

DocPtr<THandleTC> DocumentOf(DataSetPtr set, const std::string& path = "")
{
    DocPtr<THandleTC> document(new THandleTC);
    document->SetDataSet(set.release());
    if (!path.empty()) {
        const FileSpec spec = SpecOf(path);
        document->SetPath(&spec);
    }
    return document;
}

// A chart of n Lab patches with distinct values.
DataSetPtr LabChart(int32_t n, int32_t rowLength = 0)
{
    DataSetPtr set = MakeSet(kColorLab, n, rowLength);
    for (int32_t i = 0; i < n; ++i) {
        const double values[3] = {i % 100 + 0.25, i % 37 - 18.5, i % 23 - 11.0};
        DataSetSetValues(set.get(), i, values);
    }
    return set;
}

void ExpectSameValues(const ColorDataSet* a, const ColorDataSet* b)
{
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(a->colorSpace, b->colorSpace);
    ASSERT_EQ(a->patchCount, b->patchCount);
    for (int32_t i = 0; i < a->patchCount * a->channelCount; ++i) ASSERT_EQ(a->values[i], b->values[i]) << i;
}

std::vector<std::string> PublishedFiles()
{
    std::vector<std::string> files;
    std::error_code error;
    for (const char* folder : {"/usr/share/color/icc", "/usr/share/color/argyll/ref"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().extension() == ".ti3") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct It8Closer {
    void operator()(cmsHANDLE handle) const { cmsIT8Free(handle); }
};

TEST(ColorDocumentFiles, PublishedFilesOpenSaveAndReadBackInLittleCms)
{
    const std::vector<std::string> files = PublishedFiles();
    if (files.empty()) GTEST_SKIP() << "no published measurement files installed";
    TempFolder folder;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const FileSpec spec = SpecOf(file);
        DocPtr<THandleTC> document(THandleTC::OpenFile(&spec));
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->IsModified(), 0);

        ColorDataSet* raw = nullptr;
        ASSERT_EQ(DataSetLoadAnyFile(file.c_str(), kColorLab, true, false, &raw), kStatusOk);
        DataSetPtr expected(raw);
        ExpectSameValues(document->GetDataSet(), expected.get());
        ColorDataSet* rawDevice = nullptr;
        ASSERT_EQ(DataSetLoadDeviceFile(file.c_str(), 0, true, false, &rawDevice), kStatusOk);
        DataSetPtr device(rawDevice);
        EXPECT_EQ(device->colorSpace, kColorCMYK);
        ExpectSameValues(document->GetSecondDataSet(), device.get());

        const std::string saved = folder.File("saved.txt");
        const FileSpec target = SpecOf(saved);
        document->SetModified(1);
        ASSERT_EQ(document->SaveAs(&target), kStatusOk);
        EXPECT_EQ(document->IsModified(), 0);

        // LittleCMS 2.14 takes the first line for the sheet type and fails
        // when that line holds an empty text (ORIGINATOR ""), which the file
        // may rightly hold; it then gets a sheet type line of its own.
        std::string bytes = folder.Read("saved.txt");
        const std::string firstLine = bytes.substr(0, bytes.find('\r'));
        if (firstLine.find("\"\"") != std::string::npos) bytes = "CGATS.17\r\n" + bytes;
        std::unique_ptr<void, It8Closer> it8(cmsIT8LoadFromMem(nullptr, bytes.data(), cmsUInt32Number(bytes.size())));
        ASSERT_NE(it8, nullptr);
        const ColorDataSet* set = document->GetDataSet();
        ASSERT_EQ(cmsIT8GetPropertyDbl(it8.get(), "NUMBER_OF_SETS"), set->patchCount);
        char** names = nullptr;
        const int fieldCount = cmsIT8EnumDataFormat(it8.get(), &names);
        auto column = [&](const char* field) {
            for (int f = 0; f < fieldCount; ++f)
                if (std::string(names[f]) == field) return f;
            return -1;
        };
        const int labColumn = column("LAB_L");
        const int cmykColumn = column("CMYK_C");
        ASSERT_GE(labColumn, 0);
        ASSERT_GE(cmykColumn, 0);
        for (int32_t i = 0; i < set->patchCount; ++i) {
            for (int c = 0; c < 3; ++c) {
                ASSERT_NEAR(cmsIT8GetDataRowColDbl(it8.get(), i, labColumn + c), set->values[i * 3 + c], 0.005 + 1e-9)
                    << i;
            }
            for (int c = 0; c < 4; ++c) {
                ASSERT_NEAR(cmsIT8GetDataRowColDbl(it8.get(), i, cmykColumn + c),
                            document->GetSecondDataSet()->values[i * 4 + c], 0.005 + 1e-9)
                    << i;
            }
        }
    }
}

// A chart whose colours were converted to device values of another kind (its
// CMYK chart shown as RGB or CMY, an RGB chart separated) keeps the device
// values it was printed with: the save writes both, and the document read
// back has both, patch for patch. A file of device values alone opens with
// none beside them.
TEST(ColorDocumentFiles, DeviceValuesBesideColoursOfAnotherDeviceKindReadBack)
{
    const auto filled = [](ColorDataType space, int32_t n, double offset) {
        DataSetPtr set = MakeSet(space, n);
        std::vector<double> values(size_t(set->channelCount));
        for (int32_t i = 0; i < n; ++i) {
            for (size_t c = 0; c < values.size(); ++c)
                values[c] = ColorGetChannelMin(space, int16_t(c)) + offset + 7.25 * double(i) + 3.5 * double(c);
            DataSetSetValues(set.get(), i, values.data());
        }
        return set;
    };
    const struct Case {
        ColorDataType colours, device;
    } cases[] = {
        {kColorRGB, kColorCMYK}, {kColorCMY, kColorCMYK}, {kColorCMYK, kColorRGB},
        {kColor6CLR, kColorCMYK}, {kColorRGB, kColorCMY},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        char names[2][8] = {};
        ColorTagToText(c.colours, names[0]);
        ColorTagToText(c.device, names[1]);
        SCOPED_TRACE(std::string(names[0]) + " beside " + names[1]);
        const int32_t n = 6;
        DataSetPtr colours = filled(c.colours, n, 1.5), device = filled(c.device, n, 2.25);
        DocPtr<THandleTC> document = DocumentOf(DataSetPtr(DataSetClone(colours.get())));
        document->SetSecondDataSet(DataSetClone(device.get()));
        const FileSpec target = SpecOf(folder.File("both.txt"));
        ASSERT_EQ(document->SaveAs(&target), kStatusOk);
        DocPtr<THandleTC> read(THandleTC::OpenFile(&target));
        ASSERT_NE(read, nullptr);
        ExpectSameValues(read->GetDataSet(), colours.get());
        ExpectSameValues(read->GetSecondDataSet(), device.get());
    }
    const FileSpec alone = SpecOf(folder.File("alone.txt"));
    ASSERT_EQ(DataSetSaveFile(filled(kColorRGB, 4, 1.5).get(), nullptr, alone.Path()), kStatusOk);
    DocPtr<THandleTC> read(THandleTC::OpenFile(&alone));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetColorDataType(), kColorRGB);
    EXPECT_EQ(read->GetSecondDataSet(), nullptr);
}

TEST(ColorDocumentFiles, LoadingKeepsTheCxfModeAndReplacesTheDeviceSet)
{
    TempFolder folder;
    const std::string path = folder.File("lab.txt");
    DataSetPtr lab = LabChart(6);
    ASSERT_EQ(DataSetSaveFile(lab.get(), nullptr, path.c_str()), kStatusOk);
    DocPtr<THandleTC> document = DocumentOf(LabChart(3));
    document->SetSecondDataSet(MakeSet(kColorCMYK, 3).release());
    document->SetModified(1);
    CxfSetMode(7);
    const FileSpec spec = SpecOf(path);
    ASSERT_EQ(document->SetPathAndLoad(&spec), kStatusOk);
    EXPECT_EQ(CxfGetMode(), 7);
    CxfSetMode(0);
    EXPECT_EQ(document->GetCount(), 6);
    EXPECT_EQ(document->GetSecondDataSet(), nullptr);  // the file has no device values
    EXPECT_EQ(document->IsModified(), 0);

    const FileSpec missing = SpecOf(folder.File("missing.txt"));
    EXPECT_EQ(THandleTC::OpenFile(&missing), nullptr);
}

// Every way of writing a document, each made to fail midway by a file-size
// limit; the old target must survive byte for byte with no temporary file
// left, the system's reason is noted with the file, and a successful run
// afterwards must write it.
TEST(ColorDocumentFiles, FailedSavesAndExportsLeaveTheOldFile)
{
    FakeImageScope images;
    ProductNameScope product("Vantaris");
    struct Writer {
        const char* name;
        std::function<StatusCode(THandleTC*, const FileSpec*)> run;
    };
    const Writer writers[] = {
        {"save", [](THandleTC* d, const FileSpec*) { return d->Save(); }},
        {"save as", [](THandleTC* d, const FileSpec* p) { return d->SaveAs(p); }},
        {"export text", [](THandleTC* d, const FileSpec* p) { return d->ExportAs(5, p); }},
        {"swatch file", [](THandleTC* d, const FileSpec*) { return d->WriteSwatchFile(); }},
    };
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        TempFolder folder;
        const std::string old(3000, 'o');
        const std::string path = folder.Write("chart.txt", old);
        const FileSpec spec = SpecOf(path);
        DocPtr<THandleTC> document = DocumentOf(LabChart(400), path);
        document->SetModified(1);
        AtomicForgetSaveFailure();
        {
            FileSizeLimit limit(4096);
            EXPECT_NE(writer.run(document.get(), &spec), kStatusOk);
        }
        EXPECT_EQ(folder.Read("chart.txt"), old);
        EXPECT_EQ(folder.EntryCount(), 1u);
        EXPECT_EQ(document->IsModified(), 1);
        // Why it failed is noted with the file, for the alert to say.
        EXPECT_EQ(AtomicLastSaveFailure().error, EFBIG);
        EXPECT_EQ(AtomicLastSaveFailure().path, path);
        EXPECT_EQ(writer.run(document.get(), &spec), kStatusOk);
        EXPECT_NE(folder.Read("chart.txt"), old);
        EXPECT_EQ(folder.EntryCount(), 1u);
        EXPECT_EQ(AtomicLastSaveFailure().error, 0);
    }
}

TEST(ColorDocumentFiles, ExportsThatCannotRunLeaveTheTargetAlone)
{
    FakeImageScope images;
    TempFolder folder;
    const std::string path = folder.Write("target.cxf", "precious");
    const FileSpec spec = SpecOf(path);
    DocPtr<THandleTC> document = DocumentOf(LabChart(4));
    document->SetModified(1);
    // No CXF component in this process; no PDF component either.
    EXPECT_EQ(document->ExportAs(32, &spec), kStatusComponentMissing);
    EXPECT_EQ(document->ExportAs(20, &spec), kStatusComponentMissing);
    const std::string picturePath = folder.Write("target.tif", "precious");
    const FileSpec pictureSpec = SpecOf(picturePath);
    // The picture writer fails halfway.
    failWrites = true;
    DocPtr<THandleTC> grid = DocumentOf(LabChart(6, 3));
    EXPECT_EQ(grid->ExportAs(0, &pictureSpec), kStatusFileWriteFailed);
    failWrites = false;
    // A picture is not written under the name of another format.
    EXPECT_EQ(grid->ExportAs(0, &spec), kStatusPictureFormatNotWritten);

    EXPECT_EQ(folder.Read("target.cxf"), "precious");
    EXPECT_EQ(folder.Read("target.tif"), "precious");
    EXPECT_EQ(folder.EntryCount(), 2u);
    // The document stays where it was, modified.
    FileSpec now;
    document->GetPath(&now);
    EXPECT_STREQ(now.Path(), "Untitled");
    EXPECT_EQ(document->IsModified(), 1);
}

// Only measurement text written moves a modified document to the file and
// clears its mark. A picture, a PDF chart or CXF is a copy: the document
// keeps its file and its mark whether the copy is written or not, and so does
// a save that fails, chosen in the dialog or given.
TEST(ColorDocumentFiles, OnlyTextWrittenMovesTheDocument)
{
    FakeImageScope images;
    ProductNameScope product("Vantaris");
    TempFolder folder;
    const std::string own = folder.Write("chart.txt", "the document's file");
    const struct {
        const char* what;
        int32_t kind;        // -1: SaveAs
        const char* target;  // in the folder
        bool dialog;         // chosen in the export dialog
        bool moves;
    } cases[] = {
        {"TIFF", kDocFileTiff, "copy.tif", false, false},
        {"TIFF chosen", kDocFileTiff, "chosen.tif", true, false},
        {"TIFF into a missing folder", kDocFileTiff, "missing/copy.tif", false, false},
        {"PDF without its component", kDocFilePdf, "copy.pdf", false, false},
        {"CXF without its component", kDocFileCxf, "copy.cxf", true, false},
        {"text into a missing folder", kDocFileMeasurement, "missing/copy.txt", false, false},
        {"save as into a missing folder", -1, "missing/copy.txt", false, false},
        {"text", kDocFileMeasurement, "saved.txt", false, true},
        {"text chosen", kDocFileMeasurement, "chosen.txt", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DocPtr<THandleTC> document = DocumentOf(LabChart(6, 3), own);
        document->SetModified(1);
        const std::string target = folder.File(c.target);
        const FileSpec spec = SpecOf(target);
        ScriptedDialogScope dialog({{kStatusOk, target, c.kind}});
        StatusCode status = kStatusOk;
        if (c.kind < 0) status = document->SaveAs(&spec);
        else status = document->ExportAs(c.dialog ? kDocFileMeasurement : c.kind, c.dialog ? nullptr : &spec);
        EXPECT_EQ(dialogCalls.size(), c.dialog ? 1u : 0u);
        const bool written = std::filesystem::exists(target);
        EXPECT_EQ(status == kStatusOk, written);
        FileSpec now;
        document->GetPath(&now);
        EXPECT_EQ(std::string(now.Path()), c.moves ? target : own);
        EXPECT_EQ(document->IsModified(), c.moves ? 0 : 1);
        EXPECT_EQ(folder.Read("chart.txt"), "the document's file");
    }
}

// A CXF component that writes to whatever path it is given, completely or
// only half and then fails.
struct CxfWriteScript {
    bool fail = false;
    std::string givenPath;
    int32_t givenPatches = -1;  // of the set the component was handed
};
CxfWriteScript* cxfScript = nullptr;

class WritingCxf final : public CxfInterface {
public:
    StatusCode Release() override
    {
        delete this;
        return kStatusOk;
    }
    void SetMode(int32_t) override {}
    StatusCode ImportFile(const FileSpec*, ColorDataType, ColorDataSet**) override { return kStatusNotDefined; }
    StatusCode ImportWithMode(const FileSpec*, ColorDataSet**, int32_t) override { return kStatusNotDefined; }
    StatusCode Export(const FileSpec* spec, const ColorDataSet* set, const ColorDataSet*) override
    {
        cxfScript->givenPath = spec->Path();
        cxfScript->givenPatches = DataSetGetCount(set);
        FILE* stream = std::fopen(spec->Path(), "wb");
        if (stream == nullptr) return kStatusFileCannotOpen;
        std::fputs(cxfScript->fail ? "<cxf" : "<cxf/>", stream);
        std::fclose(stream);
        return cxfScript->fail ? kStatusFileWriteFailed : kStatusOk;
    }
    void FreeDataSet(ColorDataSet*) override {}
    StatusCode ImportInk(const FileSpec*, TColorant*) override { return kStatusNotDefined; }

private:
    ~WritingCxf() override = default;
};

// The factory answers null while no script is set, as without the component.
void RegisterWritingCxf()
{
    ASSERT_EQ(ComponentRegister(kCxfComponentName, nullptr,
                                [](const char*) -> void* {
                                    return cxfScript != nullptr ? static_cast<CxfInterface*>(new WritingCxf) : nullptr;
                                }),
              kStatusOk);
}

TEST(ColorDocumentFiles, CxfExportWritesBesideTheTargetAndRenames)
{
    RegisterWritingCxf();
    CxfWriteScript script;
    cxfScript = &script;
    TempFolder folder;
    const std::string path = folder.Write("out.cxf", "old");
    const FileSpec spec = SpecOf(path);
    DocPtr<THandleTC> document = DocumentOf(LabChart(2));
    script.fail = true;
    EXPECT_EQ(document->ExportAs(32, &spec), kStatusFileWriteFailed);
    EXPECT_EQ(folder.Read("out.cxf"), "old");
    EXPECT_EQ(folder.EntryCount(), 1u);
    EXPECT_NE(script.givenPath, path);
    EXPECT_EQ(std::filesystem::path(script.givenPath).parent_path(), std::filesystem::path(path).parent_path());
    script.fail = false;
    EXPECT_EQ(document->ExportAs(32, &spec), kStatusOk);
    EXPECT_EQ(folder.Read("out.cxf"), "<cxf/>");
    EXPECT_EQ(folder.EntryCount(), 1u);
    cxfScript = nullptr;
}

// A value that is no finite number has no place in any file a document
// writes: each writer answers its status for a value it cannot write, the
// file there keeps its bytes and nothing is left beside it. The CXF
// component is not even handed such a set.
TEST(ColorDocumentFiles, ValuesThatAreNoNumbersReachNoFile)
{
    FakeImageScope images;
    RegisterWritingCxf();
    CxfWriteScript script;
    cxfScript = &script;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        int32_t kind;  // -1: the swatch file at the document's path
        const char* name;
        double value;
        StatusCode status;
    } cases[] = {
        {"picture, NaN", kDocFileTiff, "target.tif", nan, kStatusIllegalArgument},
        {"picture, infinity", kDocFileTiff, "target.tif", inf, kStatusIllegalArgument},
        {"CXF, NaN", kDocFileCxf, "target.cxf", nan, kStatusIllegalArgument},
        {"CXF, minus infinity", kDocFileCxf, "target.cxf", -inf, kStatusIllegalArgument},
        {"swatch file, NaN", -1, "target.aco", nan, kStatusIllegalArgument},
        {"swatch file, infinity", -1, "target.aco", inf, kStatusIllegalArgument},
        {"measurement text, infinity", kDocFileMeasurement, "target.txt", inf, kStatusChartCannotSave},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.Write(c.name, "precious");
        const FileSpec spec = SpecOf(path);
        const DataSetPtr chart = LabChart(6, 3);
        DocPtr<THandleTC> document = DocumentOf(WithValue(chart.get(), 4, 1, c.value), path);
        const StatusCode status = c.kind < 0 ? document->WriteSwatchFile() : document->ExportAs(c.kind, &spec);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(folder.Read(c.name), "precious");
        EXPECT_EQ(folder.EntryCount(), 1u);
    }
    EXPECT_EQ(script.givenPath, "") << "the component was handed the set";
    cxfScript = nullptr;
}

TEST(ColorDocumentFiles, ExportImageLaysPatchesOutOnTheGrid)
{
    FakeImageScope images;
    TempFolder folder;
    // Colorimetric patches become Lab pixels, other spaces keep theirs; n
    // patches in rows of r give an image ceil(n / r) wide and r high. A place
    // without a patch (the rest of the last row) is paper: Lab white, RGB
    // white, no ink.
    const struct {
        const char* what;
        ColorDataType space;
        int32_t count, rowLength;
        ColorDataType pictureSpace;
        double paper[4];
    } cases[] = {
        {"XYZ, a full grid", kColorXYZ, 6, 3, kColorLab, {100, 0, 0}},
        {"XYZ, the last row short", kColorXYZ, 7, 3, kColorLab, {100, 0, 0}},
        {"Lab, 13 in rows of 4", kColorLab, 13, 4, kColorLab, {100, 0, 0}},
        {"CMYK, 5 in rows of 4", kColorCMYK, 5, 4, kColorCMYK, {0, 0, 0, 0}},
        {"RGB, 3 in rows of 2", kColorRGB, 3, 2, kColorRGB, {255, 255, 255}},
        {"grey, 2 in rows of 3", kColorGray, 2, 3, kColorGray, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataSetPtr set = MakeSet(c.space, c.count, c.rowLength);
        for (int32_t i = 0; i < c.count; ++i) {
            const double values[4] = {10.0 + 10 * i, 12.0 + 10 * i, 8.0 + 5 * i, 3.0 * i};
            DataSetSetValues(set.get(), i, values);
        }
        DataSetPtr copy(DataSetClone(set.get()));
        DocPtr<THandleTC> document = DocumentOf(std::move(set));
        const std::string path = folder.File("chart.tif");
        const FileSpec spec = SpecOf(path);
        const StatusCode written = document->ExportImage(&spec);
        EXPECT_EQ(written, kStatusOk);
        if (written != kStatusOk) continue;

        const int32_t width = (c.count + c.rowLength - 1) / c.rowLength, height = c.rowLength;
        const size_t pixelBytes = size_t(ColorGetChannelCount(c.pictureSpace));
        FakeImage expected{width, height, c.pictureSpace, 0, 8, 72, 1,
                           std::vector<uint8_t>(size_t(width * height) * pixelBytes)};
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                int32_t index = -1;
                ASSERT_EQ(DataSetIndexAtPosition(copy.get(), {int16_t(x), int16_t(y)}, &index), kStatusOk);
                ASSERT_EQ(index < 0, x * c.rowLength + y >= c.count);
                double colour[10] = {};
                std::copy(c.paper, c.paper + 4, colour);
                if (index >= 0) DataSetGetColor(copy.get(), index, colour);
                if (index >= 0 && c.space != c.pictureSpace) {
                    ASSERT_EQ(ColorConvertCIE(c.space, colour, c.pictureSpace, colour), kStatusOk);
                }
                ColorEncode8(c.pictureSpace, colour, &expected.samples[size_t(y * width + x) * pixelBytes]);
            }
        }
        EXPECT_EQ(folder.Read("chart.tif"), FakeImageText(expected));
        EXPECT_EQ(liveImages, 0);
    }
    DocPtr<THandleTC> document = DocumentOf(LabChart(2));
    EXPECT_EQ(document->ExportImage(nullptr), kStatusIllegalArgument);
}

// The copies other than the picture take the whole set whatever its grid: the
// swatch file holds every patch, the CXF component is handed the set.
TEST(ColorDocumentFiles, ExportsOfAShortLastRowHoldEveryPatch)
{
    RegisterWritingCxf();
    CxfWriteScript script;
    cxfScript = &script;
    TempFolder folder;
    const FileSpec cxf = SpecOf(folder.File("chart.cxf"));
    DocPtr<THandleTC> document = DocumentOf(LabChart(13, 4), folder.File("chart.aco"));
    ASSERT_EQ(document->ExportAs(kDocFileCxf, &cxf), kStatusOk);
    EXPECT_EQ(script.givenPatches, 13);
    EXPECT_EQ(folder.Read("chart.cxf"), "<cxf/>");
    ASSERT_EQ(document->WriteSwatchFile(), kStatusOk);
    const std::string swatches = folder.Read("chart.aco");
    // Version 1: the version word, the count word, then ten bytes a colour.
    ASSERT_GE(swatches.size(), 4u);
    EXPECT_EQ((uint8_t(swatches[2]) << 8) | uint8_t(swatches[3]), 13);
    cxfScript = nullptr;
}

TEST(ColorDocumentFiles, ExportDialogOffersKindsByProduct)
{
    TempFolder folder;
    const std::string chosen = folder.File("chosen.txt");
    {
        ProductNameScope product("vantaris");
        ScriptedDialogScope dialog({{kStatusOk, chosen, 5}});
        DocPtr<THandleTC> document = DocumentOf(LabChart(4));
        document->SetModified(1);
        ASSERT_EQ(document->ExportAs(99, nullptr), kStatusOk);
        ASSERT_EQ(dialogCalls.size(), 1u);
        EXPECT_EQ(dialogCalls[0].kinds, (std::vector<int32_t>{5, 32, 0}));
        EXPECT_EQ(dialogCalls[0].save, 1);
        FileSpec now;
        document->GetPath(&now);
        EXPECT_EQ(std::string(now.Path()), chosen);
        EXPECT_EQ(document->IsModified(), 0);
        ColorDataSet* read = nullptr;
        ASSERT_EQ(DataSetLoadAnyFile(chosen.c_str(), kColorLab, true, false, &read), kStatusOk);
        DataSetFree(read);
    }
    {
        ProductNameScope product("colordata_tests");
        ScriptedDialogScope dialog;  // cancels
        DocPtr<THandleTC> document = DocumentOf(LabChart(4), "/kept/path.txt");
        EXPECT_EQ(document->ExportAs(5, nullptr), kStatusCancelled);
        EXPECT_EQ(dialogCalls[0].kinds, (std::vector<int32_t>{5, 32}));
        FileSpec now;
        document->GetPath(&now);
        EXPECT_STREQ(now.Path(), "/kept/path.txt");
    }
}

TEST(ColorDocumentFiles, OpenAndSaveAsAskWhenNoPathIsGiven)
{
    TempFolder folder;
    const std::string source = folder.File("source.txt");
    const std::string copy = folder.File("copy.txt");
    DataSetPtr set = LabChart(4);
    ASSERT_EQ(DataSetSaveFile(set.get(), nullptr, source.c_str()), kStatusOk);
    ScriptedDialogScope dialog({{kStatusOk, source, -1}, {kStatusCancelled, "", -1}, {kStatusOk, copy, 5}});
    DocPtr<THandleTC> document(new THandleTC);
    ASSERT_EQ(document->Open(nullptr), kStatusOk);
    EXPECT_EQ(document->GetCount(), 4);
    EXPECT_EQ(dialogCalls[0].kinds, (std::vector<int32_t>{-1}));
    EXPECT_EQ(dialogCalls[0].save, 0);

    EXPECT_EQ(document->SaveAs(nullptr), kStatusCancelled);
    FileSpec now;
    document->GetPath(&now);
    EXPECT_EQ(std::string(now.Path()), source);
    ASSERT_EQ(document->SaveAs(nullptr), kStatusOk);
    EXPECT_EQ(dialogCalls[2].kinds, (std::vector<int32_t>{5, -1}));
    EXPECT_EQ(dialogCalls[2].save, 1);
    EXPECT_EQ(dialogCalls[2].suggested, source);
    ColorDataSet* read = nullptr;
    ASSERT_EQ(DataSetLoadAnyFile(copy.c_str(), kColorLab, true, false, &read), kStatusOk);
    DataSetPtr copied(read);
    ExpectSameValues(copied.get(), document->GetDataSet());
}

TEST(ColorDocumentFiles, ChooseAndLoadAsksForMeasurementText)
{
    TempFolder folder;
    const std::string path = folder.File("set.txt");
    DataSetPtr set = LabChart(5);
    DataSetSetPatchName(set.get(), 2, "middle");
    ASSERT_EQ(DataSetSaveFile(set.get(), nullptr, path.c_str()), kStatusOk);

    ColorDataSet* loaded = reinterpret_cast<ColorDataSet*>(&folder);
    EXPECT_EQ(DataSetChooseAndLoad(nullptr, 0, true, false, &loaded), kStatusComponentMissing);
    EXPECT_EQ(loaded, nullptr);
    {
        ScriptedDialogScope dialog({{kStatusCancelled, "", -1}});
        EXPECT_EQ(DataSetChooseAndLoad("Reference", 0, true, false, &loaded), kStatusCancelled);
        EXPECT_EQ(loaded, nullptr);
    }
    {
        ScriptedDialogScope dialog({{kStatusOk, path, 5}, {kStatusOk, folder.File("none.txt"), 5}});
        ASSERT_EQ(DataSetChooseAndLoad("Reference", 0, true, false, &loaded), kStatusOk);
        DataSetPtr owned(loaded);
        EXPECT_EQ(dialogCalls[0].kinds, (std::vector<int32_t>{5, -1}));
        EXPECT_EQ(dialogCalls[0].save, 0);
        ExpectSameValues(owned.get(), set.get());
        EXPECT_EQ(PatchName(owned.get(), 2), "middle");
        EXPECT_EQ(DataSetChooseAndLoad(nullptr, 0, true, false, &loaded), kStatusFileCannotOpen);
        EXPECT_EQ(loaded, nullptr);
    }
}

TEST(ColorDocumentFiles, ImportAppendConvertsOrRefuses)
{
    TempFolder folder;
    DataSetPtr xyz = MakeSetOf(kColorXYZ, {{41.24, 21.26, 1.93}, {95.0, 100.0, 108.9}});
    DataSetPtr cmyk = MakeSetOf(kColorCMYK, {{1, 2, 3, 4}});
    const std::string xyzPath = folder.File("xyz.txt");
    const std::string cmykPath = folder.File("cmyk.txt");
    ASSERT_EQ(DataSetSaveFile(xyz.get(), nullptr, xyzPath.c_str()), kStatusOk);
    ASSERT_EQ(DataSetSaveFile(cmyk.get(), nullptr, cmykPath.c_str()), kStatusOk);

    ScriptedDialogScope dialog({{kStatusOk, xyzPath, 5}, {kStatusOk, cmykPath, 5}});
    DocPtr<THandleTC> document = DocumentOf(LabChart(3));
    ASSERT_EQ(document->ImportAppend(), kStatusOk);
    EXPECT_EQ(document->GetCount(), 5);
    EXPECT_EQ(document->IsModified(), 1);
    double values[10];
    ASSERT_EQ(document->GetColor(4, values), kStatusOk);
    double white[3] = {95.0, 100.0, 108.9}, lab[3];
    ColorConvertCIE(kColorXYZ, white, kColorLab, lab);
    EXPECT_NEAR(values[0], lab[0], 0.01);
    EXPECT_NEAR(values[2], lab[2], 0.01);

    document->SetModified(0);
    EXPECT_EQ(document->ImportAppend(), kStatusIllegalColorType);
    EXPECT_EQ(document->GetCount(), 5);
    EXPECT_EQ(document->IsModified(), 0);
}

TEST(ColorDocumentFiles, ImportAppendBeyondTheLimitChangesNothing)
{
    TempFolder folder;
    const std::string path = folder.File("three.txt");
    DataSetPtr three = LabChart(3);
    ASSERT_EQ(DataSetSaveFile(three.get(), nullptr, path.c_str()), kStatusOk);
    ScriptedDialogScope dialog({{kStatusOk, path, 5}});
    DocPtr<THandleTC> document = DocumentOf(LabChart(kDataSetMaxPatches - 2));
    EXPECT_EQ(document->ImportAppend(), kStatusIllegalArgument);
    EXPECT_EQ(document->GetCount(), kDataSetMaxPatches - 2);
    EXPECT_EQ(document->IsModified(), 0);
}

TEST(ColorDocumentFiles, ProfileImportWantsAProfile)
{
    TempFolder folder;
    const std::string text = folder.Write("not-a-profile.txt", "CGATS.17\r\n");
    const FileSpec spec = SpecOf(text);
    DocPtr<THandleTC> document(new THandleTC);
    EXPECT_EQ(document->ImportFromProfile(&spec), kStatusFileFormat);
    ScriptedDialogScope dialog;  // cancels
    EXPECT_EQ(document->ImportFromProfile(nullptr), kStatusCancelled);
    EXPECT_EQ(dialogCalls[0].kinds, (std::vector<int32_t>{4, -1}));
}

// A document marked with the file whose spectra it does not hold in full
// (marked): the mark stays while it is written elsewhere, goes when it is
// written over that file, and stays gone when the file is read again.
void ExpectMarkedUntilWrittenOver(THandleTC* document, const FileSpec& file, const FileSpec& elsewhere,
                                  bool (THandleTC::*marked)(FileSpec*) const)
{
    ASSERT_EQ(document->SaveAs(&elsewhere), kStatusOk);
    EXPECT_TRUE((document->*marked)(nullptr));
    ASSERT_EQ(document->SaveAs(&file), kStatusOk);
    EXPECT_FALSE((document->*marked)(nullptr));
    ASSERT_EQ(document->Load(), kStatusOk);
    EXPECT_FALSE((document->*marked)(nullptr));
}

// Spectra read reduced to the 36 bands know the file they came from, as
// long as they are that reduction: clones and spectral results of filters
// too, not colours made of them, and no longer once written over the file.
TEST(ColorDocumentFiles, ReducedSpectraKnowTheirFile)
{
    TempFolder folder;
    const auto spectra = [](int first, int last, int step) {
        std::string text = "BEGIN_DATA_FORMAT\r\nSAMPLE_ID";
        for (int nm = first; nm <= last; nm += step) text += " SPEC_" + std::to_string(nm);
        text += "\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n1";
        for (int nm = first; nm <= last; nm += step) text += " 0.5";
        return text + "\r\nEND_DATA\r\n";
    };
    const std::string source = folder.Write("five.txt", spectra(360, 830, 5));
    const FileSpec spec = SpecOf(source);
    FileSpec file;
    DocPtr<THandleTC> reduced(THandleTC::OpenFile(&spec));
    ASSERT_NE(reduced, nullptr);
    ASSERT_TRUE(reduced->GetSpectraReducedFrom(&file));
    EXPECT_EQ(std::string(file.Path()), source);
    const FileSpec bandsFile = SpecOf(folder.Write("ten.txt", spectra(380, 730, 10)));
    DocPtr<THandleTC> whole(THandleTC::OpenFile(&bandsFile));
    ASSERT_NE(whole, nullptr);
    EXPECT_FALSE(whole->GetSpectraReducedFrom());

    DocPtr<THandleColor> clone(reduced->Clone());
    EXPECT_TRUE(static_cast<THandleTC*>(clone.get())->GetSpectraReducedFrom());
    DocPtr<THandleTC> spectral = DocumentOf(MakeSet(kColorSpkt, 1)), colours = DocumentOf(MakeSet(kColorLab, 1));
    DocumentKeepDescription(reduced.get(), spectral.get());
    DocumentKeepDescription(reduced.get(), colours.get());
    EXPECT_TRUE(spectral->GetSpectraReducedFrom(&file));
    EXPECT_EQ(std::string(file.Path()), source);
    EXPECT_FALSE(colours->GetSpectraReducedFrom());

    // Opened again, the file holds the 36 bands: no reduction.
    ExpectMarkedUntilWrittenOver(reduced.get(), spec, SpecOf(folder.File("other.txt")),
                                 &THandleTC::GetSpectraReducedFrom);
}

// Colours read from a file that holds spectra beside them know that file,
// and so do clones and filter results of any kind, until the document is
// written over the file; files without such spectra give no file.
TEST(ColorDocumentFiles, ColoursBesideUnreadSpectraKnowTheirFile)
{
    TempFolder folder;
    const auto file = [](const char* colours, const char* values, int bands) {
        std::string text = std::string("BEGIN_DATA_FORMAT\r\nSAMPLE_ID ") + colours;
        for (int band = 0; band < bands; ++band) text += " SPEC_" + std::to_string(380 + 10 * band);
        text += std::string("\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n1 ") + values;
        for (int band = 0; band < bands; ++band) text += " 0.5";
        return text + "\r\nEND_DATA\r\n";
    };
    const std::string source = folder.Write("xyz.txt", file("XYZ_X XYZ_Y XYZ_Z", "40 42 35", 36));
    const FileSpec spec = SpecOf(source);
    FileSpec kept;
    DocPtr<THandleTC> colours(THandleTC::OpenFile(&spec));
    ASSERT_NE(colours, nullptr);
    EXPECT_TRUE(ColorIsColorimetric(colours->GetColorDataType()));
    ASSERT_TRUE(colours->GetSpectraNotReadFrom(&kept));
    EXPECT_EQ(std::string(kept.Path()), source);
    EXPECT_FALSE(colours->GetSpectraReducedFrom());
    const struct {
        const char* name;
        std::string text;
    } without[] = {
        {"spectra.txt", file("", "", 36)},
        {"lab.txt", file("LAB_L LAB_A LAB_B", "50 1 2", 0)},
    };
    for (const auto& c : without) {
        SCOPED_TRACE(c.name);
        const FileSpec other = SpecOf(folder.Write(c.name, c.text));
        DocPtr<THandleTC> document(THandleTC::OpenFile(&other));
        ASSERT_NE(document, nullptr);
        EXPECT_FALSE(document->GetSpectraNotReadFrom());
    }

    DocPtr<THandleColor> clone(colours->Clone());
    EXPECT_TRUE(static_cast<THandleTC*>(clone.get())->GetSpectraNotReadFrom());
    DocPtr<THandleTC> spectral = DocumentOf(MakeSet(kColorSpkt, 1)), lab = DocumentOf(MakeSet(kColorLab, 1));
    DocumentKeepDescription(colours.get(), spectral.get());
    DocumentKeepDescription(colours.get(), lab.get());
    EXPECT_TRUE(spectral->GetSpectraNotReadFrom());
    ASSERT_TRUE(lab->GetSpectraNotReadFrom(&kept));
    EXPECT_EQ(std::string(kept.Path()), source);
    EXPECT_FALSE(lab->GetSpectraReducedFrom());

    // Opened again, the file holds no spectra.
    ExpectMarkedUntilWrittenOver(colours.get(), spec, SpecOf(folder.File("other.txt")),
                                 &THandleTC::GetSpectraNotReadFrom);
}

// A file that cannot be opened says why.
TEST(ColorDocumentFiles, OpenFileGivesTheStatusOfTheLoad)
{
    TempFolder folder;
    std::string percent = "BEGIN_DATA_FORMAT\r\nSAMPLE_ID";
    for (int nm = 380; nm <= 730; nm += 10) percent += " nm" + std::to_string(nm);
    percent += "\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n1";
    for (int nm = 380; nm <= 730; nm += 10) percent += " 50";
    percent += "\r\nEND_DATA\r\n";
    const struct {
        const char* name;
        std::string text;
        StatusCode status;
    } cases[] = {
        {"percent.txt", percent, kStatusSpectraInPercent},
        {"nothing.txt", "no data here\r\n", kStatusFileFormat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileSpec spec = SpecOf(folder.Write(c.name, c.text));
        StatusCode status = kStatusOk;
        EXPECT_EQ(THandleTC::OpenFile(&spec, &status), nullptr);
        EXPECT_EQ(status, c.status);
    }
}

// A file holding a colour that is no colour on its scale is refused at
// opening as one holding a NaN is (20203), naming the first such patch; the
// same values as a light's own colours (an emission, Y in cd/m2) open, and
// so do a lamp of 20 000 cd/m2 and a dim display.
TEST(ColorDocumentFiles, AFileOfColoursThatAreNoColoursIsRefusedNamingThePatch)
{
    TempFolder folder;
    const auto text = [](const char* header, const char* fields, std::initializer_list<const char*> rows) {
        std::string text = std::string(header) + "BEGIN_DATA_FORMAT\r\nSAMPLE_ID " + fields + "\r\nEND_DATA_FORMAT\r\n" +
                           "BEGIN_DATA\r\n";
        for (const char* row : rows) text += std::string(row) + "\r\n";
        return text + "END_DATA\r\n";
    };
    const char* const lab = "LAB_L LAB_A LAB_B";
    const char* const xyz = "XYZ_X XYZ_Y XYZ_Z";
    const char* const light = "ILLUMINATION_NAME \"Emission\"\r\n";
    const struct {
        const char* what;
        std::string text;
        StatusCode status;
        const char* named;  // in the refusal's detail
    } cases[] = {
        {"L* 1e30", text("", lab, {"A1 50 0 0", "A2 1e30 0 0"}), kStatusFileFormat, "Patch 2 (A2), Lab 1e+30 0 0"},
        {"L* -1e30", text("", lab, {"A1 -1e30 0 0"}), kStatusFileFormat, "Patch 1 (A1), Lab -1e+30 0 0"},
        {"a* b* 1e6", text("", lab, {"A1 50 1e6 1e6"}), kStatusFileFormat, "Lab 50 1e+06 1e+06"},
        {"L* 250", text("", lab, {"A1 250 0 0"}), kStatusFileFormat, "Lab 250 0 0"},
        {"XYZ -50", text("", xyz, {"A1 -50 -50 -50"}), kStatusFileFormat, "XYZ -50 -50 -50"},
        {"print", text("", lab, {"A1 95 0.5 -3", "A2 8 1 2"}), kStatusOk, nullptr},
        {"lamp", text(light, xyz, {"A1 3649.44 3649.16 3650.37", "A2 19000 20000 21000"}), kStatusOk, nullptr},
        {"dim display", text(light, xyz, {"A1 11.4 12 13.1", "A2 0 0 0"}), kStatusOk, nullptr},
        {"light below 0", text(light, xyz, {"A1 -50 -50 -50"}), kStatusFileFormat, "XYZ -50 -50 -50"},
        {"no light's chromaticity", text(light, xyz, {"A1 100 1 0"}), kStatusFileFormat, "XYZ 100 1 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FileSpec spec = SpecOf(folder.Write(std::string(c.what) + ".txt", c.text));
        StatusForgetDetail();
        StatusCode status = kStatusOk;
        DocPtr<THandleTC> document(THandleTC::OpenFile(&spec, &status));
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(document == nullptr, c.status != kStatusOk);
        const std::string detail = StatusDetailOf(kStatusFileFormat);
        if (c.named != nullptr) EXPECT_NE(detail.find(c.named), std::string::npos) << detail;
        else EXPECT_EQ(detail, "");
    }
}

// The rule meets the real data the system's colour packages install: every
// measurement file, spectrum and profile under /usr/share/color and
// /usr/share/colord (prints, displays, illuminants and lamps, the charts
// profiles carry) opens as before; none is refused for a colour.
TEST(ColorDocumentFiles, NoPublishedFileIsRefusedForItsColours)
{
    int tried = 0, opened = 0;
    std::error_code error;
    for (const char* root : {"/usr/share/color", "/usr/share/colord"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
            std::string extension = entry.path().extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
            const char* const kinds[] = {".ti1", ".ti2", ".ti3", ".cie", ".it8", ".txt", ".sp",
                                         ".cmf", ".cal", ".icc", ".icm", ".ccss", ".ccmx"};
            if (!entry.is_regular_file() || std::find(std::begin(kinds), std::end(kinds), extension) == std::end(kinds))
                continue;
            SCOPED_TRACE(entry.path().string());
            ++tried;
            StatusForgetDetail();
            const FileSpec spec = SpecOf(entry.path().string());
            StatusCode status = kStatusOk;
            DocPtr<THandleTC> document(THandleTC::OpenFile(&spec, &status));
            if (document != nullptr) ++opened;
            EXPECT_EQ(StatusDetailOf(kStatusFileFormat), "");
        }
    }
    if (tried == 0) GTEST_SKIP() << "no colour packages installed";
    RecordProperty("files_tried", tried);
    RecordProperty("files_opened", opened);
}

TEST(PictureDocumentFiles, LoadByTypeAndSize)
{
    FakeImageScope images;
    TempFolder folder;
    const std::string tiff = folder.Write("picture.tif", std::string("II*\0\x08\0\0\0", 8) + std::string(64, '\0'));
    const std::string text = folder.Write("notes.txt", "hello");
    const FileSpec tiffSpec = SpecOf(tiff);
    const FileSpec textSpec = SpecOf(text);

    DocPtr<THandlePict> full(THandlePict::OpenWithSize(&tiffSpec, 0, 0));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->GetWidth(), 2);
    DocPtr<THandlePict> scaled(THandlePict::OpenWithSize(&tiffSpec, 8, 6));
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(reads, (std::vector<std::string>{"full", "scaled 8x6"}));
    EXPECT_EQ(THandlePict::OpenWithSize(&textSpec, 0, 0), nullptr);

    DocPtr<THandlePict> picture(new THandlePict);
    EXPECT_EQ(picture->SetPathAndLoad(&textSpec), kStatusFileFormat);
    {
        ScriptedDialogScope dialog({{kStatusOk, tiff, 6}});
        EXPECT_EQ(picture->Open(&textSpec), kStatusOk);
        EXPECT_EQ(dialogCalls[0].kinds, (std::vector<int32_t>{6, -1}));
        EXPECT_EQ(dialogCalls[0].suggested, text);
    }
    EXPECT_EQ(picture->GetCount(), 6);
    DocumentSetImageOps(nullptr);
    EXPECT_EQ(picture->Reload(), kStatusComponentMissing);
    DocumentSetImageOps(&kFakeImageOps);
}

// A picture's file holds the format its name says: the name gets the chosen
// format's extension, and a format pictures are not written in is refused
// before anything is written.
TEST(PictureDocumentFiles, SavedInTheFormatOfItsName)
{
    const struct {
        const char* chosen;
        int32_t kind;
        StatusCode status;
        const char* path;
    } cases[] = {
        {"/a/chart", 0, kStatusOk, "/a/chart.tif"},
        {"/a/chart", 2, kStatusOk, "/a/chart.jpg"},
        {"/a/chart.tif", 0, kStatusOk, "/a/chart.tif"},
        {"/a/chart.TIFF", 0, kStatusOk, "/a/chart.TIFF"},
        {"/a/chart.jpeg", 2, kStatusOk, "/a/chart.jpeg"},
        {"/a/chart.jpg", 0, kStatusOk, "/a/chart.tif"},
        {"/a/chart.tif", 2, kStatusOk, "/a/chart.jpg"},
        {"/a/chart.v2", 0, kStatusOk, "/a/chart.v2.tif"},
        {"/a/my.charts/chart", 2, kStatusOk, "/a/my.charts/chart.jpg"},
        {"/a/chart.pdf", 0, kStatusPictureFormatNotWritten, ""},
        {"/a/chart.eps", 2, kStatusPictureFormatNotWritten, ""},
        {"/a/chart.png", 0, kStatusPictureFormatNotWritten, ""},
        {"/a/chart.txt", 0, kStatusPictureFormatNotWritten, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        std::string path;
        EXPECT_EQ(PictureSavePath(c.chosen, c.kind, &path), c.status);
        if (c.status == kStatusOk) {
            EXPECT_EQ(path, c.path);
        }
    }

    FakeImageScope images;
    TempFolder folder;
    DocPtr<THandlePict> picture(new THandlePict);
    ASSERT_EQ(picture->Create(3, 2, 0, kColorRGB), kStatusOk);
    for (const char* name : {"chart.pdf", "chart.eps"}) {
        const std::string path = folder.Write(name, "kept");
        const FileSpec spec = SpecOf(path);
        EXPECT_EQ(picture->SaveAs(&spec), kStatusPictureFormatNotWritten);
        EXPECT_EQ(folder.Read(name), "kept");
    }
    // The dialog offers the picture formats; the name takes the extension.
    ScriptedDialogScope dialog({{kStatusOk, folder.File("copy"), 0}});
    ASSERT_EQ(picture->SaveAs(nullptr), kStatusOk);
    EXPECT_EQ(dialogCalls[0].kinds, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(folder.Read("copy.tif"), FakeImageText(*AsFake(picture->GetImage())));
}

// A picture read to fit a smaller size knows the file it is a reduction of,
// and the clone a filter works on knows it too; saved over that file, the
// picture is the file's picture.
TEST(PictureDocumentFiles, AReducedPictureKnowsItsFile)
{
    FakeImageScope images;
    TempFolder folder;
    const std::string tiff = folder.Write("picture.tif", std::string("II*\0\x08\0\0\0", 8) + std::string(64, '\0'));
    const FileSpec spec = SpecOf(tiff);
    int32_t width = 0, height = 0;
    FileSpec file;
    DocPtr<THandlePict> full(THandlePict::OpenWithSize(&spec, 0, 0));
    ASSERT_NE(full, nullptr);
    EXPECT_FALSE(full->GetReducedFrom(&width, &height));
    DocPtr<THandlePict> reduced(THandlePict::OpenWithSize(&spec, 8, 6));
    ASSERT_NE(reduced, nullptr);
    ASSERT_TRUE(reduced->GetReducedFrom(&width, &height, &file));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(std::string(file.Path()), tiff);
    DocPtr<THandleColor> clone(reduced->Clone());
    EXPECT_TRUE(static_cast<THandlePict*>(clone.get())->GetReducedFrom(nullptr, nullptr));

    const FileSpec other = SpecOf(folder.File("other.tif"));
    ASSERT_EQ(reduced->SaveAs(&other), kStatusOk);
    EXPECT_TRUE(reduced->GetReducedFrom(nullptr, nullptr));
    ASSERT_EQ(reduced->SaveAs(&spec), kStatusOk);
    EXPECT_FALSE(reduced->GetReducedFrom(nullptr, nullptr));
}

// A document written over the file it remembers as holding more than the
// document (reduced spectra, spectra beside colours, a reduced picture)
// forgets it under any spelling of its path, as the question before writing
// knows it: through a symbolic link or "sub/../". A hard link is another
// file once the save replaced it: the remembered file still holds all of it.
TEST(ColorDocumentFiles, AFileWrittenOverIsKnownUnderEverySpellingOfItsPath)
{
    FakeImageScope images;
    const auto spectra = [](const char* colours, int first, int last, int step) {
        std::string text = std::string("BEGIN_DATA_FORMAT\r\nSAMPLE_ID ") + colours;
        for (int nm = first; nm <= last; nm += step) text += " SPEC_" + std::to_string(nm);
        text += std::string("\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n1") + (colours[0] != '\0' ? " 40 42 35" : "");
        for (int nm = first; nm <= last; nm += step) text += " 0.5";
        return text + "\r\nEND_DATA\r\n";
    };
    const struct {
        const char* what;
        const char* name;
        std::string bytes;
        bool picture;
        bool (*marked)(const THandleColor*);
    } marks[] = {
        {"reduced spectra", "five.txt", spectra("", 360, 830, 5), false,
         [](const THandleColor* d) { return static_cast<const THandleTC*>(d)->GetSpectraReducedFrom(); }},
        {"spectra beside colours", "xyz.txt", spectra("XYZ_X XYZ_Y XYZ_Z", 380, 730, 10), false,
         [](const THandleColor* d) { return static_cast<const THandleTC*>(d)->GetSpectraNotReadFrom(); }},
        {"reduced picture", "picture.tif", std::string("II*\0\x08\0\0\0", 8) + std::string(64, '\0'), true,
         [](const THandleColor* d) { return static_cast<const THandlePict*>(d)->GetReducedFrom(nullptr, nullptr); }},
    };
    enum class Spelling { SymbolicLink, UpAndBack, HardLink };
    for (const auto& m : marks) {
        for (const Spelling spelling : {Spelling::SymbolicLink, Spelling::UpAndBack, Spelling::HardLink}) {
            SCOPED_TRACE(std::string(m.what) + ", spelling " + std::to_string(int(spelling)));
            TempFolder folder;
            const std::string file = folder.Write(m.name, m.bytes);
            const FileSpec spec = SpecOf(file);
            std::filesystem::create_directory(folder.File("sub"));
            std::string other = folder.File(std::string("other-") + m.name);
            switch (spelling) {
            case Spelling::SymbolicLink: std::filesystem::create_symlink(m.name, other); break;
            case Spelling::UpAndBack: other = folder.File(std::string("sub/../") + m.name); break;
            case Spelling::HardLink: std::filesystem::create_hard_link(file, other); break;
            }
            DocPtr<THandleColor> document(m.picture ? static_cast<THandleColor*>(THandlePict::OpenWithSize(&spec, 8, 6))
                                                    : THandleTC::OpenFile(&spec));
            ASSERT_NE(document, nullptr);
            ASSERT_TRUE(m.marked(document.get()));
            const FileSpec written = SpecOf(other);
            ASSERT_EQ(document->SaveAs(&written), kStatusOk);
            if (spelling == Spelling::HardLink) {
                EXPECT_EQ(folder.Read(m.name), m.bytes);
                EXPECT_TRUE(m.marked(document.get()));
            } else {
                EXPECT_NE(folder.Read(m.name), m.bytes);
                EXPECT_FALSE(m.marked(document.get()));
            }
        }
    }
}

TEST(PictureDocumentFiles, FailedSaveLeavesTheOldFile)
{
    FakeImageScope images;
    TempFolder folder;
    const std::string path = folder.Write("picture.tif", "old picture");
    const FileSpec spec = SpecOf(path);
    DocPtr<THandlePict> picture(new THandlePict);
    ASSERT_EQ(picture->Create(3, 2, 0, kColorRGB), kStatusOk);
    picture->SetModified(1);
    failWrites = true;
    EXPECT_EQ(picture->SaveAs(&spec), kStatusFileWriteFailed);
    EXPECT_EQ(picture->ExportAs(32, &spec), kStatusFileWriteFailed);
    EXPECT_EQ(folder.Read("picture.tif"), "old picture");
    EXPECT_EQ(folder.EntryCount(), 1u);
    EXPECT_EQ(picture->IsModified(), 1);
    // The picture did not move to the file it could not be written to.
    FileSpec now;
    picture->GetPath(&now);
    EXPECT_STREQ(now.Path(), "Untitled");
    failWrites = false;
    EXPECT_EQ(picture->SaveAs(&spec), kStatusOk);
    EXPECT_EQ(picture->IsModified(), 0);
    EXPECT_EQ(folder.Read("picture.tif"), FakeImageText(*AsFake(picture->GetImage())));
    EXPECT_EQ(folder.EntryCount(), 1u);
}

} // namespace
