// The process-wide screen list and the screen handlers.
#include "ui/Windows/Screens.h"

#include "foundation/System/PlatformServices.h"
#include "foundation/System/SysMonitors.h"
#include "ui/Windows/MainObj.h"

#include <memory>

namespace {

// Null until the first handler is made and again after ResetScreenList; the queries read it
// through Screens() and never fill it themselves.
std::unique_ptr<std::vector<ScreenRecord>> g_screens;
// The services the list was read from. Services installed since (the
// program's own at start, over the headless default) have screens of their
// own: the list read before them would place windows on screens that are not
// there.
const PlatformServices* g_screensOf = nullptr;

bool AddScreen(SysMonitorHandle monitor, void* data)
{
    auto* screens = static_cast<std::vector<ScreenRecord>*>(data);
    PlatformMonitor info;
    // A screen whose information cannot be had ends the listing.
    if (SysGetMonitorInfo(monitor, &info) == 0) return false;
    if (screens->size() == screens->capacity()) screens->reserve(screens->size() + 5);
    ScreenRecord record;
    // GfxRect lists top, left, bottom, right, and its fields are 16 bits wide, hence the casts.
    record.rect = GfxRect{static_cast<int16_t>(info.top), static_cast<int16_t>(info.left),
                          static_cast<int16_t>(info.bottom), static_cast<int16_t>(info.right)};
    // Taken before the push, so the number equals the position the record gets: the first screen
    // is 0.
    record.number = static_cast<int32_t>(screens->size());
    record.primary = info.primary;
    record.deviceName = TString(info.name.c_str());
    screens->push_back(std::move(record));
    return true;
}

} // namespace

TMultiScreenHandler::TMultiScreenHandler()
{
    // Services are compared by address. Listing again replaces the vector, so a reference got from
    // Screens() must not be kept across the making of another handler.
    if (g_screens == nullptr || g_screensOf != &Platform()) {
        g_screens = std::make_unique<std::vector<ScreenRecord>>();
        g_screensOf = &Platform();
        SysEnumDisplayMonitors(AddScreen, g_screens.get());
    }
}

const std::vector<ScreenRecord>& TMultiScreenHandler::Screens()
{
    // Static, so that the reference returned without a list stays valid.
    static const std::vector<ScreenRecord> empty;
    return g_screens != nullptr ? *g_screens : empty;
}

void TMultiScreenHandler::ResetScreenList() { g_screens.reset(); }

int32_t TMultiScreenHandler::FindScreen(int32_t number) const
{
    const auto& screens = Screens();
    for (size_t i = 0; i < screens.size(); ++i)
        if (screens[i].number == number) return static_cast<int32_t>(i);
    // 0 is also the position of the first screen, so a caller cannot tell a missing number from
    // that screen.
    return 0;
}

int32_t TMultiScreenHandler::GetScreenNumber(int32_t position) const
{
    const auto& screens = Screens();
    if (position < 0 || position >= static_cast<int32_t>(screens.size())) return 0;
    return screens[static_cast<size_t>(position)].number;
}

int32_t TMultiScreenHandler::FindScreenByName(const char* deviceName) const
{
    if (deviceName == nullptr) return 0;
    const auto& screens = Screens();
    for (size_t i = 0; i < screens.size(); ++i)
        if (std::string(screens[i].deviceName.c_str()) == deviceName) return static_cast<int32_t>(i);
    return 0;
}

int32_t TMultiScreenHandler::GetWindowScreen(UiWindow window) const
{
    if (window == nullptr) return 0;
    // With the nearest-monitor default, a window lying outside every screen still gets the closest
    // one.
    const SysMonitorHandle monitor = SysMonitorFromWindow(window, kSysMonitorDefaultToNearest);
    PlatformMonitor info;
    if (monitor == 0 || SysGetMonitorInfo(monitor, &info) == 0) return 0;
    // The records keep no monitor handle, so the device name links the monitor to the list; a name
    // not listed ends at the first screen.
    return GetScreenNumber(FindScreenByName(info.name.c_str()));
}

int32_t TMultiScreenHandler::GetScreenCount() const { return static_cast<int32_t>(Screens().size()); }

bool TMultiScreenHandler::GetScreenRect(int32_t position, GfxRect* out) const
{
    const auto& screens = Screens();
    if (out == nullptr || position < 0 || position >= static_cast<int32_t>(screens.size())) return false;
    *out = screens[static_cast<size_t>(position)].rect;
    return true;
}

TLvMultiScreenHandler::TLvMultiScreenHandler()
{
    PropertyList* prefs = UiMainPrefs();
    chosenScreen_ = PListGetInt(prefs, "CurrentScreen", 0);
    // The base constructor has already filled the list, so the count is valid here. With two
    // screens a saved 2 is out of range: it becomes 0 and is written back to the preferences.
    if (chosenScreen_ < 0 || chosenScreen_ >= GetScreenCount()) {
        chosenScreen_ = 0;
        if (prefs != nullptr) PListSetInt(prefs, "CurrentScreen", 0);
    }
}
