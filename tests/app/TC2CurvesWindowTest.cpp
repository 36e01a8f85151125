// Special > "Testcharts2Curves...": the window that fits tone curves from a
// device-colour and a CIE-colour document of one chart, with FOGRA39L.ti3
// opened twice as the program opens it (one copy switched to its CMYK
// reference), and what it draws into the graph window and writes to files.
#include "AppearanceTestSupport.h"
#include "support/TempFolder.h"

#include "app/TC2CurvesReceiver.h"
#include "charts/Curves/TC2CurvesDialog.h"
#include "charts/Curves/TC2CurvesWriters.h"
#include "colorimetry/Separation/SepSettings.h"
#include "foundation/Objects/ObjectChain.h"
#include "ui/Displays/CurveObject.h"
#include "ui/Displays/GraphicDialog.h"

#include <QCoreApplication>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace appearance_test;

namespace {

// Runs the tone-curve window against real document windows and compares its results with the
// writers' own output. The fixture connects the tool, opens the documents and keeps pointers to
// their data sets. A test then sets the choosers by these item numbers and starts the output
// through Doit or Export. Documents have to be open before the window for its lists to show them
// at once. The save dialog's answer and the curves registered by name are global state, so the
// guard object and TearDown put them back between tests.
enum : int16_t { kItemDoit = 1, kItemDevice = 3, kItemCIE = 5, kItemCurveType = 7 };
constexpr int16_t kSwitchToReference = 1140;
constexpr const char* kChannels[] = {"Cyan", "Magenta", "Yellow", "Black"};

// Answers the save dialog with a path (empty: cancel) and keeps the requests.
struct SaveDialog {
    // Installs the hook and remembers the one before it, so that a guard going out of scope
    // restores what was there. The requests start empty, but the path keeps its last value: set it
    // before the first Export.
    SaveDialog() : previous(UiSetFileDialogHook(Answer)) { requests.clear(); }
    ~SaveDialog() { UiSetFileDialogHook(previous); }
    static bool Answer(const UiFileDialogRequest& request, UiFileDialogAnswer* answer)
    {
        // The request is kept before the path is looked at, so a cancelled dialog counts as asked
        // too.
        requests.push_back(request);
        if (path.empty()) return false;
        answer->path = path;
        return true;
    }
    // Static because the hook is a plain function that gets no object. All guards therefore share
    // one path and one request list.
    static inline std::string path;
    static inline std::vector<UiFileDialogRequest> requests;
    UiFileDialogHook previous;
};

// Joins the texts of a chooser with "|" in list order, so that one comparison checks number, order
// and wording of the entries. An item that is no combo box gives a text that fails the comparison
// instead of a crash.
std::string Entries(TDialog* dialog, int16_t item)
{
    auto* combo = qobject_cast<QComboBox*>(ItemWidget(dialog, item));
    if (combo == nullptr) return "(no combo box)";
    std::string text;
    for (int i = 0; i < combo->count(); ++i) text += (i ? "|" : "") + combo->itemText(i).toStdString();
    return text;
}

// Item values count from 1: the value 2 is the second entry, which Entries lists after the first
// "|".
int Selected(TDialog* dialog, int16_t item) { return dialog->GetItemValue(item); }

// Both document choosers list these entries, with these choices.
void ExpectDocumentChoices(TDialog* dialog, const std::string& listed, int device, int cie)
{
    EXPECT_EQ(Entries(dialog, kItemDevice), listed);
    EXPECT_EQ(Entries(dialog, kItemCIE), listed);
    EXPECT_EQ(Selected(dialog, kItemDevice), device);
    EXPECT_EQ(Selected(dialog, kItemCIE), cie);
}

std::string Bytes(const std::string& path)
{
    // Binary mode keeps line ends as they were written, so two files compare byte for byte. A file
    // that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TC2CurvesWindow : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        AppInstallTC2CurvesReceiver();
    }
    void TearDown() override
    {
        // Closes the tool windows and the graph window while the tool receiver and the documents
        // still exist. The objects are purged after the loop has finished walking the chain.
        for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
            if (auto* dialog = dynamic_cast<TDialog*>(object); dialog != nullptr && dialog->IsOpen() &&
                (dynamic_cast<TTC2CurvesDialog*>(dialog) != nullptr || dynamic_cast<TGraphicDialog*>(dialog) != nullptr))
                dialog->Close();
        KelPurgeObjects();
        // The graph registers its curves by name for the whole program. Left alone, they would be
        // found by the next test, which may expect none. Deleting the null of a name that was not
        // found does nothing.
        for (const char* channel : kChannels) delete TCurveObject::FindByName((std::string(channel) + " Gradation").c_str());
        AppSetToolReceiver(AppTool::Testcharts2Curves, nullptr);
        DocumentFixture::TearDown();
    }

