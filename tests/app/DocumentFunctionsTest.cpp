// Opening files through the shell's open path: measurement text (our own and
// FOGRA39 as LittleCMS reads it), ICC profiles with their data tags (and the
// log line of one without any), a TIFF picture, the Alt read-out of a
// synthetic scanned chart, new documents, and files that hold no document.
#include "DocumentTestSupport.h"

#include "app/AppReceivers.h"
#include "app/documents/DocumentFunctions.h"
#include "colordata/DataSet/DataSet.h"
#include "foundation/Files/PathTail.h"
#include "icc/Profile/IccTagWrite.h"
#include "imageio/ImageBuffer.h"
#include "imageio/ImageFile.h"
#include "support/FileDialogAnswer.h"
#include "support/TempFolder.h"
#include "ui/Controls/SettingsViewer.h"

#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

const char kLabText[] =
    "CGATS.17\r\nORIGINATOR \"test\"\r\nNUMBER_OF_FIELDS 4\r\nBEGIN_DATA_FORMAT\r\n"
    "SAMPLE_ID LAB_L LAB_A LAB_B\r\nEND_DATA_FORMAT\r\nNUMBER_OF_SETS 3\r\nBEGIN_DATA\r\n"
    "1 95.5 -0.25 2.125\r\n2 48 74 52\r\n3 60 0.5 1\r\nEND_DATA\r\n";
const char kCmykText[] =
    "CGATS.17\r\nNUMBER_OF_FIELDS 5\r\nBEGIN_DATA_FORMAT\r\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K\r\n"
    "END_DATA_FORMAT\r\nNUMBER_OF_SETS 3\r\nBEGIN_DATA\r\n1 0 0 0 0\r\n2 0 100 100 0\r\n3 0 0 0 50\r\nEND_DATA\r\n";

class DocumentFunctions : public DocumentFixture {
protected:
    TempFolder folder;
};

TEST_F(DocumentFunctions, MeasurementTextOpensInATestChartWindow)
{
    const std::string path = folder.Write("three.txt", kLabText);
    ASSERT_EQ(OpenDocumentFile(path.c_str()), kStatusOk);
    const auto windows = OpenChartWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(TitleOf(windows[0]), "three.txt");
    THandleColor* document = windows[0]->GetDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetColorDataType(), kColorLab);
    EXPECT_EQ(ColorOf(document, 0), (std::vector<double>{95.5, -0.25, 2.125}));
}

TEST_F(DocumentFunctions, Fogra39OpensWithItsDeviceSetAsLittleCmsReadsIt)
{
    const char* path = "/usr/share/color/icc/FOGRA39L.ti3";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "icc-profiles-free is not installed";
    ASSERT_EQ(OpenDocumentFile(path), kStatusOk);
    const auto windows = OpenChartWindows();
    ASSERT_EQ(windows.size(), 1u);
    THandleColor* document = windows[0]->GetDocument();
    ASSERT_EQ(document->GetColorDataType(), kColorLab);
    ASSERT_EQ(document->GetCount(), 1617);
    const ColorDataSet* second = document->GetSecondDataSet();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(DataSetGetColorSpace(second), kColorCMYK);

    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path);
    ASSERT_NE(it8, nullptr);
    ASSERT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), 1617);
    const char* lab[] = {"LAB_L", "LAB_A", "LAB_B"};
    const char* cmyk[] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};
    int mismatches = 0;
    for (int i = 0; i < 1617; ++i) {
        const std::vector<double> ours = ColorOf(document, i);
        double device[10] = {};
        DataSetGetValues(second, i, device);
        // LittleCMS's own number parser is off by one unit in the last place
        // for some values (-2.97 comes out as -2.9699999999999998); ours
        // rounds correctly, so the two agree to far below the two decimals
        // the file holds.
        for (int c = 0; c < 3; ++c)
            mismatches += std::fabs(ours[c] - cmsIT8GetDataRowColDbl(it8, i, cmsIT8FindDataFormat(it8, lab[c]))) > 1e-12;
        for (int c = 0; c < 4; ++c)
            mismatches +=
                std::fabs(device[c] - cmsIT8GetDataRowColDbl(it8, i, cmsIT8FindDataFormat(it8, cmyk[c]))) > 1e-12;
    }
    cmsIT8Free(it8);
    EXPECT_EQ(mismatches, 0);
}

