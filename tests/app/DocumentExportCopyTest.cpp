// Exports in a form that holds only part of a data set (a TIFF picture, a
// PDF chart, CXF) write a copy: the window keeps its file, title, changed
// mark and Revert target whether the copy is written or not. Yes to the
// question before closing saves the document's own file in its own form;
// a copy chosen there instead leaves the window open and changed.
#include "DocumentTestSupport.h"

#include "app/documents/DocumentFromFile.h"
#include "app/documents/FilterBindings.h"
#include "charts/PDFExport.h"
#include "colordata/Charts/DataSetLayout.h"
#include "colordata/Documents/DocumentServices.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "filters/Conversion/ConversionFilters.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Resources/Languages.h"
#include "support/TempFolder.h"
#include "ui/Files/FileDialogs.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace export_copy {

constexpr const char* kAskSave = "Do you wish to save changes before closing?";
// Answering with the name and folder the dialog proposes.
constexpr const char* kProposed = "<proposed>";

// Six Lab patches in rows of three.
std::string SixPatches()
{
    std::string text = "CTI3\r\nBEGIN_DATA_FORMAT\r\nSAMPLE_ID LAB_L LAB_A LAB_B\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n";
    for (int i = 0; i < 6; ++i)
        text += std::to_string(i + 1) + " " + std::to_string(40 + 5 * i) + " " + std::to_string(i) + " -" +
                std::to_string(2 * i) + "\r\n";
    return text + "END_DATA\r\n";
}

// Answers every file dialog with a path and the filter of a file kind (its
// list text, 1000 + kind + 1, begins the filter), keeping what was asked.
struct ExportChoice {
    ExportChoice(std::string chosen, int32_t chosenKind) : previous(UiSetFileDialogHook(Answer))
    {
        path = std::move(chosen);
        kind = chosenKind;
        requests.clear();
    }
    ~ExportChoice() { UiSetFileDialogHook(previous); }
    static bool Answer(const UiFileDialogRequest& request, UiFileDialogAnswer* answer)
    {
        requests.push_back(request);
        if (path.empty()) return false;
        answer->path = path == kProposed ? request.folder + request.fileName : path;
        // As the dialog does, a name without an extension takes the default one.
        const size_t slash = answer->path.rfind('/');
        if (!request.defaultSuffix.empty() && answer->path.find('.', slash == std::string::npos ? 0 : slash) ==
                                                  std::string::npos)
            answer->path += "." + request.defaultSuffix;
        const std::string name = LangGetString(1000 + kind + 1);
        const auto found = std::find_if(request.filters.begin(), request.filters.end(),
                                        [&](const std::string& filter) { return filter.rfind(name, 0) == 0; });
        answer->filterIndex = found != request.filters.end() ? int32_t(found - request.filters.begin()) : -1;
        return answer->filterIndex >= 0;
    }
    static inline std::string path;
    static inline int32_t kind = kDocFileMeasurement;
    static inline std::vector<UiFileDialogRequest> requests;
    UiFileDialogHook previous;
};

std::string PathOf(THandleColor* document)
{
    FileSpec path;
    document->GetPath(&path);
    return path.Path();
}

// Whether closing would ask about unsaved changes (answered Cancel).
bool CloseWouldAsk(TVSColorDialog* window)
{
    MessageBoxes::shown.clear();
    MessageBoxes::answer = UiButton::Cancel;
    const int32_t mayClose = window->AskSaveBeforeClose(nullptr);
    const bool asked = !MessageBoxes::shown.empty() && MessageBoxes::shown.back().text.rfind(kAskSave, 0) == 0;
    return asked && mayClose == 0;
}

// The user's own change: the patch's first channel moved by 7.
void EditPatch(TVSColorDialog* window, int32_t index)
{
    THandleColor* document = window->GetDocument();
    ColorValue value{};
    value.type = document->GetColorDataType();
    document->GetColor(index, value.values);
    value.values[0] += 7;
    ASSERT_EQ(document->SetColor(index, value), kStatusOk);
    window->SetModified(true);
}

