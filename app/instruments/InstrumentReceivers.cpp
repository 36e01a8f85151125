/*
 * Registers the functions that open the two instrument windows as the receivers of their tool
 * commands.
 */
#include "app/instruments/InstrumentReceivers.h"

#include "app/AppReceivers.h"
#include "app/instruments/DeviceConfigDialog.h"
#include "app/instruments/SpotMeasureDialog.h"

void AppInstallInstrumentReceivers()
{
    AppSetToolReceiver(AppTool::InstrumentConfiguration, RunDeviceConfigDialog);
    AppSetToolReceiver(AppTool::HandyMeasure, OpenSpotMeasureWindow);
}