// A profile of our container with the private data tags.
std::string WriteOwnProfile(const TempFolder& folder, const char* name, bool withData, bool withParameters)
{
    const std::string path = folder.File(name);
    FileSpec spec;
    PathSet(&spec, path.c_str());
    IccProfile* profile = nullptr;
    EXPECT_EQ(IccNewProfileWithHeader(&profile, &spec, 0, IccSig("prtr"), IccSig("CMYK"), IccSig("Lab "), 0), kStatusOk);
    EXPECT_EQ(IccWriteDescTag(profile, "own"), kStatusOk);
    if (withData) {
        EXPECT_EQ(IccWriteTextTag(profile, IccSig("CIED"), kLabText), kStatusOk);
        EXPECT_EQ(IccWriteTextTag(profile, IccSig("DevD"), kCmykText), kStatusOk);
    }
    if (withParameters) {
        EXPECT_EQ(IccWriteTextTag(profile, IccSig("Pmtr"), "Quality = 3\nGrid = 17\n"), kStatusOk);
    }
    EXPECT_EQ(IccSaveProfile(profile, &spec), kStatusOk);
    IccFreeProfile(profile);
    return path;
}

TEST_F(DocumentFunctions, ProfileDataTagsOpenAsDocuments)
{
    // 'CIED' with 'DevD': one window with both sets, one with the device set.
    const std::string both = WriteOwnProfile(folder, "both.icc", true, true);
    ASSERT_EQ(OpenDocumentFile(both.c_str()), kStatusOk);
    auto windows = OpenChartWindows();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(TitleOf(windows[0]), "CIED - both.icc");
    EXPECT_EQ(windows[0]->GetDocument()->GetColorDataType(), kColorLab);
    ASSERT_NE(windows[0]->GetDocument()->GetSecondDataSet(), nullptr);
    EXPECT_EQ(DataSetGetColorSpace(windows[0]->GetDocument()->GetSecondDataSet()), kColorCMYK);
    EXPECT_EQ(TitleOf(windows[1]), "DevD - both.icc");
    EXPECT_EQ(windows[1]->GetDocument()->GetColorDataType(), kColorCMYK);
    EXPECT_EQ(windows[1]->GetDocument()->GetSecondDataSet(), nullptr);
    // 'Pmtr' in a values window titled with the file name.
    TKelValuesDialog* values = nullptr;
    for (TKelObject* o = KelGetFirstObject(); o != nullptr; o = KelGetNextObject(o))
        if (auto* v = dynamic_cast<TKelValuesDialog*>(o); v != nullptr && v->IsOpen()) values = v;
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(TitleOf(values), "both.icc");
    EXPECT_EQ(PListGetInt(values->GetValues(), "Grid", 0), 17);
    CloseAllDocumentWindows();

    // Without data tags: nothing opens, and that is no failure.
    const std::string none = WriteOwnProfile(folder, "none.icc", false, false);
    EXPECT_EQ(OpenDocumentFile(none.c_str()), kStatusOk);
    EXPECT_TRUE(OpenChartWindows().empty());
}

// File › Open of a profile that holds nothing the program opens (most
// profiles: colord's AdobeRGB1998 among them) opens nothing and succeeds, as
// before, but the log says why nothing opened. A profile with data sets or a
// parameter list opens them and says nothing of the kind.
TEST_F(DocumentFunctions, AProfileWithoutDataSaysSoInTheLog)
{
    const struct {
        std::string path;
        size_t windows;
        bool noted;
    } cases[] = {
        {WriteOwnProfile(folder, "none.icc", false, false), 0, true},
        {WriteOwnProfile(folder, "data.icc", true, false), 2, false},
        {WriteOwnProfile(folder, "parameters.icc", false, true), 0, false},
        {"/usr/share/color/icc/colord/AdobeRGB1998.icc", 0, true},
    };
    DocumentLogLines log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (!std::filesystem::exists(c.path)) continue;  // colord-data is not installed
        log.lines.clear();
        {
            FileDialogAnswer answer(c.path);
            EXPECT_EQ(KelSendCommandTo(main_.get(), 200, 0), kStatusOk);
        }
        EXPECT_EQ(OpenChartWindows().size(), c.windows);
        const std::string name = PathGetFileName(c.path.c_str());
        EXPECT_EQ(log.Has(name + " holds no data to open: the ICC profile has no measurement data and no "
                                 "parameter list.\n"),
                  c.noted)
            << log.All();
        CloseAllDocumentWindows();
    }
}

