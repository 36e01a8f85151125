// The test-chart window as its user drives it: the enabling table over
// documents that meet and miss each condition, the document commands (save,
// export, revert, clipboard, new and added patches, editing a patch, asking
// before close), selection editing with synthetic mouse and key events, file
// drops, and after each change of content the grid and the value line against
// those of a freshly opened window.
#include "DocumentTestSupport.h"

#include "app/KVSMainObj.h"
#include "app/documents/DocumentFunctions.h"
#include "app/documents/TestChartDataTools.h"
#include "app/shell/MainFrame.h"
#include "colordata/Charts/DataSetLayout.h"
#include "colordata/DataSet/DataSet.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/System/Clipboard.h"
#include "foundation/System/StatusDetail.h"
#include "imageio/ImageBuffer.h"
#include "support/ModalEntryAnswer.h"
#include "support/Screenshots.h"
#include "support/TempFolder.h"
#include "support/TestGridFilter.h"
#include "ui/Displays/ColorInfoDialog.h"
#include "ui/Displays/HistogramDisplay.h"
#include "ui/Displays/SpectralColorDisplay.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Windows/UiHooks.h"
#include "ui/Windows/UiStartup.h"
#include "ui/qt/WindowRegistry.h"

#include <lcms2.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QUrl>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

void ProcessChartWindowEvents()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

StatusCode ChartWindowSend(TKelObject* window, int32_t command, intptr_t argument = 0)
{
    return KelSendCommandTo(window, static_cast<int16_t>(command), argument);
}

class TestChartWindow : public DocumentFixture {
protected:
    TempFolder folder;
};

// ---- enabling --------------------------------------------------------------

TEST_F(TestChartWindow, EnablingFollowsTheTableOfConditions)
{
    auto* spectral = new THandleTC;
    ASSERT_EQ(spectral->Create(0, 2, 4, kColorSpkt), kStatusOk);
    TTestChartDialog* lab = OpenWindowOn(MakeLabDocument(20, 5), "lab");          // M R C
    TTestChartDialog* cmyk = OpenWindowOn(MakeLabDocument(928, 38, kColorCMYK), "cmyk"); // M K, not R, not C
    TTestChartDialog* rgb = OpenWindowOn(MakeLabDocument(7, 3, kColorRGB), "rgb");   // M, not R
    TTestChartDialog* spkt = OpenWindowOn(spectral, "spkt");                           // S R
    TTestChartDialog* empty = OpenWindowOn(nullptr, "empty");                          // not D
    TTestChartDialog* filtered = OpenWindowOn(MakeLabDocument(20, 5), "filtered");   // F
    auto* filter = new TestGridFilter;
    filter->Retain();
    ASSERT_EQ(filtered->AttachFilter(filter, false), kStatusOk);
    ASSERT_EQ(rgb->SetSelected(2, true), kStatusOk);                                 // N = 1

    struct Row {
        const char* name;
        TTestChartDialog* window;
        bool F, S, D, M, R, K, C, N;
    };
    const Row rows[] = {
        {"lab", lab, false, false, true, true, true, false, true, false},
        {"cmyk", cmyk, false, false, true, true, false, true, false, false},
        {"rgb", rgb, false, false, true, true, false, false, false, true},
        {"spkt", spkt, false, true, true, true, true, false, false, false},
        {"empty", empty, false, false, false, false, false, false, false, false},
        {"filtered", filtered, true, false, true, true, true, false, true, false},
    };
    for (const Row& row : rows) {
        const TestChartState s = row.window->State();
        EXPECT_EQ(s.filter, row.F) << row.name;
        EXPECT_EQ(s.spectral, row.S) << row.name;
        EXPECT_EQ(s.document, row.D) << row.name;
        EXPECT_EQ(s.mainSet, row.M) << row.name;
        EXPECT_EQ(s.rectangle, row.R) << row.name;
        EXPECT_EQ(s.knownLayout, row.K) << row.name;
        EXPECT_EQ(s.colorimetric, row.C) << row.name;
        EXPECT_EQ(s.selected > 0, row.N) << row.name;
    }

    // Expected enabling per window: lab, cmyk, rgb, spkt, empty, filtered.
    struct Case {
        int32_t command;
        bool expected[6];
    };
    const Case cases[] = {
        {44, {true, true, true, true, true, true}},         // always
        {207, {true, true, true, false, true, false}},       // not F, not S (no document: not S either)
        {208, {true, true, true, true, false, true}},        // D
        {304, {true, true, true, true, false, true}},        // M
        {306, {false, false, true, false, false, false}},    // N > 0
        {1528, {false, false, true, false, false, false}},   // D and N > 0
        {1113, {true, true, true, true, false, false}},      // not F and M
        {1121, {false, true, false, false, false, false}},   // not F and K
        {1137, {true, false, false, false, false, false}},   // not F, R, not S
        {1432, {true, false, false, false, false, false}},   // not F, R, not S: patches move with their colours
        {1420, {true, false, false, true, false, false}},    // not F and R: a ring comes off spectra too
        {1140, {false, false, false, false, false, false}},  // a reference set
        {1401, {true, false, false, false, false, false}},   // not F, C and M
        {1405, {true, false, false, false, false, false}},   // not F and C
        {1412, {true, true, true, true, true, false}},       // not F
        {1415, {false, false, false, false, false, false}},  // 'CMY '
        {1421, {false, true, false, false, false, false}},   // 'CMYK'
        {1418, {false, false, false, true, false, false}},   // not F and S
        {1431, {true, false, true, false, false, false}},    // not F and 3 channels
        {1439, {false, false, true, false, false, false}},   // 'RGB '
        {1449, {true, true, true, true, false, false}},      // not F and D
        {1452, {false, true, true, true, true, false}},      // not F and not C
    };
    for (const Case& c : cases)
        for (int w = 0; w < 6; ++w) {
            bool handled = false;
            EXPECT_EQ(TestChartCommandEnabled(c.command, rows[w].window->State(), &handled), c.expected[w])
                << c.command << " " << rows[w].name;
            EXPECT_TRUE(handled) << c.command;
        }
    bool handled = true;
    TestChartCommandEnabled(1507, lab->State(), &handled);
    EXPECT_FALSE(handled); // the colour-document window's own

    // A reference set enables Switch to reference, which makes it the main set.
    ColorDataSet* reference = DataSetCreate(kColorCMYK, 20, 5);
    lab->GetDocument()->SetSecondDataSet(reference);
    EXPECT_TRUE(lab->State().reference);
    ASSERT_EQ(ChartWindowSend(lab, 1140), kStatusOk);
    EXPECT_EQ(lab->GetDocument()->GetColorDataType(), kColorCMYK);
    EXPECT_EQ(lab->GetDocument()->GetSecondDataSet(), nullptr);
    EXPECT_EQ(ChartWindowSend(lab, 1140), kStatusCancelled);
    ASSERT_EQ(ChartWindowSend(lab, cmdEditUndo), kStatusOk);
    EXPECT_EQ(lab->GetDocument()->GetColorDataType(), kColorLab);

    filter->Close();
    filter->Release();
}

// ---- document commands -------------------------------------------------------

// Answers the file dialog with a path.
struct FileAnswer {
    explicit FileAnswer(std::string chosen) : previous(UiSetFileDialogHook(Answer)) { path = std::move(chosen); }
    ~FileAnswer() { UiSetFileDialogHook(previous); }
    static bool Answer(const UiFileDialogRequest& request, UiFileDialogAnswer* answer)
    {
        startFolders.push_back(request.folder);
        if (path.empty()) return false;
        answer->path = path;
        answer->filterIndex = 0;
        return true;
    }
    static std::string path;
    static inline std::vector<std::string> startFolders;
    UiFileDialogHook previous;
};
std::string FileAnswer::path;

TEST_F(TestChartWindow, SavingStartsBesideTheDocumentsFile)
{
    const std::string path = folder.File("beside.txt");
    TTestChartDialog* untitled = OpenWindowOn(MakeLabDocument(4, 2), "untitled");
    ASSERT_EQ(ChartWindowSend(untitled, 213, reinterpret_cast<intptr_t>(path.c_str())), kStatusOk);
    FileSpec spec;
    ASSERT_EQ(PathSet(&spec, path.c_str()), kStatusOk);
    THandleTC* saved = THandleTC::OpenFile(&spec);
    ASSERT_NE(saved, nullptr);
    TTestChartDialog* window = OpenWindowOn(saved, "beside.txt");

    FileAnswer cancel("");
    FileAnswer::startFolders.clear();
    EXPECT_EQ(window->SaveDocument(), kStatusCancelled);
    EXPECT_EQ(window->SaveDocumentAs(nullptr), kStatusCancelled);
    const std::string expected = path.substr(0, path.rfind('/') + 1);
    EXPECT_EQ(FileAnswer::startFolders, (std::vector<std::string>{expected, expected}));
}

// Comparing and the window lists know a window by its title: after Save as
// under a new name, or an export as measurement text (which moves the
// document to that file), it names the new file; a cancelled or failed save,
// and an export that writes a copy in another form, leave it alone.
TEST_F(TestChartWindow, TitleFollowsTheFileSavedTo)
{
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(4, 2), "FOGRA39L.ti3");
    auto title = [&] {
        char text[kDlgTextLimit] = "";
        window->GetTitle(text, sizeof text);
        return std::string(text);
    };
    {
        FileAnswer cancel("");
        EXPECT_EQ(window->SaveDocument(), kStatusCancelled);
    }
    EXPECT_EQ(title(), "FOGRA39L.ti3");
    {
        FileAnswer saveAs(folder.File("FOGRA39L-copy.ti3"));
        ASSERT_EQ(window->SaveDocument(), kStatusOk);
    }
    EXPECT_EQ(title(), "FOGRA39L-copy.ti3");
    ASSERT_EQ(ChartWindowSend(window, 213, reinterpret_cast<intptr_t>(folder.File("exported.txt").c_str())), kStatusOk);
    EXPECT_EQ(title(), "exported.txt");
    {
        FileAnswer unwritable(folder.File("no-such-folder/lost.ti3"));
        EXPECT_NE(window->SaveDocument(), kStatusOk);
    }
    EXPECT_EQ(title(), "exported.txt");
    TSelectSaveAsDialog* chooser = TVSColorDialog::ExportDialog();
    const int32_t tiff = kDocFileTiff, kinds[] = {kDocFileMeasurement, kDocFileCxf, kDocFileTiff};
    chooser->SetTypeList(1, &tiff, tiff, true);
    EXPECT_EQ(ChartWindowSend(window, 213, reinterpret_cast<intptr_t>(folder.File("copy.tif").c_str())), kStatusOk);
    chooser->SetTypeList(3, kinds, kDocFileMeasurement, true);
    EXPECT_EQ(title(), "exported.txt");
}

// A picture window follows Save as as a data window does: titled with the
// file written (the name given the TIFF extension of the first format); a
// cancelled save or a name of a format pictures are not written in leaves
// the title alone.
TEST_F(TestChartWindow, APictureWindowsTitleFollowsTheFileSavedTo)
{
    auto* picture = new THandlePict;
    ASSERT_EQ(picture->Create(8, 4, 0, kColorRGB), kStatusOk);
    TTestChartDialog* window = OpenWindowOn(picture, "start.tif");
    ASSERT_NE(window->GetDocument()->GetImage(), nullptr);
    const struct {
        const char* chosen;  // "": the dialog is cancelled
        const char* title;
    } cases[] = {
        {"", "start.tif"},
        {"renamed", "renamed.tif"},
        {"chart.pdf", "renamed.tif"},
        {"again.tif", "again.tif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        FileAnswer answer(c.chosen[0] != '\0' ? folder.File(c.chosen) : std::string());
        window->SaveDocument();
        EXPECT_EQ(TitleOf(window), c.title);
    }
}

TEST_F(TestChartWindow, ExportWritesTextThatLittleCmsReadsBack)
{
    THandleTC* document = MakeLabDocument(12, 4);
    ColorValue odd{};
    odd.type = kColorLab;
    odd.values[0] = 51.23456;
    odd.values[1] = -7.5;
    odd.values[2] = 0.125;
    document->SetColor(5, odd);
    TTestChartDialog* window = OpenWindowOn(document, "export");
    const std::string path = folder.File("export.txt");
    ASSERT_EQ(ChartWindowSend(window, 213, reinterpret_cast<intptr_t>(path.c_str())), kStatusOk);

    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path.c_str());
    ASSERT_NE(it8, nullptr);
    EXPECT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), 12);
    const int l = cmsIT8FindDataFormat(it8, "LAB_L");
    ASSERT_GE(l, 0);
    // Written to the writer's precision (at least two decimals).
    EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8, 5, l), 51.23456, 0.005);
    EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8, 5, cmsIT8FindDataFormat(it8, "LAB_A")), -7.5, 1e-9);
    EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8, 7, l), 17, 1e-9);
    cmsIT8Free(it8);

    // Revert reads the file the document came from again.
    THandleTC* saved = THandleTC::OpenFile([&] {
        static FileSpec spec;
        PathSet(&spec, path.c_str());
        return &spec;
    }());
    ASSERT_NE(saved, nullptr);
    TTestChartDialog* reopened = OpenWindowOn(saved, "export.txt");
    ColorValue changed{};
    changed.type = kColorLab;
    changed.values[0] = 1;
    reopened->GetDocument()->SetColor(0, changed);
    ASSERT_EQ(ChartWindowSend(reopened, 207), kStatusOk);
    EXPECT_EQ(ColorOf(reopened->GetDocument(), 0), (std::vector<double>{10, 0, 0}));
    ASSERT_EQ(ChartWindowSend(reopened, cmdEditUndo), kStatusOk); // the change before the revert
    EXPECT_EQ(ColorOf(reopened->GetDocument(), 0)[0], 1);
}

