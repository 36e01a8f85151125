// The separation filter and the ink-limit filter on the test-chart window,
// over FOGRA39L's CMYK (and its CMY fold, as the mode change makes it):
// the settings dialog modal to the document, OK against the separation
// itself, Cancel letting the document take the next filter, the way to the
// black-curve editor, the re-separation under typed limits, refused colour
// spaces, and both as the running program reaches them.
#include "AppearanceTestSupport.h"

#include "colordata/DataSet/DataSet.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "colorimetry/Separation/SepSettings.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colordata/Curves/GradationCurve.h"
#include "filters/Conversion/ReduceCMYKDlg.h"
#include "filters/Conversion/SeparationPI.h"
#include "filters/Separation/SeparationDialog.h"
#include "filters/Separation/SeparationGradationDlg.h"
#include "filters/Separation/GradationSubDialog.h"
#include "app/shell/MainFrame.h"
#include "filters/Separation/SeparationTestSupport.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Text/StrUtils.h"
#include "support/TempFolder.h"

#include <lcms2.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

using namespace appearance_test;
using separation_test::AddTypingSteps;
using separation_test::ClickCurveStep;
using separation_test::ClickItemStep;
using separation_test::KeyStep;
using separation_test::ModalScope;
using separation_test::ModalScripts;
using separation_test::PersonAtTheScreen;
using separation_test::PersonStep;
using separation_test::SettingsPtr;

namespace {

enum : int32_t { kSeparation = 1415, kReduceCMYK = 1421 };
enum : int16_t { kItemOk = 1, kItemCancel = 2, kItemMethod = 5, kItemBlackPoint = 41 };

using Colours = std::vector<std::array<double, 4>>;

// FOGRA39L's CMYK, and the same folded to CMY by the colour kernel.
Colours Fogra39Device(ColorDataType space)
{
    ColorDataSet* cmyk = nullptr;
    EXPECT_EQ(DataSetLoadDeviceFile(kFogra39, kColorCMYK, true, false, &cmyk), kStatusOk);
    Colours colours;
    for (int32_t i = 0; i < DataSetGetCount(cmyk); ++i) {
        ColorValue value{};
        DataSetGetColor(cmyk, i, value.values);
        std::array<double, 4> out{};
        if (space == kColorCMYK) {
            std::copy(value.values, value.values + 4, out.begin());
        } else {
            double folded[kColorValueChannels] = {};
            EXPECT_EQ(ColorConvert(kColorCMYK, value, kColorCMY, folded), kStatusOk);
            std::copy(folded, folded + 3, out.begin());
        }
        colours.push_back(out);
    }
    DataSetFree(cmyk);
    return colours;
}

// The colours as a measurement file of the space, written by the program.
std::string WriteDeviceFile(const TempFolder& folder, const char* name, ColorDataType space)
{
    const Colours colours = Fogra39Device(space);
    ColorDataSet* set = DataSetCreate(space, int32_t(colours.size()), 0);
    for (size_t i = 0; i < colours.size(); ++i) {
        const double values[kColorValueChannels] = {colours[i][0], colours[i][1], colours[i][2], colours[i][3]};
        EXPECT_EQ(DataSetSetColor(set, int32_t(i), values), kStatusOk);
    }
    const std::string path = folder.File(name);
    EXPECT_EQ(DataSetSaveFile(set, nullptr, path.c_str()), kStatusOk);
    DataSetFree(set);
    return path;
}

Colours DocumentColours(THandleColor* document)
{
    Colours colours;
    for (int32_t i = 0; i < document->GetCount(); ++i) {
        double values[kColorValueChannels] = {};
        document->GetColor(i, values);
        colours.push_back({values[0], values[1], values[2], values[3]});
    }
    return colours;
}

bool Enabled(TKelObject* window, int32_t command)
{
    TKelEvent event;
    event.SetCommandCode(static_cast<int16_t>(command));
    return window->IsCommandEnabled(&event);
}

StatusCode Send(TKelObject* window, int32_t command) { return KelSendCommandTo(window, static_cast<int16_t>(command), 0); }

// A CMY and a CMYK document of FOGRA39L's device colours, each opened as the
// program opens a file, with the filters bound.
class SeparationFilters : public DocumentFixture {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
        DocumentFixture::SetUp();
        InstallFilterBindings();
        GradationInstallBlackCurveOps();
        cmy = Open(WriteDeviceFile(folder, "cmy.txt", kColorCMY));
        cmyk = Open(WriteDeviceFile(folder, "cmyk.txt", kColorCMYK));
    }
    TTestChartDialog* Open(const std::string& path)
    {
        const size_t before = OpenChartWindows().size();
        EXPECT_EQ(OpenDocumentFile(path.c_str()), kStatusOk);
        const auto windows = OpenChartWindows();
        return windows.size() == before + 1 ? windows.back() : nullptr;
    }
    TempFolder folder;
    TTestChartDialog* cmy = nullptr;
    TTestChartDialog* cmyk = nullptr;
    ModalScope modal;
};