TEST_F(DocumentFunctions, LittleCmsTargetOpensAsADocument)
{
    const std::string path = folder.File("target.icc");
    cmsHPROFILE profile = cmsCreateLab2Profile(nullptr);
    ASSERT_NE(profile, nullptr);
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", kLabText);
    ASSERT_TRUE(cmsWriteTag(profile, cmsSigCharTargetTag, mlu));
    cmsMLUfree(mlu);
    ASSERT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
    cmsCloseProfile(profile);

    ASSERT_EQ(OpenDocumentFile(path.c_str()), kStatusOk);
    const auto windows = OpenChartWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(TitleOf(windows[0]), "targ - target.icc");
    EXPECT_EQ(windows[0]->GetDocument()->GetCount(), 3);
    EXPECT_EQ(ColorOf(windows[0]->GetDocument(), 1), (std::vector<double>{48, 74, 52}));
}

// ArgyllCMS's colprof keeps the .ti3 it was made from in the profile's
// 'targ' tag: measurements with the ink values beside them (CR LF line ends).
const char kArgyllTarget[] =
    "CTI3\r\n\r\nKEYWORD \"DEVICE_CLASS\"\r\nDEVICE_CLASS \"OUTPUT\"\r\nKEYWORD \"COLOR_REP\"\r\n"
    "COLOR_REP \"CMYK_LAB\"\r\n\r\nNUMBER_OF_FIELDS 11\r\nBEGIN_DATA_FORMAT\r\n"
    "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K XYZ_X XYZ_Y XYZ_Z LAB_L LAB_A LAB_B\r\nEND_DATA_FORMAT\r\n"
    "NUMBER_OF_SETS 3\r\nBEGIN_DATA\r\n"
    "1        0     0     0     0   84.48   87.62   74.57   95.00    0.00   -2.00\r\n"
    "2        0    10     0     0   77.89   77.75   68.26   90.67    5.90   -3.86\r\n"
    "3       40     0   100    20   30.12   38.05   10.77   68.03  -30.21   58.42\r\n"
    "END_DATA\r\n";

// Such a profile opens with the tag's ink values as the document's device
// values, as the same text does opened as a .ti3 (and Switch to reference
// then has them to switch to); a 'targ' of measurements alone opens without.
TEST_F(DocumentFunctions, AnArgyllTargetOpensWithItsInkValues)
{
    const struct {
        const char* name;
        const char* target;
        bool device;
    } cases[] = {{"argyll.icc", kArgyllTarget, true}, {"lab.icc", kLabText, false}};
    const std::string ti3 = folder.Write("argyll.ti3", kArgyllTarget);
    ASSERT_EQ(OpenDocumentFile(ti3.c_str()), kStatusOk);
    ASSERT_EQ(OpenChartWindows().size(), 1u);
    const ColorDataSet* fromTi3 = OpenChartWindows()[0]->GetDocument()->GetSecondDataSet();
    ASSERT_NE(fromTi3, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        FileSpec spec;
        PathSet(&spec, path.c_str());
        IccProfile* profile = nullptr;
        ASSERT_EQ(IccNewProfileWithHeader(&profile, &spec, 0, IccSig("prtr"), IccSig("CMYK"), IccSig("Lab "), 0),
                  kStatusOk);
        EXPECT_EQ(IccWriteTextTag(profile, IccSig("targ"), c.target), kStatusOk);
        EXPECT_EQ(IccSaveProfile(profile, &spec), kStatusOk);
        IccFreeProfile(profile);

        ASSERT_EQ(OpenDocumentFile(path.c_str()), kStatusOk);
        const auto windows = OpenChartWindows();
        ASSERT_EQ(windows.size(), 2u);
        EXPECT_EQ(TitleOf(windows[1]), std::string("targ - ") + c.name);
        THandleColor* document = windows[1]->GetDocument();
        EXPECT_EQ(document->GetColorDataType(), kColorLab);
        ASSERT_EQ(document->GetCount(), 3);
        const ColorDataSet* device = document->GetSecondDataSet();
        EXPECT_EQ(device != nullptr, c.device);
        if (device != nullptr) {
            EXPECT_EQ(DataSetGetColorSpace(device), kColorCMYK);
            for (int32_t i = 0; i < 3; ++i) {
                double ours[10] = {}, theirs[10] = {};
                DataSetGetValues(device, i, ours);
                DataSetGetValues(fromTi3, i, theirs);
                for (int k = 0; k < 4; ++k) EXPECT_EQ(ours[k], theirs[k]) << i << " " << k;
            }
            EXPECT_EQ(ColorOf(document, 2), (std::vector<double>{68.03, -30.21, 58.42}));
        }
        windows[1]->SetModified(false);
        windows[1]->Close();
    }
}