TEST_F(TestChartWindow, RevertLaysTheGridOutAsAFreshOpenDoes)
{
    // Twenty patches a row, three rows: a grid that keeps its cells'
    // proportions differs plainly from one filling the whole area.
    const std::string path = folder.File("wide.txt");
    ASSERT_EQ(ChartWindowSend(OpenWindowOn(MakeLabDocument(60, 20), "wide"), 213, reinterpret_cast<intptr_t>(path.c_str())),
              kStatusOk);
    FileSpec file;
    ASSERT_EQ(PathSet(&file, path.c_str()), kStatusOk);
    THandleTC* document = THandleTC::OpenFile(&file);
    ASSERT_NE(document, nullptr);
    // Opened as the File menu opens a file: no resize after it.
    ASSERT_EQ(OpenPatchListWindow(document, "wide.txt"), kStatusOk);
    TTestChartDialog* window = OpenChartWindows().back();
    ProcessChartWindowEvents();
    const GfxRect opened = window->GetGridRect();
    ASSERT_EQ(ChartWindowSend(window, 207), kStatusOk);
    const GfxRect reverted = window->GetGridRect();
    EXPECT_EQ(reverted, opened) << reverted.left << "," << reverted.top << " " << reverted.right << ","
                                << reverted.bottom << " against " << opened.left << "," << opened.top << " "
                                << opened.right << "," << opened.bottom;
    // The cells keep their proportions, as after any resize.
    const double across = reverted.right - reverted.left, down = reverted.bottom - reverted.top;
    THandleColor* shown = window->GetDocument();
    EXPECT_NEAR(across / down, double(shown->GetWidth()) / shown->GetHeight(), 0.05);
}

TEST_F(TestChartWindow, ClipboardRoundTripAndPasteRules)
{
    THandleTC* document = MakeLabDocument(6, 3);
    document->SetSecondDataSet(DataSetCreate(kColorCMYK, 6, 3));
    TTestChartDialog* window = OpenWindowOn(document, "clip");
    // Without a selection Copy has nothing to copy.
    EXPECT_EQ(ChartWindowSend(window, 302), kStatusCancelled);
    for (int32_t i : {1, 2, 4}) ASSERT_EQ(window->SetSelected(i, true), kStatusOk);
    ASSERT_EQ(ChartWindowSend(window, 302), kStatusOk);

    TTestChartDialog* target = OpenWindowOn(MakeLabDocument(4, 2), "target");
    ASSERT_EQ(ChartWindowSend(target, 303), kStatusOk);
    ASSERT_EQ(target->GetDocument()->GetCount(), 7);
    EXPECT_EQ(ColorOf(target->GetDocument(), 4), ColorOf(window->GetDocument(), 1));
    EXPECT_EQ(ColorOf(target->GetDocument(), 6), ColorOf(window->GetDocument(), 4));
    char name[64] = "";
    target->GetDocument()->GetPatchName(5, name, sizeof name);
    EXPECT_STREQ(name, "P2");
    ASSERT_EQ(ChartWindowSend(target, cmdEditUndo), kStatusOk);
    EXPECT_EQ(target->GetDocument()->GetCount(), 4);

    // A document whose patches have device values refuses patches copied
    // without any, saying why.
    ASSERT_EQ(target->SetSelected(0, true), kStatusOk);
    ASSERT_EQ(ChartWindowSend(target, 302), kStatusOk);
    const std::vector<double> first = ColorOf(window->GetDocument(), 0);
    EXPECT_EQ(ChartWindowSend(window, 303), kStatusPatchesLackDeviceValues);
    EXPECT_EQ(window->GetDocument()->GetCount(), 6);
    EXPECT_EQ(ColorOf(window->GetDocument(), 0), first);

    // Adding a Lab colour to an RGB document is refused; a spectrum of 36
    // bands goes into a spectral document whole.
    TTestChartDialog* rgb = OpenWindowOn(MakeLabDocument(3, 3, kColorRGB), "rgb");
    const double lab[10] = {50, 0, 0};
    EXPECT_EQ(rgb->AddColor(kColorLab, lab, 10), kStatusIllegalColorType);
    EXPECT_EQ(rgb->GetDocument()->GetCount(), 3);
    auto* spectral = new THandleTC;
    ASSERT_EQ(spectral->Create(0, 1, 1, kColorSpkt), kStatusOk);
    TTestChartDialog* spectra = OpenWindowOn(spectral, "spectra");
    double bands[36];
    for (int k = 0; k < 36; ++k) bands[k] = k / 40.0;
    ASSERT_EQ(spectra->AddColor(kColorSpkt, bands, 36), kStatusOk);
    double back[36] = {};
    ASSERT_EQ(spectra->GetDocument()->GetSpectrum(1, back), kStatusOk);
    EXPECT_EQ(back[35], 35 / 40.0);
}

// Edit > Paste of measurement text that holds a colour that is no colour on
// its scale (L* 1e30 or -1e30, a* and b* of 1e6, XYZ -50) is refused with
// words that name it, and the chart stays as it was; so is a light's own
// colour (L* 369, an emission) pasted among colours measured against a
// white. Colours of the chart's scale paste, a lamp's among a lamp's too.
TEST_F(TestChartWindow, PastedColoursThatAreNoColoursAreRefusedNamingThem)
{
    const auto text = [](const char* header, const char* fields, const char* row) {
        return std::string("CGATS.17\r\n") + header + "BEGIN_DATA_FORMAT\r\nSAMPLE_ID " + fields +
               "\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n" + row + "\r\nEND_DATA\r\n";
    };
    const char* const lab = "LAB_L LAB_A LAB_B";
    const char* const light = "ILLUMINATION_NAME \"Emission\"\r\n";
    auto* lamp = new THandleTC;
    ASSERT_EQ(lamp->Create(0, 2, 2, kColorLab), kStatusOk);
    ASSERT_EQ(DataSetSetAttribute(lamp->GetDataSet(), "ILLUMINATION_NAME", "Emission"), kStatusOk);
    TTestChartDialog* print = OpenWindowOn(MakeLabDocument(4, 2), "print");
    TTestChartDialog* lamps = OpenWindowOn(lamp, "lamps");
    const struct {
        TTestChartDialog* window;
        std::string text;
        const char* named;  // in the refusal's detail; null: pasted
    } cases[] = {
        {print, text("", lab, "7 1e30 0 0"), "Patch 1 (A1), Lab 1e+30 0 0, is no colour: its lightness"},
        {print, text("", lab, "7 -1e30 0 0"), "Lab -1e+30 0 0, is no colour"},
        {print, text("", lab, "7 50 1e6 1e6"), "Lab 50 1e+06 1e+06, is no colour: its a* or b*"},
        {print, text("", "XYZ_X XYZ_Y XYZ_Z", "7 -50 -50 -50"), "XYZ -50 -50 -50, is no colour"},
        {print, text(light, lab, "7 368.76 0 0"), "Lab 368.76 0 0, is no colour: its lightness"},
        {print, text("", lab, "7 62.5 18 -31"), nullptr},
        {lamps, text(light, lab, "7 368.76 0 0"), nullptr},
        {lamps, text(light, lab, "7 -10 0 0"), "Lab -10 0 0, is no colour: the luminance Y of a light"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(ClipPut(c.text.c_str(), uint32_t(c.text.size() + 1), kClipText), kStatusOk);
        THandleColor* document = c.window->GetDocument();
        const int32_t count = document->GetCount();
        const std::vector<double> first = ColorOf(document, 0);
        StatusForgetDetail();
        const StatusCode status = ChartWindowSend(c.window, 303);
        if (c.named == nullptr) {
            EXPECT_EQ(status, kStatusOk);
            EXPECT_EQ(c.window->GetDocument()->GetCount(), count + 1);
            continue;
        }
        EXPECT_EQ(status, kStatusMathOutOfRange);
        EXPECT_NE(StatusDetailOf(kStatusMathOutOfRange).find(c.named), std::string::npos)
            << StatusDetailOf(kStatusMathOutOfRange);
        EXPECT_EQ(c.window->GetDocument()->GetCount(), count);
        EXPECT_EQ(ColorOf(c.window->GetDocument(), 0), first);
    }
    // Text that is no measurement text pastes nothing, as ever, without a word.
    const std::string none = "no data here";
    ASSERT_EQ(ClipPut(none.c_str(), uint32_t(none.size() + 1), kClipText), kStatusOk);
    StatusForgetDetail();
    EXPECT_EQ(ChartWindowSend(print, 303), kStatusCancelled);
    EXPECT_EQ(StatusDetailOf(kStatusMathOutOfRange), "");
}

// A picture's block copied and pasted as a new chart: the block of 98 x 50
// pixels across the edge of a picture blue on the left and yellow on the
// right (and a ramp, so that every pixel tells its place) comes out in its
// shape, each place holding the pixel of the same place in the block. A
// block of a chart (of device values) pastes in its shape as before.
TEST_F(TestChartWindow, ABlockCopiedPastesInItsShape)
{
    auto* picture = new THandlePict;
    ASSERT_EQ(picture->Create(200, 120, 0, kColorRGB), kStatusOk);
    auto* bytes = static_cast<uint8_t*>(ImageBufferLock(picture->GetImage()));
    ASSERT_NE(bytes, nullptr);
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 200; ++x) {
            uint8_t* pixel = bytes + 3 * (size_t(y) * 200 + x);
            const bool left = x < 100;
            pixel[0] = left ? uint8_t(y) : 255;
            pixel[1] = left ? uint8_t(x) : 255;
            pixel[2] = left ? 255 : uint8_t(x + y);
        }
    ImageBufferUnlock(picture->GetImage());
    picture->SetModified(0);
    const struct {
        const char* name;
        THandleColor* document;
        int32_t f0, s0, width, height;  // the block, in layout places
    } cases[] = {
        {"picture", picture, 51, 37, 98, 50},
        {"chart", MakeLabDocument(400, 20, kColorRGB), 3, 2, 7, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTestChartDialog* window = OpenWindowOn(c.document, c.name);
        ASSERT_NE(window, nullptr);
        window->FitSelection();
        for (int32_t f = c.f0; f < c.f0 + c.width; ++f)
            for (int32_t s = c.s0; s < c.s0 + c.height; ++s)
                ASSERT_EQ(window->SetSelected(c.document->IndexFromPosition(f, s), true), kStatusOk);
        ASSERT_EQ(ChartWindowSend(window, 302), kStatusOk);
        TTestChartDialog* target = OpenWindowOn(MakeLabDocument(4, 2), "new");
        ASSERT_EQ(ChartWindowSend(target, 304), kStatusOk);
        ASSERT_EQ(ChartWindowSend(target, 303), kStatusOk);
        THandleColor* pasted = target->GetDocument();
        ASSERT_NE(pasted, nullptr);
        ASSERT_EQ(pasted->GetCount(), c.width * c.height);
        EXPECT_EQ(pasted->GetWidth(), c.width);
        EXPECT_EQ(pasted->GetHeight(), c.height);
        int32_t misplaced = 0;
        for (int32_t f = 0; f < c.width; ++f)
            for (int32_t s = 0; s < c.height; ++s) {
                double mine[10] = {}, theirs[10] = {};
                ASSERT_EQ(pasted->GetColor(pasted->IndexFromPosition(f, s), mine), kStatusOk);
                ASSERT_EQ(c.document->GetColor(c.document->IndexFromPosition(c.f0 + f, c.s0 + s), theirs), kStatusOk);
                if (!std::equal(mine, mine + 3, theirs)) ++misplaced;
            }
        EXPECT_EQ(misplaced, 0) << "of " << c.width * c.height;
        // A picture's pixels go by the names its read-out gives them.
        if (c.document == picture) {
            for (const auto& [f, s] : {std::pair{0, 0}, std::pair{c.width - 1, 0}, std::pair{3, c.height - 1}}) {
                char name[64] = "", shown[64] = "";
                pasted->GetPatchName(pasted->IndexFromPosition(f, s), name, sizeof name);
                picture->GetPatchName(picture->IndexFromPosition(c.f0 + f, c.s0 + s), shown, sizeof shown);
                EXPECT_STREQ(name, shown) << f << " " << s;
                EXPECT_EQ(std::string(name), "(" + std::to_string(c.f0 + f) + "/" + std::to_string(c.s0 + s) + ")");
            }
        }
        CloseAllDocumentWindows();
    }
}

// Every place that meets the 32767 patches of a data set refuses with the one
// status whose words name the limit, not "Out of memory" or "Internal
// error": a copy of more patches, New Patches of more, a paste that would
// pass it.
TEST_F(TestChartWindow, BeyondThePatchLimitTheRefusalNamesIt)
{
    EXPECT_NE(UiStatusMessage(kStatusTooManyPatches).find("at most 32767 patches"), std::string::npos)
        << UiStatusMessage(kStatusTooManyPatches);
    auto* picture = new THandlePict;
    ASSERT_EQ(picture->Create(200, 200, 0, kColorRGB), kStatusOk);
    TTestChartDialog* window = OpenWindowOn(picture, "large");
    window->FitSelection();
    for (int32_t i = 0; i < 200 * 200; ++i) ASSERT_EQ(window->SetSelected(i, true), kStatusOk);
    EXPECT_EQ(ChartWindowSend(window, 302), kStatusTooManyPatches);

    TTestChartDialog* chart = OpenWindowOn(MakeLabDocument(30000, 100, kColorRGB), "chart");
    THandleColor* shown = chart->GetDocument();
    ModalScript script;
    script.answers = {ModalScript::RowCol(200, 200)};
    EXPECT_EQ(ChartWindowSend(chart, 1507), kStatusTooManyPatches);
    EXPECT_EQ(chart->GetDocument(), shown);

    chart->FitSelection();
    for (int32_t i = 0; i < 3000; ++i) ASSERT_EQ(chart->SetSelected(i, true), kStatusOk);
    ASSERT_EQ(ChartWindowSend(chart, 302), kStatusOk);
    EXPECT_EQ(ChartWindowSend(chart, 303), kStatusTooManyPatches);
    EXPECT_EQ(chart->GetDocument()->GetCount(), 30000);
    CloseAllDocumentWindows();
}

TEST_F(TestChartWindow, NewAddAndRemovePatches)
{
    ModalScript script;
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(4, 2), "patches");
    // Ten patches in rows of four: three rows (the dialog gives columns x rows).
    script.answers = {ModalScript::RowCol(10, 1)};
    script.answers[0].texts = {{4, "10"}, {6, "1"}};
    ASSERT_EQ(ChartWindowSend(window, 1507), kStatusOk);
    EXPECT_EQ(window->GetDocument()->GetCount(), 10);
    EXPECT_EQ(TitleOf(window), "Untitled");
    EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorRGB);
    script.answers = {};
    EXPECT_EQ(ChartWindowSend(window, 1507), kStatusCancelled);

    TTestChartDialog* lab = OpenWindowOn(MakeLabDocument(4, 2), "lab");
    ASSERT_EQ(ChartWindowSend(lab, 1510, 3), kStatusOk);
    EXPECT_EQ(lab->GetDocument()->GetCount(), 7);
    EXPECT_EQ(lab->GetDocument()->GetColorDataType(), kColorLab);
    EXPECT_EQ(ChartWindowSend(lab, 1510, 0), kStatusOk);
    ASSERT_EQ(ChartWindowSend(lab, 1510, -2), kStatusOk);
    EXPECT_EQ(lab->GetDocument()->GetCount(), 5);
    ASSERT_EQ(ChartWindowSend(lab, 1510, -9), kStatusOk);
    EXPECT_EQ(lab->GetDocument()->GetCount(), 0);
    EXPECT_EQ(ChartWindowSend(lab, 1510, -1), kStatusCancelled);
}

