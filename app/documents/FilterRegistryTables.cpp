// The registry rows: command, filter class, constructor argument, mode.
#include "app/documents/FilterRegistryTables.h"

namespace {

// Rows with kNone also hold 0 in the fixedArgument column. That 0 is only a placeholder, because
// the argument kind decides which value the constructor is given.
constexpr FilterArgument kNone = FilterArgument::None;
// Two commands share TRelativeCIEDialog and differ only in this value: 1401 constructs it with 0,
// 1402 with 1. Swapping the two numbers would swap what the commands do.
constexpr FilterArgument kFixed = FilterArgument::Fixed;
// The value comes with the command at run time, so the 0 in the fixedArgument column of these rows
// says nothing about it.
constexpr FilterArgument kArg = FilterArgument::CommandArgument;
// A kRun row leads to runNow being true, and AttachFilter then calls Apply right after the
// filter's window was created.
constexpr FilterAttachMode kRun = FilterAttachMode::Run;
// Used by 1412 and 1414 only. AttachFilter returns once the window is open, and the first run
// waits for a later cmdFilterApply.
constexpr FilterAttachMode kOpen = FilterAttachMode::Open;

} // namespace

// Sorted by command. 1114 and 1116 give TModePI the target type as argument;
// the constructor also receives the command (change the type or convert).
const FilterRegistryRow kFilterRegistryRows[] = {
    {43, "TCTestPI", kNone, 0, kRun},
    {1114, "TModePI", kArg, 0, kRun},
    {1116, "TModePI", kArg, 0, kRun},
    {1127, "TICCEnginePI", kNone, 0, kRun},
    {1401, "TRelativeCIEDialog", kFixed, 0, kRun},
    {1402, "TRelativeCIEDialog", kFixed, 1, kRun},
    {1403, "TCCIECorrDialog", kNone, 0, kRun},
    {1405, "TCIEBlackWhiteTrafo", kNone, 0, kRun},
    {1406, "TCGamutMapDialog", kNone, 0, kRun},
    {1407, "TColorAppearanceDialog", kNone, 0, kRun},
    {1408, "TCIECAM97PI", kNone, 0, kRun},
    {1409, "TCRealColorsPI", kNone, 0, kRun},
    {1411, "TOptimizerPI", kNone, 0, kRun},
    {1412, "TCSubsetPI", kNone, 0, kOpen},
    {1413, "TCSearchPI", kNone, 0, kRun},
    {1414, "TCalcPI", kNone, 0, kOpen},
    {1415, "TSeparationPI", kNone, 0, kRun},
    {1416, "TEditColorPI", kNone, 0, kRun},
    {1417, "TChangeTypePI", kArg, 0, kRun},
    {1418, "TSpectral2CIEPI", kNone, 0, kRun},
    {1419, "TMakeStripsPI", kArg, 0, kRun},
    {1420, "TCalibrationPatchesPI", kArg, 0, kRun},
    {1421, "TReduceCMYKDlg", kNone, 0, kRun},
    {1422, "TCTrafoDlg", kNone, 0, kRun},
    {1423, "TCCompensationPI", kArg, 0, kRun},
    {1424, "TCIEMatrixTrafo", kNone, 0, kRun},
    {1425, "TLinearizePI", kNone, 0, kRun},
    {1428, "TDistance2GamutPI", kNone, 0, kRun},
    {1430, "TCReScanPI", kNone, 0, kRun},
    {1431, "TMatrixTrafo", kNone, 0, kRun},
    {1432, "TSwapRowColumnPI", kNone, 0, kRun},
    {1433, "TMirrorColumnsPI", kNone, 0, kRun},
    {1434, "TDeleteNearPatchesPI", kNone, 0, kRun},
    {1435, "TMCSeparationPI", kNone, 0, kRun},
    {1436, "TMultiColor2CIEPI", kNone, 0, kRun},
    {1437, "TColor2SpectralPI", kNone, 0, kRun},
    {1438, "TCameraPI", kNone, 0, kRun},
    {1439, "TDCCompensationPI", kNone, 0, kRun},
    {1440, "TInterpolationTestPI", kNone, 0, kRun},
    {1441, "TChaotifyPI", kNone, 0, kRun},
    {1442, "TDefineStripsPI", kNone, 0, kRun},
    {1443, "TCNormalizeEmissionPI", kNone, 0, kRun},
    {1444, "TBrightenerPI", kNone, 0, kRun},
    {1445, "TFluorescencePI", kNone, 0, kRun},
    {1447, "TLUAFilter", kNone, 0, kRun},
    {1448, "TMonitorSimulatorPI", kNone, 0, kRun},
    {1450, "TCheckSmoothnessPI", kNone, 0, kRun},
    {1451, "TCheckSensitivityPI", kNone, 0, kRun},
    {1452, "TInkCoveragePI", kNone, 0, kRun},
};

// Counted here because the header declares the array without a bound, so sizeof works only where
// the rows are visible. The header's extern declaration also gives both constants external
// linkage, which a const at namespace scope lacks by default.
const int32_t kFilterRegistryRowCount = int32_t(sizeof kFilterRegistryRows / sizeof kFilterRegistryRows[0]);
