#include "app/documents/FilterBindings.h"

#include "app/documents/FilterRegistry.h"
#include "app/documents/DocumentFunctions.h"
#include "filters/Models/DCCompensation.h"
#include "filters/Models/LinearizeFilter.h"
#include "filters/Models/TestFilters.h"
#include "filters/Models/TransformationFilter.h"
#include "filters/Appearance/CIECAM97Filter.h"
#include "filters/Appearance/ColorAppearanceDialog.h"
#include "filters/Colorimetric/CIEBlackWhiteTrafo.h"
#include "filters/Colorimetric/CIECorrDialog.h"
#include "filters/Colorimetric/CalcPI.h"
#include "filters/Colorimetric/EditColorPI.h"
#include "filters/Colorimetric/GamutMapDialog.h"
#include "filters/Colorimetric/MatrixTrafo.h"
#include "filters/Colorimetric/RelativeCIEDialog.h"
#include "filters/Conversion/ReduceCMYKDlg.h"
#include "filters/Conversion/SeparationPI.h"
#include "filters/Multicolour/MCSeparationPI.h"
#include "filters/Multicolour/MultiColorFilters.h"
#include "filters/Multicolour/OptimizerPI.h"
#include "filters/Spectral/BrightenerFilters.h"
#include "filters/Conversion/ColorLimitFilters.h"
#include "filters/Conversion/ConversionFilters.h"
#include "filters/Conversion/MonitorSimulatorFilter.h"
#include "filters/Spectral/CameraFilter.h"
#include "filters/Spectral/Spectral2CIEFilter.h"
#include "filters/Spectral/SpectralDocumentFilters.h"
#include "app/documents/TestChartDialog.h"
#include "filters/DocumentWindowOps.h"
#include "filters/Layout/ChaotifyFilter.h"
#include "filters/Layout/PatchSelectionFilters.h"
#include "filters/Layout/ReshapeFilters.h"
#include "filters/Scripting/LuaFilter.h"
#include "filters/Charts/DefineStripsFilter.h"
#include "filters/Charts/ChartPictureFilter.h"
#include "filters/Charts/CalibrationFilters.h"

#include <new>

namespace {

// What the filters may ask of the test-chart window they are linked to.
StatusCode SetPatchSelected(TKelObject* window, int32_t index, bool on)
{
    auto* chart = dynamic_cast<TTestChartDialog*>(window);
    return chart != nullptr ? chart->SetSelected(index, on) : StatusCode{kStatusIllegalArgument};
}

const FilterDocumentWindowOps kDocumentWindowOps = {SetPatchSelected, OpenPatchListWindow};

} // namespace