TEST_F(TestChartWindow, NewPatchesOfTenInRowsOfFourGiveThreeRows)
{
    ModalScript script;
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(4, 2), "rows");
    // The row/column dialog answers count = columns x rows: 12 in rows of 4
    // is the nearest it can give; ten patches come from the count dialog.
    script.answers = {{{{4, "3"}, {6, "4"}}, 1}};
    ASSERT_EQ(ChartWindowSend(window, 1507), kStatusOk);
    EXPECT_EQ(window->GetDocument()->GetCount(), 12);
    EXPECT_EQ(DataSetGetRowLength(window->GetDocument()->GetDataSet()), 4);
    EXPECT_EQ(DataSetGetRowCount(window->GetDocument()->GetDataSet()), 3);
}

TEST_F(TestChartWindow, EditingAPatchNeedsAValuePerChannel)
{
    ModalScript script;
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(8, 4, kColorCMYK), "cmyk");
    const std::vector<double> before = ColorOf(window->GetDocument(), 5, 4);
    MouseAt(services, window, 5);
    script.answers = {ModalScript::Text("1 2 3")};
    EXPECT_EQ(window->EditPatch(true), kStatusIllegalArgument);
    EXPECT_EQ(ColorOf(window->GetDocument(), 5, 4), before);
    // The typed decimals are kept as their doubles, not as floats.
    script.answers = {ModalScript::Text("2.2 0.1 33.3 4")};
    EXPECT_EQ(window->EditPatch(true), kStatusOk);
    EXPECT_EQ(ColorOf(window->GetDocument(), 5, 4), (std::vector<double>{2.2, 0.1, 33.3, 4}));
    EXPECT_EQ(window->GetDocument()->IsModified(), 1);
    script.answers = {};
    EXPECT_EQ(window->EditPatch(true), kStatusCancelled);
}

// A NaN or an infinity typed into the patch editor is refused as text that
// holds too few numbers is: the patch and the document stay as they were.
TEST_F(TestChartWindow, EditingAPatchRefusesValuesThatAreNoFiniteNumbers)
{
    ModalScript script;
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(8, 4, kColorCMYK), "cmyk");
    const std::vector<double> before = ColorOf(window->GetDocument(), 5, 4);
    MouseAt(services, window, 5);
    for (const char* typed : {"nan 0 0 0", "0 -nan 0 0", "0 0 NAN 0", "inf 0 0 0", "0 -inf 0 0", "0 0 infinity 0",
                              "0 0 0 1e999"}) {
        script.answers = {ModalScript::Text(typed)};
        EXPECT_EQ(window->EditPatch(true), kStatusIllegalArgument) << typed;
        EXPECT_EQ(ColorOf(window->GetDocument(), 5, 4), before) << typed;
    }
    EXPECT_EQ(window->GetDocument()->IsModified(), 0);
    script.answers = {ModalScript::Text("1e2 -0.5 1e-320 0")};
    EXPECT_EQ(window->EditPatch(true), kStatusOk);
    EXPECT_EQ(ColorOf(window->GetDocument(), 5, 4), (std::vector<double>{1e2, -0.5, 1e-320, 0}));
}

TEST_F(TestChartWindow, EditingAPatchWithoutChangesKeepsValuesThatFillTheirWidth)
{
    // Values of four digits before the point (a lamp's XYZ in cd/m2) fill
    // "%7.2f": the field still shows them apart, so OK on the unchanged text
    // keeps them.
    ModalScript script;
    auto* document = new THandleTC;
    ASSERT_EQ(document->Create(1, 2, 2, kColorXYZ), kStatusOk);
    ASSERT_EQ(DataSetSetAttribute(document->GetDataSet(), "ILLUMINATION_NAME", "Emission"), kStatusOk);
    ColorValue value{};
    value.type = kColorXYZ;
    value.values[0] = 1234.5;
    value.values[1] = 1000;
    value.values[2] = 950.25;
    document->SetColor(1, value);
    TTestChartDialog* window = OpenWindowOn(document, "xyz");
    MouseAt(services, window, 1);
    script.answers = {{{}, 1}};
    EXPECT_EQ(window->EditPatch(true), kStatusOk);
    EXPECT_EQ(ColorOf(window->GetDocument(), 1, 3), (std::vector<double>{1234.5, 1000, 950.25}));
}

TEST_F(TestChartWindow, AskingBeforeCloseYesNoAndCancel)
{
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(4, 2), "ask");
    window->SetModified(true);

    // Cancel keeps the window open; its 20002 answer to the close command is
    // what stops a quit.
    MessageBoxes::answer = UiButton::Cancel;
    EXPECT_EQ(ChartWindowSend(window, 404), kStatusCancelled);
    EXPECT_TRUE(window->IsOpen());
    ASSERT_FALSE(MessageBoxes::shown.empty());
    // The question names the document it means.
    EXPECT_EQ(MessageBoxes::shown.back().text, "Do you wish to save changes before closing?\n\nask");
    EXPECT_EQ(MessageBoxes::shown.back().caption, "Unsaved Document");

    // Yes exports first; a cancelled export keeps the window open.
    MessageBoxes::answer = UiButton::Yes;
    {
        FileAnswer none("");
        EXPECT_EQ(window->AskSaveBeforeClose(nullptr), 0);
    }
    {
        // A save that fails keeps the window open and names the file it tried.
        const std::string unwritable = folder.File("no such folder/saved.txt");
        FileAnswer chosen(unwritable);
        EXPECT_EQ(window->AskSaveBeforeClose(nullptr), 0);
        const std::string& alert = MessageBoxes::shown.back().text;
        EXPECT_NE(alert.find(" (Error "), std::string::npos) << alert;
        EXPECT_EQ(alert.substr(alert.find('\n') + 1), unwritable);
    }
    {
        FileAnswer chosen(folder.File("saved.txt"));
        EXPECT_EQ(window->AskSaveBeforeClose(nullptr), 1);
        EXPECT_TRUE(std::filesystem::exists(folder.File("saved.txt")));
    }

    // No closes and clears the mark.
    MessageBoxes::answer = UiButton::No;
    window->SetModified(true);
    EXPECT_EQ(ChartWindowSend(window, 404), kStatusOk);
    EXPECT_TRUE(OpenChartWindows().empty());
}

// A quit asks every modified document before any window closes: "No" for
// the document named "keep", Cancel for "stop".
UiButton AnswerByDocument(const UiMessageBoxRequest& request)
{
    MessageBoxes::shown.push_back(request);
    const bool stop = request.text.find("\n\nstop") != std::string::npos;
    return stop ? UiButton::Cancel : UiButton::No;
}

TEST_F(TestChartWindow, ACancelledQuitClosesNothingAndKeepsEveryChange)
{
    TTestChartDialog* keep = OpenWindowOn(MakeLabDocument(4, 2), "keep");
    TTestChartDialog* clean = OpenWindowOn(MakeLabDocument(4, 2), "clean");
    TTestChartDialog* stop = OpenWindowOn(MakeLabDocument(4, 2), "stop");
    keep->SetModified(true);
    stop->SetModified(true);
    const UiMessageBoxHook previous = UiSetMessageBoxHook(AnswerByDocument);

    EXPECT_EQ(KelDispatchCommand(main_.get(), 210, 0), kStatusCancelled);
    EXPECT_EQ(OpenChartWindows().size(), 3u);
    EXPECT_TRUE(keep->IsOpen() && clean->IsOpen() && stop->IsOpen());
    // "No" for one document holds only for a quit that happens.
    EXPECT_EQ(keep->GetDocument()->IsModified(), 1);
    EXPECT_EQ(stop->GetDocument()->IsModified(), 1);
    std::vector<std::string> asked;
    for (const UiMessageBoxRequest& box : MessageBoxes::shown) asked.push_back(box.text.substr(box.text.rfind('\n') + 1));
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"keep", "stop"}));

    // Closing the kept document later asks again.
    MessageBoxes::shown.clear();
    EXPECT_EQ(ChartWindowSend(keep, 404), kStatusOk);
    EXPECT_EQ(MessageBoxes::shown.size(), 1u);
    UiSetMessageBoxHook(previous);
}

// ---- selection editing with the mouse and the keyboard ------------------------------

TEST_F(TestChartWindow, CtrlDragSelectsAndDeselectsARectangle)
{
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(20, 5), "drag"); // 4 rows of 5
    services.ctrl = true;
    MousePress(services, window, 1);  // row 0, place 1
    MouseMove(services, window, 7);   // row 1, place 2
    MouseMove(services, window, 13);  // row 2, place 3
    MouseRelease(services, window, 13);
    services.ctrl = false;
    std::vector<int32_t> selected;
    for (int32_t i = 0; i < 20; ++i) {
        bool on = false;
        window->IsSelected(i, &on);
        if (on) selected.push_back(i);
    }
    EXPECT_EQ(selected, (std::vector<int32_t>{1, 2, 3, 6, 7, 8, 11, 12, 13}));

    // From a selected patch the drag deselects.
    services.ctrl = true;
    MousePress(services, window, 7);
    MouseMove(services, window, 8);
    MouseRelease(services, window, 8);
    services.ctrl = false;
    EXPECT_EQ(window->SelectedCount(), 7);
    bool on = true;
    window->IsSelected(8, &on);
    EXPECT_FALSE(on);
}

