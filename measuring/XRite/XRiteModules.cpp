// The module interfaces of the X-Rite instruments: each names its module, its
// display name and the measurement dialog of a mode, and makes the module's
// driver.
#include "measuring/XRite/XRiteModules.h"

#include "measuring/Devices/DriverModuleInterface.h"
#include "measuring/XRite/DTP92USBDevice.h"
#include "measuring/XRite/XRiteDTPDevice.h"
#include "measuring/XRite/XRiteDevice.h"

#include <new>
#include <string>

namespace {

using TXRiteModuleInterface = TDriverModuleInterface<TXRiteDevice>;

// A module whose driver is a class of its own.
template <class Device>
using TXRiteOwnModuleInterface = TDriverModuleInterface<Device>;

} // namespace

// Maps a registered module name to a new interface object that carries the names and creates the
// matching driver. Five modules share TXRiteDevice, which tells its models apart by the module
// name, while the 528/530, the Swatchbook and the USB DTP92 have driver classes of their own. Null
// comes back for an unknown name and also when the allocation fails.
void* XRiteMakeModuleInterface(const char* name)
{
    // A std::string must not be built from a null pointer, so null is replaced first.
    const std::string module = name != nullptr ? name : "";
    TDeviceModuleInterface* made = nullptr;
    if (module == kXRiteDTP500)
        made = new (std::nothrow)
            TXRiteOwnModuleInterface<TXRiteDTP500Device>(kXRiteDTP500, "X-Rite 528/530", "StandardMeasureDialog");
    else if (module == kXRiteDTP22)
        made = new (std::nothrow)
            TXRiteOwnModuleInterface<TXRiteDTP22Device>(kXRiteDTP22, "Digital Swatchbook", "StandardMeasureDialog");
    else if (module == kXRiteDTP938)
        made = new (std::nothrow) TXRiteModuleInterface(kXRiteDTP938, "X-Rite 938/939", "StandardMeasureDialog");
    else if (module == kXRiteDTP51)
        made = new (std::nothrow) TXRiteModuleInterface(kXRiteDTP51, "X-Rite DTP51", "DTP51MeasureDialog");
    else if (module == kXRiteDTP41)
        made = new (std::nothrow) TXRiteModuleInterface(kXRiteDTP41, "X-Rite DTP41", "DTP41MeasureDialog");
    else if (module == kXRiteDTP41T)
        made = new (std::nothrow) TXRiteModuleInterface(kXRiteDTP41T, "X-Rite DTP41 T", "DTP41TMeasureDialog");
    else if (module == kXRiteDTP92)
        made = new (std::nothrow)
            TXRiteModuleInterface(kXRiteDTP92, "X-Rite Monitor Optimizer Serial", "MoniMeasureDialog");
    else if (module == kXRiteDTP92USB)
        made = new (std::nothrow) TXRiteOwnModuleInterface<TDTP92USBDevice>(
            kXRiteDTP92USB, "X-Rite Monitor Optimizer USB", "MoniMeasureDialog");
    // The pointer passes through TDeviceModuleInterface* before it becomes void*, so a caller has
    // to cast it back to exactly that type.
    return made;
}