// The first channel of every patch of a file as the program reads it.
std::vector<double> Lightness(const std::string& path)
{
    FileSpec spec;
    EXPECT_EQ(PathSet(&spec, path.c_str()), kStatusOk);
    THandleTC* document = THandleTC::OpenFile(&spec);
    std::vector<double> values;
    for (int32_t i = 0; document != nullptr && i < document->GetCount(); ++i) values.push_back(ColorOf(document, i)[0]);
    if (document != nullptr) document->Release();
    return values;
}

class DocumentExportCopy : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        InstallFilterBindings();
        // The program offers the picture and the PDF chart.
        DocumentSetProductName("Vantaris");
        ASSERT_EQ(RegisterPDFExport(), kStatusOk);
        measurement = folder.Write("t1.ti3", SixPatches());
        // The export dialog keeps the type chosen last for every window, and
        // an export to a given path (a script's) writes that type.
        exportType = TVSColorDialog::ExportDialog()->GetType();
    }
    void TearDown() override
    {
        TVSColorDialog::ExportDialog()->SetTypeList(1, &exportType, exportType, true);
        DocumentSetProductName(nullptr);
        DocumentFixture::TearDown();
    }

    TempFolder folder;
    std::string measurement;
    ModalScript modals;
    int32_t exportType = kDocFileMeasurement;
};

// A changed data set (opened from a file, then Mode > XYZ) and a new chart
// (three patches edited), exported through File > Export... in every copy
// form, written and failing: the document keeps its path, title and mark,
// closing asks, and Revert reads the file it came from.
TEST_F(DocumentExportCopy, AnExportInAnotherFormIsACopy)
{
    const struct {
        const char* what;
        int32_t kind;
        const char* name;   // in the test's folder
        const char* magic;  // null: the export fails, nothing is written
        bool chartOnly;     // written for the chart only: the PDF chart refuses XYZ values
        bool script;        // a script's export to a path, of the type chosen last
    } exports[] = {
        {"TIFF", kDocFileTiff, "copy.tif", "II*", false, false},
        {"PDF", kDocFilePdf, "copy.pdf", "%PDF", true, false},
        {"TIFF by a script", kDocFileTiff, "script.tif", "II*", false, true},
        {"TIFF into a missing folder", kDocFileTiff, "missing/copy.tif", nullptr, false, false},
        {"PDF into a missing folder", kDocFilePdf, "missing/copy.pdf", nullptr, false, false},
        {"CXF without its component", kDocFileCxf, "copy.cxf", nullptr, false, false},
    };
    const std::vector<double> original = Lightness(measurement);
    ASSERT_EQ(original.size(), 6u);
    for (const bool chart : {false, true}) {
        for (const auto& e : exports) {
            SCOPED_TRACE(std::string(chart ? "new chart, " : "data set, ") + e.what);
            TTestChartDialog* window = nullptr;
            if (chart) {
                window = OpenWindowOn(MakeLabDocument(1, 1), "seed");
                ModalScript::answers = {ModalScript::RowCol(1, 3)};
                ASSERT_EQ(KelSendCommandTo(window, 1507, 0), kStatusOk);
                ASSERT_EQ(window->GetDocument()->GetCount(), 3);
                for (int32_t i = 0; i < 3; ++i) EditPatch(window, i);
            } else {
                window = OpenFileInWindow(measurement);
                ASSERT_NE(window, nullptr);
                ASSERT_EQ(KelSendCommandTo(window, kModeConvert, kColorXYZ), kStatusOk);
                ASSERT_EQ(window->GetDocument()->GetColorDataType(), kColorXYZ);
            }
            const std::string pathBefore = PathOf(window->GetDocument());
            const std::string titleBefore = TitleOf(window);
            ASSERT_EQ(window->GetDocument()->IsModified(), 1);

            const std::string target = folder.File(e.name);
            StatusCode status = kStatusOk;
            if (e.script) {
                TVSColorDialog::ExportDialog()->SetTypeList(1, &e.kind, e.kind, true);
                status = KelSendCommandTo(window, 213, reinterpret_cast<intptr_t>(target.c_str()));
            } else {
                ExportChoice choice(target, e.kind);
                status = KelSendCommandTo(window, 213, 0);
                ASSERT_EQ(ExportChoice::requests.size(), 1u);
            }
            if (e.magic != nullptr && (chart || !e.chartOnly)) {
                EXPECT_EQ(status, kStatusOk);
                EXPECT_EQ(folder.Read(e.name).rfind(e.magic, 0), 0u);
            } else {
                EXPECT_NE(status, kStatusOk);
                EXPECT_FALSE(std::filesystem::exists(target));
            }
            EXPECT_EQ(PathOf(window->GetDocument()), pathBefore);
            EXPECT_EQ(TitleOf(window), titleBefore);
            EXPECT_EQ(window->GetDocument()->IsModified(), 1);
            EXPECT_TRUE(CloseWouldAsk(window));
            if (!chart) {
                // Revert reads the measurement file, not the copy.
                EXPECT_EQ(KelSendCommandTo(window, 207, 0), kStatusOk);
                EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorLab);
                EXPECT_EQ(ColorOf(window->GetDocument(), 5)[0], original[5]);
                EXPECT_EQ(window->GetDocument()->IsModified(), 0);
            }
            EXPECT_EQ(Lightness(measurement), original);
            CloseAllDocumentWindows();
        }
    }
}