TEST_F(SeparationFilters, OkSeparatesEveryPatchWithTheDialogsSettingsAndEndsTheFilter)
{
    ASSERT_NE(cmy, nullptr);
    ASSERT_EQ(cmy->GetDocument()->GetColorDataType(), kColorCMY);
    const Colours source = DocumentColours(cmy->GetDocument());
    ASSERT_EQ(source.size(), 1617u);
    ASSERT_TRUE(Enabled(cmy, kSeparation));
    EXPECT_FALSE(Enabled(cmyk, kSeparation));

    int opened = 0;
    SettingsPtr used;
    ModalScripts()[kSeparationDialog] = [&](TDialog* dialog) {
        ++opened;
        // Up at once, modal to the document's window alone.
        QWidget* widget = UiWidgetOfHandle(dialog->GetWindow());
        EXPECT_NE(widget, nullptr);
        if (widget != nullptr) {
            EXPECT_EQ(widget->windowModality(), Qt::WindowModal);
            EXPECT_EQ(widget->parentWidget(), UiWidgetOfHandle(cmy->GetWindow()));
        }
        // A second Apply while the dialog is up opens no other.
        auto* filter = dynamic_cast<TSeparationPI*>(cmy->GetFilter());
        EXPECT_NE(filter, nullptr);
        if (filter != nullptr) {
            EXPECT_EQ(filter->SettingsDialog(), dialog);
            EXPECT_EQ(filter->Apply(), kStatusOk);
        }
        // The user picks "GCR3" and presses OK.
        dialog->SetItemValue(kItemMethod, 4);
        dialog->ItemHit(nullptr, kItemMethod);
        dialog->ItemHit(nullptr, kItemOk);
        used.reset(SepCopySettings(static_cast<TSeparationDialog*>(dialog)->Record()));
        return 0;
    };
    EXPECT_EQ(Send(cmy, kSeparation), kStatusOk);
    EXPECT_EQ(opened, 1);
    ASSERT_NE(used, nullptr);
    int16_t method = -1;
    SepGetSettings(used.get(), &method, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(method, kSepGCR3);

    EXPECT_EQ(cmy->GetFilter(), nullptr);
    EXPECT_TRUE(cmy->ShowsFilterResult());
    THandleColor* result = cmy->GetDocument();
    ASSERT_EQ(result->GetColorDataType(), kColorCMYK);
    const Colours separated = DocumentColours(result);
    ASSERT_EQ(separated.size(), source.size());
    int differing = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        double expected[4];
        SepSeparateColor(used.get(), source[i][0], source[i][1], source[i][2], expected);
        for (int c = 0; c < 4; ++c) differing += separated[i][c] != expected[c];
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(SeparationFilters, CancelDetachesAtOnceSoTheDocumentTakesTheNextFilter)
{
    ASSERT_NE(cmy, nullptr);
    const Colours source = DocumentColours(cmy->GetDocument());
    int opened = 0;
    ModalScripts()[kSeparationDialog] = [&](TDialog* dialog) {
        ++opened;
        dialog->ItemHit(nullptr, kItemCancel);
        return int32_t(kStatusCancelled);
    };
    EXPECT_EQ(Send(cmy, kSeparation), kStatusCancelled);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(cmy->GetFilter(), nullptr);
    EXPECT_FALSE(cmy->ShowsFilterResult());
    EXPECT_EQ(cmy->GetDocument()->GetColorDataType(), kColorCMY);
    EXPECT_EQ(DocumentColours(cmy->GetDocument()), source);

    // The next filter is taken and runs.
    ModalScripts()[kSeparationDialog] = [&](TDialog* dialog) {
        ++opened;
        dialog->ItemHit(nullptr, kItemOk);
        return 0;
    };
    EXPECT_EQ(Send(cmy, kSeparation), kStatusOk);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(cmy->GetDocument()->GetColorDataType(), kColorCMYK);
}

TEST_F(SeparationFilters, ACmykSourceIsRefusedAfterOkAndLeftAsItWas)
{
    ASSERT_NE(cmyk, nullptr);
    const Colours source = DocumentColours(cmyk->GetDocument());
    ModalScripts()[kSeparationDialog] = [](TDialog* dialog) {
        dialog->ItemHit(nullptr, kItemOk);
        return 0;
    };
    // The menu offers it for CMY only; attached directly, the run refuses.
    auto* filter = static_cast<TSeparationPI*>(NewSeparationFilter(kSeparation, 0));
    ASSERT_NE(filter, nullptr);
    filter->Retain();
    EXPECT_EQ(cmyk->AttachFilter(filter, true), kStatusIllegalColorType);
    EXPECT_EQ(cmyk->GetFilter(), nullptr);
    EXPECT_FALSE(cmyk->ShowsFilterResult());
    EXPECT_EQ(DocumentColours(cmyk->GetDocument()), source);
    filter->Release();
}

// The separation dialog as 1415 opens it and the black-curve editor reached
// from its "Define Black Point" button, compared with the stored pictures.
TEST_F(SeparationFilters, TheDialogAndItsBlackCurveEditorLookAsStored)
{
    ASSERT_NE(cmy, nullptr);
    std::vector<int16_t> seen;
    ModalScripts()[kSeparationGradationDialog] = [&](TDialog* editor) {
        seen.push_back(editor->GetId());
        QApplication::processEvents();
        EXPECT_TRUE(LooksAsStored(editor, "889-separation-filter.png"));
        editor->ItemHit(nullptr, kItemCancel);
        return int32_t(kStatusCancelled);
    };
    ModalScripts()[kSeparationDialog] = [&](TDialog* dialog) {
        seen.push_back(dialog->GetId());
        QApplication::processEvents();
        EXPECT_TRUE(LooksAsStored(dialog, "190-separation-filter.png"));
        dialog->ItemHit(nullptr, kItemBlackPoint);
        dialog->ItemHit(nullptr, kItemCancel);
        return int32_t(kStatusCancelled);
    };
    Send(cmy, kSeparation);
    EXPECT_EQ(seen, (std::vector<int16_t>{kSeparationDialog, kSeparationGradationDialog}));
    EXPECT_EQ(cmy->GetFilter(), nullptr);
}

// ---- huge values ---------------------------------------------------------------

// The dialog of the given number once it is the modal one up, then `action`
// on it, from a timer while the modal loops turn as they do for a user.
void AtModal(int16_t number, std::function<void(TDialog*)> action, int tries = 500)
{
    QTimer::singleShot(10, [number, action = std::move(action), tries]() mutable {
        TDialog* dialog = UiDialogOfWindow(UiHandleOfWidget(QApplication::activeModalWidget()));
        if (dialog != nullptr && dialog->GetId() == number) return action(dialog);
        if (tries > 0) return AtModal(number, std::move(action), tries - 1);
        ADD_FAILURE() << "dialog " << number << " never came up";
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
}

// A CMY measurement file of ordinary patches and one more patch as given.
std::string WriteCmyText(const TempFolder& folder, const std::string& name, const std::string& lastPatch)
{
    const char* ordinary[] = {"0 0 0", "20 20 20", "60 50 45", "100 100 100", "80 10 30"};
    std::string text = "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMY_C CMY_M CMY_Y\n"
                       "END_DATA_FORMAT\nNUMBER_OF_SETS 6\nBEGIN_DATA\n";
    int id = 1;
    for (const char* patch : ordinary) text += std::to_string(id++) + " " + patch + "\n";
    text += std::to_string(id) + " " + lastPatch + "\nEND_DATA\n";
    return folder.Write(name, text);
}

// Separation... chosen from the menu over a CMY document opened from a
// file; the dialogs are answered with the mouse while their modal loops
// run: straight OK, or the black-curve editor first (OK untouched, or a
// point added by a click).
class SeparationOfHugeValues : public DocumentFixture {
protected:
    enum class Editor { None, Untouched, PointAdded };
    void SetUp() override
    {
        DocumentFixture::SetUp();
        InstallFilterBindings();
        GradationInstallBlackCurveOps();
        BuildMenus();
        MessageBoxes::answer = UiButton::Ok;
    }
    // Runs the filter; `used` receives the settings the dialog ended with.
    StatusCode Separate(TTestChartDialog* window, Editor editor, SettingsPtr* used)
    {
        AtModal(kSeparationDialog, [this, editor, used](TDialog* dialog) {
            if (editor != Editor::None) {
                AtModal(kSeparationGradationDialog, [this, editor](TDialog* curves) {
                    if (editor == Editor::PointAdded) AddPoint(static_cast<TGradationDialog*>(curves)->Pane(), 50, 30);
                    Click(curves, kItemOk);
                });
                Click(dialog, kItemBlackPoint);
            }
            Click(dialog, kItemOk);
            used->reset(SepCopySettings(static_cast<TSeparationDialog*>(dialog)->Record()));
        });
        window->BringToFront();
        MessageBoxes::shown.clear();
        return RouteMenuCommand(17304);
    }
    // A click into the curve where it shows (x, y).
    void AddPoint(TGradationSubDialog* pane, double x, double y)
    {
        const GfxPoint local = pane->ValueToPoint(x, y);
        const GfxPoint global = pane->LocalToGlobal(local);
        services.ownMouse = true;
        services.mouseX = GfxPointH(global);
        services.mouseY = GfxPointV(global);
        QTest::mouseClick(UiWidgetOfHandle(pane->GetWindow()), Qt::LeftButton, Qt::NoModifier,
                          QPoint(GfxPointH(local), GfxPointV(local)));
        services.ownMouse = false;
    }
    // The run refused the set with 20109, said so in a box, and left the
    // document as it was (NaN for NaN), not marked as changed.
    static void ExpectRefused(TTestChartDialog* window, StatusCode status, const Colours& source)
    {
        EXPECT_EQ(status, kStatusMathOutOfRange);
        EXPECT_EQ(MessageBoxes::shown.size(), 1u);
        if (!MessageBoxes::shown.empty()) {
            EXPECT_NE(MessageBoxes::shown[0].text.find("(Error 20109)"), std::string::npos)
                << MessageBoxes::shown[0].text;
        }
        EXPECT_FALSE(window->ShowsFilterResult());
        EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorCMY);
        const Colours now = DocumentColours(window->GetDocument());
        ASSERT_EQ(now.size(), source.size());
        for (size_t i = 0; i < source.size(); ++i)
            for (int c = 0; c < 4; ++c)
                EXPECT_TRUE(now[i][c] == source[i][c] || (std::isnan(now[i][c]) && std::isnan(source[i][c])))
                    << i << " " << c << ": " << now[i][c] << " for " << source[i][c];
        EXPECT_EQ(window->GetUserValue(), 0u) << "marked as changed";
    }
    // The run separated every patch with the settings the dialog ended with,
    // each ink limited to 0..100 first.
    static void ExpectSeparated(TTestChartDialog* window, StatusCode status, const SepSettings* used,
                                const Colours& source)
    {
        EXPECT_EQ(status, kStatusOk);
        EXPECT_TRUE(MessageBoxes::shown.empty());
        ASSERT_EQ(window->GetDocument()->GetColorDataType(), kColorCMYK);
        const Colours separated = DocumentColours(window->GetDocument());
        ASSERT_EQ(separated.size(), source.size());
        for (size_t i = 0; i < source.size(); ++i) {
            double expected[4];
            SepSeparateColor(used, std::clamp(source[i][0], 0.0, 100.0), std::clamp(source[i][1], 0.0, 100.0),
                             std::clamp(source[i][2], 0.0, 100.0), expected);
            for (int c = 0; c < 4; ++c) EXPECT_EQ(separated[i][c], expected[c]) << i << " " << c;
        }
    }
    TempFolder folder;
};

// A colour of huge inks separates as full ink, as a press limits it: "0 0
// 1e300" as 0 0 100, with the editor's black curve as without it, and the
// document becomes CMYK. Beside them an ordinary set separates, through the
// editor's curve when one is defined.
TEST_F(SeparationOfHugeValues, SeparateAsFullInkWithOrWithoutTheEditorsCurve)
{
    const struct {
        const char* patch;
        bool huge;
        std::array<double, 3> limited;
    } sets[] = {{"0 0 1e300", true, {0, 0, 100}},
                {"1e300 0 0", true, {100, 0, 0}},
                {"0 1e200 5", true, {0, 100, 5}},
                {"35 40 30", false, {35, 40, 30}}};
    const struct {
        const char* name;
        Editor editor;
    } ways[] = {{"without the editor", Editor::None},
                {"editor closed with OK", Editor::Untouched},
                {"editor with a point added", Editor::PointAdded}};
    int file = 0;
    for (const auto& set : sets) {
        for (const auto& way : ways) {
            SCOPED_TRACE(testing::Message() << set.patch << ", " << way.name);
            const std::string path = WriteCmyText(folder, "cmy" + std::to_string(file++) + ".txt", set.patch);
            ASSERT_EQ(OpenDocumentFile(path.c_str()), kStatusOk);
            TTestChartDialog* window = OpenChartWindows().back();
            ASSERT_EQ(window->GetDocument()->GetColorDataType(), kColorCMY);
            const Colours source = DocumentColours(window->GetDocument());
            ASSERT_EQ(source.size(), 6u);
            ASSERT_EQ(source[5][2] + source[5][1] + source[5][0] > 1e100, set.huge);

            SettingsPtr used;
            const StatusCode status = Separate(window, way.editor, &used);
            ASSERT_NE(used, nullptr) << "the dialog was not answered";
            if (way.editor == Editor::PointAdded) {
                ASSERT_NE(used->blackCurve, nullptr);
                EXPECT_EQ(GradationBlackCurveOps().pointCount(used->blackCurve), 3);
            }
            EXPECT_EQ(window->GetFilter(), nullptr);
            ExpectSeparated(window, status, used.get(), source);
            double expected[4];
            SepSeparateColor(used.get(), set.limited[0], set.limited[1], set.limited[2], expected);
            const Colours separated = DocumentColours(window->GetDocument());
            ASSERT_EQ(separated.size(), 6u);
            for (int c = 0; c < 4; ++c) EXPECT_EQ(separated[5][c], expected[c]) << c;
        }
    }
}

// One rule for every ink: a finite ink outside 0 to 100, however far
// outside, separates as its nearest end; an ink that is no number (NaN, an
// infinity) has no separation, and the run refuses the set with 20109, the
// document staying as it was. The values no file holds are put into the
// opened document, as a calculation could leave them there.
TEST_F(SeparationOfHugeValues, FiniteInksAreLimitedToZeroToHundredAndOthersRefused)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        const char* patch;
        std::array<double, 3> put;  // put into the document when not all 0
        bool separates;
    } sets[] = {
        {"150 150 150", {}, true},  {"1e300 1e300 1e300", {}, true}, {"100.5 0 0", {}, true},
        {"-5 20 20", {}, true},     {"0 0 -1e300", {}, true},        {"-8.49 133.72 50", {}, true},
        {"NaN", {kNaN, 0, 0}, false}, {"inf", {30, kInf, 30}, false}, {"-inf", {0, 0, -kInf}, false},
        {"100 0 100", {}, true},    {"0 100 0", {}, true},
    };
    int file = 0;
    for (const auto& set : sets) {
        SCOPED_TRACE(set.patch);
        const bool put = set.put != std::array<double, 3>{};
        const std::string path =
            WriteCmyText(folder, "range" + std::to_string(file++) + ".txt", put ? "0 0 0" : set.patch);
        ASSERT_EQ(OpenDocumentFile(path.c_str()), kStatusOk);
        TTestChartDialog* window = OpenChartWindows().back();
        THandleColor* document = window->GetDocument();
        ASSERT_EQ(document->GetColorDataType(), kColorCMY);
        if (put) {
            ColorValue value{};
            std::copy(set.put.begin(), set.put.end(), value.values);
            ASSERT_EQ(document->SetColor(5, value), kStatusOk);
        }
        const Colours source = DocumentColours(document);

        SettingsPtr used;
        const StatusCode status = Separate(window, Editor::None, &used);
        ASSERT_NE(used, nullptr) << "the dialog was not answered";
        if (set.separates)
            ExpectSeparated(window, status, used.get(), source);
        else
            ExpectRefused(window, status, source);
    }
}

// The program's own CMY: FOGRA39L's measurements through Mode > CMY hold
// inks from about -8 to 134 %. Saved, opened again and separated, every
// patch separates with its inks limited to 0..100, as a press takes them.
TEST_F(SeparationOfHugeValues, TheProgramsOwnCmyOfFogra39Separates)
{
    if (!std::filesystem::exists(kFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    ASSERT_EQ(OpenDocumentFile(kFogra39), kStatusOk);
    TTestChartDialog* measured = OpenChartWindows().back();
    ASSERT_EQ(KelSendCommandTo(measured, 1116, kColorCMY), kStatusOk);
    THandleColor* cmy = measured->GetDocument();
    ASSERT_EQ(cmy->GetColorDataType(), kColorCMY);
    const Colours own = DocumentColours(cmy);
    double lowest = 0, highest = 0;
    for (const auto& colour : own)
        for (int c = 0; c < 3; ++c) {
            lowest = std::min(lowest, colour[c]);
            highest = std::max(highest, colour[c]);
        }
    EXPECT_LT(lowest, -5);
    EXPECT_GT(highest, 130);
    const std::string path = folder.File("fogra39-cmy.txt");
    FileSpec file;
    ASSERT_EQ(PathSet(&file, path), kStatusOk);
    ASSERT_EQ(cmy->SaveAs(&file), kStatusOk);

    ASSERT_EQ(OpenDocumentFile(path.c_str()), kStatusOk);
    TTestChartDialog* window = OpenChartWindows().back();
    ASSERT_EQ(window->GetDocument()->GetColorDataType(), kColorCMY);
    const Colours source = DocumentColours(window->GetDocument());
    ASSERT_EQ(source.size(), own.size());
    SettingsPtr used;
    const StatusCode status = Separate(window, Editor::None, &used);
    ASSERT_NE(used, nullptr) << "the dialog was not answered";
    ExpectSeparated(window, status, used.get(), source);
}

TReduceCMYKDlg* OpenReduce(TTestChartDialog* window)
{
    EXPECT_TRUE(Enabled(window, kReduceCMYK));
    EXPECT_EQ(Send(window, kReduceCMYK), kStatusCancelled);  // disabled: nothing runs
    return dynamic_cast<TReduceCMYKDlg*>(window->GetFilter());
}

TEST_F(SeparationFilters, ReduceWithItsDefaultsAndThePreviewOffChangesNothingUntilOk)
{
    ASSERT_NE(cmyk, nullptr);
    EXPECT_FALSE(Enabled(cmy, kReduceCMYK));
    const Colours source = DocumentColours(cmyk->GetDocument());
    TReduceCMYKDlg* filter = OpenReduce(cmyk);
    ASSERT_NE(filter, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(LooksAsStored(filter, "313-reduce-cmyk.png"));
    const std::pair<int16_t, const char*> shown[] = {{5, "MaxK"},     {6, "MaxCMY"},   {7, "MaxCMYK"},
                                                     {21, "100.00"},  {22, "300.00"},  {23, "400.00"},
                                                     {24, " 0.00"},   {8, ""}};
    for (const auto& [item, text] : shown) EXPECT_EQ(Text(filter, item), text) << item;
    EXPECT_FALSE(filter->IsEnabled());
    // The borrowed gamut-mapping window shows only what the filter uses,
    // under its own title.
    QWidget* window = UiWidgetOfHandle(filter->GetWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), "Reduce CMYK");
    auto visible = [&](int16_t item) {
        QWidget* widget = UiWidgetOfHandle(filter->GetItemWindow(item));
        return widget != nullptr && widget->isVisible();
    };
    for (int16_t item : {1, 2, 4, 5, 6, 7, 21, 22, 23}) EXPECT_TRUE(visible(item)) << item;
    for (int16_t item : {8, 20, 24, 36, 37, 38, 39, 40, 41}) EXPECT_FALSE(visible(item)) << item;

    // Typing asks for a re-run, which a disabled filter refuses.
    Type(filter, 21, "100");
    EXPECT_TRUE(filter->IsRerunPending());
    EXPECT_EQ(filter->Apply(), kStatusCancelled);
    EXPECT_FALSE(cmyk->ShowsFilterResult());
    EXPECT_EQ(DocumentColours(cmyk->GetDocument()), source);

    // OK runs once: every patch lies within the default limits and stays.
    Click(filter, kItemOk);
    EXPECT_EQ(cmyk->GetFilter(), nullptr);
    EXPECT_TRUE(cmyk->ShowsFilterResult());
    const Colours reduced = DocumentColours(cmyk->GetDocument());
    ASSERT_EQ(reduced.size(), source.size());
    double largest = 0;
    for (size_t i = 0; i < source.size(); ++i)
        for (int c = 0; c < 4; ++c) largest = std::max(largest, std::fabs(reduced[i][c] - source[i][c]));
    EXPECT_LT(largest, 1e-9);
}

TEST_F(SeparationFilters, ReduceReSeparatesEveryPatchUnderTheTypedLimits)
{
    ASSERT_NE(cmyk, nullptr);
    const Colours source = DocumentColours(cmyk->GetDocument());
    TReduceCMYKDlg* filter = OpenReduce(cmyk);
    ASSERT_NE(filter, nullptr);
    Type(filter, 21, "80");
    Type(filter, 22, "240");
    Type(filter, 23, "300");
    Click(filter, kItemOk);
    ASSERT_TRUE(cmyk->ShowsFilterResult());
    const Colours reduced = DocumentColours(cmyk->GetDocument());
    ASSERT_EQ(reduced.size(), source.size());
    int differing = 0;
    double blackest = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        double expected[4];
        SepReduceCmyk(source[i][0], source[i][1], source[i][2], source[i][3], 80, 240, 300, expected);
        for (int c = 0; c < 4; ++c) differing += reduced[i][c] != expected[c];
        blackest = std::max(blackest, reduced[i][3]);
    }
    EXPECT_EQ(differing, 0);
    // The black is scaled to its limit; the solid black reaches it.
    EXPECT_EQ(blackest, 80);
}

// The texts of the table typed into MaxK a key at a time with the preview
// on, each taken by a click on "Enable" (off and on again) while the event
// loop and the filter's timers run: a number is read whole and limited to
// 0..100, a text that is no number keeps the limit held, and the field
// shows the limit the document was reduced with. The solid black of the
// result reaches that limit, never 1e300, -5 or 150.
TEST_F(SeparationFilters, ReduceTakesTypedLimitsWholeAndWithinTheirRange)
{
    ASSERT_NE(cmyk, nullptr);
    const Colours source = DocumentColours(cmyk->GetDocument());
    TReduceCMYKDlg* filter = OpenReduce(cmyk);
    ASSERT_NE(filter, nullptr);
    const struct {
        const char* text;
        double MaxK;
    } cases[] = {{"60", 60}, {"1e300", 100}, {"-5", 0}, {"150", 100}, {"abc", 100}, {"50,5", 50.5}};
    struct Seen {
        double blackest = -1, shown = -1;
        int differing = -1;
    };
    std::vector<Seen> seen;
    const auto front = [filter]() -> TDialog* { return filter; };
    std::vector<PersonStep> steps = {ClickItemStep(front, 4)};
    for (const auto& c : cases) {
        AddTypingSteps(&steps, front, 21, c.text);
        steps.push_back(ClickItemStep(front, 4));
        steps.push_back(ClickItemStep(front, 4));
        steps.push_back([&, MaxK = c.MaxK] {
            Seen now;
            const Colours reduced = DocumentColours(cmyk->GetDocument());
            now.differing = 0;
            for (size_t i = 0; i < source.size() && i < reduced.size(); ++i) {
                double expected[4];
                SepReduceCmyk(source[i][0], source[i][1], source[i][2], source[i][3], MaxK, 300, 400, expected);
                for (int k = 0; k < 4; ++k) now.differing += reduced[i][k] != expected[k];
                now.blackest = std::max(now.blackest, reduced[i][3]);
            }
            StrReadTypedReal(Text(filter, 21).c_str(), &now.shown);
            seen.push_back(now);
            return true;
        });
    }
    steps.push_back(ClickItemStep(front, kItemCancel));
    PersonAtTheScreen person(steps, 125);
    while (!person.Done()) QTest::qWait(50);
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(seen[i].differing, 0);
        EXPECT_EQ(seen[i].blackest, cases[i].MaxK);
        EXPECT_EQ(seen[i].shown, cases[i].MaxK);
    }
    EXPECT_EQ(DocumentColours(cmyk->GetDocument()), source);
}

// The re-separation takes inks as the separation does: an ink beyond
// 0..100 (150 % black) counts as its nearest end, so that no ink of the
// result passes the limits typed (80 % black).
TEST_F(SeparationFilters, ReduceLimitsInksBeyondTheirRangeAsTheSeparationDoes)
{
    const std::string path = folder.Write("beyond.txt",
                                          "CGATS.17\nNUMBER_OF_FIELDS 5\nBEGIN_DATA_FORMAT\n"
                                          "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K\nEND_DATA_FORMAT\n"
                                          "NUMBER_OF_SETS 3\nBEGIN_DATA\n1 0 0 0 150\n2 -8 134 50 20\n"
                                          "3 20 30 40 50\nEND_DATA\n");
    TTestChartDialog* window = Open(path);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetDocument()->GetColorDataType(), kColorCMYK);
    const Colours source = DocumentColours(window->GetDocument());
    TReduceCMYKDlg* filter = OpenReduce(window);
    ASSERT_NE(filter, nullptr);
    Type(filter, 21, "80");
    Click(filter, kItemOk);
    const Colours reduced = DocumentColours(window->GetDocument());
    ASSERT_EQ(reduced.size(), 3u);
    for (size_t i = 0; i < reduced.size(); ++i) {
        double expected[4];
        SepReduceCmyk(std::clamp(source[i][0], 0.0, 100.0), std::clamp(source[i][1], 0.0, 100.0),
                      std::clamp(source[i][2], 0.0, 100.0), std::clamp(source[i][3], 0.0, 100.0), 80, 300, 400,
                      expected);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(reduced[i][c], expected[c]) << i << " " << c;
    }
    EXPECT_EQ(reduced[0][3], 80);
}