void InstallFilterBindings()
{
    // Each filter family binds its classes in a block of its own, in the
    // order of the Filter menu.

    // Filters through measured models and their tests.
    FilterRegistryBind("TCTestPI", NewColorTestFilter);
    FilterRegistryBind("TCTrafoDlg", NewTransformationFilter);
    FilterRegistryBind("TLinearizePI", NewLinearizeFilter);
    FilterRegistryBind("TDCCompensationPI", NewDCCompensationFilter);
    FilterRegistryBind("TInterpolationTestPI", NewInterpolationTestFilter);
    // Colour appearance: "Color Appearance..." and "CIECAM 97...".
    FilterRegistryBind("TColorAppearanceDialog", [](int32_t, intptr_t) -> TFilterDialog* {
        return new (std::nothrow) TColorAppearanceDialog;
    });
    FilterRegistryBind("TCIECAM97PI", [](int32_t, intptr_t) -> TFilterDialog* {
        return new (std::nothrow) TCIECAM97PI;
    });
    // Colorimetric re-interpretation and correction; 1401 and 1402 pass
    // their variant as the argument.
    FilterRegistryBind("TRelativeCIEDialog", [](int32_t, intptr_t variant) -> TFilterDialog* {
        return new (std::nothrow) TRelativeCIEDialog(static_cast<int32_t>(variant));
    });
    FilterRegistryBind("TCIEBlackWhiteTrafo", [](int32_t, intptr_t) -> TFilterDialog* {
        return new (std::nothrow) TCIEBlackWhiteTrafo;
    });
    FilterRegistryBind("TMatrixTrafo", [](int32_t, intptr_t) -> TFilterDialog* {
        return new (std::nothrow) TMatrixTrafo;
    });
    FilterRegistryBind("TCIEMatrixTrafo", [](int32_t, intptr_t) -> TFilterDialog* {
        return new (std::nothrow) TCIEMatrixTrafo;
    });
    FilterRegistryBind("TEditColorPI", [](int32_t, intptr_t) -> TFilterDialog* {
        return new (std::nothrow) TEditColorPI;
    });
    FilterRegistryBind("TCalcPI", [](int32_t, intptr_t) -> TFilterDialog* { return new (std::nothrow) TCalcPI; });
    FilterRegistryBind("TCCIECorrDialog", [](int32_t, intptr_t) -> TFilterDialog* {
        return new (std::nothrow) TCCIECorrDialog;
    });
    // Spectral filters: spectra to CIE, emission normalisation, colours to spectra.
    FilterRegistryBind("TSpectral2CIEPI", NewSpectral2CIEFilter);
    FilterRegistryBind("TColor2SpectralPI", NewColor2SpectralFilter);
    FilterRegistryBind("TCNormalizeEmissionPI", NewNormalizeEmissionFilter);
    FilterRegistryBind("TCameraPI", NewCameraFilter);
    // Multicolour separation and prediction, the model checks and the
    // automatic tone and colour-balance optimiser.
    FilterRegistryBind("TMCSeparationPI", NewMCSeparationFilter);
    FilterRegistryBind("TMultiColor2CIEPI", NewMultiColor2CIEFilter);
    FilterRegistryBind("TCheckSensitivityPI", NewCheckSensitivityFilter);
    FilterRegistryBind("TCheckSmoothnessPI", NewCheckSmoothnessFilter);
    FilterRegistryBind("TOptimizerPI", NewOptimizerFilter);
    // Patch tools: shuffling, reshaping and resampling, region search,
    // nearest-patch replacement, near-patch deletion, and the scripted filter.
    FilterSetDocumentWindowOps(&kDocumentWindowOps);
    FilterRegistryBind("TChaotifyPI", NewChaotifyFilter);
    FilterRegistryBind("TChangeTypePI", NewChangeTypeFilter);
    FilterRegistryBind("TSwapRowColumnPI", NewSwapRowColumnFilter);
    FilterRegistryBind("TMirrorColumnsPI", NewMirrorColumnsFilter);
    FilterRegistryBind("TCSearchPI", NewFindRegionFilter);
    FilterRegistryBind("TCSubsetPI", NewPatchSelectorFilter);
    FilterRegistryBind("TDeleteNearPatchesPI", NewDeleteNearPatchesFilter);
    FilterRegistryBind("TLUAFilter", NewLuaFilter);
    // Paper with optical brightener: the cast corrected, fluorescence predicted.
    FilterRegistryBind("TBrightenerPI", NewBrightenerFilter);
    FilterRegistryBind("TFluorescencePI", NewFluorescenceFilter);
    // Gamut mapping into a measured gamut.
    FilterRegistryBind("TCGamutMapDialog", NewGamutMapDialog);
    // Conversion: ICC profiles, the mode change, the monitor simulator; real
    // colours, gamut distance, rescan correction and ink coverage.
    FilterRegistryBind("TICCEnginePI", NewICCEngineFilter);
    FilterRegistryBind("TModePI", NewModeFilter);
    FilterRegistryBind("TMonitorSimulatorPI", NewMonitorSimulatorFilter);
    FilterRegistryBind("TCRealColorsPI", NewRealColorsFilter);
    FilterRegistryBind("TDistance2GamutPI", NewGamutDistanceFilter);
    FilterRegistryBind("TCReScanPI", NewRescanFilter);
    FilterRegistryBind("TInkCoveragePI", NewInkCoverageFilter);
    // Strip charts for measuring instruments: "Testchart Define".
    FilterRegistryBind("TDefineStripsPI", NewDefineStripsFilter);
    // CMYK separation of CMY documents and the re-separation under ink limits.
    FilterRegistryBind("TSeparationPI", NewSeparationFilter);
    FilterRegistryBind("TReduceCMYKDlg", NewReduceCMYKFilter);
    // Chart pictures ("Testchart Standard", "Testchart Strips"), the
    // calibration ring and the compensation of a measured calibration chart.
    FilterRegistryBind("TMakeStripsPI", NewMakeStripsFilter);
    FilterRegistryBind("TCalibrationPatchesPI", NewCalibrationPatchesFilter);
    FilterRegistryBind("TCCompensationPI", NewCompensationFilter);
}
