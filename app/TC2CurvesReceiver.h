// The receiver of Special > "Testcharts2Curves...": a new window for tone
// curves from two chart documents, modeless, each time.
#pragma once

void AppInstallTC2CurvesReceiver();
