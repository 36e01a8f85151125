// Opening the tone curves from two chart documents from the Special menu.
#include "app/TC2CurvesReceiver.h"

#include "app/AppReceivers.h"
#include "charts/Curves/TC2CurvesDialog.h"

#include <new>

namespace {

StatusCode OpenTC2Curves() { return AppOpenToolWindow(new (std::nothrow) TTC2CurvesDialog); }

} // namespace

void AppInstallTC2CurvesReceiver() { AppSetToolReceiver(AppTool::Testcharts2Curves, OpenTC2Curves); }
