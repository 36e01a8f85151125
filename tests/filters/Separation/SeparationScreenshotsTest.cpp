// The separation dialog and its black-curve editor as they open, compared
// with the stored pictures (VANTARIS_UPDATE_SCREENSHOTS=1 stores new ones).
#include "UiTestSupport.h"
#include "filters/Separation/SeparationDialog.h"
#include "filters/Separation/SeparationGradationDlg.h"
#include "filters/Separation/SeparationTestSupport.h"

#include <QWidget>

#include <string>

using namespace separation_test;

namespace {

std::string SeparationStored(const char* name) { return std::string(VANTARIS_SOURCE_DIR "/tests/filters/data/") + name; }

// A failed ASSERT leaves only this function, so after a failure with the first dialog the test
// still goes on to the editor.
void ExpectSeparationLooksAsStored(TDialog* dialog, const char* name)
{
    ASSERT_EQ(dialog->Create(0, nullptr, 0), kStatusOk) << name;
    QWidget* window = WindowWidgetOf(dialog);
    ASSERT_NE(window, nullptr);
    // The pixel comparison runs only at a scale of exactly 1.0. At 1.5, say, the dialog is created
    // and closed but never shown or compared, and the test can still pass.
    if (window->devicePixelRatioF() == 1.0) {
        dialog->Show();
        ProcessEvents();
        EXPECT_EQ(DifferingPixelsFromStored(window, SeparationStored(name)), 0) << name;
    }
    dialog->Close();
    ProcessEvents();
}

TEST(SeparationScreenshots, TheDialogAndTheBlackCurveEditor)
{
    GradationInstallBlackCurveOps();
    SettingsPtr record = NewSettings(kSepGCR3, 95, 85, 85, 90, 20, 0.75);
    TSeparationDialog separation(record.get(), 2, nullptr);
    ExpectSeparationLooksAsStored(&separation, "190.png");
    GradationCurve curve;
    // The editor gets the curve built from the same record, so changing the numbers above can
    // alter both pictures. The curve is declared before the editor and so outlives it.
    ASSERT_TRUE(TSeparationDialog::BuildSeparationCurve(record.get(), &curve));
    TSeparationGradationDlg editor(kSeparationGradationDialog, kGradationPaneDialog, 3, &curve);
    ExpectSeparationLooksAsStored(&editor, "889.png");
    KelPurgeObjects();
}

}  // namespace
