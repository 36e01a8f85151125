/*
 * Turns a registered name into a small module object whose CreateDialog makes the matching
 * measurement dialog. Names must match exactly, case included. Modules and dialogs are allocated
 * with nothrow new, so a null module means a null name, an unknown name or no memory, and
 * CreateDialog can return null as well.
 */
#include "measuring/Dialogs/MeasureDialogModules.h"

#include "measuring/Dialogs/DotrelDialog.h"
#include "measuring/Dialogs/MoniMeasureDialog.h"
#include "measuring/Dialogs/StripDialogs.h"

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

// The strip readers' dialogs; the DTP41 and DTP41T share one.
class TDTP51MeasureDialogInterface : public TDeviceModuleMeasureDialogInterface {
public:
    TMeasureDialog* CreateDialog() override { return new (std::nothrow) TReadDTP51Dialog(); }
};

class TDTP41MeasureDialogInterface : public TDeviceModuleMeasureDialogInterface {
public:
    TMeasureDialog* CreateDialog() override { return new (std::nothrow) TReadDTP41Dialog(); }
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
    else if (std::strcmp(name, "MeasureDialogDotrel") == 0) {
        // The maker is a static shared by every Dotrel module, so it has to be bound before
        // CreateDialog is called; until then that call returns null. Binding it again on a later
        // request stores the same function.
        TDotrelModuleMeasureDialogInterface::SetDialogMaker(MakeReadDotrelDialog);
        module = new (std::nothrow) TDotrelModuleMeasureDialogInterface();
    }
    else if (std::strcmp(name, "DTP51MeasureDialog") == 0)
        module = new (std::nothrow) TDTP51MeasureDialogInterface();
    else if (std::strcmp(name, "DTP41MeasureDialog") == 0 || std::strcmp(name, "DTP41TMeasureDialog") == 0)
        module = new (std::nothrow) TDTP41MeasureDialogInterface();
    // The void pointer is made from a TDeviceModuleMeasureDialogInterface pointer, so the caller
    // must cast it back to that type.
    return module;
}
