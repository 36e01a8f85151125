#include "app/documents/FilterBindings.h"

#include "app/documents/FilterRegistry.h"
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
#include "filters/Colorimetric/MatrixTrafo.h"
#include "filters/Colorimetric/RelativeCIEDialog.h"
#include "filters/Conversion/ColorLimitFilters.h"
#include "filters/Conversion/ConversionFilters.h"
#include "filters/Conversion/MonitorSimulatorFilter.h"
#include "filters/Spectral/CameraFilter.h"
#include "filters/Spectral/Spectral2CIEFilter.h"
#include "filters/Spectral/SpectralDocumentFilters.h"

#include <new>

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
    // Conversion: ICC profiles, the mode change, the monitor simulator; real
    // colours, gamut distance, rescan correction and ink coverage.
    FilterRegistryBind("TICCEnginePI", NewICCEngineFilter);
    FilterRegistryBind("TModePI", NewModeFilter);
    FilterRegistryBind("TMonitorSimulatorPI", NewMonitorSimulatorFilter);
    FilterRegistryBind("TCRealColorsPI", NewRealColorsFilter);
    FilterRegistryBind("TDistance2GamutPI", NewGamutDistanceFilter);
    FilterRegistryBind("TCReScanPI", NewRescanFilter);
    FilterRegistryBind("TInkCoveragePI", NewInkCoverageFilter);
}
