// The receivers of the menu commands that open colour views: "New Graphic
// Window" opens a curve plot, "Info" (command 308) the information window of
// the front colour document.
#pragma once

void AppInstallColorViewReceivers();