    TTC2CurvesDialog* OpenWindow()
    {
        // Opens the window by way of the receiver that SetUp installed, then searches the object
        // chain for it, as the call returns a status and no window.
        EXPECT_EQ(AppRunTool(AppTool::Testcharts2Curves), kStatusOk);
        TTC2CurvesDialog* found = nullptr;
        for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
            if (auto* dialog = dynamic_cast<TTC2CurvesDialog*>(object); dialog != nullptr && dialog->IsOpen())
                found = dialog;
        // EXPECT and not ASSERT, because an ASSERT needs a function that returns void. The caller
        // has to check the result for null itself.
        EXPECT_NE(found, nullptr);
        QCoreApplication::processEvents();
        return found;
    }

    // FOGRA39L.ti3 as "device.ti3" switched to its CMYK reference, then as
    // "cie.ti3" with its Lab data: the first and second document windows.
    bool OpenFograPair()
    {
        // Without the installed chart file the pair cannot be opened. The callers turn the false
        // into a skipped test.
        if (!std::filesystem::exists(kFogra39)) return false;
        for (const char* name : {"device.ti3", "cie.ti3"}) {
            // The copies give the two documents different titles, which are the texts the choosers
            // list. They also count as two entries of the folder in the later checks.
            std::filesystem::copy_file(kFogra39, folder.File(name));
            EXPECT_EQ(OpenDocumentFile(folder.File(name).c_str()), kStatusOk) << name;
        }
        const auto windows = OpenChartWindows();
        EXPECT_EQ(windows.size(), 2u);
        if (windows.size() != 2) return false;
        // Sent to the first window alone, so that the same chart gives CMYK values in one document
        // and Lab values in the other.
        EXPECT_EQ(KelSendCommandTo(windows[0], kSwitchToReference, 0), kStatusOk);
        // Fetched after the switch, so that the pointer is the set the document shows now. The
        // document owns it; the fixture never frees it.
        device = windows[0]->GetDocument()->GetDataSet();
        cie = windows[1]->GetDocument()->GetDataSet();
        EXPECT_EQ(device->colorSpace, kColorCMYK);
        EXPECT_EQ(cie->colorSpace, kColorLab);
        return true;
    }

    // What a writer gives for the two documents, written directly.
    std::string Direct(StatusCode (*writer)(FILE*, ColorDataSet*, ColorDataSet*))
    {
        // Written into the test's own folder and removed again below, so that the entry counts of
        // the tests do not include it.
        const std::string path = folder.File("direct.txt");
        FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        EXPECT_EQ(writer(file, device, cie), kStatusOk);
        std::fclose(file);
        const std::string bytes = Bytes(path);
        std::filesystem::remove(path);
        return bytes;
    }

    TempFolder folder;
    ColorDataSet* device = nullptr;
    ColorDataSet* cie = nullptr;
};

TEST_F(TC2CurvesWindow, WithoutDocumentsBothChoosersHoldNothingAndNoOutputIsMade)
{
    TTC2CurvesDialog* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    // With no document open the list still has one entry, the text "(nothing)", and entry 1 is
    // selected. The selection alone therefore does not tell whether there is a document.
    ExpectDocumentChoices(window, "(nothing)", 1, 1);
    EXPECT_EQ(Entries(window, kItemCurveType), "Graph|Text format|PostScript Transfer Functions|Linearization");
    EXPECT_EQ(Selected(window, kItemCurveType), 1);
    EXPECT_TRUE(LooksAsStored(window, "824.png"));

    SaveDialog save;
    save.path = folder.File("out.txt");
    // Runs through all four output types, the graph and the three file formats. Each has to refuse
    // before it asks for a file name or registers a curve, which the checks below the loop
    // confirm.
    for (int type = 1; type <= 4; ++type) {
        Choose(window, kItemCurveType, type);
        EXPECT_EQ(window->Export(), kStatusIllegalArgument) << type;
    }
    EXPECT_TRUE(save.requests.empty());
    EXPECT_EQ(folder.EntryCount(), 0u);
    EXPECT_EQ(TCurveObject::FindByName("Cyan Gradation"), nullptr);
}

TEST_F(TC2CurvesWindow, OneDocumentIsChosenInBothChoosers)
{
    OpenWindowOn(MakeLabDocument(12, 4), "Only");
    TTC2CurvesDialog* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ExpectDocumentChoices(window, "Only", 1, 1);
}

