/*
 * Keeps the instrument choice as four entries of the main preferences, fetched anew on each call,
 * so a change is seen by the next reader at once. The switch for the listed modules is the
 * exception: it is a variable of this file and ends with the program.
 */
#include "app/instruments/DeviceSettings.h"

#include "foundation/PropertyLists/PropertyList.h"
#include "ui/Windows/MainObj.h"

#include <algorithm>
#include <cstring>

namespace {

int32_t g_listedOnly = 0;

constexpr const char* kName = "DeviceName";
constexpr const char* kMode = "DeviceMode";
constexpr const char* kPort = "SerialPortSelection";
constexpr const char* kFound = "DeviceFound";

} // namespace

StatusCode DeviceGetSettings(char* name, size_t size, int32_t* mode, int32_t* port)
{
    if (name == nullptr || size == 0 || mode == nullptr || port == nullptr) return kStatusIllegalArgument;
    const PropertyList* prefs = UiMainPrefs();
    const char* stored = PListGetString(prefs, kName, "");
    if (stored == nullptr) stored = "";
    // One byte is kept for the NUL: a stored name of 120 bytes read into a buffer of 101 gives its
    // first 100.
    const size_t length = std::min(std::strlen(stored), size - 1);
    std::memcpy(name, stored, length);
    name[length] = '\0';
    *mode = PListGetInt(prefs, kMode, 3);
    *port = PListGetInt(prefs, kPort, 0);
    return kStatusOk;
}

StatusCode DeviceSetSettings(const char* name, int32_t mode, int32_t port, bool found)
{
    PropertyList* prefs = UiMainPrefs();
    if (prefs == nullptr) return kStatusIllegalArgument;
    // The writes stop at the first failure and nothing is rolled back: if the port fails, the new
    // name and mode stay and the found flag is not touched.
    StatusCode status = PListSetString(prefs, kName, name != nullptr ? name : "");
    if (status == kStatusOk) status = PListSetInt(prefs, kMode, mode);
    if (status == kStatusOk) status = PListSetInt(prefs, kPort, port);
    if (status == kStatusOk) status = PListSetBool(prefs, kFound, found);
    return status;
}

bool DeviceGetFound() { return PListGetBool(UiMainPrefs(), kFound, 0) != 0; }

void DeviceSetFound(bool found)
{
    if (PropertyList* prefs = UiMainPrefs()) PListSetBool(prefs, kFound, found);
}

void DeviceSetListedOnly(int32_t value, bool force)
{
    // The first non-zero value sticks: after 1, a call with 0 or 2 changes nothing unless forced.
    if (g_listedOnly == 0 || force) g_listedOnly = value;
}

int32_t DeviceGetListedOnly() { return g_listedOnly; }

int32_t AppIsInstrumentListRestricted(TMainObj* main) { return main != nullptr ? main->ReservedMainQuery() : 1; }
