// The program vantaris: one instance per user, every service of the lower
// layers installed, then the application runs.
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
#include "app/shell/KeloApp.h"
#include "app/shell/MainFrame.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/TestMode.h"
#include "charts/PDFExport.h"
#include "foundation/System/PlatformServices.h"
#include "colordata/Curves/GradationCurve.h"
#include "icc/Transforms/IccDataSetTransfer.h"
#include "icc/Profile/IccMeasurementData.h"
#include "icc/Transforms/LTICCProfileTrafo.h"
#include "imageio/ImageDocumentServices.h"
#include "ui/Files/DocumentFileDialog.h"
#include "ui/Windows/UiHooks.h"
#include "ui/Windows/UiStartup.h"
#include "ui/Displays/DotGainDialog.h"

#include <cstdio>
#include <new>

namespace {

// A second start waits this long for the running program to take its files.
constexpr int kHandOverWaitMs = 15000;

// The program makes no child frames: no hosted dialog has one.
UiWindow NoChildFrame(TDialog*) { return nullptr; }

} // namespace

int main(int argc, char** argv)
{
    UiChooseWindowSystem();
    // Relative paths name files of the folder the program was started in,
    // before start-up changes the folder (and before a hand-over).
    const std::vector<std::string> args = AbsoluteArguments(argc, argv);
    CKeloApp app(argc, argv);

    SingleInstance instance(&app);
    std::string error;
    switch (instance.Start(args, kHandOverWaitMs, &error)) {
    case SingleInstance::Claim::HandedOver:
        return 0;
    case SingleInstance::Claim::Failed:
        std::fprintf(stderr, "vantaris: the command line could not be handed over: %s\n", error.c_str());
        return 1;
    default:
        break;
    }

    // Every hook and registration that the lower layers declare.
    PlatformInstall(UiPlatformServices());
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
    AppSetToolReceiver(AppTool::DotGain, [] { return AppOpenToolWindow(new (std::nothrow) TDotGainDialog); });
    AppInstallToolWindowReceivers();
    AppInstallInstrumentReceivers();
    AppInstallTC2CurvesReceiver();
    TestModeInstall();

    int code = 0;
    if (app.InitInstance(args, &instance))
        code = app.exec();
    else
        code = app.StartStatus() == kStatusCancelled && !TestModeEndsWithCommandLine() ? 0 : 1;
    app.ExitInstance();
    return code;
}
