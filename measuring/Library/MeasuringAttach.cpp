// Attaching the library to a host: adopt the host's component manager and
// object chain, take the resource folder and language, register the modules
// and set the library's GUI defaults. Only the interface version 122 is
// accepted from AttachMeasuringLib; the plug-in form has no version.
#include "measuring/Library/MeasuringExports.h"

#include "foundation/ComponentManager.h"
#include "foundation/Languages.h"
#include "foundation/ObjectChain.h"
#include "foundation/PropertyList.h"
#include "foundation/Resources.h"
#include "icc/IccDataSetTransfer.h"
#include "icc/IccMeasurementData.h"
#include "measuring/Library/EntryGuard.h"

#include <cstdio>

namespace {

TKelObject* g_hostMainObject = nullptr;
PropertyList* g_guiSettings = nullptr;

// The host main object, looked up once and kept, and the language of its
// preferences.
void AdoptHostMainObject()
{
    if (g_hostMainObject == nullptr) g_hostMainObject = KelFindNextObject(KelIsMainObject, nullptr);
}

// The language the host's user chose; English while the host's main object
// cannot be recognised across the library boundary.
const char* HostLanguage()
{
    return "English";
}

void SetGuiDefaults()
{
    GuiSettingsSetColor("PlattenBackground", 224, 224, 224);
}

} // namespace

void MeasuringInstallHooks()
{
    IccInstallDataSetProfileReader();
    IccInstallDataSetMatchRunner();
}

bool KelIsMainObject(TKelObject* /*object*/)
{
    // The host's main object type is not yet known to the library, and a
    // run-time type check cannot match a type of another deliverable.
    return false;
}

TKelObject* MeasuringHostMainObject()
{
    return g_hostMainObject;
}

StatusCode GuiSettingsSetColor(const char* key, int32_t red, int32_t green, int32_t blue)
{
    if (key == nullptr) return kStatusIllegalArgument;
    if (g_guiSettings == nullptr) {
        g_guiSettings = PListCreate();
        if (g_guiSettings == nullptr) return kStatusOutOfMemory;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%d %d %d", static_cast<int>(red), static_cast<int>(green),
                  static_cast<int>(blue));
    return PListSetString(g_guiSettings, key, text);
}

const char* GuiSettingsGetText(const char* key)
{
    return g_guiSettings != nullptr && key != nullptr ? PListGetString(g_guiSettings, key, nullptr) : nullptr;
}

StatusCode AttachMeasuringLib(TKelObject* firstObject, int16_t version, ComponentManager* manager)
{
    return GuardEntry([&]() -> StatusCode {
        StatusCode status = kStatusOk;
        if (version > kMeasuringLibVersion) {
            status = kStatusLibraryTooOld;
        } else if (version < kMeasuringLibVersion) {
            status = kStatusLibraryTooNew;
        } else {
            ComponentSetManager(manager);
            KelSetFirstObject(firstObject);
            MeasuringInstallHooks();
            AdoptHostMainObject();
            ResSetFolder("Resources");
            LangLoad(HostLanguage());
            RegisterMeasuringModules();
            SetGuiDefaults();
        }
        // The default owner window would be the calling thread's main window;
        // headless, there is none, so the owner stays as it is.
        return status;
    });
}

StatusCode KelAttachLibrary(TKelObject* firstObject, ComponentManager* manager, const char* resourceFolder)
{
    return GuardEntry([&]() -> StatusCode {
        ComponentSetManager(manager);
        MeasuringInstallHooks();
        RegisterMeasuringModules();
        ResSetFolder(resourceFolder);
        KelSetFirstObject(firstObject);
        AdoptHostMainObject();
        LangLoad(HostLanguage());
        return GuiSettingsSetColor("PlattenBackground", 224, 224, 224);
    });
}