TEST_F(SeparationFilters, ReduceRefusesAColourDocumentAtTheFirstPatch)
{
    ASSERT_EQ(OpenDocumentFile(kFogra39), kStatusOk);
    TTestChartDialog* lab = OpenChartWindows().back();
    ASSERT_EQ(lab->GetDocument()->GetColorDataType(), kColorLab);
    const Colours source = DocumentColours(lab->GetDocument());
    auto* filter = static_cast<TReduceCMYKDlg*>(NewReduceCMYKFilter(kReduceCMYK, 0));
    ASSERT_NE(filter, nullptr);
    filter->Retain();
    ASSERT_EQ(lab->AttachFilter(filter, false), kStatusOk);
    filter->SetEnabled(true);
    EXPECT_EQ(filter->Apply(), kStatusColorIllegalArgument);
    EXPECT_FALSE(lab->ShowsFilterResult());
    EXPECT_EQ(DocumentColours(lab->GetDocument()), source);
    filter->Close();
    filter->Release();
}

// ---- on the screen -------------------------------------------------------------

// A CMY grey ramp opened as the program opens a file, Separation... with the
// dialog and the black-curve editor answered on the screen.
class SeparationOnScreen : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        InstallFilterBindings();
        GradationInstallBlackCurveOps();
        ColorDataSet* set = DataSetCreate(kColorCMY, int32_t(std::size(kGreys)), 0);
        for (size_t i = 0; i < std::size(kGreys); ++i) {
            const double grey[kColorValueChannels] = {kGreys[i], kGreys[i], kGreys[i]};
            EXPECT_EQ(DataSetSetColor(set, int32_t(i), grey), kStatusOk);
        }
        EXPECT_EQ(DataSetSaveFile(set, nullptr, greys.c_str()), kStatusOk);
        DataSetFree(set);
        OpenGreys();
    }
    // A window of its own on the grey ramp becomes `window`.
    void OpenGreys()
    {
        window = nullptr;
        ASSERT_EQ(OpenDocumentFile(greys.c_str()), kStatusOk);
        window = OpenChartWindows().back();
        ASSERT_EQ(window->GetDocument()->GetColorDataType(), kColorCMY);
    }

    TSeparationDialog* Separation() const
    {
        auto* filter = dynamic_cast<TSeparationPI*>(window->GetFilter());
        TSeparationDialog* dialog = filter != nullptr ? filter->SettingsDialog() : nullptr;
        return dialog != nullptr && dialog->IsOpen() ? dialog : nullptr;
    }
    static TSeparationGradationDlg* Editor()
    {
        for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
            if (auto* editor = dynamic_cast<TSeparationGradationDlg*>(object); editor != nullptr && editor->IsOpen())
                return editor;
        return nullptr;
    }

    // The editor's curve clicked at (x, y).
    static PersonStep ClickCurve(double x, double y) { return ClickCurveStep([] { return Editor(); }, x, y); }
    // A value typed into an edit of the separation dialog: a click into it,
    // Ctrl+A, a key at each step, then Tab.
    void TypeInto(std::vector<PersonStep>* steps, int16_t item, const char* text)
    {
        AddTypingSteps(steps, [this] { return Separation(); }, item, text);
        steps->push_back(KeyStep(Qt::Key_Tab));
    }

    static constexpr double kGreys[] = {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 54, 55, 60,
                                        65, 70, 75, 80, 85, 90, 95, 100};
    TempFolder folder;
    const std::string greys = folder.File("greys.txt");
    TTestChartDialog* window = nullptr;
};

