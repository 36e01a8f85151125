// Opening the small tool windows of the Special menu: the calculator for
// reverse-Polish expressions, the gamma test, the colour dependency view,
// the function plotter, the monitor simulator and the test-profile builder.
#pragma once

void AppInstallToolWindowReceivers();
