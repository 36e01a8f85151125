// The program's side of the instrument library: libKeloMeasuring.so is
// opened from the program's folder and attached through its entry point, so
// the program starts and works without it.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstdint>

class ComponentManager;
class TKelObject;

// The interface version the program speaks.
inline constexpr int16_t kAppMeasuringLibVersion = 122;
// The library's file name in the program's folder.
inline constexpr const char* kMeasuringLibFile = "libKeloMeasuring.so";

// Opens the library (once) and calls its AttachMeasuringLib with the first
// object of the chain, the version and the component manager; its status
// (21512 or 21513 when it refuses the version). 20206 when the library
// cannot be opened, 20211 (logged) when it is refused as a plug-in module
// would be (a symbolic link, writable by others, owned by another user),
// 20005 when it lacks the entry point.
StatusCode AppAttachMeasuringLib(TKelObject* firstObject, int16_t version, ComponentManager* manager);
// The library file to open instead of the one in the program's folder (null:
// that one again); for tests.
void AppSetMeasuringLibPath(const char* path);

class TDevice;
class TDeviceModuleInterface;
using EnumDevicesCallback = void (*)(TDeviceModuleInterface* moduleInterface, void* user);
using DeviceProgressCallback = StatusCode (*)(void* user, int32_t progress);
using DevicePollCallback = StatusCode (*)(void* user);

// The library's entry points as the program calls them. Each answers 20005
// when the library is not loaded or lacks the entry point.
StatusCode AppEnumDevices(EnumDevicesCallback callback, void* user);
StatusCode AppFindDevice(int16_t port, TDeviceModuleInterface* moduleInterface, DeviceProgressCallback callback,
                         void* user);
StatusCode AppOpenDevice(TDeviceModuleInterface* moduleInterface, int32_t mode, int32_t port, TDevice** outDevice,
                         DevicePollCallback callback, void* user);
// "AUTO", "COM1".."COM8" for 0..8; null otherwise and without the library.
const char* AppGetPortName(int32_t number);
// The interface of an instrument module registered under "DeviceModules"
// (the caller releases it). A name registered under another category is
// not an instrument module: 20307 for it as for an unknown name.
StatusCode AppCreateDeviceModule(const char* name, TDeviceModuleInterface** out);