// The marks of a Ctrl-drag reach the screen with the paint each move asks
// for: after the event loop between the moves the screen shows each patch with
// its mark or without, as a full paint of the window shows them. The frame
// of the patch under the mouse follows the mouse the same way, and a Ctrl
// press on a marked patch under the mouse takes that frame away but leaves
// the patch's mark.
TEST_F(TestChartWindow, MarksOfADraggedSelectionReachTheScreen)
{
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(20, 5), "marks"); // 4 rows of 5
    QWidget* widget = UiWidgetOfHandle(window->GetWindow());
    auto drag = [&](int32_t from, int32_t to) {
        services.ctrl = true;
        MousePress(services, window, from);
        ProcessChartWindowEvents();
        MouseMove(services, window, to);
        ProcessChartWindowEvents();
        MouseRelease(services, window, to);
        services.ctrl = false;
    };
    // Whether the screen shows a patch framed in another colour than its own.
    auto markedOnScreen = [&](int32_t index) {
        GfxRect rect{};
        window->GetPatchRect(index, &rect);
        const QImage screen = screenshot_test::OnScreen(widget);
        return screen.pixel(rect.left, rect.top) != screen.pixel((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    };
    drag(1, 7);
    EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(widget), 0);
    for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(markedOnScreen(i), i == 1 || i == 2 || i == 6 || i == 7) << i;
    // From a selected patch the drag takes the marks away.
    drag(2, 12);
    EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(widget), 0);
    for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(markedOnScreen(i), i == 1 || i == 6) << i;
    for (const int32_t over : {4, 9, 6}) {
        MouseMove(services, window, over);
        ProcessChartWindowEvents();
        ASSERT_EQ(window->GetSelection(), over);
        EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(widget), 0) << over;
        for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(markedOnScreen(i), i == 1 || i == 6 || i == over) << i;
    }
    // A Ctrl press on marked patch 6, now under the mouse, released there:
    // the frame goes, and so does the mark of that one patch.
    services.ctrl = true;
    MousePress(services, window, 6);
    ProcessChartWindowEvents();
    MouseRelease(services, window, 6);
    services.ctrl = false;
    EXPECT_EQ(window->GetSelection(), -1);
    EXPECT_EQ(window->SelectedCount(), 1);
    EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(widget), 0);
    for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(markedOnScreen(i), i == 1) << i;
    // A Ctrl press on unmarked patch 9 under the mouse: its frame goes and
    // its mark shows.
    MouseMove(services, window, 9);
    ProcessChartWindowEvents();
    services.ctrl = true;
    MousePress(services, window, 9);
    ProcessChartWindowEvents();
    MouseRelease(services, window, 9);
    services.ctrl = false;
    EXPECT_EQ(window->SelectedCount(), 2);
    EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(widget), 0);
    for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(markedOnScreen(i), i == 1 || i == 9) << i;
}

// A Ctrl click without a drag selects the one patch clicked, and a second
// one takes it away again; other marks stay.
TEST_F(TestChartWindow, CtrlClickSelectsAndDeselectsOnePatch)
{
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(20, 5), "click"); // 4 rows of 5
    auto selected = [window] {
        std::vector<int32_t> on;
        for (int32_t i = 0; i < 20; ++i) {
            bool marked = false;
            window->IsSelected(i, &marked);
            if (marked) on.push_back(i);
        }
        return on;
    };
    auto ctrlClick = [&](int32_t index) {
        services.ctrl = true;
        MousePress(services, window, index);
        MouseRelease(services, window, index);
        services.ctrl = false;
    };
    ctrlClick(7);
    EXPECT_EQ(selected(), std::vector<int32_t>{7});
    ctrlClick(12);
    EXPECT_EQ(selected(), (std::vector<int32_t>{7, 12}));
    ctrlClick(7);
    EXPECT_EQ(selected(), std::vector<int32_t>{12});
    EXPECT_EQ(window->SelectedCount(), 1);
}

// A picture of width x height pixels in a pattern of colours that changes
// from pixel to pixel, so that nothing drawn over a pixel goes unseen.
THandlePict* MakeDragPatternPicture(int32_t width, int32_t height)
{
    auto* picture = new THandlePict;
    EXPECT_EQ(picture->Create(width, height, 0, kColorRGB), kStatusOk);
    ImageBuffer* image = picture->GetImage();
    auto* bytes = static_cast<uint8_t*>(ImageBufferLock(image));
    EXPECT_NE(bytes, nullptr);
    for (int32_t y = 0; bytes != nullptr && y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* pixel = bytes + 3 * (size_t(y) * width + x);
            pixel[0] = uint8_t(x * 255 / std::max(1, width - 1));
            pixel[1] = uint8_t(y * 255 / std::max(1, height - 1));
            pixel[2] = uint8_t((x + y) % 2 * 180 + 40);
        }
    ImageBufferUnlock(image);
    picture->SetModified(0);
    return picture;
}

// The client point at the fractions (fx, fy) of the window's grid.
QPoint DragGridPoint(TTestChartDialog* window, double fx, double fy)
{
    const GfxRect& grid = window->GetGridRect();
    return QPoint(grid.left + int(fx * (grid.right - grid.left - 1)),
                  grid.top + int(fy * (grid.bottom - grid.top - 1)));
}

// Every patch of the window, marked or not.
std::vector<bool> DragMarksOf(TTestChartDialog* window)
{
    std::vector<bool> marks;
    bool on = false;
    for (int32_t i = 0; window->IsSelected(i, &on) == kStatusOk; ++i) marks.push_back(on);
    return marks;
}

// A Ctrl-drag over pictures and charts shown at several scales, driven as a
// person drives it: the press, moves with the event loop running between
// them (one back, as the mouse may go), the release. The patches marked are
// those of the rectangles from the pressed patch to each patch the mouse
// entered, and the screen then shows what a full repaint shows: the marks
// are no pixels drawn one by one beside the paint, which on a picture shown
// scaled down left lines of frames behind. A click queued right after the
// release, as a person makes it while the window is still at work, is
// handled: it clears the marks and makes its patch the current one.
TEST_F(TestChartWindow, ADraggedSelectionLeavesTheScreenAsAFullRepaintAtEveryScale)
{
    // The framework's key filter, as the program installs it at start, for
    // the Tab zoom.
    UiPlatformServices();
    PlatformInstall(&services);
    const struct {
        const char* name;
        std::function<THandleColor*()> make;
        bool zoomed;
    } cases[] = {
        {"picture shown enlarged", [] { return MakeDragPatternPicture(97, 61); }, false},
        {"picture a little reduced", [] { return MakeDragPatternPicture(601, 389); }, false},
        {"picture reduced three times", [] { return MakeDragPatternPicture(1501, 977); }, false},
        {"tall picture", [] { return MakeDragPatternPicture(211, 1733); }, false},
        {"picture stretched over the screen by the zoom", [] { return MakeDragPatternPicture(1501, 977); }, true},
        {"chart of small patches", [] { return MakeLabDocument(5000, 97); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTestChartDialog* window = OpenWindowOn(c.make(), c.name);
        ASSERT_NE(window, nullptr);
        QWidget* widget = UiWidgetOfHandle(window->GetWindow());
        if (c.zoomed) {
            window->Activate();
            ProcessChartWindowEvents();
            QTest::keyClick(widget, Qt::Key_Tab);
            ProcessChartWindowEvents();
            ASSERT_TRUE(window->IsZoomed());
        }
        const int32_t count = window->GetDocument()->GetCount();
        std::vector<bool> expected(size_t(count), false);
        // The rectangle from patch a to patch b set to on in the expected marks.
        const auto expect = [&](int32_t a, int32_t b, bool on) {
            const LayoutPosition pa = window->GetDocument()->PositionFromIndex(a);
            const LayoutPosition pb = window->GetDocument()->PositionFromIndex(b);
            for (int32_t f = std::min(pa.x, pb.x); f <= std::max(pa.x, pb.x); ++f)
                for (int32_t s = std::min(pa.y, pb.y); s <= std::max(pa.y, pb.y); ++s) {
                    const int32_t index = window->GetDocument()->IndexFromPosition(f, s);
                    if (index >= 0 && index < count) expected[size_t(index)] = on;
                }
        };
        const auto drag = [&](std::vector<QPoint> points) {
            const int32_t start = window->PatchAtPoint(GfxMakePoint(points[0].x(), points[0].y()));
            ASSERT_GE(start, 0);
            bool startMarked = true;
            ASSERT_EQ(window->IsSelected(start, &startMarked), kStatusOk);
            services.ctrl = true;
            QTest::mousePress(widget, Qt::LeftButton, Qt::ControlModifier, points[0]);
            ProcessChartWindowEvents();
            for (size_t i = 1; i < points.size(); ++i) {
                QTest::mouseMove(widget, points[i]);
                ProcessChartWindowEvents();
                expect(start, window->PatchAtPoint(GfxMakePoint(points[i].x(), points[i].y())), !startMarked);
            }
            QTest::mouseRelease(widget, Qt::LeftButton, Qt::ControlModifier, points.back());
            services.ctrl = false;
        };
        const auto marksAndScreen = [&](const char* step) {
            const std::vector<bool> marks = DragMarksOf(window);
            EXPECT_TRUE(marks == expected) << step;
            EXPECT_EQ(window->SelectedCount(), int32_t(std::count(marks.begin(), marks.end(), true))) << step;
            EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(widget), 0) << step;
        };

        drag({DragGridPoint(window, 0.2, 0.25), DragGridPoint(window, 0.35, 0.4), DragGridPoint(window, 0.62, 0.71),
              DragGridPoint(window, 0.5, 0.55)});
        ASSERT_FALSE(HasFatalFailure());
        marksAndScreen("marked");
        ASSERT_GT(window->SelectedCount(), 0);
        // From a marked patch the drag takes marks away.
        drag({DragGridPoint(window, 0.4, 0.45), DragGridPoint(window, 0.8, 0.5)});
        ASSERT_FALSE(HasFatalFailure());
        marksAndScreen("unmarked in part");

        // The click queued behind the release of a drag, both handled in one
        // run of the event loop.
        const QPoint from = DragGridPoint(window, 0.3, 0.3), to = DragGridPoint(window, 0.45, 0.6);
        const QPoint clicked = DragGridPoint(window, 0.9, 0.9);
        drag({from, to});
        ASSERT_FALSE(HasFatalFailure());
        QPointingDevice device("queued mouse", 113, QInputDevice::DeviceType::Mouse,
                               QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position, 1, 3);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QCoreApplication::postEvent(widget, new QMouseEvent(type, clicked, widget->mapToGlobal(clicked),
                                                                Qt::LeftButton, held, Qt::NoModifier, &device));
        }
        ProcessChartWindowEvents();
        std::fill(expected.begin(), expected.end(), false);
        marksAndScreen("after the click");
        EXPECT_EQ(window->GetSelection(), window->PatchAtPoint(GfxMakePoint(clicked.x(), clicked.y())));
        window->Close();
        ProcessChartWindowEvents();
    }
}

// A block of a picture marked with a Ctrl-drag shows on the screen, as the
// marks of a chart do: its outline is drawn over the picture (black on its
// border, white just inside), the pixels within it still show the picture,
// and a hole taken out of the block gets an outline of its own. Shown
// reduced, the block shows too. The screen is what a full repaint shows.
TEST_F(TestChartWindow, ABlockMarkedInAPictureShowsOnTheScreen)
{
    const struct {
        const char* name;
        int32_t width, height;
    } cases[] = {{"picture shown enlarged", 16, 12}, {"picture reduced", 1501, 977}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        THandlePict* picture = MakeDragPatternPicture(c.width, c.height);
        TTestChartDialog* window = OpenWindowOn(picture, c.name);
        QWidget* widget = UiWidgetOfHandle(window->GetWindow());
        const QImage before = screenshot_test::OnScreen(widget);
        // Pixels (x0, y0) to (x1, y1), marked or unmarked with a Ctrl-drag.
        const int32_t x0 = c.width / 4, y0 = c.height / 4, x1 = c.width * 3 / 5, y1 = c.height * 3 / 5;
        const auto drag = [&](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
            services.ctrl = true;
            MousePress(services, window, picture->IndexFromPosition(ax, ay));
            ProcessChartWindowEvents();
            MouseMove(services, window, picture->IndexFromPosition(bx, by));
            ProcessChartWindowEvents();
            MouseRelease(services, window, picture->IndexFromPosition(bx, by));
            services.ctrl = false;
        };
        drag(x0, y0, x1, y1);
        ASSERT_EQ(window->SelectedCount(), (x1 - x0 + 1) * (y1 - y0 + 1));
        EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(widget), 0);
        QImage shown = screenshot_test::OnScreen(widget);
        GfxRect corner{}, inner{};
        ASSERT_EQ(window->GetPatchRect(picture->IndexFromPosition(x0, y0), &corner), kStatusOk);
        ASSERT_EQ(window->GetPatchRect(picture->IndexFromPosition((x0 + x1) / 2, (y0 + y1) / 2), &inner), kStatusOk);
        const int32_t midY = (corner.top + corner.bottom) / 2;
        EXPECT_EQ(shown.pixel(corner.left, midY), qRgb(0, 0, 0));
        EXPECT_EQ(shown.pixel(corner.left + 1, midY + 2), qRgb(255, 255, 255));
        int32_t changed = 0;
        for (int32_t y = corner.top; y < corner.top + 200 && y < shown.height(); ++y)
            for (int32_t x = corner.left; x < corner.left + 200 && x < shown.width(); ++x)
                if (shown.pixel(x, y) != before.pixel(x, y)) ++changed;
        EXPECT_GT(changed, 0);
        if (c.width < 100) {
            // Enlarged, the pixels inside show the picture.
            const QPoint centre((inner.left + inner.right) / 2, (inner.top + inner.bottom) / 2);
            EXPECT_EQ(shown.pixel(centre), before.pixel(centre));
            // A hole in the block: the pixel left of it gets a black line on
            // its right side.
            drag(x0 + 2, y0 + 2, x0 + 3, y0 + 3);
            EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(widget), 0);
            shown = screenshot_test::OnScreen(widget);
            GfxRect left{};
            ASSERT_EQ(window->GetPatchRect(picture->IndexFromPosition(x0 + 1, y0 + 2), &left), kStatusOk);
            EXPECT_EQ(shown.pixel(left.right - 1, (left.top + left.bottom) / 2), qRgb(0, 0, 0));
            EXPECT_EQ(shown.pixel(left.right - 2, (left.top + left.bottom) / 2 + 2), qRgb(255, 255, 255));
        }
        CloseAllDocumentWindows();
    }
}

