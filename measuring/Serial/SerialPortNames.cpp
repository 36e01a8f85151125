// Where COMn lives on this machine: the machine settings key
// "Software\Kelo\KeloMeasuring\Ports" maps "COM1".."COM8" to device paths;
// unset values fall back to the first eight standard serial ports.
#include "measuring/Serial/SerialPort.h"

#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Settings/SettingsStore.h"

#include <memory>

std::string SerialPortPath(int16_t portNumber)
{
    const std::string key = "COM" + std::to_string(portNumber);
    const std::string fallback = "/dev/ttyS" + std::to_string(portNumber - 1);
    std::unique_ptr<PropertyList, void (*)(PropertyList*)> list(PListCreate(),
                                                                [](PropertyList* l) { PListFree(l, true); });
    if (list == nullptr) return fallback;
    PrefsLoadMachine(list.get(), "KeloMeasuring", "Ports");
    return PListGetString(list.get(), key.c_str(), fallback.c_str());
}
