// The multicolour and optimiser dialogs as they look when filled, compared
// with the stored pictures (VANTARIS_UPDATE_SCREENSHOTS=1 stores new ones).
#include "UiTestSupport.h"

#include "colordata/Documents/DocumentServices.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "filters/Multicolour/MCSeparationPI.h"
#include "filters/Multicolour/MultiColorFilters.h"
#include "filters/Multicolour/OptimizerPI.h"
#include "foundation/Objects/ObjectChain.h"
#include "support/FileDialogAnswer.h"
#include "support/TempFolder.h"
#include "ui/Files/DocumentFileDialog.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>
#include <string>

namespace {

const char kMulticolourFogra39[] = "/usr/share/color/icc/FOGRA39L.ti3";

// Shows the created dialog and compares it with the stored picture.
void ExpectMulticolourLooksAsStored(TDialog* dialog, const char* name)
{
    QWidget* window = WindowWidgetOf(dialog);
    ASSERT_NE(window, nullptr);
    // The stored pictures hold one pixel per logical unit, so on a scaled display the comparison
    // is left out while the dialog is still closed below.
    if (window->devicePixelRatioF() == 1.0) {
        dialog->Show();
        // Pending events are handled first so that the window is laid out and painted before it is
        // compared.
        ProcessEvents();
        EXPECT_EQ(DifferingPixelsFromStored(window, std::string(VANTARIS_SOURCE_DIR "/tests/filters/data/") + name), 0)
            << name;
    }
    dialog->Close();
    ProcessEvents();
    KelPurgeObjects();
}

// Colorants: C, M, Y, a pale grey (the black row), orange, green, violet,
// red, blue and a brown.
std::string ColorantFile(const TempFolder& folder)
{
    // Row order matters: the fourth row is the one meant for black, and the colorants around it
    // keep their places in the file.
    const double rows[10][3] = {{55, -37, -50}, {48, 74, -3}, {89, -5, 93}, {30, 2, 2},   {62, 52, 68},
                                {55, -68, 30},  {32, 38, -58}, {47, 68, 48}, {25, 20, -45}, {35, 15, 25}};
    ColorDataSet* set = DataSetCreate(kColorLab, 10, 10);
    for (int i = 0; i < 10; ++i) DataSetSetValues(set, i, rows[i]);
    const std::string path = folder.File("colorants.txt");
    // The file lives in the caller's folder, so that folder must outlast every use of the returned
    // path.
    EXPECT_EQ(DataSetSaveFile(set, nullptr, path.c_str()), kStatusOk);
    DataSetFree(set);
    return path;
}

TEST(MulticolourScreenshots, SeparationWithItsRowsFilled)
{
    TempFolder folder;
    // No delete follows in these tests: kDlgDeleteWhenClosed hands the dialog's lifetime to its
    // closing, which the comparison helper does.
    auto* filter = new TMCSeparationPI;
    ASSERT_EQ(filter->Create(kDlgDeleteWhenClosed, nullptr, 0), kStatusOk);
    filter->HandleDroppedFile(nullptr, ColorantFile(folder).c_str());
    // Checked before the comparison, which closes the dialog, and also on scaled displays where no
    // picture is compared.
    EXPECT_TRUE(filter->IsRowUsed(6));
    char title[64];
    filter->GetTitle(title, sizeof title);
    EXPECT_STREQ(title, "MultiColorSeparation");
    ExpectMulticolourLooksAsStored(filter, "840.png");
}

TEST(MulticolourScreenshots, PredictionAndSensitivity)
{
    TempFolder folder;
    const std::string path = ColorantFile(folder);
    auto* prediction = new TMultiColor2CIEPI;
    ASSERT_EQ(prediction->Create(kDlgDeleteWhenClosed, nullptr, 0), kStatusOk);
    prediction->HandleDroppedFile(nullptr, path.c_str());
    ExpectMulticolourLooksAsStored(prediction, "841.png");
    // The second dialog is made only after the first has been closed, and it reads the same file,
    // so the folder stays alive for both.
    auto* sensitivity = new TCheckSensitivityPI;
    ASSERT_EQ(sensitivity->Create(kDlgDeleteWhenClosed, nullptr, 0), kStatusOk);
    sensitivity->HandleDroppedFile(nullptr, path.c_str());
    ExpectMulticolourLooksAsStored(sensitivity, "841-sensitivity.png");
}

TEST(MulticolourScreenshots, Optimizer)
{
    auto* filter = new TOptimizerPI;
    ASSERT_EQ(filter->Create(kDlgDeleteWhenClosed, nullptr, 0), kStatusOk);
    // Nothing is loaded first, so the picture shows the dialog just as Create leaves it.
    ExpectMulticolourLooksAsStored(filter, "316.png");
}

TEST(MulticolourScreenshots, SmoothnessOnTheParameterGrid)
{
    // The characterisation data comes from the system rather than the source tree, so a machine
    // without it skips the test instead of failing.
    if (!std::filesystem::exists(kMulticolourFogra39)) GTEST_SKIP() << kMulticolourFogra39 << " is not installed";
    // The prepared answer and the file dialog hook must both be in place before Create, so that a
    // request for a file is answered without a user.
    const FileDialogAnswer chosen(kMulticolourFogra39);
    UiInstallDocumentFileDialog();
    auto* filter = new TCheckSmoothnessPI;
    const StatusCode created = filter->Create(kDlgDeleteWhenClosed, nullptr, 0);
    // The hook is removed before the status is asserted, because a failing ASSERT leaves the test
    // at once and would keep it installed for later tests.
    DocumentSetFileDialog(nullptr);
    ASSERT_EQ(created, kStatusOk);
    ASSERT_NE(filter->GetReference(), nullptr);
    // 1617 is the number of patches in the FOGRA39 set, so a partly read file is noticed before
    // the pictures are compared.
    EXPECT_EQ(DataSetGetCount(filter->GetReference()), 1617);
    ExpectMulticolourLooksAsStored(filter, "302-smoothness.png");
}

} // namespace
