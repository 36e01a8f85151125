// Opening the colour calculator from the Special menu.
#include "app/ColorCalculatorReceiver.h"

#include "app/AppReceivers.h"
#include "filters/Appearance/ColorCalculatorDialog.h"

#include <new>

namespace {

StatusCode OpenColorCalculator() { return AppOpenToolWindow(new (std::nothrow) TColorCalculatorDialog); }

} // namespace

void AppInstallColorCalculatorReceiver() { AppSetToolReceiver(AppTool::ColorCalculator, OpenColorCalculator); }
