// Fixed tables of the device framework.
#include "measuring/Devices/DeviceTables.h"

// Names match only as a whole: the entry DeviceLvDisplay does not cover its LCD and CRT forms,
// which is why they have rows too.
const char* const kListedModuleNames[] = {
    "DeviceOrvikKVT",
    "DeviceOrvikOcello",
    "DeviceOrvikFalcora",
    "DeviceOrvikTraverso",
    "DeviceOrvikTraversoT",
    "DeviceOrvikTabloria",
    "DeviceBrightelColorimeter",
    "DeviceVisoraQP4",
    "DeviceChroma4",
    "DeviceDotrel",
    "DeviceLvDisplay",
    "DeviceLvDisplayLCD",
    "DeviceLvDisplayCRT",
    "DeviceStripola",
    "DeviceVD2000",
};
// Derived from the array, so a new row needs no second edit.
const size_t kListedModuleNameCount = sizeof kListedModuleNames / sizeof kListedModuleNames[0];

const char kEmissionConditionsText[] = "\"Illumination=Emission\tObserverAngle=2\xB0\tFilter=None\"";
const char kUnknownConditionsText[] =
    "\"Illumination=Unknown\tObserverAngle=2\xB0\tWhiteBase=Abs\tFilter=None\"";