TEST_F(TestChartWindow, ABlockMovesAlongItsLargerDisplacement)
{
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(20, 5), "move"); // rows of 5
    // The block of patches 1 and 6 (place 1 of rows 0 and 1) moves two places
    // along the row; the displaced patches 2, 3, 7, 8 go round to its left.
    for (int32_t i : {1, 6}) window->SetSelected(i, true);
    const std::vector<double> p1 = ColorOf(window->GetDocument(), 1), p2 = ColorOf(window->GetDocument(), 2);
    MousePress(services, window, 1);
    MouseMove(services, window, 2);
    MouseMove(services, window, 8); // row 1, place 3: two places right, one row down
    MouseRelease(services, window, 8);
    EXPECT_EQ(ColorOf(window->GetDocument(), 3), p1);
    EXPECT_EQ(ColorOf(window->GetDocument(), 1), p2);
    bool on = false;
    window->IsSelected(3, &on);
    EXPECT_TRUE(on);
    window->IsSelected(8, &on);
    EXPECT_TRUE(on);
    EXPECT_EQ(window->GetDocument()->IsModified(), 1);

    // A selection that is no full rectangle does not move; the click is an
    // ordinary one, which clears the marks when it lands on an unmarked patch.
    window->ClearSelection();
    for (int32_t i : {0, 6}) window->SetSelected(i, true);
    const std::vector<double> p0 = ColorOf(window->GetDocument(), 0);
    MousePress(services, window, 0);
    MouseMove(services, window, 2);
    MouseRelease(services, window, 2);
    EXPECT_EQ(ColorOf(window->GetDocument(), 0), p0);

    // A short last row has places without patches: the block stops there.
    TTestChartDialog* ragged = OpenWindowOn(MakeLabDocument(7, 3), "ragged"); // rows 3, 3, 1
    ragged->SetSelected(1, true);
    const std::vector<double> r1 = ColorOf(ragged->GetDocument(), 1);
    MousePress(services, ragged, 1);
    MouseMove(services, ragged, 6); // row 2, place 0
    MouseRelease(services, ragged, 6);
    EXPECT_EQ(ragged->GetDocument()->GetCount(), 7);
    EXPECT_EQ(ColorOf(ragged->GetDocument(), 4), r1);
}

// A chart of 10 patches in rows of 3 shows its rows as columns, the last
// of them short (patch 9 alone). A block Ctrl-dragged out and then dragged
// by a plain press, as a person does it through the event loop, moves whole
// or stops before a step that would take any of its patches beyond the
// patches: it never tears, its marks stay on its patches, and every patch
// keeps its name and device values.
TEST_F(TestChartWindow, ABlockNeverTearsAtAShortLastColumn)
{
    const struct {
        const char* name;
        std::vector<int32_t> block;
        int32_t from, to;
        std::vector<int32_t> landed;  // where the block's patches are then
    } cases[] = {
        {"one column right into the short column", {6, 7}, 6, 9, {6, 7}},
        {"two columns right, the second into the short column", {3, 4}, 3, 9, {6, 7}},
        {"along full columns", {0, 1}, 0, 3, {3, 4}},
        {"along the last row, to the left", {8, 5}, 8, 2, {5, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        THandleTC* chart = MakeLabDocument(10, 3);
        ColorDataSet* device = DataSetCreate(kColorCMYK, 10, 3);
        for (int32_t i = 0; i < 10; ++i) {
            const double cmyk[4] = {double(i), 0, 0, 0};
            ASSERT_EQ(DataSetSetValues(device, i, cmyk), kStatusOk);
        }
        ASSERT_EQ(chart->SetSecondDataSet(device), kStatusOk);
        TTestChartDialog* window = OpenWindowOn(chart, c.name);
        ASSERT_NE(window, nullptr);
        QWidget* widget = UiWidgetOfHandle(window->GetWindow());
        const auto at = [&](int32_t index) {
            const GfxPoint local = PatchCentre(window, index);
            return QPoint(GfxPointH(local), GfxPointV(local));
        };
        // The patch that came from place i (L* 10 + i) holds its name P<i>
        // and its cyan i wherever it is.
        const auto origin = [&](int32_t place) {
            const int32_t from = int32_t(std::lround(ColorOf(window->GetDocument(), place)[0])) - 10;
            char name[32] = "";
            window->GetDocument()->GetPatchName(place, name, sizeof name);
            double cmyk[10] = {};
            EXPECT_EQ(DataSetGetColor(window->GetDocument()->GetSecondDataSet(), place, cmyk), kStatusOk);
            EXPECT_EQ(name, "P" + std::to_string(from)) << place;
            EXPECT_EQ(cmyk[0], from) << place;
            return from;
        };

        services.ctrl = true;
        QTest::mousePress(widget, Qt::LeftButton, Qt::ControlModifier, at(c.block.front()));
        ProcessChartWindowEvents();
        QTest::mouseMove(widget, at(c.block.back()));
        ProcessChartWindowEvents();
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::ControlModifier, at(c.block.back()));
        services.ctrl = false;
        ProcessChartWindowEvents();
        ASSERT_EQ(window->SelectedCount(), int32_t(c.block.size()));

        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at(c.from));
        ProcessChartWindowEvents();
        QTest::mouseMove(widget, at(c.to));
        ProcessChartWindowEvents();
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at(c.to));
        ProcessChartWindowEvents();

        std::vector<int32_t> origins;
        for (int32_t place = 0; place < 10; ++place) origins.push_back(origin(place));
        std::vector<int32_t> sorted = origins;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << "a patch lost or doubled";
        std::vector<bool> marked(10, false);
        for (size_t k = 0; k < c.block.size(); ++k) {
            EXPECT_EQ(origins[size_t(c.landed[k])], c.block[k]) << "block patch " << c.block[k];
            marked[size_t(c.landed[k])] = true;
        }
        EXPECT_TRUE(DragMarksOf(window) == marked);
        EXPECT_EQ(window->SelectedCount(), int32_t(c.block.size()));
        EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(widget), 0);
        CloseAllDocumentWindows();
    }
}

// A picture's pixels are no patches of a data set that a block move could
// exchange: a marked block dragged by a plain press inside it leaves the
// picture, its marks and what Undo would restore as they were (keeping the
// unchanged picture for Undo replaced the content an earlier change had
// kept there), and the screen as a full repaint shows it.
TEST_F(TestChartWindow, ABlockDraggedInAPictureLeavesItAndItsUndoAsTheyWere)
{
    TTestChartDialog* window = OpenWindowOn(MakeDragPatternPicture(301, 203), "block");
    ASSERT_NE(window, nullptr);
    QWidget* widget = UiWidgetOfHandle(window->GetWindow());
    services.ctrl = true;
    QTest::mousePress(widget, Qt::LeftButton, Qt::ControlModifier, DragGridPoint(window, 0.2, 0.2));
    ProcessChartWindowEvents();
    QTest::mouseMove(widget, DragGridPoint(window, 0.5, 0.6));
    ProcessChartWindowEvents();
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::ControlModifier, DragGridPoint(window, 0.5, 0.6));
    services.ctrl = false;
    const std::vector<bool> marks = DragMarksOf(window);
    ASSERT_GT(window->SelectedCount(), 0);
    THandleColor* document = window->GetDocument();
    const std::vector<double> first = ColorOf(document, 0), inside = ColorOf(document, 120 * 301 + 110);
    // Nothing is kept for Undo yet.
    ASSERT_EQ(window->GetFilterSource(), nullptr);

    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, DragGridPoint(window, 0.3, 0.4));
    ProcessChartWindowEvents();
    for (const double x : {0.4, 0.7, 0.9}) {
        QTest::mouseMove(widget, DragGridPoint(window, x, 0.45));
        ProcessChartWindowEvents();
    }
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, DragGridPoint(window, 0.9, 0.45));
    ProcessChartWindowEvents();
    EXPECT_TRUE(DragMarksOf(window) == marks);
    EXPECT_EQ(ColorOf(document, 0), first);
    EXPECT_EQ(ColorOf(document, 120 * 301 + 110), inside);
    EXPECT_EQ(document->IsModified(), 0);
    EXPECT_EQ(window->GetFilterSource(), nullptr);
    EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(widget), 0);
}

// A picture's block copied, File > New, Paste: the pixels' RGB are the
// colours, and no device values come with them (they would be a copy of the
// colours): the export as measurement text asks nothing and writes the
// file. The question stays where device values would be lost.
TEST_F(TestChartWindow, APastedPictureBlockIsExportedWithoutAQuestion)
{
    TTestChartDialog* window = OpenWindowOn(MakeDragPatternPicture(20, 10), "picture");
    ASSERT_NE(window, nullptr);
    window->FitSelection();
    for (int32_t f = 2; f < 5; ++f)
        for (int32_t s = 3; s < 5; ++s)
            ASSERT_EQ(window->SetSelected(window->GetDocument()->IndexFromPosition(f, s), true), kStatusOk);
    ASSERT_EQ(ChartWindowSend(window, 302), kStatusOk);
    ASSERT_EQ(NewUntitledDocument(), kStatusOk);
    TTestChartDialog* pasted = OpenChartWindows().back();
    ASSERT_NE(pasted, window);
    ASSERT_EQ(ChartWindowSend(pasted, 303), kStatusOk);
    THandleColor* document = pasted->GetDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->GetCount(), 6);
    EXPECT_EQ(document->GetSecondDataSet(), nullptr);

    const std::string path = folder.File("block.txt");
    boxes.shown.clear();
    boxes.answer = UiButton::No;
    EXPECT_EQ(pasted->SaveDocumentAs(path.c_str()), kStatusOk);
    for (const auto& box : boxes.shown) ADD_FAILURE() << box.text;
    FileSpec spec;
    ASSERT_EQ(PathSet(&spec, path.c_str()), kStatusOk);
    THandleTC* read = THandleTC::OpenFile(&spec);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetColorDataType(), kColorRGB);
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(ColorOf(read, i), ColorOf(document, i)) << i;
    read->Release();
    boxes.answer = UiButton::Ok;
    CloseAllDocumentWindows();
}

// Patches pasted or added into a picture's window have nowhere to go: the
// paste, New Patches and an added colour are refused with the status whose
// words say so (a script sees the failure, the menu shows the words), and
// the picture and what Undo restores stay as they were.
TEST_F(TestChartWindow, PatchesPastedIntoAPictureAreRefused)
{
    EXPECT_NE(UiStatusMessage(kStatusPictureTakesNoPatches).find("A picture takes no patches"), std::string::npos)
        << UiStatusMessage(kStatusPictureTakesNoPatches);
    TTestChartDialog* chart = OpenWindowOn(MakeLabDocument(12, 4), "chart");
    chart->FitSelection();
    for (int32_t i : {1, 2, 5, 6}) ASSERT_EQ(chart->SetSelected(i, true), kStatusOk);
    ASSERT_EQ(ChartWindowSend(chart, 302), kStatusOk);

    TTestChartDialog* picture = OpenWindowOn(MakeDragPatternPicture(30, 20), "picture");
    THandleColor* shown = picture->GetDocument();
    const std::vector<double> first = ColorOf(shown, 0), last = ColorOf(shown, 599);
    const double lab[10] = {50, 0, 0};
    const double rgb[10] = {10, 20, 30};
    const struct {
        const char* name;
        std::function<StatusCode()> act;
    } steps[] = {
        {"Paste", [&] { return ChartWindowSend(picture, 303); }},
        {"New Patches", [&] { return ChartWindowSend(picture, 1510, 3); }},
        {"a Lab colour added", [&] { return picture->AddColor(kColorLab, lab, 10); }},
        {"an RGB colour added", [&] { return picture->AddColor(kColorRGB, rgb, 10); }},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(step.act(), kStatusPictureTakesNoPatches) << step.name;
        EXPECT_EQ(picture->GetDocument(), shown) << step.name;
        EXPECT_EQ(shown->GetCount(), 600) << step.name;
        EXPECT_EQ(ColorOf(shown, 0), first) << step.name;
        EXPECT_EQ(ColorOf(shown, 599), last) << step.name;
        EXPECT_EQ(shown->IsModified(), 0) << step.name;
        EXPECT_EQ(picture->GetFilterSource(), nullptr) << step.name;
    }
    CloseAllDocumentWindows();
}

TEST_F(TestChartWindow, AMovedPatchTakesItsStoredNameAndOnlyThat)
{
    // Patch 2 has no stored name: moving patch 1 one place right exchanges
    // the two, and "P1" goes along while place 1 shows its layout label.
    THandleTC* document = MakeLabDocument(10, 5);
    DataSetSetPatchName(document->GetDataSet(), 2, nullptr);
    TTestChartDialog* window = OpenWindowOn(document, "names");
    window->SetSelected(1, true);
    MousePress(services, window, 1);
    MouseMove(services, window, 2);
    MouseRelease(services, window, 2);
    const ColorDataSet* set = window->GetDocument()->GetDataSet();
    struct Expected {
        int32_t index;
        const char* name; // null: no stored name
    } expected[] = {{0, "P0"}, {1, nullptr}, {2, "P1"}, {3, "P3"}};
    for (const Expected& e : expected) {
        char label[64] = "";
        int32_t flag = -1;
        DataSetMakePatchLabel(set, 10, e.index, 5, label, sizeof label, &flag);
        EXPECT_EQ(flag, e.name != nullptr ? 0 : 1) << e.index;
        if (e.name != nullptr) {
            EXPECT_STREQ(label, e.name) << e.index;
        }
    }
}

