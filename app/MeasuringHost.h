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
// cannot be opened, 20005 when it lacks the entry point.
StatusCode AppAttachMeasuringLib(TKelObject* firstObject, int16_t version, ComponentManager* manager);
// The library file to open instead of the one in the program's folder (null:
// that one again); for tests.
void AppSetMeasuringLibPath(const char* path);
