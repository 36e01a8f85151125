// The module interface of a driver whose modules differ only in their names:
// it makes the driver's device with the module name and names one
// measurement dialog for every mode. Drivers that choose the dialog by mode
// override GetMeasureDialogModuleName.
#pragma once
#include "measuring/KeloMeasuring.h"

#include <cstring>
#include <new>

template <class Device>
class TDriverModuleInterface : public TDeviceModuleInterface {
public:
    TDriverModuleInterface(const char* module, const char* displayName, const char* dialog)
        : module_(module), displayName_(displayName), dialog_(dialog)
    {
    }
    TDevice* CreateDevice() override { return new (std::nothrow) Device(module_); }
    const char* GetMeasureDialogModuleName(int32_t) override { return dialog_; }
    const char* GetModuleName() override { return module_; }
    const char* GetDisplayName() override { return displayName_; }

protected:
    const char* module_;
    const char* displayName_;
    const char* dialog_;
};

// A row of a driver's module table.
struct DriverModuleRow {
    const char* module;
    const char* displayName;
    const char* dialog;
};

// The component factory's answer for a driver: a new Interface (a
// TDriverModuleInterface) for the row of the name, null for a name that is
// in no row.
template <class Interface, size_t N>
void* DriverMakeModuleInterface(const char* name, const DriverModuleRow (&rows)[N])
{
    for (const DriverModuleRow& row : rows)
        if (name != nullptr && std::strcmp(name, row.module) == 0)
            return new (std::nothrow) Interface(row.module, row.displayName, row.dialog);
    return nullptr;
}
