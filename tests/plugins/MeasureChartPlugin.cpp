// A plug-in module that measures the front colour document as a chart: its
// object enables and handles Filter > "Measure..." (command 1025) while the
// front window is a colour document, opens the instrument the program's
// preferences name ("DeviceName", "DeviceMode", "SerialPortSelection"),
// and runs the instrument library's DoMeasureChart with the document's set as
// reference and a clone of it as the chart. The chart is saved to the path in
// VANTARIS_TEST_MEASURED_CHART with the document's device values beside the
// readings, and "measure: <status>" goes to stderr.
#include "colordata/DataSet/DataSet.h"
#include "colordata/Documents/ColorDocument.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "foundation/Objects/ComponentManager.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Objects/TypeNames.h"
#include "foundation/Plugins/PluginLoader.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "measuring/KeloMeasuring.h"
#include "ui/Displays/ColorDialogs.h"
#include "ui/Windows/MainObj.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>

namespace {

constexpr int16_t kMeasureCommand = 1025;
constexpr const char* kLibraryName = "libKeloMeasuring.so";
// A chart is being measured.
bool g_measuring = false;

// The program's object of the given type that the target stands for.
template <class Type>
Type* HostObjectOf(const void* target, const TKelObject* self)
{
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        if (object == self || object->IsMarkedForDeletion()) continue;
        if (target != nullptr && !object->IsTarget(target)) continue;
        if (TypeDerivesFromNamed(typeid(*object), typeid(Type).name())) return static_cast<Type*>(object);
    }
    return nullptr;
}

// The colour document whose window is the target.
THandleColor* DocumentOf(const void* target, const TKelObject* self)
{
    if (target == nullptr) return nullptr;
    TBasicColorDlg* window = HostObjectOf<TBasicColorDlg>(target, self);
    return window != nullptr ? window->GetDocument() : nullptr;
}

// The data set of the colour document whose window is the target.
ColorDataSet* DocumentSetOf(const void* target, const TKelObject* self)
{
    THandleColor* document = DocumentOf(target, self);
    return document != nullptr ? document->GetDataSet() : nullptr;
}

// The device values of the document's patches: its own set when its colours
// are device values (a display chart's RGB), else the device values beside
// its colours; null when it has none.
const ColorDataSet* DeviceValuesOf(THandleColor* document)
{
    if (document == nullptr) return nullptr;
    if (const ColorDataSet* second = document->GetSecondDataSet()) return second;
    const ColorDataSet* set = document->GetDataSet();
    return set != nullptr && !DocumentHasDeviceCompanion(set) ? set : nullptr;
}

struct DeviceChoice {
    std::string name;
    int32_t mode = kMeasureReflectanceSpectrum;
    int32_t port = 0;
};

DeviceChoice ChosenDevice(const TKelObject* self)
{
    DeviceChoice choice;
    const TMainObj* main = HostObjectOf<TMainObj>(nullptr, self);
    const PropertyList* prefs = main != nullptr ? main->GetPrefs() : nullptr;
    if (prefs == nullptr) return choice;
    const char* name = PListGetString(prefs, "DeviceName", "");
    choice.name = name != nullptr ? name : "";
    choice.mode = PListGetInt(prefs, "DeviceMode", kMeasureReflectanceSpectrum);
    choice.port = PListGetInt(prefs, "SerialPortSelection", 0);
    return choice;
}

StatusCode MeasureChart(ColorDataSet* reference, const ColorDataSet* device, UiWindow owner, const TKelObject* self)
{
    void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return kStatusFileNotFound;
    const auto measure = reinterpret_cast<DoMeasureChartProc>(dlsym(library, kDoMeasureChartName));
    dlclose(library);
    if (measure == nullptr) return kStatusNotDefined;

    const DeviceChoice choice = ChosenDevice(self);
    auto* module = static_cast<TDeviceModuleInterface*>(ComponentCreate(choice.name.c_str()));
    if (module == nullptr) return kStatusDeviceNotFound;
    ColorDataSet* chart = DataSetClone(reference);
    if (chart == nullptr) {
        module->Release();
        return kStatusOutOfMemory;
    }
    const StatusCode status = measure(module, choice.mode, choice.port, nullptr, reference, chart, nullptr, owner);
    module->Release();
    // The measuring window turns the chart into readings in place: the
    // device values each reading was made of go beside them, or a display
    // or printer could not be characterised from the result.
    const char* path = std::getenv("VANTARIS_TEST_MEASURED_CHART");
    StatusCode saved = kStatusOk;
    if (path != nullptr && path[0] != '\0') saved = DataSetSaveFile(chart, device, path);
    DataSetFree(chart);
    return status != kStatusOk ? status : saved;
}

// The object keeps itself last in the chain, so that every window's own
// object answers for its window before it does (lookups by window take the
// first object that accepts the window). Asked while others follow it, it
// hands over to a successor at the end and leaves with the next purge; the
// walk that asked goes on to the successor.
class MeasureChartCommand : public TKelObject {
public:
    bool IsTarget(const void* target) override
    {
        // The chain finds an object by its own address.
        if (TKelObject::IsTarget(target)) return true;
        if (IsMarkedForDeletion()) return false;
        // The measurement dialog's own windows are no business of it.
        if (g_measuring) return false;
        if (DocumentSetOf(target, this) == nullptr) return false;
        if (GetNext() != nullptr) {
            new MeasureChartCommand;
            MarkForDeletion();
            return false;
        }
        return true;
    }
    bool IsCommandEnabled(TKelEvent* event) override
    {
        return event != nullptr && event->target != nullptr && event->GetCommandCode() == kMeasureCommand;
    }
    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override
    {
        if (event == nullptr || event->target == nullptr || commandCode != kMeasureCommand) return kStatusOk;
        THandleColor* document = DocumentOf(event->target, this);
        ColorDataSet* reference = document != nullptr ? document->GetDataSet() : nullptr;
        if (reference == nullptr) return kStatusOk;
        const auto owner = static_cast<UiWindow>(const_cast<void*>(event->target));
        g_measuring = true;
        const StatusCode status = MeasureChart(reference, DeviceValuesOf(document), owner, this);
        g_measuring = false;
        std::fprintf(stderr, "measure: %d\n", static_cast<int>(status));
        std::fflush(stderr);
        return kStatusHandled;
    }
};

} // namespace

StatusCode KelAttachLibrary(TKelObject* firstObject, ComponentManager* manager, const char*)
{
    ComponentSetManager(manager);
    KelSetFirstObject(firstObject);
    // The chain owns it from here on.
    new MeasureChartCommand;
    return kStatusOk;
}
