// The Mac/Windows character translation tables, indexed by byte - 32.
#pragma once

extern const unsigned char kMacToWindowsTable[224];
extern const unsigned char kWindowsToMacTable[224];
