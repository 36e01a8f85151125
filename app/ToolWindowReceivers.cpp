// Opening the small tool windows of the Special menu.
#include "app/ToolWindowReceivers.h"

#include "app/AppReceivers.h"
#include "app/FunctionPlotterDialog.h"
#include "app/MonitorSimulatorDialog.h"
#include "filters/Tools/ColorDepDialog.h"
#include "filters/Tools/GammaCurveDialog.h"
#include "filters/Tools/UPNCalculatorDialog.h"
#include "ui/Dialogs/BuildProfileDlg.h"

#include <new>

namespace {

// Each instantiation is a plain function without parameters, so its address can serve as a tool's
// receiver. Every call allocates a new window; a failed allocation gives null instead of an
// exception, and that null goes on to AppOpenToolWindow, whose status is returned.
template <class Window>
StatusCode OpenToolWindow()
{
    return AppOpenToolWindow(new (std::nothrow) Window);
}

} // namespace

// No window is built here; only the openers' addresses are handed over.
void AppInstallToolWindowReceivers()
{
    AppSetToolReceiver(AppTool::UpnCalculator, OpenToolWindow<TUPNCalculatorDialog>);
    AppSetToolReceiver(AppTool::GammaTester, OpenToolWindow<TGammaCurveDlg>);
    AppSetToolReceiver(AppTool::ColorDependancy, OpenToolWindow<TColorDepDialog>);
    AppSetToolReceiver(AppTool::FunctionPlotter, OpenToolWindow<TFunctionPlotterDialog>);
    AppSetToolReceiver(AppTool::MonitorSimulator, OpenToolWindow<TMonitorSimulatorDialog>);
    AppSetToolReceiver(AppTool::GenerateProfile, OpenToolWindow<TBuildProfileDlg>);
}
