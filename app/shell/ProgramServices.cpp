// The program's hooks and registrations in one place: what the lower layers
// declare and the application supplies.
#include "app/shell/ProgramServices.h"

#include "app/AppReceivers.h"
#include "app/ColorCalculatorReceiver.h"
#include "app/ColorViewReceivers.h"
#include "app/KVSMainObj.h"
#include "app/StatisticsDialogs.h"
#include "app/TC2CurvesReceiver.h"
#include "app/ToolWindowReceivers.h"
#include "app/instruments/InstrumentReceivers.h"
#include "app/documents/DeviceLinkCommand.h"
#include "app/documents/DocumentFunctions.h"
#include "app/documents/FilterBindings.h"
#include "app/documents/TestChartDataTools.h"
#include "app/scripting/CmdScript.h"
#include "app/scripting/ScriptDialog.h"
#include "app/shell/MainFrame.h"
#include "charts/PDFExport.h"
#include "colordata/Curves/GradationCurve.h"
#include "icc/Transforms/IccDataSetTransfer.h"
#include "icc/Profile/IccMeasurementData.h"
#include "icc/Transforms/LTICCProfileTrafo.h"
#include "imageio/ImageDocumentServices.h"
#include "ui/Files/DocumentFileDialog.h"
#include "ui/Windows/UiHooks.h"
#include "ui/Displays/DotGainDialog.h"

#include <new>

namespace {

// The program makes no child frames: no hosted dialog has one.
UiWindow NoChildFrame(TDialog*) { return nullptr; }

} // namespace

// Runs straight through with no condition and returns nothing, so the outcome of a step is not
// reported to the caller. The handlers written or named here are plain functions or lambdas
// without captures: they keep no state from this call and stay valid after it returns.
void InstallProgramServices()
{
    // With this hook each lookup answers null, whichever dialog is asked about.
    UiSetFindChildFrameHook(NoChildFrame);
    UiSetFrontColorDialogHook(AppFrontColorDialog);
    UiInstallDocumentFileDialog();
    IccInstallDataSetProfileReader();
    IccInstallDataSetMatchRunner();
    GradationInstallBlackCurveOps();
    ImageInstallDocumentImageOps();
    DocumentInstallReceivers();
    InstallFilterBindings();
    ScriptInstallReceivers();
    // The runner receives a pointer but the script call needs the object itself, so null is
    // answered with kStatusIllegalArgument before anything is dereferenced.
    DocumentSetScriptRunner([](const FileSpec* file) {
        return file != nullptr ? CmdScriptRunFile(*file) : StatusCode{kStatusIllegalArgument};
    });
    RegisterPDFExport();
    RegisterICCProfileTrafo();
    AppSetToolReceiver(AppTool::DeviceLinkProfile, CreateDeviceLinkProfile);
    InstallShortcutFilter();
    InstallStatisticsWindows();
    AppInstallColorViewReceivers();
    AppInstallColorCalculatorReceiver();
    InstallTestChartDataTools();
    // The dialog is made each time the tool is called, not during installation. When memory runs
    // out, nothrow new gives null instead of throwing, and AppOpenToolWindow receives that null.
    AppSetToolReceiver(AppTool::DotGain, [] { return AppOpenToolWindow(new (std::nothrow) TDotGainDialog); });
    AppInstallToolWindowReceivers();
    AppInstallInstrumentReceivers();
    AppInstallTC2CurvesReceiver();
}
