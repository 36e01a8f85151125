// The display profile lookup over the platform services and the settings
// store.
#include "ui/Windows/DisplayProfile.h"

#include "foundation/System/PlatformServices.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Settings/SettingsStore.h"
#include "ui/Windows/Screens.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr StatusCode kStatusNoScreen = 21201;

// Copies a name with its NUL when it fits the lookup's buffers.
StatusCode CopyName(const std::string& name, char* buffer)
{
    // A name of 1023 bytes just fits with its NUL; one of 1024 is refused and the buffer stays
    // unchanged.
    if (name.size() >= kDisplayProfileNameSize) return kStatusBufferTooSmall;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return kStatusOk;
}

} // namespace

StatusCode GetScreenIcmProfile(char* buffer, UiDC context)
{
    if (buffer == nullptr) return kStatusIllegalArgument;
    int32_t screen = -1;
    if (context != nullptr) {
        screen = GfxScreenOfDC(context);
        // A negative screen must stop here, because -1 passed on would ask for the main display
        // instead.
        if (screen < 0) return kStatusNoScreen;
    }
    std::string path;
    const StatusCode status = Platform().DisplayProfile(screen, &path);
    if (status != kStatusOk) return status;
    // An empty path counts as a failure, so that GetDisplayProfileName goes on to the user's
    // setting.
    if (path.empty()) return kStatusFileNotFound;
    return CopyName(path, buffer);
}

StatusCode ReadMonitorProfileSetting(char* buffer)
{
    if (buffer == nullptr) return kStatusIllegalArgument;
    PropertyList* list = PListCreate();
    if (list == nullptr) return kStatusOutOfMemory;
    StatusCode status = RegLoadPList(list, RegKey{kRegCurrentUser, "Software\\Kelo\\Common"}, nullptr);
    if (status == kStatusOk) {
        const char* value = PListGetString(list, "Monitor Profile", nullptr);
        if (value == nullptr || value[0] == '\0')
            status = -ENOENT;
        else
            status = CopyName(value, buffer);
    }
    PListFree(list, true);
    return status;
}

StatusCode ReadAdobeMonitorProfile(char* buffer)
{
    if (buffer == nullptr) return kStatusIllegalArgument;
    return -ENOENT;
}

StatusCode GetDisplayProfileName(char* buffer, int32_t screen)
{
    if (buffer == nullptr) return kStatusIllegalArgument;
    const TLvMultiScreenHandler handler;
    UiDC context = nullptr;
    if (screen != -1) context = handler.CreateScreenDC(handler.FindScreen(screen));
    // The && chain stops at the first lookup that succeeds. The lookups write the buffer only on
    // success, so a failed one leaves nothing behind, and the default name is copied when all
    // three fail; its sizeof, 19, includes the NUL.
    if (GetScreenIcmProfile(buffer, context) != kStatusOk && ReadMonitorProfileSetting(buffer) != kStatusOk &&
        ReadAdobeMonitorProfile(buffer) != kStatusOk)
        std::memcpy(buffer, kDefaultDisplayProfileName, sizeof kDefaultDisplayProfileName);
    // The context was created above for this lookup alone, so it is deleted here, after its last
    // use; for screen -1 none was made.
    if (context != nullptr) GfxDeleteDC(context);
    return kStatusOk;
}
