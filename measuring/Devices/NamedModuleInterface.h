// A module interface with fixed names: the registered module, its display name
// and one measurement-dialog module for every mode. Instrument families derive
// from it, make their drivers and replace the dialog choice where it depends
// on the mode.
#pragma once
#include "measuring/KeloMeasuring.h"

class TNamedModuleInterface : public TDeviceModuleInterface {
public:
    TNamedModuleInterface(const char* module, const char* displayName, const char* dialog)
        : module_(module), displayName_(displayName), dialog_(dialog)
    {
    }
    const char* GetMeasureDialogModuleName(int32_t) override { return dialog_; }
    const char* GetModuleName() override { return module_; }
    const char* GetDisplayName() override { return displayName_; }

protected:
    const char* module_;
    const char* displayName_;
    const char* dialog_;
};