TEST_F(TC2CurvesWindow, GraphShowsFourCmykCurvesOf101Points)
{
    if (!OpenFograPair()) GTEST_SKIP() << "icc-profiles-free is not installed";
    TTC2CurvesDialog* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    // With two documents the window starts with the first as device and the second as CIE data,
    // which is the order OpenFograPair opened them in.
    ExpectDocumentChoices(window, "device.ti3|cie.ti3", 1, 2);
    Click(window, kItemDoit);
    EXPECT_TRUE(MessageBoxes::shown.empty());
    ASSERT_NE(TGraphicDialog::GetInstance(), nullptr);
    // Taken after the first graph, so that the comparison at the end shows whether the second
    // graph added curves.
    const int32_t registered = TCurveObject::RegisteredCount();
    for (int k = 0; k < 4; ++k) {
        TCurveObject* curve = TCurveObject::FindByName((std::string(kChannels[k]) + " Gradation").c_str());
        ASSERT_NE(curve, nullptr) << kChannels[k];
        ASSERT_EQ(curve->GetCount(), 101);
        const SepChannelColor colour = GetChannelColor(kColorCMYK, k);
        const GfxColor drawn = curve->GetColor();
        // Compared as vectors of int, so that a failure prints the three channels as numbers.
        EXPECT_EQ(std::vector<int>({drawn.red, drawn.green, drawn.blue}),
                  std::vector<int>({colour.red, colour.green, colour.blue}));
        // The x value equals the index, 0 to 100, so point 50 is the 50 % tone. The y values run
        // from 0 for paper to 1 for solid and may stay level but not fall.
        for (int d = 0; d <= 100; ++d) {
            EXPECT_DOUBLE_EQ(curve->GetX(d), d) << kChannels[k];
            if (d > 0) {
                EXPECT_GE(curve->GetY(d), curve->GetY(d - 1)) << kChannels[k] << " " << d;
            }
        }
        EXPECT_NEAR(curve->GetY(0), 0.0, 1e-9);
        EXPECT_NEAR(curve->GetY(100), 1.0, 1e-9);
        // With the print's dot gain the 50 % tone lies past half of the
        // perceived way from paper to solid.
        EXPECT_GT(curve->GetY(50), 0.5) << kChannels[k];
        EXPECT_LT(curve->GetY(50), 0.7) << kChannels[k];
    }
    // A second graph reuses the curves of the same names.
    Click(window, kItemDoit);
    EXPECT_EQ(TCurveObject::RegisteredCount(), registered);
    // Looks for a numbered second curve, which would mean that the graph had made new curves
    // beside the old ones.
    EXPECT_EQ(TCurveObject::FindByName("Cyan Gradation 1"), nullptr);
}

TEST_F(TC2CurvesWindow, FileOutputsAreTheWritersOutputUnderTheChosenName)
{
    if (!OpenFograPair()) GTEST_SKIP() << "icc-profiles-free is not installed";
    TTC2CurvesDialog* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    SaveDialog save;
    // The numbers are the chooser entries 2 to 4, each with the function that has to produce its
    // file. Entry 1, the graph, writes no file.
    const std::pair<int, StatusCode (*)(FILE*, ColorDataSet*, ColorDataSet*)> types[] = {
        {2, TC2CurvesWriteText}, {3, TC2CurvesWritePostScript}, {4, TC2CurvesWriteLinearization}};
    for (const auto& [type, writer] : types) {
        Choose(window, kItemCurveType, type);
        // Each type gets a name of its own, as the count at the end expects three separate files.
        save.path = folder.File("out" + std::to_string(type) + ".txt");
        save.requests.clear();
        EXPECT_EQ(window->Export(), kStatusOk) << type;
        ASSERT_EQ(save.requests.size(), 1u);
        // The suggested name is the same for all three formats; the saved file takes the name the
        // dialog answered with.
        EXPECT_EQ(save.requests[0].fileName, "LinearizationData.txt");
        EXPECT_TRUE(save.requests[0].save);
        EXPECT_EQ(Bytes(save.path), Direct(writer)) << type;
    }
    // A cancelled save writes nothing.
    save.path.clear();
    EXPECT_EQ(window->Export(), kStatusOk);
    // The two chart copies and the three outputs. The cancelled Export reports success and adds
    // nothing.
    EXPECT_EQ(folder.EntryCount(), 2u + 3u);
}

