/*
 * Maps the registered names of the Orvik dialogs to module objects that create a measurement
 * dialog and, on request, a set-up dialog for a device. Several names share one module class, so
 * the name alone selects the behaviour. A null module means a null or unknown name, or no memory.
 */
#include "measuring/Dialogs/OrvikDialogModules.h"

#include "measuring/Dialogs/OrvikMeasureDialogs.h"
#include "measuring/Dialogs/OrvikSetupDialog.h"
#include "measuring/KeloMeasuring.h"

#include <cstring>
#include <new>

namespace {

template <class Dialog>
class TOrvikDialogInterface : public TDeviceModuleMeasureDialogInterface {
public:
    TMeasureDialog* CreateDialog() override { return new (std::nothrow) Dialog(); }
    TDialog* CreateSetupDialog(TDevice* device) override
    {
        // Null comes back both without a device and when memory runs out, so a caller has to test
        // the result.
        return device != nullptr ? new (std::nothrow) TOrvikSetupDialog(device) : nullptr;
    }
};

using TOrvikDevMeasureDialogInterface = TOrvikDialogInterface<TReadOrvikDevDialog>;
using TOrvikTraversoMeasureDialogInterface = TOrvikDialogInterface<TReadTraversoDialog>;
using TOrvikTraversoTMeasureDialogInterface = TOrvikDialogInterface<TReadTraversoTDlg>;

// The Tabloria is set up on the table itself.
class TOrvikTabloriaMeasureDialogInterface : public TOrvikTraversoMeasureDialogInterface {
public:
    TDialog* CreateSetupDialog(TDevice* device) override
    {
        // The qualified call passes over the template's version, so no TOrvikSetupDialog is made
        // here and the base interface decides the result.
        return TDeviceModuleMeasureDialogInterface::CreateSetupDialog(device);
    }
};

bool Is(const char* name, const char* wanted)
{
    return std::strcmp(name, wanted) == 0;
}

} // namespace

void* OrvikMakeDialogModuleInterface(const char* name)
{
    if (name == nullptr) return nullptr;
    TDeviceModuleMeasureDialogInterface* module = nullptr;
    // The comparison is exact, so a new instrument that uses the hand-held dialog needs its own
    // name added here.
    if (Is(name, "OrvikKVTMeasureDialog") || Is(name, "OrvikOcelloMeasureDialog") ||
        Is(name, "OrvikFalcoraMeasureDialog"))
        module = new (std::nothrow) TOrvikDevMeasureDialogInterface();
    else if (Is(name, "OrvikTraversoMeasureDialog") || Is(name, "OrvikTraversoTStandardMeasureDialog"))
        module = new (std::nothrow) TOrvikTraversoMeasureDialogInterface();
    else if (Is(name, "OrvikTraversoTMeasureDialog"))
        module = new (std::nothrow) TOrvikTraversoTMeasureDialogInterface();
    else if (Is(name, "OrvikTabloriaMeasureDialog"))
        module = new (std::nothrow) TOrvikTabloriaMeasureDialogInterface();
    return module;
}