// A point added to the black curve, then a new black start and width typed:
// the editor opened again shows the black the separation uses, OK there
// without a change changes nothing, and the separated and saved document's
// black is the curve the editor showed.
TEST_F(SeparationOnScreen, AfterANewBlackStartTheEditorShowsTheBlackTheDocumentGets)
{
    enum : int16_t { kStartEdit = 10, kWidthEdit = 28 };
    std::vector<double> shown, pointsShown;
    int16_t kept = 0;
    std::vector<PersonStep> steps = {
        ClickItemStep([this] { return Separation(); }, kItemBlackPoint),
        ClickCurve(50, 80),
        ClickItemStep([] { return Editor(); }, kItemOk),
    };
    TypeInto(&steps, kStartEdit, "54");
    TypeInto(&steps, kWidthEdit, "30");
    steps.push_back([this] {
        // The typed values apply a second after the last key.
        const SepSettings* record = Separation()->Record();
        return record->StartK == 54 && std::fabs(record->WidthK - 0.3) < 1e-12;
    });
    steps.push_back(ClickItemStep([this] { return Separation(); }, kItemBlackPoint));
    steps.push_back([&] {
        TSeparationGradationDlg* editor = Editor();
        if (editor == nullptr) return false;
        const GradationCurve* curve = editor->Pane()->CurrentCurve();
        for (const double grey : kGreys) shown.push_back(curve->Evaluate(grey, 3));
        pointsShown.assign(curve->controlX[3], curve->controlX[3] + curve->pointCount[3]);
        // The separation's black is the curve shown.
        const SepSettings* record = Separation()->Record();
        for (const double grey : kGreys) {
            double inks[4];
            SepSeparateColor(record, grey, grey, grey, inks);
            EXPECT_NEAR(inks[3], curve->Evaluate(grey, 3), 0.05) << "grey " << grey;
        }
        kept = 0;
        SepGetSettings(record, nullptr, nullptr, nullptr, nullptr, &kept, nullptr, nullptr);
        return true;
    });
    steps.push_back(ClickItemStep([] { return Editor(); }, kItemOk));
    steps.push_back([&] {
        if (Editor() != nullptr) return false;
        // Left untouched, the editor changed nothing.
        const SepSettings* record = Separation()->Record();
        int16_t n = 32;
        double x[32], y[32];
        SepGetSettings(record, nullptr, nullptr, nullptr, nullptr, &n, x, y);
        EXPECT_EQ(std::vector<double>(x, x + n), pointsShown);
        EXPECT_EQ(record->StartK, 54);
        return true;
    });
    steps.push_back(ClickItemStep([this] { return Separation(); }, kItemOk));
    PersonAtTheScreen person(steps);
    EXPECT_EQ(Send(window, kSeparation), kStatusOk);
    ASSERT_TRUE(person.Done());
    ASSERT_EQ(shown.size(), std::size(kGreys));
    EXPECT_EQ(size_t(kept), pointsShown.size());
    // The editor's point is where it was clicked.
    EXPECT_NEAR(*std::min_element(pointsShown.begin() + 1, pointsShown.end() - 1,
                                  [](double a, double b) { return std::fabs(a - 50) < std::fabs(b - 50); }),
                50, 0.5);

    THandleColor* result = window->GetDocument();
    ASSERT_EQ(result->GetColorDataType(), kColorCMYK);
    const std::string saved = folder.File("separated.txt");
    FileSpec file;
    ASSERT_EQ(PathSet(&file, saved), kStatusOk);
    ASSERT_EQ(result->SaveAs(&file), kStatusOk);
    ColorDataSet* read = nullptr;
    ASSERT_EQ(DataSetLoadDeviceFile(saved.c_str(), kColorCMYK, false, false, &read), kStatusOk);
    ASSERT_EQ(DataSetGetCount(read), int32_t(std::size(kGreys)));
    for (size_t i = 0; i < std::size(kGreys); ++i) {
        double values[kColorValueChannels] = {};
        result->GetColor(int32_t(i), values);
        EXPECT_NEAR(values[3], shown[i], 0.05) << "grey " << kGreys[i];
        DataSetGetColor(read, int32_t(i), values);
        EXPECT_NEAR(values[3], shown[i], 0.055) << "grey " << kGreys[i] << " as saved";
    }
    DataSetFree(read);
}