TEST_F(TestChartWindow, InsertedPatchesKeepTheirLabelsWithoutTheirPadding)
{
    // The 264-patch layout pads its labels to a width ("A1   "); inserted
    // after other patches they keep the label as their name, but the padding
    // is no part of it: a save with text sample IDs would write it.
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(4, 2), "insert");
    ColorDataSet* chart = DataSetCreate(kColorLab, 264, 19);
    ASSERT_NE(chart, nullptr);
    DataSetSetPatchName(chart, 1, "own name  ");
    ASSERT_EQ(window->InsertDataSets(chart, nullptr), kStatusOk);
    DataSetFree(chart);
    const struct {
        int32_t index;
        const char* name;
    } expected[] = {{4, "A1"}, {5, "own name  "}, {4 + 151, "H19"}, {4 + 240, "GS0"}};
    for (const auto& e : expected) {
        char name[64] = "";
        window->GetDocument()->GetPatchName(e.index, name, sizeof name);
        EXPECT_STREQ(name, e.name) << e.index;
    }
    window->GetDocument()->SetModified(0);
}

TEST_F(TestChartWindow, RotateDeleteRenameAndDuplicate)
{
    ModalScript script;
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(12, 4), "edit");
    const std::vector<double> c2 = ColorOf(window->GetDocument(), 2), c5 = ColorOf(window->GetDocument(), 5),
                              c9 = ColorOf(window->GetDocument(), 9);
    for (int32_t i : {2, 5, 9}) window->SetSelected(i, true);
    ASSERT_EQ(ChartWindowSend(window, 1528), kStatusOk);
    EXPECT_EQ(ColorOf(window->GetDocument(), 2), c5);
    EXPECT_EQ(ColorOf(window->GetDocument(), 5), c9);
    EXPECT_EQ(ColorOf(window->GetDocument(), 9), c2);

    // Copy and paste of the marks between windows.
    ASSERT_EQ(ChartWindowSend(window, 1526), kStatusOk);
    TTestChartDialog* other = OpenWindowOn(MakeLabDocument(6, 3), "other");
    ASSERT_EQ(ChartWindowSend(other, 1527), kStatusOk);
    EXPECT_EQ(other->SelectedCount(), 2); // marks 2 and 5 fit its six patches

    // Rename asks for each selected patch; a cancel skips the rest.
    script.answers = {ModalScript::Text("first"), ModalScript::Text("second")};
    ASSERT_EQ(ChartWindowSend(window, 313), kStatusCancelled); // the third answer is a cancel
    char name[64] = "";
    window->GetDocument()->GetPatchName(5, name, sizeof name);
    EXPECT_STREQ(name, "second");

    // Delete removes the selected patches; the count changes, the marks go.
    ASSERT_EQ(ChartWindowSend(window, 306), kStatusOk);
    EXPECT_EQ(window->GetDocument()->GetCount(), 9);
    EXPECT_EQ(window->SelectedCount(), 0);
    THandleTC* original = MakeLabDocument(12, 4);
    EXPECT_EQ(ColorOf(window->GetDocument(), 2), ColorOf(original, 3));
    original->Release();

    // Duplicate: a second window with a copy, titled with the next number.
    ASSERT_EQ(ChartWindowSend(window, 208), kStatusOk);
    const auto windows = OpenChartWindows();
    TTestChartDialog* copy = windows.back();
    ASSERT_NE(copy, window);
    EXPECT_EQ(copy->GetDocument()->GetCount(), 9);
    EXPECT_NE(copy->GetDocument(), window->GetDocument());
    EXPECT_NE(TitleOf(copy), TitleOf(window));
}

TEST_F(TestChartWindow, TabZoomsTheGridOverTheScreenAndBack)
{
    // The framework's key filter, as the program installs it at start.
    UiPlatformServices();
    PlatformInstall(&services);
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(20, 5), "zoom");
    window->Activate();
    ProcessChartWindowEvents();
    GfxRect before{};
    window->GetWindowRect(&before);
    // Tab reaches the window before Qt's focus chain could take it.
    QWidget* widget = UiWidgetOfHandle(window->GetWindow());
    QTest::keyClick(widget, Qt::Key_Tab);
    ProcessChartWindowEvents();
    EXPECT_TRUE(window->IsZoomed());
    GfxRect screen{};
    GfxGetScreenRect(&screen);
    const GfxRect& item = window->GetGridItemRect();
    EXPECT_GE(item.right - item.left, screen.right - screen.left - 2);
    QTest::keyClick(widget, Qt::Key_Tab);
    ProcessChartWindowEvents();
    EXPECT_FALSE(window->IsZoomed());
    GfxRect after{};
    window->GetWindowRect(&after);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
}

TEST_F(TestChartWindow, ValueTextEndsWithTheDistanceToTheReference)
{
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(4, 2), "values");
    char text[256] = "";
    ASSERT_EQ(window->GetPatchValueText(2, text, sizeof text), kStatusOk);
    // Patch 2 is L 12, a 2, b -2: its distance to L 100, a = b = 0.
    char expected[32];
    std::snprintf(expected, sizeof expected, " d=%6.2f", std::sqrt(88.0 * 88 + 4 + 4));
    EXPECT_NE(std::string(text).find(expected), std::string::npos) << text;
}

// ---- drops -------------------------------------------------------------------

const char kCmyk4[] =
    "CGATS.17\r\nNUMBER_OF_FIELDS 5\r\nBEGIN_DATA_FORMAT\r\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K\r\n"
    "END_DATA_FORMAT\r\nNUMBER_OF_SETS 4\r\nBEGIN_DATA\r\n1 0 0 0 0\r\n2 0 100 100 0\r\n3 0 0 0 50\r\n4 1 2 3 4\r\nEND_DATA\r\n";
const char kLab4[] =
    "CGATS.17\r\nNUMBER_OF_FIELDS 4\r\nBEGIN_DATA_FORMAT\r\nSAMPLE_ID LAB_L LAB_A LAB_B\r\nEND_DATA_FORMAT\r\n"
    "NUMBER_OF_SETS 4\r\nBEGIN_DATA\r\n1 1 2 3\r\n2 4 5 6\r\n3 7 8 9\r\n4 10 11 12\r\nEND_DATA\r\n";

TEST_F(TestChartWindow, CtrlDropAttachesDeviceValuesOnly)
{
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(4, 2), "drop");
    services.ctrl = true;
    EXPECT_EQ(window->HandleDroppedFile(nullptr, folder.Write("lab.txt", kLab4).c_str()), kStatusIllegalColorType);
    EXPECT_EQ(window->GetDocument()->GetSecondDataSet(), nullptr);
    const std::string five = folder.Write("cmyk5.txt", std::string(kCmyk4).replace(
                                                           std::string(kCmyk4).find("4\r\nBEGIN_DATA\r\n"), 1, "5"));
    ASSERT_EQ(window->HandleDroppedFile(nullptr, folder.Write("cmyk.txt", kCmyk4).c_str()), kStatusOk);
    ASSERT_NE(window->GetDocument()->GetSecondDataSet(), nullptr);
    EXPECT_EQ(DataSetGetColorSpace(window->GetDocument()->GetSecondDataSet()), kColorCMYK);
    // A device set of another patch count does not fit.
    TTestChartDialog* three = OpenWindowOn(MakeLabDocument(3, 3), "three");
    EXPECT_EQ(three->HandleDroppedFile(nullptr, folder.File("cmyk.txt").c_str()), kStatusChartPatchCount);
    EXPECT_EQ(three->GetDocument()->GetSecondDataSet(), nullptr);
    services.ctrl = false;
    (void)five;
}

TEST_F(TestChartWindow, PlainDropReplacesTheDocumentAfterAsking)
{
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(6, 3), "drop");
    const std::string lab = folder.Write("lab.txt", kLab4);
    // A profile dropped on the window does nothing.
    const char* profile = "/usr/share/color/icc/colord/sRGB.icc";
    if (std::filesystem::exists(profile)) {
        EXPECT_EQ(window->HandleDroppedFile(nullptr, profile), kStatusOk);
        EXPECT_EQ(window->GetDocument()->GetCount(), 6);
    }
    // A modified document is asked about first; Cancel changes nothing.
    window->SetModified(true);
    MessageBoxes::answer = UiButton::Cancel;
    EXPECT_EQ(window->HandleDroppedFile(nullptr, lab.c_str()), kStatusCancelled);
    EXPECT_EQ(window->GetDocument()->GetCount(), 6);
    MessageBoxes::answer = UiButton::No;
    ASSERT_EQ(window->HandleDroppedFile(nullptr, lab.c_str()), kStatusOk);
    EXPECT_EQ(window->GetDocument()->GetCount(), 4);
    EXPECT_EQ(TitleOf(window), "lab.txt");
    EXPECT_EQ(window->HandleDroppedFile(nullptr, folder.Write("x.bin", std::string("\x01\x02\x03", 3)).c_str()),
              kStatusFileFormat);
}

// The path on the line below the alert's text; empty when there is none.
std::string NamedFile(const UiMessageBoxRequest& alert)
{
    const size_t end = alert.text.find('\n');
    return end == std::string::npos ? std::string() : alert.text.substr(end + 1);
}

TEST_F(TestChartWindow, FailedOpensNameTheFileWhileCallersKeepTheirStatus)
{
    BuildMenus();
    MessageBoxes boxes;
    MessageBoxes::shown.clear();
    MessageBoxes::answer = UiButton::Ok;
    const std::string garbage = folder.Write("garbage.txt", std::string("\x01\x02\x03", 3));
    const std::string missing = folder.File("missing.txt");
    TKelObject* main = KelGetFirstObject();

    // What a script's open sees, without any alert.
    const StatusCode garbageStatus = KelSendCommandTo(main, 201, reinterpret_cast<intptr_t>(garbage.c_str()));
    const StatusCode missingStatus = KelSendCommandTo(main, 201, reinterpret_cast<intptr_t>(missing.c_str()));
    EXPECT_NE(garbageStatus, kStatusOk);
    EXPECT_NE(missingStatus, kStatusOk);
    EXPECT_TRUE(MessageBoxes::shown.empty());

    // File > Open: the same status, and the alert names the file.
    for (const std::string& path : {garbage, missing}) {
        FileAnswer chosen(path);
        MessageBoxes::shown.clear();
        EXPECT_EQ(RouteMenuCommand(30502), path == garbage ? garbageStatus : missingStatus) << path;
        ASSERT_EQ(MessageBoxes::shown.size(), 1u) << path;
        EXPECT_NE(MessageBoxes::shown[0].text.find(" (Error "), std::string::npos) << MessageBoxes::shown[0].text;
        EXPECT_EQ(NamedFile(MessageBoxes::shown[0]), path);
    }

    // A file dropped on a document window.
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(6, 3), "drop");
    MessageBoxes::shown.clear();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(garbage))});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(UiWidgetOfHandle(window->GetWindow()))->event(&drop);
    ASSERT_EQ(MessageBoxes::shown.size(), 1u);
    EXPECT_EQ(NamedFile(MessageBoxes::shown[0]), garbage);

    // File > Open inside the document window, as its handler reports it.
    {
        FileAnswer chosen(missing);
        MessageBoxes::shown.clear();
        UiFileErrorScope scope;
        const StatusCode status = ChartWindowSend(window, 200);
        EXPECT_EQ(status, missingStatus);
        UiShowError(status, nullptr);
        ASSERT_EQ(MessageBoxes::shown.size(), 1u);
        EXPECT_EQ(NamedFile(MessageBoxes::shown[0]), missing);
        // Shown once: a later alert of the same status is not about it.
        UiShowError(status, nullptr);
        EXPECT_EQ(NamedFile(MessageBoxes::shown.back()), "");
    }
    // Without a scope nothing is noted.
    UiNoteFileError(kStatusFileFormat, garbage.c_str());
    UiShowError(kStatusFileFormat, nullptr);
    EXPECT_EQ(NamedFile(MessageBoxes::shown.back()), "");
}

} // namespace

// ---- displays that follow the window -----------------------------------------

