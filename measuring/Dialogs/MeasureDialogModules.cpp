#include "measuring/Dialogs/MeasureDialogModules.h"

#include "measuring/Dialogs/MoniMeasureDialog.h"

#include <cstring>
#include <new>

namespace {

class TMeasureDialogInterface : public TDeviceModuleMeasureDialogInterface {
public:
    TMeasureDialog* CreateDialog() override { return new (std::nothrow) TMeasureDialog(kTextMeasurePromptStart); }
};

class TStandardMeasureDialogInterface : public TDeviceModuleMeasureDialogInterface {
public:
    TMeasureDialog* CreateDialog() override
    {
        return new (std::nothrow) TMeasureDialog(kTextMeasurePromptInstrument);
    }
};

class TMoniMeasureDialogInterface : public TDeviceModuleMeasureDialogInterface {
public:
    TMeasureDialog* CreateDialog() override { return new (std::nothrow) TMoniMeasureDialog(); }
};

} // namespace

void* MeasureDialogMakeModuleInterface(const char* name)
{
    if (name == nullptr) return nullptr;
    TDeviceModuleMeasureDialogInterface* module = nullptr;
    if (std::strcmp(name, "MeasureDialog") == 0) module = new (std::nothrow) TMeasureDialogInterface();
    else if (std::strcmp(name, "StandardMeasureDialog") == 0)
        module = new (std::nothrow) TStandardMeasureDialogInterface();
    else if (std::strcmp(name, "MoniMeasureDialog") == 0) module = new (std::nothrow) TMoniMeasureDialogInterface();
    else if (std::strcmp(name, "MeasureDialogDotrel") == 0)
        module = new (std::nothrow) TDotrelModuleMeasureDialogInterface();
    return module;
}