// The black-curve editor cancelled, with or without a change, and then OK in
// the separation dialog: the document is separated as without the editor.
TEST_F(SeparationOnScreen, CancelInTheEditorThenOkSeparatesAsWithoutIt)
{
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "a point added, then Cancel" : "Cancel");
        if (changed) OpenGreys();
        std::vector<PersonStep> steps = {ClickItemStep([this] { return Separation(); }, kItemBlackPoint)};
        if (changed) steps.push_back(ClickCurve(50, 80));
        steps.push_back(ClickItemStep([] { return Editor(); }, kItemCancel));
        steps.push_back(ClickItemStep(
            [this]() -> TDialog* { return Editor() == nullptr ? Separation() : nullptr; }, kItemOk));
        PersonAtTheScreen person(steps);
        EXPECT_EQ(Send(window, kSeparation), kStatusOk);
        ASSERT_TRUE(person.Done());
        THandleColor* result = window->GetDocument();
        ASSERT_EQ(result->GetColorDataType(), kColorCMYK);
        SettingsPtr preset(SepNewSettings());
        SepLoadPreset(preset.get(), 0);
        for (size_t i = 0; i < std::size(kGreys); ++i) {
            double values[kColorValueChannels] = {}, expected[4];
            result->GetColor(int32_t(i), values);
            SepSeparateColor(preset.get(), kGreys[i], kGreys[i], kGreys[i], expected);
            for (int c = 0; c < 4; ++c) EXPECT_EQ(values[c], expected[c]) << "grey " << kGreys[i] << ", ink " << c;
        }
    }
}