// A writer that fails leaves no new file and an old one unchanged.
TEST_F(TC2CurvesWindow, FailingWriterLeavesNoFileBehind)
{
    if (!OpenFograPair()) GTEST_SKIP() << "icc-profiles-free is not installed";
    TTC2CurvesDialog* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    // The CIE chooser already stands on 2, so both choosers now name the Lab document.
    Choose(window, kItemDevice, 2);  // Lab has no tone ramps
    Choose(window, kItemCurveType, 2);
    SaveDialog save;
    save.path = folder.File("new.txt");
    EXPECT_EQ(window->Export(), 20703);
    save.path = folder.Write("old.txt", "kept");
    // The same failure with a target that exists: its text must still be there afterwards, so the
    // old file may not be emptied before the writer has succeeded.
    EXPECT_EQ(window->Export(), 20703);
    EXPECT_EQ(folder.Read("old.txt"), "kept");
    EXPECT_FALSE(std::filesystem::exists(folder.File("new.txt")));
    // The two chart copies and old.txt, so no temporary file stays either.
    EXPECT_EQ(folder.EntryCount(), 3u);
}

TEST_F(TC2CurvesWindow, ChoicesSurvivePaintingUntilTheDocumentsChange)
{
    if (!OpenFograPair()) GTEST_SKIP() << "icc-profiles-free is not installed";
    TTC2CurvesDialog* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    Choose(window, kItemDevice, 2);
    Choose(window, kItemCIE, 1);
    // Forces a repaint and then refreshes the lists with the same documents open. Neither may set
    // the choosers back to the 1 and 2 they opened with.
    window->InvalidateRect(nullptr);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    window->RefreshDocumentLists();
    EXPECT_EQ(Selected(window, kItemDevice), 2);
    EXPECT_EQ(Selected(window, kItemCIE), 1);
    ASSERT_EQ(window->ReadSelectedDocuments(), kStatusOk);
    // The choices were swapped, so the device set is the Lab document and the CIE set the CMYK
    // one. Reading the selection does not judge the colour spaces.
    EXPECT_EQ(window->GetDeviceSet(), cie);
    EXPECT_EQ(window->GetCIESet(), device);
    EXPECT_TRUE(window->IsItemEnabled(kItemDoit));

    // A chosen document closed: the choice no longer finds it, and Doit is
    // off until the lists are rebuilt.
    OpenChartWindows()[1]->Close();
    KelPurgeObjects();
    // Choosing the entry again makes the window look for its document. The list still shows two
    // entries, but the second one's window is closed.
    Choose(window, kItemDevice, 2);
    EXPECT_FALSE(window->IsItemEnabled(kItemDoit));
    EXPECT_EQ(window->Export(), kStatusIllegalArgument);
    window->RefreshDocumentLists();
    ExpectDocumentChoices(window, "device.ti3", 1, 1);
    // The rebuilt lists find their document: Doit is on again.
    EXPECT_TRUE(window->IsItemEnabled(kItemDoit));
}

TEST_F(TC2CurvesWindow, DocumentsWithLongTitlesAreFound)
{
    // Titles as long as a deep path, past the old 99 and 255 characters.
    const std::string device = "device " + std::string(300, 'd'), cie = "cie " + std::string(120, 'c');
    OpenWindowOn(MakeLabDocument(12, 4), device.c_str());
    OpenWindowOn(MakeLabDocument(12, 4), cie.c_str());
    TTC2CurvesDialog* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ExpectDocumentChoices(window, device + "|" + cie, 1, 2);
    EXPECT_EQ(window->ReadSelectedDocuments(), kStatusOk);
    const auto windows = OpenChartWindows();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(window->GetDeviceSet(), windows[0]->GetDocument()->GetDataSet());
    EXPECT_EQ(window->GetCIESet(), windows[1]->GetDocument()->GetDataSet());
    // Both choosers now name the document with the longer title, and Doit has to stay on.
    Choose(window, kItemCIE, 1);
    EXPECT_TRUE(window->IsItemEnabled(kItemDoit));
    EXPECT_EQ(TTC2CurvesDialog::FindDialogByTitle(cie.c_str()), windows[1]);
}

// The running program offers the window in its Special menu.
TEST(TC2CurvesProgram, SpecialMenuOpensTheWindow)
{
    TempFolder folder;
    const std::string script = folder.Write("open.kelo", "#KeloScript\nmenucmd \"Testcharts2Curves\"\n");
    const ProgramRun run =
        RunProgramProcess(folder.File(""), {QString::fromStdString(script)}, {"VANTARIS_TEST_HEADLESS=1"});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    // Searched for as well as the exit code, so that a menu command reported as switched off fails
    // the test even when the script ends with 0.
    EXPECT_EQ(run.standardError.find("not enabled"), std::string::npos) << run.standardError;
}

} // namespace