// The ways a window asks before it goes: its close, a quit, and a file
// dropped onto it.
enum class Way { Close, Quit, Drop };

class DocumentExportCopyAsk : public DocumentExportCopy, public ::testing::WithParamInterface<Way> {
protected:
    StatusCode Ask(TTestChartDialog* window)
    {
        MessageBoxes::shown.clear();
        MessageBoxes::answer = UiButton::Yes;
        switch (GetParam()) {
        case Way::Close: return KelSendCommandTo(window, 404, 0);
        case Way::Quit: return KelDispatchCommand(main_.get(), 210, 0);
        case Way::Drop: return window->HandleDroppedFile(nullptr, folder.Write("dropped.ti3", SixPatches()).c_str());
        }
        return kStatusGeneralError;
    }
};

// Yes saves the changes into the file they belong to, t1.ti3, proposed with
// its own name and extension and measurement text chosen, each kind offered
// once; choosing TIFF there writes the picture and keeps the window open and
// changed, the measurement file as it was.
TEST_P(DocumentExportCopyAsk, YesSavesTheDocumentsOwnFile)
{
    const std::string bytes = folder.Read("t1.ti3");
    TTestChartDialog* window = OpenFileInWindow(measurement);
    ASSERT_NE(window, nullptr);
    EditPatch(window, 2);
    const double changed = ColorOf(window->GetDocument(), 2)[0];
    {
        ExportChoice choice(folder.File("t1.tif"), kDocFileTiff);
        EXPECT_EQ(Ask(window), kStatusCancelled);
        ASSERT_EQ(ExportChoice::requests.size(), 1u);
    }
    ASSERT_FALSE(MessageBoxes::shown.empty());
    EXPECT_EQ(MessageBoxes::shown[0].text.rfind(kAskSave, 0), 0u);
    EXPECT_EQ(folder.Read("t1.tif").rfind("II*", 0), 0u);
    EXPECT_EQ(folder.Read("t1.ti3"), bytes);
    ASSERT_TRUE(window->IsOpen());
    ASSERT_NE(window->GetDocument(), nullptr);
    EXPECT_EQ(window->GetDocument()->IsModified(), 1);
    EXPECT_EQ(PathOf(window->GetDocument()), measurement);
    EXPECT_EQ(TitleOf(window), "t1.ti3");

    {
        ExportChoice choice(kProposed, kDocFileMeasurement);
        EXPECT_EQ(Ask(window), kStatusOk);
        ASSERT_EQ(ExportChoice::requests.size(), 1u);
        const UiFileDialogRequest& asked = ExportChoice::requests[0];
        EXPECT_EQ(asked.fileName, "t1.ti3");
        EXPECT_EQ(asked.folder, folder.File(""));
        ASSERT_EQ(asked.filters.size(), 4u);
        EXPECT_EQ(asked.filters[0].rfind(LangGetString(1006), 0), 0u) << asked.filters[0];
        std::vector<std::string> sorted = asked.filters;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    }
    const std::vector<double> saved = Lightness(measurement);
    ASSERT_EQ(saved.size(), 6u);
    EXPECT_EQ(saved[2], changed);
    EXPECT_FALSE(std::filesystem::exists(folder.File("t1.txt")));
    if (GetParam() == Way::Drop) {
        // The dropped file is shown in the window.
        EXPECT_EQ(TitleOf(window), "dropped.ti3");
        EXPECT_EQ(window->GetDocument()->IsModified(), 0);
    } else {
        EXPECT_TRUE(OpenChartWindows().empty());
    }
}