TEST_F(TestChartWindow, DoubleClickOnASpectrumOpensOneDisplayThatFollowsThePatches)
{
    auto* spectral = new THandleTC;
    ASSERT_EQ(spectral->Create(0, 2, 4, kColorSpkt), kStatusOk);
    for (int32_t i = 0; i < 4; ++i) {
        double values[kSpectrumBands];
        for (int32_t b = 0; b < kSpectrumBands; ++b) values[b] = 0.1 * (i + 1);
        ASSERT_EQ(DataSetSetValues(spectral->GetDataSet(), i, values), kStatusOk);
    }
    TTestChartDialog* window = OpenWindowOn(spectral, "spkt");
    EXPECT_EQ(window->SpectralDisplay(), nullptr);
    MouseAt(services, window, 2);
    // A single click opens nothing; a double click opens the display once.
    EXPECT_EQ(window->EditPatch(false), kStatusOk);
    EXPECT_EQ(window->SpectralDisplay(), nullptr);
    EXPECT_EQ(window->EditPatch(true), kStatusOk);
    TSpectralColorDisplay* display = window->SpectralDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(window->EditPatch(true), kStatusOk);
    EXPECT_EQ(window->SpectralDisplay(), display);
    int32_t displays = 0;
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
        if (dynamic_cast<TSpectralColorDisplay*>(object) != nullptr) ++displays;
    EXPECT_EQ(displays, 1);

    // While a Ctrl-drag marks patches, the display shows the last patch
    // marked, as it shows every patch drawn anew.
    const auto shownAtFirstBand = [&] {
        GfxRect plot{};
        display->GetItemRect(1, &plot);
        display->ShowReadout(GfxMakePoint(plot.left + 1, plot.top + 1));
        char text[64] = "";
        display->GetItemText(4, text, sizeof text);
        return std::string(text);
    };
    EXPECT_EQ(shownAtFirstBand(), "380nm: 30.0%");
    services.ctrl = true;
    MousePress(services, window, 0);
    MouseMove(services, window, 3);
    EXPECT_EQ(shownAtFirstBand(), "380nm: 40.0%");
    MouseRelease(services, window, 3);
    services.ctrl = false;

    // Once closed, the window forgets it.
    display->Close();
    EXPECT_EQ(window->SpectralDisplay(), nullptr);
    EXPECT_EQ(window->InvalidatePatch(1), kStatusOk);
}

TEST_F(TestChartWindow, ActivationRefreshesTheInformationWindow)
{
    TTestChartDialog* first = OpenWindowOn(MakeLabDocument(4, 2), "first");
    TTestChartDialog* second = OpenWindowOn(MakeLabDocument(6, 3), "second");
    // The information window reads the front window the way the program does.
    UiSetFrontColorDialogHook(AppFrontColorDialog);
    auto* info = new THandleColorInfoDlg;
    ASSERT_EQ(info->Create(kDlgDeleteWhenClosed, nullptr, 0), kStatusOk);
    EXPECT_EQ(ColorInfoFindOpen(), info);
    first->OnActivate(nullptr);
    EXPECT_EQ(info->GetShownWindow(), first);
    second->OnActivate(nullptr);
    EXPECT_EQ(info->GetShownWindow(), second);
    info->Close();
    EXPECT_EQ(ColorInfoFindOpen(), nullptr);
    EXPECT_EQ(first->RefreshInfoWindow(), kStatusOk);
    UiSetFrontColorDialogHook(nullptr);
}

TEST_F(TestChartWindow, HistogramWindowIsGivenTheDocumentAgainOnEveryUpdate)
{
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(4, 2), "histogram");
    auto* histogram = new THistogramDisplay;
    ASSERT_EQ(histogram->Create(kDlgDeleteWhenClosed, window->GetWindow(), 0), kStatusOk);
    window->AddHistogramWindow(histogram);
    ASSERT_EQ(window->HistogramWindow(), histogram);
    ASSERT_EQ(window->AddRemovePatches(2), kStatusOk);
    EXPECT_EQ(histogram->GetChannelCount(), 3);
    histogram->Close();
    EXPECT_EQ(window->HistogramWindow(), nullptr);
    EXPECT_EQ(window->UpdateFromDocument(), kStatusOk);
}

// Escape in the histogram window leaves its zoom: the window has no
// Cancel, and its item numbered 2 is the zoom's arrows.
TEST_F(TestChartWindow, EscapeInTheHistogramWindowLeavesTheZoom)
{
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(4, 2), "histogram");
    auto* histogram = new THistogramDisplay;
    ASSERT_EQ(histogram->Create(kDlgDeleteWhenClosed, window->GetWindow(), 0), kStatusOk);
    window->AddHistogramWindow(histogram);
    QWidget* widget = UiWidgetOfHandle(histogram->GetWindow());
    widget->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(widget));
    const double scale = histogram->GetScale();
    for (int press = 0; press < 3; ++press) QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : widget, Qt::Key_Escape);
    EXPECT_EQ(histogram->GetScale(), scale);
    EXPECT_TRUE(histogram->IsOpen());
    histogram->Close();
}

// ---- after a change: the grid laid out and the value line as a fresh window shows them
//
// The window after its content changed, as the user sees it once the event
// loop has run: the grid laid out exactly as a window freshly opened on the
// same content lays it out, and the value line under it showing the present
// values of the patch it names (or nothing), each number apart from the next.

namespace {

constexpr const char* kAfterChangeFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";

QWidget* WidgetOfItem(TDialog* dialog, int16_t item) { return UiWidgetOfHandle(dialog->GetItemWindow(item)); }

// What the screen holds of a widget once every window has settled.
QImage OnScreen(QWidget* widget)
{
    screenshot_test::Settle();
    QWidget* top = widget->window();
    const QPoint origin = widget->mapTo(top, QPoint(0, 0));
    return top->screen()
        ->grabWindow(top->winId(), origin.x(), origin.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The grid item's part of the screen.
QImage GridOnScreen(TTestChartDialog* window)
{
    const GfxRect item = window->GetGridItemRect();
    QWidget* widget = UiWidgetOfHandle(window->GetWindow());
    const QImage client = OnScreen(widget);
    return client.copy(item.left, item.top, item.right - item.left, item.bottom - item.top);
}

// The mouse comes to the patch from its neighbour, with the event loop
// running after each move, as a hand moves it.
void HoverPatch(DocumentTestServices& services, TTestChartDialog* window, int32_t index)
{
    MouseMove(services, window, index + 1);
    ProcessChartWindowEvents();
    MouseMove(services, window, index);
    ProcessChartWindowEvents();
}

std::string ValueLine(TTestChartDialog* window)
{
    char text[1024] = "";
    window->GetItemText(window->GetValueItem(), text, sizeof text);
    return text;
}

std::string RectText(const GfxRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// A window opened as the program opens one, over a copy of the window's
// content (none for a window without content), at the same size.
TTestChartDialog* FreshWindowLike(TTestChartDialog* window)
{
    THandleColor* content = window->GetDocument() != nullptr ? window->GetDocument()->Clone() : nullptr;
    // Not changed since opened: the window closes without asking.
    if (content != nullptr) content->SetModified(0);
    TTestChartDialog* fresh = OpenWindowOn(content, "fresh");
    ProcessChartWindowEvents();
    return fresh;
}

// The grid of the changed window against that of a fresh one: the grid
// rectangle, every patch's rectangle and what the screen shows of the grid.
void ExpectLaidOutAsFresh(TTestChartDialog* changed)
{
    ProcessChartWindowEvents();
    TTestChartDialog* fresh = FreshWindowLike(changed);
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(changed->GetGridItemRect(), fresh->GetGridItemRect());
    EXPECT_EQ(changed->GetGridRect(), fresh->GetGridRect())
        << RectText(changed->GetGridRect()) << " against " << RectText(fresh->GetGridRect());
    ASSERT_EQ(changed->GetPatchCount(), fresh->GetPatchCount());
    int32_t differing = 0;
    for (int32_t i = 0; i < fresh->GetPatchCount(); ++i) {
        GfxRect a{}, b{};
        changed->GetPatchRect(i, &a);
        fresh->GetPatchRect(i, &b);
        if (!(a == b) && differing++ == 0)
            ADD_FAILURE() << "patch " << i << ": " << RectText(a) << " against " << RectText(b);
    }
    EXPECT_EQ(differing, 0) << "patches laid out otherwise";
    const QImage a = GridOnScreen(changed), b = GridOnScreen(fresh);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(screenshot_test::CountDifferingPixels(a, b), 0) << "pixels of the grid on the screen";
    fresh->Close();
}

// A filter without a window whose result holds the same patches in rows of
// another length.
class RowLengthFilter : public TestGridFilter {
public:
    explicit RowLengthFilter(int32_t rowLength) : TestGridFilter(NoWindow()), rowLength_(rowLength) {}
    StatusCode CreateDestination(FilterIORecord* record) override
    {
        StatusCode status = TestGridFilter::CreateDestination(record);
        if (status == kStatusOk) status = DataSetSetRowLength(record->destination->GetDataSet(), rowLength_);
        return status;
    }

private:
    static TestFilterSwitches NoWindow()
    {
        TestFilterSwitches switches;
        switches.noWindow = true;
        return switches;
    }
    int32_t rowLength_;
};

class ChartWindowAfterChange : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        InstallTestChartDataTools();
        // A window closed with changes is not saved.
        MessageBoxes::answer = UiButton::No;
        reference_.assign(TTestChartDialog::DistanceReference(), TTestChartDialog::DistanceReference() + 10);
        std::fill_n(TTestChartDialog::DistanceReference(), 10, 0.0);
        TTestChartDialog::DistanceReference()[0] = 100;
    }
    void TearDown() override
    {
        for (const int32_t command : {1113, 1115, 1120, 1121, 1126, 1130, 1131, 1137, 1139, 1141, 1502, 1525})
            TestChartBindOperation(command, nullptr);
        DocumentFixture::TearDown();
        for (TFilterDialog* filter : filters) filter->Release();
        std::copy(reference_.begin(), reference_.end(), TTestChartDialog::DistanceReference());
    }
    std::vector<TFilterDialog*> filters;
    TempFolder folder;

private:
    std::vector<double> reference_;
};

} // namespace

// ---- the grid after a change of the layout --------------------------------------

TEST_F(ChartWindowAfterChange, TheGridIsLaidOutAsAFreshWindowLaysItOut)
{
    ModalScript script;
    using Change = std::function<void(TTestChartDialog*)>;
    const struct {
        const char* name;
        std::function<THandleColor*()> content;
        Change change;
    } cases[] = {
        {"a new row length", [] { return MakeLabDocument(60, 20); },
         [](TTestChartDialog* w) { ASSERT_EQ(ChartWindowSend(w, 1502, 6), kStatusOk); }},
        {"IT8 to Rect Format", [] { return MakeChartWithDeviceValues(); },
         [](TTestChartDialog* w) { ASSERT_EQ(ChartWindowSend(w, 1121), kStatusOk); }},
        {"Add Gradient", [] { return MakeLabDocument(20, 5); },
         [](TTestChartDialog* w) {
             ModalScript::answers = {{{{8, "7"}}, 1}};
             ASSERT_EQ(ChartWindowSend(w, 1525), kStatusOk);
             ASSERT_EQ(w->GetDocument()->GetCount(), 27);
         }},
        {"New Patches", [] { return MakeLabDocument(20, 5); },
         [](TTestChartDialog* w) {
             ModalScript::answers = {ModalScript::RowCol(3, 12)};
             ASSERT_EQ(ChartWindowSend(w, 1507), kStatusOk);
         }},
        {"Add One Patch", [] { return MakeLabDocument(20, 5); },
         [](TTestChartDialog* w) { ASSERT_EQ(ChartWindowSend(w, 1510, 1), kStatusOk); }},
        {"patches removed", [] { return MakeLabDocument(20, 5); },
         [](TTestChartDialog* w) { ASSERT_EQ(ChartWindowSend(w, 1510, -6), kStatusOk); }},
        {"paste", [] { return MakeLabDocument(20, 5); },
         [](TTestChartDialog* w) {
             TTestChartDialog* source = OpenWindowOn(MakeLabDocument(8, 4), "source");
             for (int32_t i = 0; i < 8; ++i) source->SetSelected(i, true);
             ASSERT_EQ(ChartWindowSend(source, 302), kStatusOk);
             source->Close();
             ASSERT_EQ(ChartWindowSend(w, 303), kStatusOk);
             ASSERT_EQ(w->GetDocument()->GetCount(), 28);
         }},
        {"Delete", [] { return MakeLabDocument(20, 5); },
         [](TTestChartDialog* w) {
             for (int32_t i = 10; i < 20; ++i) w->SetSelected(i, true);
             ASSERT_EQ(ChartWindowSend(w, 306), kStatusOk);
         }},
        {"Neighbour Distance", [] { return MakeLabDocument(20, 5); },
         [](TTestChartDialog* w) { ASSERT_EQ(ChartWindowSend(w, 1137), kStatusOk); }},
        {"undo of patches removed", [] { return MakeLabDocument(20, 5); },
         [](TTestChartDialog* w) {
             ASSERT_EQ(ChartWindowSend(w, 1510, -6), kStatusOk);
             ProcessChartWindowEvents();
             ASSERT_EQ(ChartWindowSend(w, cmdEditUndo), kStatusOk);
             ASSERT_EQ(w->GetDocument()->GetCount(), 20);
         }},
        {"a filter result of another size", [] { return MakeLabDocument(60, 20); },
         [this](TTestChartDialog* w) {
             auto* filter = new RowLengthFilter(4);
             filter->Retain();
             filter->SetEnabled(true);
             filters.push_back(filter);
             ASSERT_EQ(w->AttachFilter(filter, true), kStatusOk);
             ASSERT_EQ(DataSetGetRowLength(w->GetDocument()->GetDataSet()), 4);
         }},
        {"a dropped file of another layout", [] { return MakeLabDocument(60, 20); },
         [this](TTestChartDialog* w) {
             const std::string path = folder.File("tall.txt");
             TTestChartDialog* other = OpenWindowOn(MakeLabDocument(30, 3), "tall");
             ASSERT_EQ(ChartWindowSend(other, 213, reinterpret_cast<intptr_t>(path.c_str())), kStatusOk);
             other->Close();
             ASSERT_EQ(w->HandleDroppedFile(nullptr, path.c_str()), kStatusOk);
         }},
        {"Clear", [] { return MakeLabDocument(20, 5); },
         [](TTestChartDialog* w) { ASSERT_EQ(ChartWindowSend(w, 304), kStatusOk); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTestChartDialog* window = OpenWindowOn(c.content(), c.name);
        ASSERT_NE(window, nullptr);
        c.change(window);
        if (HasFatalFailure()) return;
        ExpectLaidOutAsFresh(window);
        if (window->GetDocument() != nullptr) window->GetDocument()->SetModified(0);
        window->Close();
        ProcessChartWindowEvents();
    }
}

// ---- the number of selected patches ------------------------------------------

// The window keeps the number of its marked patches rather than counting
// them whenever the enabling asks. After every kind of change of the marks
// or of the patches, one after another on one window, it equals a count of
// the marks, also once the marks follow the patch count (as every menu
// update makes them).
TEST_F(ChartWindowAfterChange, TheKeptNumberOfSelectedPatchesEqualsACountAfterEveryChange)
{
    ModalScript script;
    const std::string saved = folder.File("selection.txt");
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(20, 5), "selection"); // rows of 5
    ASSERT_EQ(ChartWindowSend(window, 213, reinterpret_cast<intptr_t>(saved.c_str())), kStatusOk);
    const auto mark = [&](std::initializer_list<int32_t> indices) {
        for (const int32_t i : indices) ASSERT_EQ(window->SetSelected(i, true), kStatusOk) << i;
    };
    const auto ctrlDrag = [&](int32_t from, int32_t to) {
        services.ctrl = true;
        MousePress(services, window, from);
        MouseMove(services, window, to);
        MouseRelease(services, window, to);
        services.ctrl = false;
    };
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"a Ctrl-drag that marks", [&] { ctrlDrag(1, 13); }},
        {"a Ctrl-drag that unmarks", [&] { ctrlDrag(7, 8); }},
        {"a click on an unmarked patch", [&] {
             MousePress(services, window, 0);
             MouseRelease(services, window, 0);
         }},
        {"a moved block", [&] {
             mark({1, 6});
             MousePress(services, window, 1);
             MouseMove(services, window, 3);
             MouseRelease(services, window, 3);
         }},
        {"Copy and Paste Selection", [&] {
             ASSERT_EQ(ChartWindowSend(window, 1526), kStatusOk);
             window->ClearSelection();
             ASSERT_EQ(ChartWindowSend(window, 1527), kStatusOk);
         }},
        {"Rotate Selection", [&] {
             mark({10, 11});
             ASSERT_EQ(ChartWindowSend(window, 1528), kStatusOk);
         }},
        {"Find Colorants", [&] { ASSERT_EQ(ChartWindowSend(window, 1139), kStatusOk); }},
        {"Delete", [&] {
             mark({0, 19});
             ASSERT_EQ(ChartWindowSend(window, 306), kStatusOk);
         }},
        {"Cut", [&] {
             mark({2, 3});
             ASSERT_EQ(ChartWindowSend(window, 301), kStatusOk);
         }},
        {"Paste", [&] {
             mark({0, 1});
             ASSERT_EQ(ChartWindowSend(window, 303), kStatusOk);
         }},
        {"Add One Patch", [&] {
             mark({4});
             ASSERT_EQ(ChartWindowSend(window, 1510, 1), kStatusOk);
         }},
        {"Undo", [&] {
             mark({5});
             ASSERT_EQ(ChartWindowSend(window, cmdEditUndo), kStatusOk);
         }},
        {"a tool that removes a row (Neighbour Distance)", [&] {
             mark({1, 2});
             ASSERT_EQ(ChartWindowSend(window, 1137), kStatusOk);
         }},
        {"Revert", [&] {
             mark({0, 1, 2});
             ASSERT_EQ(ChartWindowSend(window, 207), kStatusOk);
         }},
        {"a filter result of another size", [&] {
             mark({0, 3});
             auto* filter = new RowLengthFilter(4);
             filter->Retain();
             filter->SetEnabled(true);
             filters.push_back(filter);
             ASSERT_EQ(window->AttachFilter(filter, true), kStatusOk);
         }},
        {"Clear", [&] {
             mark({0});
             ASSERT_EQ(ChartWindowSend(window, 304), kStatusOk);
         }},
    };
    const auto counted = [&] {
        int32_t count = 0;
        bool on = false;
        for (int32_t i = 0; window->IsSelected(i, &on) == kStatusOk; ++i) count += on ? 1 : 0;
        return count;
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        c.change();
        if (HasFatalFailure()) return;
        EXPECT_EQ(window->SelectedCount(), counted());
        ProcessChartWindowEvents();
        window->FitSelection();
        EXPECT_EQ(window->SelectedCount(), counted());
        EXPECT_EQ(window->State().selected, counted());
    }
    if (window->GetDocument() != nullptr) window->GetDocument()->SetModified(0);
}