// A point clicked onto the black curve at (80, 40), 60 typed into Output and
// the editor closed at once by a click on OK or by Return, the field not
// left before; then OK in the separation dialog and Save As. The editor
// opened again before that shows 60 at input 80, and the saved file has
// that black at grey 80.
TEST_F(SeparationOnScreen, AnOutputTypedAndClosedByOkOrReturnIsTheBlackOfTheSavedFile)
{
    enum : int16_t { kOutputEdit = 13 };
    const auto separationInFront = [this]() -> TDialog* { return Editor() == nullptr ? Separation() : nullptr; };
    for (const bool byReturn : {false, true}) {
        SCOPED_TRACE(byReturn ? "Return" : "OK clicked");
        if (byReturn) OpenGreys();
        double point[2] = {-1, -1}, shownAt80 = -1;
        std::vector<PersonStep> steps = {ClickItemStep([this] { return Separation(); }, kItemBlackPoint),
                                         ClickCurve(80, 40)};
        AddTypingSteps(&steps, [] { return Editor(); }, kOutputEdit, "60");
        steps.push_back(byReturn ? KeyStep(Qt::Key_Return) : ClickItemStep([] { return Editor(); }, kItemOk));
        steps.push_back(ClickItemStep(separationInFront, kItemBlackPoint));
        steps.push_back([&] {
            TSeparationGradationDlg* editor = Editor();
            if (editor == nullptr) return false;
            EXPECT_TRUE(editor->Pane()->GetSelectedPoint(&point[0], &point[1]));
            shownAt80 = editor->Pane()->CurrentCurve()->Evaluate(80, 3);
            return true;
        });
        steps.push_back(ClickItemStep([] { return Editor(); }, kItemCancel));
        steps.push_back(ClickItemStep(separationInFront, kItemOk));
        PersonAtTheScreen person(steps);
        EXPECT_EQ(Send(window, kSeparation), kStatusOk);
        ASSERT_TRUE(person.Done());
        // The reopened editor: the point where it was clicked, with the
        // output typed.
        EXPECT_NEAR(point[0], 80, 0.5);
        EXPECT_EQ(point[1], 60);
        EXPECT_NEAR(shownAt80, 60, 0.2);

        THandleColor* result = window->GetDocument();
        ASSERT_EQ(result->GetColorDataType(), kColorCMYK);
        const std::string saved = folder.File(byReturn ? "by-return.txt" : "by-ok.txt");
        FileSpec file;
        ASSERT_EQ(PathSet(&file, saved), kStatusOk);
        ASSERT_EQ(result->SaveAs(&file), kStatusOk);
        ColorDataSet* read = nullptr;
        ASSERT_EQ(DataSetLoadDeviceFile(saved.c_str(), kColorCMYK, false, false, &read), kStatusOk);
        const int32_t grey80 = int32_t(std::find(std::begin(kGreys), std::end(kGreys), 80.0) - std::begin(kGreys));
        ASSERT_LT(grey80, DataSetGetCount(read));
        double values[kColorValueChannels] = {};
        DataSetGetColor(read, grey80, values);
        EXPECT_NEAR(values[3], shownAt80, 0.055);
        DataSetFree(read);
    }
}