// Yes saves a data set into the measurement text it lives in under that
// file's own name, whatever its extension: meas.dat and a reference .cie file
// are not written as a new .txt beside the old data, a file without an
// extension gets none. A data set that no measurement text holds (a chart read
// from a scanned picture) is proposed under its name without the picture's
// extension and written as text beside the picture.
TEST_P(DocumentExportCopyAsk, YesWritesTheMeasurementTextItLivesInWhateverItsName)
{
    const struct {
        const char* name;
        bool ownFile;         // false: a window titled name over a document of no file
        const char* written;  // the file the text goes to
    } cases[] = {
        {"meas.dat", true, "meas.dat"}, {"ref.cie", true, "ref.cie"},         {"meas", true, "meas"},
        {"T1.TI3", true, "T1.TI3"},     {"scan.tif", false, "scan.txt"},
    };
    // The folder holds only what each case writes.
    std::filesystem::remove(measurement);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string opened = folder.Write(c.name, SixPatches());
        TTestChartDialog* window = c.ownFile ? OpenFileInWindow(opened) : OpenWindowOn(MakeLabDocument(6, 3), c.name);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(TitleOf(window), c.name);
        EditPatch(window, 4);
        const double changed = ColorOf(window->GetDocument(), 4)[0];
        {
            ExportChoice choice(kProposed, kDocFileMeasurement);
            EXPECT_EQ(Ask(window), kStatusOk);
            ASSERT_EQ(ExportChoice::requests.size(), 1u);
            EXPECT_EQ(ExportChoice::requests[0].fileName, c.ownFile ? c.name : "scan");
            EXPECT_EQ(ExportChoice::requests[0].folder, folder.File(""));
        }
        const std::vector<double> saved = Lightness(folder.File(c.written));
        ASSERT_EQ(saved.size(), 6u);
        EXPECT_EQ(saved[4], changed);
        // Nothing else was written: the folder holds the file opened (and
        // the drop's) and, for the chart, its text beside it.
        size_t expected = c.ownFile ? 1 : 2;
        if (GetParam() == Way::Drop) ++expected;
        EXPECT_EQ(folder.EntryCount(), expected);
        if (!c.ownFile) {
            EXPECT_EQ(folder.Read(c.name), SixPatches());
        }
        CloseAllDocumentWindows();
        for (const auto& entry : std::filesystem::directory_iterator(folder.File(""))) std::filesystem::remove(entry);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, DocumentExportCopyAsk, ::testing::Values(Way::Close, Way::Quit, Way::Drop),
                         [](const ::testing::TestParamInfo<Way>& info) {
                             switch (info.param) {
                             case Way::Close: return std::string("Close");
                             case Way::Quit: return std::string("Quit");
                             case Way::Drop: return std::string("Drop");
                             }
                             return std::string();
                         });

// A document of count patches in rows of rowLength in the space, each patch a
// colour of its own within the space's range.
THandleTC* MakeDocument(ColorDataType space, int32_t count, int32_t rowLength)
{
    auto* document = new THandleTC;
    EXPECT_EQ(document->Create(0, rowLength, count, space), kStatusOk);
    const int32_t channels = ColorGetChannelCount(space);
    for (int32_t i = 0; i < count; ++i) {
        ColorValue value{};
        value.type = space;
        for (int32_t c = 0; c < channels; ++c) {
            const double low = ColorGetChannelMin(space, int16_t(c)), high = ColorGetChannelMax(space, int16_t(c));
            value.values[c] = low + (high - low) * double((i * (c + 3) + 5 * c) % 17 + 1) / 19.0;
        }
        EXPECT_EQ(document->SetColor(i, value), kStatusOk);
    }
    document->SetModified(0);
    return document;
}

