// The receiver of Special > "Color Calculator...": a new calculator window,
// modeless, each time.
#pragma once

void AppInstallColorCalculatorReceiver();
