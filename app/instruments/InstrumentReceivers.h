// The instrument windows reached from the menus: Edit > "Instrument
// Configuration..." (modal) and Special > "Handy Measure Tool..." (modeless).
#pragma once

void AppInstallInstrumentReceivers();
