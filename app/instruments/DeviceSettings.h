// The chosen measuring instrument, kept in the user preferences: its module
// name, measuring mode, serial port and whether the last search found it;
// and the program-wide switch that limits the instrument list to the
// library's listed modules.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstddef>
#include <cstdint>

// The name (cut to size - 1 bytes), mode (3 when missing) and port (0, AUTO,
// when missing). 20003 for a missing buffer or output.
StatusCode DeviceGetSettings(char* name, size_t size, int32_t* mode, int32_t* port);
StatusCode DeviceSetSettings(const char* name, int32_t mode, int32_t port, bool found);
bool DeviceGetFound();
void DeviceSetFound(bool found);

// Sets the switch when it is still 0 or when forced.
void DeviceSetListedOnly(int32_t value, bool force);
int32_t DeviceGetListedOnly();

class TMainObj;
// Whether the application object restricts the instrument list to the
// listed modules: its reserved query answers exactly that (1 unless an
// application overrides it).
int32_t AppIsInstrumentListRestricted(TMainObj* main);
