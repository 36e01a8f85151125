// The instrument modules of the Orvik group.
#pragma once

// The component factory of every Orvik instrument module: the module
// interface (a TDeviceModuleInterface) of the registered name, null for a
// name that is none of them.
void* OrvikMakeModuleInterface(const char* name);
