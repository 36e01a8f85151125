// The spectral filters' dialogs as they open, compared with the stored
// pictures (VANTARIS_UPDATE_SCREENSHOTS=1 stores new ones).
#include "UiTestSupport.h"

#include "filters/Spectral/CameraFilter.h"
#include "filters/Spectral/Spectral2CIEFilter.h"
#include "filters/Spectral/SpectralDataFiles.h"
#include "filters/Spectral/SpectralDocumentFilters.h"
#include "filters/Spectral/SpectralFilterTestSupport.h"
#include "filters/Spectral/SpectralSettingsDialog.h"
#include "foundation/Objects/ObjectChain.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <string>

namespace {

// Opens each spectral dialog in turn and counts the pixels that differ from its stored picture,
// where none may. The test fixes the data folders first, since they decide what the dialogs can
// list, then passes each new dialog to the helper, which creates, shows, compares and closes it.
std::string SpectralStored(const char* name) { return std::string(VANTARIS_SOURCE_DIR "/tests/filters/data/") + name; }

void ExpectSpectralLooksAsStored(TDialog* dialog, const char* name)
{
    // A failed assertion returns from this helper only, so the remaining dialogs are still
    // checked.
    ASSERT_EQ(dialog->Create(kDlgDeleteWhenClosed, nullptr, 0), kStatusOk) << name;
    QWidget* window = WindowWidgetOf(dialog);
    ASSERT_NE(window, nullptr);
    // On a scaled display the comparison is skipped, and the dialog is merely created and closed.
    if (window->devicePixelRatioF() == 1.0) {
        dialog->Show();
        ProcessEvents();
        EXPECT_EQ(DifferingPixelsFromStored(window, SpectralStored(name)), 0) << name;
    }
    // Created with kDlgDeleteWhenClosed, the dialog must not be used after this.
    dialog->Close();
    ProcessEvents();
    KelPurgeObjects();
}

TEST(SpectralFilterScreenshots, EveryDialog)
{
    // Only the built-in light sources, and the shipped data files.
    spectral_test::ScopedDataHome home;
    SpectralSetDataFolder(VANTARIS_SOURCE_DIR "/resources/data");
    ExpectSpectralLooksAsStored(new TSpectral2CIEPI, "310.png");
    ExpectSpectralLooksAsStored(new TColor2SpectralPI, "864.png");
    ExpectSpectralLooksAsStored(new TCameraPI, "866.png");
    ExpectSpectralLooksAsStored(new TSpectral2CIEDialog, "8003.png");
    ExpectSpectralLooksAsStored(new TSpectral2CIEDialog2, "8003-flag.png");
    SpectralSetDataFolder(nullptr);
}

} // namespace