// A 200 x 120 RGB TIFF of 4 x 3 cells, cell (c, r) filled with its own colour.
std::string WriteChartTiff(const TempFolder& folder)
{
    ImageBuffer* image = nullptr;
    EXPECT_EQ(ImageBufferAllocate(&image, 120, 200, 0, kColorRGB, 8), kStatusOk);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x) {
            const int column = x / 50, row = y / 40, patch = column * 3 + row;
            const uint8_t rgb[3] = {uint8_t(20 * patch), uint8_t(250 - 20 * patch), uint8_t(7 + row)};
            ImageBufferSetPixel(image, int16_t(y), int16_t(x), rgb);
        }
    const std::string path = folder.File("chart.tif");
    EXPECT_EQ(ImageFileWrite(path.c_str(), image, 0, nullptr, 0), kStatusOk);
    ImageBufferFree(image);
    return path;
}

TEST_F(DocumentFunctions, PictureOpensAsAPictureDocument)
{
    const std::string path = WriteChartTiff(folder);
    ASSERT_EQ(OpenDocumentFile(path.c_str()), kStatusOk);
    const auto windows = OpenChartWindows();
    ASSERT_EQ(windows.size(), 1u);
    THandleColor* picture = windows[0]->GetDocument();
    ASSERT_NE(picture->GetImage(), nullptr);
    EXPECT_EQ(picture->GetWidth(), 200);
    EXPECT_EQ(picture->GetHeight(), 120);
}

TEST_F(DocumentFunctions, AltReadsTheChartOutOfAScan)
{
    const std::string path = WriteChartTiff(folder);
    FileSpec spec;
    PathSet(&spec, path.c_str());
    THandlePict* picture = THandlePict::OpenWithSize(&spec, 800, 800);
    ASSERT_NE(picture, nullptr);

    ModalScript script;
    script.answers = {ModalScript::RowCol(4, 3)}; // 12 patches, rows of 3
    services.alt = true;
    ASSERT_EQ(OpenDocumentFile(path.c_str()), kStatusOk);
    services.alt = false;
    const auto windows = OpenChartWindows();
    ASSERT_EQ(windows.size(), 1u);
    THandleColor* document = windows[0]->GetDocument();
    ASSERT_NE(document->GetDataSet(), nullptr);
    ASSERT_EQ(document->GetCount(), 12);
    EXPECT_EQ(document->GetColorDataType(), kColorRGB);
    // Patch i lies in grid column i / 3 and row i % 3: its cell's colour.
    for (int32_t i = 0; i < 12; ++i) {
        const int x = (i / 3) * 50 + 25, y = (i % 3) * 40 + 20;
        EXPECT_EQ(ColorOf(document, i), ColorOf(picture, y * 200 + x)) << i;
    }
    picture->Release();
}

TEST_F(DocumentFunctions, ReadOutOfAnUnreadablePictureGivesItsStatusAndNoDocument)
{
    const std::string path = folder.Write("broken.tif", std::string("II*\0\x08\0\0\0garbage", 16));
    ModalScript script;
    script.answers = {ModalScript::RowCol(4, 3)};
    services.alt = true;
    const StatusCode status = OpenDocumentFile(path.c_str());
    services.alt = false;
    EXPECT_NE(status, kStatusOk);
    EXPECT_NE(status, kStatusFileFormat);
    EXPECT_TRUE(OpenChartWindows().empty());

    // A cancelled size ends the read-out quietly.
    script.answers = {};
    services.alt = true;
    EXPECT_EQ(OpenDocumentFile(path.c_str()), kStatusCancelled);
    services.alt = false;
    EXPECT_TRUE(OpenChartWindows().empty());
}

TEST_F(DocumentFunctions, FilesWithoutADocumentGoToTheScriptRunner)
{
    // No script runner yet: a file without the signature is refused as the
    // runner refuses it.
    const std::string binary = folder.Write("data.bin", std::string("\x01\x02\x03\x04 not a document", 20));
    EXPECT_EQ(OpenDocumentFile(binary.c_str()), kStatusFileFormat);
    EXPECT_EQ(OpenDocumentFile(folder.File("missing.txt").c_str()), kStatusFileCannotOpen);
    EXPECT_TRUE(OpenChartWindows().empty());
}

TEST_F(DocumentFunctions, NewUntitledDocumentIsAnEmptyRgbSet)
{
    EXPECT_FALSE(AppAnyColorDocument());
    ASSERT_EQ(NewUntitledDocument(0), kStatusOk);
    EXPECT_TRUE(AppAnyColorDocument());
    const auto windows = OpenChartWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(TitleOf(windows[0]), "Untitled");
    ASSERT_NE(windows[0]->GetDocument()->GetDataSet(), nullptr);
    EXPECT_EQ(windows[0]->GetDocument()->GetColorDataType(), kColorRGB);
    EXPECT_EQ(windows[0]->GetDocument()->GetCount(), 0);
}

} // namespace
