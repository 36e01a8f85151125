// The instrument modules of the X-Rite group.
#pragma once

// The component factory of every X-Rite instrument module: the module
// interface (a TDeviceModuleInterface) of the registered name, null for a
// name that is none of them.
void* XRiteMakeModuleInterface(const char* name);