// The colour a picture holds for values written into it: the values of the
// picture's space as an 8-bit pixel gives them back.
std::vector<double> AsPixel(ColorDataType pictureSpace, ColorDataType space, const double* values)
{
    double converted[10] = {};
    std::copy(values, values + 10, converted);
    if (space != pictureSpace) {
        EXPECT_EQ(ColorConvertCIE(space, values, pictureSpace, converted), kStatusOk);
    }
    uint8_t bytes[10] = {};
    double back[10] = {};
    EXPECT_EQ(ColorEncode8(pictureSpace, converted, bytes), kStatusOk);
    EXPECT_EQ(ColorDecode8(pictureSpace, bytes, back), kStatusOk);
    return std::vector<double>(back, back + ColorGetChannelCount(pictureSpace));
}

// File > Export... of sets whose patches do not fill their grid (the last
// row short, FOGRA39L's 1 617 patches in rows of 40, a chart of its own
// layout) in every form: every form is written, and read back the picture
// holds every patch at its place and paper white where there is none, the
// chart is a PDF, the measurement text the set.
TEST_F(DocumentExportCopy, APartialGridIsWrittenInEveryForm)
{
    const std::string fogra = "/usr/share/color/icc/FOGRA39L.ti3";
    const struct {
        const char* what;
        std::function<TTestChartDialog*()> open;
        ColorDataType paperSpace;  // the space of the picture's paper white
        double paper[10];  // a whole colour, as AsPixel takes one
        bool pdf;                  // the chart prints the set's values (inks or RGB, not colours)
    } documents[] = {
        {"13 Lab patches in rows of 4", [] { return OpenWindowOn(MakeDocument(kColorLab, 13, 4), "lab"); },
         kColorLab, {100, 0, 0}, false},
        {"FOGRA39L, 1 617 patches in rows of 40",
         [&] { return std::filesystem::exists(fogra) ? OpenFileInWindow(fogra) : nullptr; }, kColorLab, {100, 0, 0},
         false},
        {"7 CMYK patches in rows of 3", [] { return OpenWindowOn(MakeDocument(kColorCMYK, 7, 3), "cmyk"); },
         kColorCMYK, {0, 0, 0, 0}, true},
        {"5 RGB patches in rows of 2", [] { return OpenWindowOn(MakeDocument(kColorRGB, 5, 2), "rgb"); }, kColorRGB,
         {255, 255, 255}, true},
        {"11 XYZ patches in rows of 3", [] { return OpenWindowOn(MakeDocument(kColorXYZ, 11, 3), "xyz"); },
         kColorLab, {100, 0, 0}, false},
        {"the 928-patch chart", [] { return OpenWindowOn(MakeChartWithDeviceValues(), "928"); }, kColorLab,
         {100, 0, 0}, false},
    };
    for (const auto& d : documents) {
        SCOPED_TRACE(d.what);
        TTestChartDialog* window = d.open();
        if (window == nullptr) continue;  // FOGRA39L is not installed
        THandleColor* document = window->GetDocument();
        const ColorDataSet* set = document->GetDataSet();
        const ColorDataType space = document->GetColorDataType();
        const int32_t count = document->GetCount();

        // The picture: every patch at its place, paper where there is none.
        StatusCode status = kStatusOk;
        {
            ExportChoice choice(folder.File("copy.tif"), kDocFileTiff);
            status = KelSendCommandTo(window, 213, 0);
        }
        EXPECT_EQ(status, kStatusOk);
        if (status != kStatusOk) {
            CloseAllDocumentWindows();
            continue;
        }
        FileSpec spec;
        ASSERT_EQ(PathSet(&spec, folder.File("copy.tif").c_str()), kStatusOk);
        THandleColor* picture = NewDocumentFromFile(&spec, &status);
        ASSERT_EQ(status, kStatusOk);
        ASSERT_NE(picture, nullptr);
        const LayoutSize size = DataSetGetLayoutSize(set->patchCount, set->rowLength);
        ASSERT_EQ(picture->GetWidth(), size.width);
        ASSERT_EQ(picture->GetHeight(), size.height);
        const ColorDataType pictureSpace = picture->GetColorDataType();
        EXPECT_EQ(pictureSpace, d.paperSpace);
        const std::vector<double> paper = AsPixel(pictureSpace, pictureSpace, d.paper);
        int32_t patches = 0, blanks = 0;
        for (int32_t y = 0; y < size.height; ++y) {
            for (int32_t x = 0; x < size.width; ++x) {
                const int32_t index = DataSetIndexFromPosition(set->patchCount, set->rowLength, {int16_t(x), int16_t(y)});
                double pixel[10] = {};
                ASSERT_EQ(picture->GetColor(picture->IndexFromPosition(x, y), pixel), kStatusOk);
                std::vector<double> expected = paper;
                if (index >= 0) {
                    double values[10] = {};
                    ASSERT_EQ(document->GetColor(index, values), kStatusOk);
                    expected = AsPixel(pictureSpace, space, values);
                    ++patches;
                } else {
                    ++blanks;
                }
                for (size_t c = 0; c < expected.size(); ++c) {
                    ASSERT_DOUBLE_EQ(pixel[c], expected[c]) << "x " << x << " y " << y << " channel " << c;
                }
            }
        }
        EXPECT_EQ(patches, count);
        EXPECT_GT(blanks, 0);
        picture->Release();

        // The chart.
        {
            ExportChoice choice(folder.File("copy.pdf"), kDocFilePdf);
            status = KelSendCommandTo(window, 213, 0);
        }
        if (d.pdf) {
            EXPECT_EQ(status, kStatusOk);
            EXPECT_EQ(folder.Read("copy.pdf").rfind("%PDF", 0), 0u);
        } else {
            // A chart prints inks or RGB: colours are refused whatever their grid.
            EXPECT_EQ(status, kStatusIllegalColorType);
            EXPECT_FALSE(std::filesystem::exists(folder.File("copy.pdf")));
        }

        // The measurement text, written last: the window then lives in it.
        {
            ExportChoice choice(folder.File("copy.ti3"), kDocFileMeasurement);
            ASSERT_EQ(KelSendCommandTo(window, 213, 0), kStatusOk);
        }
        ColorDataSet* read = nullptr;
        ASSERT_EQ(DataSetLoadAnyFile(folder.File("copy.ti3").c_str(), space, true, false, &read), kStatusOk);
        EXPECT_EQ(DataSetGetCount(read), count);
        EXPECT_EQ(DataSetGetRowLength(read), set->rowLength);
        DataSetFree(read);
        std::filesystem::remove(folder.File("copy.tif"));
        std::filesystem::remove(folder.File("copy.pdf"));
        CloseAllDocumentWindows();
    }
}

