// The measurement-dialog modules of the Orvik group: the hand-held dialog,
// the scanning-table dialog and the transmission table's dialog, each with
// the instrument set-up; the Tabloria's table dialog has no set-up.
#pragma once

// The component factory of the modules "OrvikKVTMeasureDialog",
// "OrvikOcelloMeasureDialog", "OrvikFalcoraMeasureDialog",
// "OrvikTraversoMeasureDialog", "OrvikTraversoTStandardMeasureDialog",
// "OrvikTraversoTMeasureDialog" and "OrvikTabloriaMeasureDialog"; null for
// any other name.
void* OrvikMakeDialogModuleInterface(const char* name);
