// The exports through which a host lists instrument modules, searches an
// instrument, opens it and names the ports.
#include "measuring/Library/MeasuringExports.h"

#include "foundation/Objects/ComponentManager.h"
#include "measuring/Library/EntryGuard.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The names registered exactly under "DeviceModules": entries without a
// category are no instrument modules, whatever the manager counts them as.
std::vector<std::string> DeviceModuleNames()
{
    std::vector<std::string> names;
    ComponentForEach(
        kDeviceModulesCategory,
        [](void* user, const char* name, const char*) -> int32_t {
            static_cast<std::vector<std::string>*>(user)->emplace_back(name);
            return 0;
        },
        &names);
    return names;
}

// The module interface of an instrument module by name; null for unknown
// names and for components of any other category, whose objects are of
// another type.
TDeviceModuleInterface* CreateDeviceModule(const char* name)
{
    for (const std::string& known : DeviceModuleNames())
        if (known == name) return static_cast<TDeviceModuleInterface*>(ComponentCreate(name));
    return nullptr;
}

} // namespace

StatusCode EnumDevices(EnumDevicesCallback callback, void* user)
{
    if (callback == nullptr) return kStatusIllegalArgument;
    return GuardEntry([&]() -> StatusCode {
        for (const std::string& name : DeviceModuleNames())
            callback(static_cast<TDeviceModuleInterface*>(ComponentCreate(name.c_str())), user);
        return kStatusOk;
    });
}

StatusCode FindDevice(int16_t port, TDeviceModuleInterface* moduleInterface, DeviceProgressCallback callback,
                      void* user)
{
    if (moduleInterface == nullptr) return kStatusDeviceNotFound;
    return GuardEntry([&]() -> StatusCode {
        TDevice* device = moduleInterface->CreateDevice();
        if (device == nullptr) return kStatusDeviceNotFound;
        const StatusCode status = device->Find(port, callback, user, 0.0f, 1.0f);
        device->Release();
        return status;
    });
}

StatusCode OpenDevice(TDeviceModuleInterface* moduleInterface, int32_t mode, int32_t value, TDevice** outDevice,
                      DevicePollCallback callback, void* user)
{
    if (outDevice != nullptr) *outDevice = nullptr;
    if (moduleInterface == nullptr) return kStatusIllegalArgument;
    TDevice* device = nullptr;
    const StatusCode result = GuardEntry([&]() -> StatusCode {
        device = moduleInterface->CreateDevice();
        if (device == nullptr) return kStatusDeviceNotFound;
        const StatusCode checked = device->CheckMode(mode);
        if (checked != kStatusOk) return checked == kStatusCancelled ? kStatusCancelled : kStatusInstrumentNotFound;
        StatusCode status = device->SetCallback(callback, user);
        if (status == kStatusOk) status = device->Open(mode, value);
        if (status == kStatusOk) status = device->SetCallback(nullptr, nullptr);
        if (status == kStatusOk || status == kStatusCalibrationFailed || status == kStatusCancelled) return status;
        return kStatusInstrumentNotFound;
    });
    if (result != kStatusOk) {
        if (device != nullptr) device->Release();
        return result;
    }
    if (outDevice != nullptr) *outDevice = device;
    else {
        device->Close();
        device->Release();
    }
    return kStatusOk;
}

StatusCode NewDevice(const char* moduleName, TDevice** outDevice)
{
    if (outDevice == nullptr) return kStatusIllegalArgument;
    *outDevice = nullptr;
    if (moduleName == nullptr) return kStatusOk;
    return GuardEntry([&]() -> StatusCode {
        TDeviceModuleInterface* module = CreateDeviceModule(moduleName);
        if (module != nullptr) {
            *outDevice = module->CreateDevice();
            module->Release();
        }
        return kStatusOk;
    });
}

const char* KelGetPortName(int32_t number)
{
    static const char* const kNames[] = {"AUTO", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"};
    if (number < 0 || number >= static_cast<int32_t>(sizeof kNames / sizeof kNames[0])) return nullptr;
    return kNames[number];
}
