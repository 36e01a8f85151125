// Attaching the library to a host: adopt the host's component manager and
// object chain, take the resource folder and the language of the host's user,
// register the modules, set the library's GUI defaults and let the program's
// main window own the library's dialogs. Only the interface version 122 is
// accepted from AttachMeasuringLib; the plug-in form has no version.
#include "measuring/Library/MeasuringExports.h"

#include "colordata/Curves/GradationCurve.h"
#include "foundation/Objects/ComponentManager.h"
#include "foundation/Resources/Languages.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Objects/TypeNames.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Resources/Resources.h"
#include "icc/Transforms/IccDataSetTransfer.h"
#include "icc/Profile/IccMeasurementData.h"
#include "imageio/ImageDocumentServices.h"
#include "measuring/Library/EntryGuard.h"
#include "measuring/Dialogs/MeasureDialog.h"
#include "measuring/Library/HostUi.h"
#include "ui/Files/DocumentFileDialog.h"
#include "ui/Dialogs/GuiSettings.h"
#include "ui/Windows/MainObj.h"
#include "ui/Windows/NonInteractive.h"
#include "ui/Windows/UiWindows.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>

namespace {

TKelObject* g_hostMainObject = nullptr;

// The host main object, looked up once and kept.
void AdoptHostMainObject()
{
    if (g_hostMainObject == nullptr) g_hostMainObject = KelFindNextObject(KelIsMainObject, nullptr);
}

// The language the host's user chose.
std::string HostLanguage()
{
    // KelIsMainObject vouched for the type, and both sides build it from the
    // same declaration.
    const auto* main = static_cast<const TMainObj*>(g_hostMainObject);
    const PropertyList* prefs = main != nullptr ? main->GetPrefs() : nullptr;
    const char* language = prefs != nullptr ? PListGetString(prefs, "Language", "English") : nullptr;
    return language != nullptr ? language : "English";
}

void SetGuiDefaults()
{
    GuiSettingsSetColor("PlattenBackground", 224, 224, 224);
}

// The library carries its own copies of the lower layers, so it installs
// into them every hook that those layers leave to a higher one, as the
// program's main() does into its own.
void MeasuringInstallHooks()
{
    GradationInstallBlackCurveOps();
    IccInstallDataSetProfileReader();
    IccInstallDataSetMatchRunner();
    ImageInstallDocumentImageOps();
    UiInstallDocumentFileDialog();
}

// VANTARIS_MEASURE_PRESS names items of a measurement dialog, separated by
// commas, that a non-interactive run presses in turn as the dialog opens (a
// table's Start, or Setup before it): the buttons a user must click before
// the instrument can take over.
void PressListedItems(TDialog* dialog)
{
    const char* list = std::getenv("VANTARIS_MEASURE_PRESS");
    if (list == nullptr) return;
    for (const char* at = list; *at != '\0' && dialog->IsOpen();) {
        char* end = nullptr;
        const long item = std::strtol(at, &end, 10);
        if (end == at) break;
        if (item > 0 && item <= INT16_MAX) dialog->ItemHit(nullptr, static_cast<int16_t>(item));
        at = *end == ',' ? end + 1 : end;
    }
}

// In a non-interactive run the library's prompts and file dialogs take the
// program's answers; its measurement dialogs still run (they end by
// themselves after the last patch), every other modal dialog is answered.
void MeasuringInstallNonInteractiveAnswers()
{
    if (!UiIsNonInteractive()) return;
    UiSetMessageBoxHook(UiNonInteractiveMessageBox);
    UiSetFileDialogHook(UiNonInteractiveFileDialog);
    UiSetRunModalHook([](TDialog* dialog) -> int32_t {
        if (dynamic_cast<TMeasureDialog*>(dialog) == nullptr) return UiNonInteractiveModalAnswer(dialog);
        PressListedItems(dialog);
        return kUiRunModalAsUsual;
    });
}

} // namespace

bool KelIsMainObject(TKelObject* object)
{
    return object != nullptr && TypeDerivesFromNamed(typeid(*object), typeid(TMainObj).name());
}

TKelObject* MeasuringHostMainObject()
{
    return g_hostMainObject;
}

StatusCode GuiSettingsSetColor(const char* key, int32_t red, int32_t green, int32_t blue)
{
    if (key == nullptr) return kStatusIllegalArgument;
    PropertyList* tree = GuiSettingsTree();
    if (tree == nullptr) {
        tree = PListCreate();
        if (tree == nullptr) return kStatusOutOfMemory;
        GuiSettingsSetTree(tree);
    }
    char text[48];
    std::snprintf(text, sizeof text, "%d %d %d", static_cast<int>(red), static_cast<int>(green),
                  static_cast<int>(blue));
    return PListSetString(tree, key, text);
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
            MeasuringInstallNonInteractiveAnswers();
            AdoptHostMainObject();
            ResSetFolder("Resources");
            LangLoad(HostLanguage().c_str());
            RegisterMeasuringModules();
            SetGuiDefaults();
        }
        // The program's main window owns the library's dialogs and prompts.
        if (UiWindow mainWindow = UiFindProgramMainWindow()) MeasureUiSetOwnerWindow(mainWindow);
        return status;
    });
}

StatusCode KelAttachLibrary(TKelObject* firstObject, ComponentManager* manager, const char* resourceFolder)
{
    return GuardEntry([&]() -> StatusCode {
        ComponentSetManager(manager);
        MeasuringInstallHooks();
        MeasuringInstallNonInteractiveAnswers();
        RegisterMeasuringModules();
        ResSetFolder(resourceFolder);
        KelSetFirstObject(firstObject);
        AdoptHostMainObject();
        LangLoad(HostLanguage().c_str());
        return GuiSettingsSetColor("PlattenBackground", 224, 224, 224);
    });
}