// A changed picture, exported or asked about before closing, is saved as
// Save as saves pictures: each picture format listed once.
TEST_F(DocumentExportCopy, APictureIsSavedInAPictureFormat)
{
    auto* picture = new THandlePict;
    ASSERT_EQ(picture->Create(6, 4, 0, kColorRGB), kStatusOk);
    TTestChartDialog* window = OpenWindowOn(picture, "picture.tif");
    window->SetModified(true);
    const auto expectPictureFormats = [] {
        ASSERT_EQ(ExportChoice::requests.size(), 1u);
        const std::vector<std::string>& offered = ExportChoice::requests[0].filters;
        ASSERT_EQ(offered.size(), 2u);
        EXPECT_EQ(offered[0].rfind(LangGetString(1001), 0), 0u) << offered[0];
        EXPECT_EQ(offered[1].rfind(LangGetString(1003), 0), 0u) << offered[1];
    };
    {
        ExportChoice cancel("", kDocFileTiff);
        EXPECT_EQ(KelSendCommandTo(window, 213, 0), kStatusCancelled);
        expectPictureFormats();
    }
    MessageBoxes::answer = UiButton::Yes;
    {
        ExportChoice choice(folder.File("picture.tif"), kDocFileTiff);
        EXPECT_EQ(KelSendCommandTo(window, 404, 0), kStatusOk);
        expectPictureFormats();
    }
    EXPECT_EQ(folder.Read("picture.tif").rfind("II*", 0), 0u);
    EXPECT_TRUE(OpenChartWindows().empty());
}

} // namespace export_copy
