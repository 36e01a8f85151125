// The measurement-dialog modules shared by the instrument families: the plain
// dialog with either prompt, the display-measurement dialog, and the Lumivis
// strip dialog's module, whose dialog comes with the strip dialogs.
#pragma once
#include "measuring/KeloMeasuring.h"

// The component factory of the dialog modules, by registered name
// ("MeasureDialog", "StandardMeasureDialog", "MoniMeasureDialog",
// "MeasureDialogDotrel", and the strip readers' "DTP51MeasureDialog",
// "DTP41MeasureDialog", "DTP41TMeasureDialog"); null for any other name.
void* MeasureDialogMakeModuleInterface(const char* name);

// The Lumivis strip module: no dialog until the strip dialogs bind one.
class TDotrelModuleMeasureDialogInterface : public TDeviceModuleMeasureDialogInterface {
public:
    using DialogMaker = TMeasureDialog* (*)();
    TMeasureDialog* CreateDialog() override { return maker_ != nullptr ? maker_() : nullptr; }
    // Binds the dialog the module creates (null: none).
    static void SetDialogMaker(DialogMaker maker) { maker_ = maker; }

private:
    static inline DialogMaker maker_ = nullptr;
};