// File > Info, a new height, Set: typed and pressed through Qt.
TEST_F(ChartWindowAfterChange, SettingTheHeightInTheInfoWindowLaysTheGridOutAsAFreshWindow)
{
    if (!std::filesystem::exists(kAfterChangeFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    TTestChartDialog* window = OpenFileInWindow(kAfterChangeFogra39);
    ASSERT_NE(window, nullptr);
    UiSetFrontColorDialogHook(AppFrontColorDialog);
    window->OnActivate(nullptr);
    auto* info = new THandleColorInfoDlg;
    ASSERT_EQ(info->Create(kDlgDeleteWhenClosed, nullptr, 0), kStatusOk);
    ProcessChartWindowEvents();
    ASSERT_EQ(info->GetShownWindow(), window);
    auto* height = qobject_cast<QLineEdit*>(WidgetOfItem(info, 10));
    QWidget* set = WidgetOfItem(info, 13);
    ASSERT_NE(height, nullptr);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(height->text(), "40");
    height->setFocus();
    height->selectAll();
    QTest::keyClicks(height, "50");
    ProcessChartWindowEvents();
    QTest::mouseClick(set, Qt::LeftButton);
    ProcessChartWindowEvents();
    info->Close();
    UiSetFrontColorDialogHook(nullptr);
    ASSERT_EQ(DataSetGetRowLength(window->GetDocument()->GetDataSet()), 50);
    // Square cells, as in a fresh window.
    GfxRect cell{};
    ASSERT_EQ(window->GetPatchRect(0, &cell), kStatusOk);
    EXPECT_LE(std::abs((cell.right - cell.left) - (cell.bottom - cell.top)), 1) << RectText(cell);
    ExpectLaidOutAsFresh(window);
    window->GetDocument()->SetModified(0);
}

// ---- the value line ----------------------------------------------------------

// After each change the line reads what a fresh window over the changed
// content shows for the same patch (nothing for a patch that is gone), in
// its text and on the screen.
TEST_F(ChartWindowAfterChange, TheValueLineShowsThePresentValuesOfThePatchItNames)
{
    using Change = std::function<void(TTestChartDialog*)>;
    const struct {
        const char* name;
        int32_t hovered;
        Change change;
        const char* expected; // the line after the change
    } cases[] = {
        {"a patch typed anew (double click, text, Enter)", 7,
         [](TTestChartDialog* w) {
             bool typed = false;
             AnswerNextModalEntry("50 -60 60", EntryEnd::Enter, &typed);
             const GfxPoint centre = PatchCentre(w, 7);
             QTest::mouseDClick(UiWidgetOfHandle(w->GetWindow()), Qt::LeftButton, Qt::NoModifier,
                                QPoint(GfxPointH(centre), GfxPointV(centre)));
             ProcessChartWindowEvents();
             ASSERT_TRUE(typed);
             ASSERT_EQ(ColorOf(w->GetDocument(), 7), (std::vector<double>{50, -60, 60}));
         },
         "P7   (7)  50.0 -60.0  60.0 d= 98.49"},
        {"Edit > Clear", 7,
         [](TTestChartDialog* w) { ASSERT_EQ(ChartWindowSend(w, 304), kStatusOk); }, ""},
        {"a block moved under the patch", 7,
         [this](TTestChartDialog* w) {
             // The block of patches 7 and 12 moves two places along the
             // row; patch 8 goes round to place 7.
             w->SetSelected(7, true);
             w->SetSelected(12, true);
             ProcessChartWindowEvents();
             MousePress(services, w, 7);
             ProcessChartWindowEvents();
             for (const int32_t place : {8, 9}) {
                 MouseMove(services, w, place);
                 ProcessChartWindowEvents();
             }
             MouseRelease(services, w, 9);
             ProcessChartWindowEvents();
             ASSERT_EQ(ColorOf(w->GetDocument(), 9), (std::vector<double>{17, 0, -2}));
             ASSERT_EQ(ColorOf(w->GetDocument(), 7), (std::vector<double>{18, 1, -3}));
         },
         "P8   (7)  18.0   1.0  -3.0 d= 82.06"},
        {"the patch deleted", 17,
         [](TTestChartDialog* w) {
             for (int32_t i = 15; i < 20; ++i) w->SetSelected(i, true);
             ASSERT_EQ(ChartWindowSend(w, 306), kStatusOk);
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTestChartDialog* window = OpenWindowOn(MakeLabDocument(20, 5), c.name);
        ASSERT_NE(window, nullptr);
        HoverPatch(services, window, c.hovered);
        ASSERT_EQ(window->GetSelection(), c.hovered);
        ASSERT_NE(ValueLine(window), "");
        c.change(window);
        if (HasFatalFailure()) return;
        ProcessChartWindowEvents();
        EXPECT_EQ(ValueLine(window), c.expected);

        TTestChartDialog* fresh = FreshWindowLike(window);
        ASSERT_NE(fresh, nullptr);
        if (window->GetSelection() >= 0 && fresh->GetDocument() != nullptr) {
            ASSERT_EQ(ChartWindowSend(fresh, kCmdSelectPatch, window->GetSelection()), kStatusOk);
        }
        EXPECT_EQ(ValueLine(window), ValueLine(fresh));
        QWidget* line = WidgetOfItem(window, window->GetValueItem());
        QWidget* freshLine = WidgetOfItem(fresh, fresh->GetValueItem());
        ASSERT_NE(line, nullptr);
        ASSERT_NE(freshLine, nullptr);
        const QImage shown = OnScreen(line), expected = OnScreen(freshLine);
        ASSERT_EQ(shown.size(), expected.size());
        EXPECT_EQ(screenshot_test::CountDifferingPixels(shown, expected), 0) << "pixels of the value line";
        fresh->Close();
        if (window->GetDocument() != nullptr) window->GetDocument()->SetModified(0);
        window->Close();
        ProcessChartWindowEvents();
    }
}

// Hovered through the event loop: negative and wide values stand apart, from
// the name and from each other, while ordinary ones keep their look; so does
// the patch's label from its index where it fills its column.
TEST_F(ChartWindowAfterChange, TheValueLineKeepsEveryValueApart)
{
    const struct {
        const char* name;
        ColorDataType space;
        int32_t index;
        std::vector<double> values;
        const char* patchName; // null: the document's own
        const char* expected;
    } cases[] = {
        {"ordinary", kColorLab, 3, {65.7, -1.6, 5.4}, nullptr, "P3   (3)  65.7  -1.6   5.4 d= 34.76"},
        {"a negative density", kColorDens, 3, {0, -2, 1.5, 12}, nullptr, "P3   (3) 0.00 -2.00 1.50 12.00 d=100.75"},
        {"a value in exponent form", kColorLab, 3, {87.1, 2.35e85, 0}, nullptr,
         "P3   (3)  87.1 2.35e+85   0.0 d=2.35e+85"},
        {"an exponent after the number", kColorLab, 99, {6.11e8, 0, 0}, nullptr,
         "P99  (99) 6.11e+08   0.0   0.0 d=6.11e+08"},
        {"a label of four characters", kColorLab, 3, {65.7, -1.6, 5.4}, "5J13", "5J13 (3)  65.7  -1.6   5.4 d= 34.76"},
        {"a label of five characters", kColorLab, 3, {65.7, -1.6, 5.4}, "5J130", "5J130 (3)  65.7  -1.6   5.4 d= 34.76"},
        {"a longer label", kColorLab, 99, {65.7, -1.6, 5.4}, "Strip12J130", "Strip12J130 (99)  65.7  -1.6   5.4 d= 34.76"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        THandleTC* document = MakeLabDocument(100, 10, c.space);
        ColorValue value{};
        value.type = c.space;
        std::copy(c.values.begin(), c.values.end(), value.values);
        ASSERT_EQ(document->SetColor(c.index, value), kStatusOk);
        if (c.patchName != nullptr) {
            ASSERT_EQ(DataSetSetPatchName(document->GetDataSet(), c.index, c.patchName), kStatusOk);
        }
        document->SetModified(0);
        TTestChartDialog* window = OpenWindowOn(document, c.name);
        ASSERT_NE(window, nullptr);
        HoverPatch(services, window, c.index);
        EXPECT_EQ(ValueLine(window), c.expected);
        window->Close();
        ProcessChartWindowEvents();
    }
}