// ---- the running program -----------------------------------------------------

TEST(SeparationFiltersProgram, BothClassesAreBound)
{
    TempFolder folder;
    const ProgramRun run =
        RunProgramProcess(folder.File(""), {}, {"VANTARIS_TEST_COMPONENTS=1", "VANTARIS_TEST_QUIT_AFTER_MS=200"});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    for (const char* name : {"TSeparationPI", "TReduceCMYKDlg"})
        EXPECT_NE(run.output.find(std::string("filter: ") + name + "\n"), std::string::npos) << name << run.output;
}

// A script opens a CMY document and picks "Separation..."; the runner
// answers the settings dialog. Cancelled, the export is the document as it
// was; with OK it is the separation by preset 0.
TEST(SeparationFiltersProgram, AHeadlessScriptSeparatesOnlyWhenTheDialogIsAnsweredWithOk)
{
    if (!std::filesystem::exists(kFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    TempFolder folder;
    const std::string source = WriteDeviceFile(folder, "cmy.txt", kColorCMY);
    // A cancelled dialog fails the run (status 20002), after the export.
    struct Case {
        const char* answer;
        const char* expectedFields[4];
        int exitCode;
    };
    const Case cases[] = {{"cancel", {"CMY_C", "CMY_M", "CMY_Y", nullptr}, 1},
                          {"ok", {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"}, 0}};
    SettingsPtr preset0(SepNewSettings());
    SepLoadPreset(preset0.get(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::string exported = folder.File(std::string("exported-") + c.answer + ".txt");
        const std::string script = folder.Write(std::string("separate-") + c.answer + ".kelo",
                                                "#KeloScript\nopen \"" + source +
                                                    "\"\nmenucmd \"Separation\"\nexport \"" + exported +
                                                    "\"\nquit\n");
        const ProgramRun run =
            RunProgramProcess(folder.File(""), {QString::fromStdString(script)},
                              {"VANTARIS_TEST_HEADLESS=1", QString("VANTARIS_MODAL_ANSWER=") + c.answer});
        ASSERT_EQ(run.exitCode, c.exitCode) << run.standardError;
        if (c.exitCode != 0) {
            EXPECT_NE(run.standardError.find("status 20002: "), std::string::npos) << run.standardError;
        }

        cmsHANDLE in = cmsIT8LoadFromFile(nullptr, source.c_str());
        cmsHANDLE out = cmsIT8LoadFromFile(nullptr, exported.c_str());
        ASSERT_TRUE(in != nullptr && out != nullptr);
        const int rows = int(cmsIT8GetPropertyDbl(in, "NUMBER_OF_SETS"));
        ASSERT_EQ(rows, 1617);
        ASSERT_EQ(int(cmsIT8GetPropertyDbl(out, "NUMBER_OF_SETS")), rows);
        double largest = 0;
        for (int row = 0; row < rows; ++row) {
            const char* cmyFields[3] = {"CMY_C", "CMY_M", "CMY_Y"};
            double cmyValues[3];
            for (int i = 0; i < 3; ++i)
                cmyValues[i] = cmsIT8GetDataRowColDbl(in, row, cmsIT8FindDataFormat(in, cmyFields[i]));
            double expected[4] = {cmyValues[0], cmyValues[1], cmyValues[2], 0};
            if (c.expectedFields[3] != nullptr)
                SepSeparateColor(preset0.get(), cmyValues[0], cmyValues[1], cmyValues[2], expected);
            for (int i = 0; i < 4 && c.expectedFields[i] != nullptr; ++i) {
                const int column = cmsIT8FindDataFormat(out, c.expectedFields[i]);
                ASSERT_GE(column, 0) << c.expectedFields[i];
                largest = std::max(largest, std::fabs(cmsIT8GetDataRowColDbl(out, row, column) - expected[i]));
            }
        }
        // Two decimals written.
        EXPECT_LE(largest, 0.005 + 1e-9);
        cmsIT8Free(in);
        cmsIT8Free(out);
    }
}

} // namespace
