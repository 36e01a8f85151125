// The module interfaces of the Orvik instruments: each names its module, its
// display name and the measurement dialog of a mode, and makes the module's
// driver.
#include "measuring/Orvik/OrvikModules.h"

#include "measuring/Devices/DriverModuleInterface.h"
#include "measuring/Orvik/OrvikDevice.h"

#include <new>
#include <string>

namespace {

using TOrvikModuleInterface = TDriverModuleInterface<TOrvikDevice>;

class TOrvikFalcoraModuleInterface : public TOrvikModuleInterface {
public:
    TOrvikFalcoraModuleInterface() : TOrvikModuleInterface(kOrvikFalcora, "Falcora", "OrvikFalcoraMeasureDialog") {}
    const char* GetMeasureDialogModuleName(int32_t mode) override
    {
        return mode == kMeasureEmission || mode == kMeasureEmissionSpectrum ? "MoniMeasureDialog" : dialog_;
    }
};

class TOrvikTraversoTModuleInterface : public TOrvikModuleInterface {
public:
    TOrvikTraversoTModuleInterface()
        : TOrvikModuleInterface(kOrvikTraversoT, "TraversoT", "OrvikTraversoTStandardMeasureDialog")
    {
    }
    const char* GetMeasureDialogModuleName(int32_t mode) override
    {
        return mode == kMeasureTransmission || mode == kMeasureTransmissionSpectrum ? "OrvikTraversoTMeasureDialog"
                                                                                     : dialog_;
    }
};

class TOrvikTraversoModuleInterface : public TOrvikModuleInterface {
public:
    TOrvikTraversoModuleInterface() : TOrvikModuleInterface(kOrvikTraverso, "Traverso", "OrvikTraversoMeasureDialog")
    {
    }
    TDevice* CreateDevice() override { return new (std::nothrow) TTraversoDevice(module_); }
};

} // namespace

void* OrvikMakeModuleInterface(const char* name)
{
    const std::string module = name != nullptr ? name : "";
    TDeviceModuleInterface* made = nullptr;
    if (module == kOrvikKVT)
        made = new (std::nothrow) TOrvikModuleInterface(kOrvikKVT, "KVT", "OrvikKVTMeasureDialog");
    else if (module == kOrvikOcello)
        made = new (std::nothrow) TOrvikModuleInterface(kOrvikOcello, "Ocello", "OrvikOcelloMeasureDialog");
    else if (module == kOrvikFalcora)
        made = new (std::nothrow) TOrvikFalcoraModuleInterface();
    else if (module == kOrvikTraverso)
        made = new (std::nothrow) TOrvikTraversoModuleInterface();
    else if (module == kOrvikTraversoT)
        made = new (std::nothrow) TOrvikTraversoTModuleInterface();
    else if (module == kOrvikTabloria)
        made = new (std::nothrow) TOrvikModuleInterface(kOrvikTabloria, "Tabloria", "OrvikTabloriaMeasureDialog");
    return made;
}
