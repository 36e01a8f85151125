// The model filters' dialogs as they look with their files loaded, compared
// with the stored pictures (VANTARIS_UPDATE_SCREENSHOTS=1 stores new ones).
#include "UiTestSupport.h"

#include "colordata/Curves/CurveSet.h"
#include "colordata/Documents/DocumentServices.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "filters/Models/DCCompensation.h"
#include "filters/Models/LinearizeFilter.h"
#include "filters/Models/TestFilters.h"
#include "filters/Models/TransformationFilter.h"
#include "foundation/Objects/ObjectChain.h"
#include "gamut/GamutMapping.h"
#include "support/ColorCheckerSGChart.h"
#include "support/TempFolder.h"
#include "ui/Files/DocumentFileDialog.h"
#include "ui/Files/FileDialogs.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <cmath>
#include <string>
#include <vector>

namespace {

const char kFogra39[] = "/usr/share/color/icc/FOGRA39L.ti3";

// The path is built on the source directory fixed at compile time, so the pictures are found
// whatever the working directory of the run.
std::string Stored(const char* name) { return std::string(VANTARIS_SOURCE_DIR "/tests/filters/data/") + name; }

// Shows the dialog and compares it with the stored picture, then closes it.
void ExpectLooksAsStored(TDialog* dialog, const char* name)
{
    // Takes over the dialog's end of life: the tests create their dialogs with
    // kDlgDeleteWhenClosed and never delete them, so a caller must not touch the pointer after
    // this returns.
    QWidget* window = WindowWidgetOf(dialog);
    ASSERT_NE(window, nullptr);
    // Pictures are compared only at a scale of exactly 1, since a scaled window has another pixel
    // count. At 1.25 or 2 the comparison is left out, but the dialog is still closed below.
    if (window->devicePixelRatioF() == 1.0) {
        dialog->Show();
        ProcessEvents();
        EXPECT_EQ(DifferingPixelsFromStored(window, Stored(name)), 0) << name;
    }
    dialog->Close();
    ProcessEvents();
    KelPurgeObjects();
}

// Answers the file dialog with one path.
struct ChosenFile {
    // The hook in force before is kept in the member initialiser, so that the destructor can put
    // it back even when an assertion leaves the test early.
    explicit ChosenFile(std::string chosen) : previous(UiSetFileDialogHook(Answer))
    {
        path = std::move(chosen);
        UiInstallDocumentFileDialog();
    }
    ~ChosenFile()
    {
        UiSetFileDialogHook(previous);
        DocumentSetFileDialog(nullptr);
    }
    // Gives the same path to every request, whatever it asks for. Being static, it has no object
    // to read from, which is why the path is static too and two living instances would share the
    // later one's path.
    static bool Answer(const UiFileDialogRequest&, UiFileDialogAnswer* answer)
    {
        answer->path = path;
        return true;
    }
    static std::string path;
    UiFileDialogHook previous;
};
std::string ChosenFile::path;

TEST(ModelFilterScreenshots, TransformationWithBothLists)
{
    sg_chart::Set lab, cmyk;
    {
        ColorDataSet* set = nullptr;
        if (DataSetLoadAnyFile(kFogra39, kColorLab, false, false, &set) != kStatusOk) GTEST_SKIP();
        lab.reset(set);
        // The first set now belongs to lab; clearing the pointer keeps the second load from
        // starting with its address.
        set = nullptr;
        ASSERT_EQ(DataSetLoadDeviceFile(kFogra39, kColorCMYK, false, false, &set), kStatusOk);
        cmyk.reset(set);
    }
    TempFolder folder;
    ASSERT_EQ(DataSetSaveFile(lab.get(), nullptr, folder.File("fogra39-lab.txt").c_str()), kStatusOk);
    ASSERT_EQ(DataSetSaveFile(cmyk.get(), nullptr, folder.File("fogra39-cmyk.txt").c_str()), kStatusOk);
    ASSERT_EQ(GamutMappingRegisterAll(), kStatusOk);
    auto* filter = new TCTrafoDlg;
    ASSERT_EQ(filter->Create(kDlgDeleteWhenClosed, nullptr, 0), kStatusOk);
    filter->LoadSource(folder.File("fogra39-lab.txt").c_str());
    filter->LoadDestination(folder.File("fogra39-cmyk.txt").c_str());
    EXPECT_TRUE(filter->IsItemEnabled(1));
    EXPECT_TRUE(filter->IsItemEnabled(11));
    EXPECT_FALSE(filter->IsItemEnabled(9)); // nothing reads the interpolation choice
    char title[64];
    filter->GetTitle(title, sizeof title);
    EXPECT_STREQ(title, "Dialog");
    ExpectLooksAsStored(filter, "322.png");
}

TEST(ModelFilterScreenshots, InterpolationTestAndDCCompensationOnTheGrid)
{
    auto* test = new TInterpolationTestPI;
    ASSERT_EQ(test->Create(kDlgDeleteWhenClosed, nullptr, 0), kStatusOk);
    ExpectLooksAsStored(test, "302-interpolation-test.png");

    sg_chart::Set reference = sg_chart::Reference();
    // By now the interpolation dialog has been compared, so a missing chart skips only the DC
    // compensation half.
    if (reference == nullptr) GTEST_SKIP() << sg_chart::kPath << " is not installed";
    TempFolder folder;
    ASSERT_EQ(DataSetSaveFile(reference.get(), nullptr, folder.File("sg.txt").c_str()), kStatusOk);
    // Must stand before Create: the reference is expected straight after it, with no load call in
    // between. Declared after the folder, it is also destroyed first.
    const ChosenFile chosen(folder.File("sg.txt"));
    auto* dc = new TDCCompensationPI;
    ASSERT_EQ(dc->Create(kDlgDeleteWhenClosed, nullptr, 0), kStatusOk);
    ASSERT_NE(dc->GetReference(), nullptr);
    // The ColorCheckerSG has 14 by 10 patches, hence 140.
    EXPECT_EQ(DataSetGetCount(dc->GetReference()), 140);
    ExpectLooksAsStored(dc, "302-dc-compensation.png");
}

TEST(ModelFilterScreenshots, LinearizationWithAFile)
{
    std::vector<double> samples(3 * 32);
    // The channels lie one after another, 32 samples each: channel 1 fills 32 to 63. Dividing by
    // 31 makes each curve run from exactly 0 to exactly 1.
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 32; ++k) samples[32 * c + k] = std::pow(k / 31.0, 1.8);
    CurveSet curves{};
    ASSERT_EQ(CurvesSetSampled3(&curves, 32, samples.data()), kStatusOk);
    PropertyList* list = PListCreate();
    ASSERT_EQ(CurvesSaveToList(&curves, list), kStatusOk);
    TempFolder folder;
    ASSERT_EQ(PListWriteToFile(list, folder.File("press-curves.txt").c_str()), kStatusOk);
    PListFree(list, true);
    auto* filter = new TLinearizePI;
    ASSERT_EQ(filter->Create(kDlgDeleteWhenClosed, nullptr, 0), kStatusOk);
    filter->LoadCurves(folder.File("press-curves.txt").c_str());
    char name[64];
    // The field is expected to show the file name alone, without the temporary folder, whose path
    // could differ between runs and so change the picture.
    filter->GetItemText(6, name, sizeof name);
    EXPECT_STREQ(name, "press-curves.txt");
    ExpectLooksAsStored(filter, "825.png");
}

} // namespace
