// The exports through which a host lists instrument modules, searches an
// instrument, opens it and names the ports.
#include "measuring/Library/MeasuringExports.h"

#include "foundation/Objects/ComponentManager.h"
#include "colordata/DataSet/DataSet.h"
#include "measuring/Dialogs/MeasureDialog.h"
#include "measuring/Library/EntryGuard.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The names registered exactly under a category: entries without one are no
// modules of it, whatever the manager counts them as.
std::vector<std::string> ModuleNames(const char* category)
{
    // The names are gathered first and the components created afterwards by the callers, so
    // nothing is created from inside the manager's walk.
    std::vector<std::string> names;
    ComponentForEach(
        category,
        [](void* user, const char* name, const char*) -> int32_t {
            // The user pointer is the address of names, handed in as the last argument below. Each
            // name is copied into a string of its own, so the list does not depend on the
            // manager's text.
            static_cast<std::vector<std::string>*>(user)->emplace_back(name);
            return 0;
        },
        &names);
    return names;
}

std::vector<std::string> DeviceModuleNames()
{
    return ModuleNames(kDeviceModulesCategory);
}

// The module interface of an instrument module by name; null for unknown
// names and for components of any other category, whose objects are of
// another type.
TDeviceModuleInterface* CreateDeviceModule(const char* name)
{
    // ComponentCreate gets only the name and answers an untyped pointer, so this comparison is
    // what ties the cast to the category. "MeasureDialog", for example, matches no device module
    // and gives null. The name must not be null, as it is compared with a std::string; NewDevice
    // tests that first.
    for (const std::string& known : DeviceModuleNames())
        if (known == name) return static_cast<TDeviceModuleInterface*>(ComponentCreate(name));
    return nullptr;
}

// A measurement-dialog module by name; null for unknown names and for
// components of other categories, which are no dialog modules.
TDeviceModuleMeasureDialogInterface* CreateDialogModule(const char* name)
{
    // The same lookup over the dialog category: the match must be exact, including upper and lower
    // case. NewMeasureDialog has already turned a null name away.
    for (const std::string& known : ModuleNames(kDeviceMeasureDialogModulesCategory))
        if (known == name) return static_cast<TDeviceModuleMeasureDialogInterface*>(ComponentCreate(name));
    return nullptr;
}

} // namespace

// Makes a new module interface for each registered instrument module and hands it to the callback.
// Nothing is released here, so the object is left with the callback.
StatusCode EnumDevices(EnumDevicesCallback callback, void* user)
{
    if (callback == nullptr) return kStatusIllegalArgument;
    return GuardEntry([&]() -> StatusCode {
        for (const std::string& name : DeviceModuleNames())
            callback(static_cast<TDeviceModuleInterface*>(ComponentCreate(name.c_str())), user);
        return kStatusOk;
    });
}

// Searches with a device made only for this call. The module interface stays with the caller and
// is not released.
StatusCode FindDevice(int16_t port, TDeviceModuleInterface* moduleInterface, DeviceProgressCallback callback,
                      void* user)
{
    if (moduleInterface == nullptr) return kStatusDeviceNotFound;
    return GuardEntry([&]() -> StatusCode {
        TDevice* device = moduleInterface->CreateDevice();
        if (device == nullptr) return kStatusDeviceNotFound;
        const StatusCode status = device->Find(port, callback, user, 0.0f, 1.0f);
        // The status is kept in a variable first, so the temporary device is given back whether or
        // not the search succeeded.
        device->Release();
        return status;
    });
}

// Creates a device, checks the mode, and opens it with the poll callback installed. The caller
// owns what arrives in outDevice and has to close and release it.
StatusCode OpenDevice(TDeviceModuleInterface* moduleInterface, int32_t mode, int32_t value, TDevice** outDevice,
                      DevicePollCallback callback, void* user)
{
    // Cleared before the first return, so a failed call leaves null. DoMeasureChart relies on this
    // when it decides what to clean up.
    if (outDevice != nullptr) *outDevice = nullptr;
    if (moduleInterface == nullptr) return kStatusIllegalArgument;
    // Declared outside the guarded block, so that the clean-up below can still release a device
    // whose opening failed.
    TDevice* device = nullptr;
    const StatusCode result = GuardEntry([&]() -> StatusCode {
        device = moduleInterface->CreateDevice();
        if (device == nullptr) return kStatusDeviceNotFound;
        const StatusCode checked = device->CheckMode(mode);
        // A refused mode is answered as a missing instrument: kStatusIllegalMeasureMode from the
        // driver's CheckMode becomes kStatusInstrumentNotFound. Only a cancel keeps its own
        // status.
        if (checked != kStatusOk) return checked == kStatusCancelled ? kStatusCancelled : kStatusInstrumentNotFound;
        StatusCode status = device->SetCallback(callback, user);
        if (status == kStatusOk) status = device->Open(mode, value);
        // The callback serves the opening only. It is taken out again on success, so the opened
        // device keeps no pointer to the caller's user data.
        if (status == kStatusOk) status = device->SetCallback(nullptr, nullptr);
        // These results mean something to the caller and pass unchanged; others, such as
        // kStatusCommunication, become kStatusInstrumentNotFound.
        if (status == kStatusOk || status == kStatusCalibrationFailed || status == kStatusCancelled) return status;
        return kStatusInstrumentNotFound;
    });
    if (result != kStatusOk) {
        if (device != nullptr) device->Release();
        return result;
    }
    // Without an outDevice the call only tests whether the instrument opens, so the device is
    // closed and released at once.
    if (outDevice != nullptr) *outDevice = device;
    else {
        device->Close();
        device->Release();
    }
    return kStatusOk;
}

// A null or unknown module name gives kStatusOk with a null device, so callers must test the
// pointer and not only the status.
StatusCode NewDevice(const char* moduleName, TDevice** outDevice)
{
    if (outDevice == nullptr) return kStatusIllegalArgument;
    *outDevice = nullptr;
    if (moduleName == nullptr) return kStatusOk;
    return GuardEntry([&]() -> StatusCode {
        TDeviceModuleInterface* module = CreateDeviceModule(moduleName);
        if (module != nullptr) {
            *outDevice = module->CreateDevice();
            // The module interface is needed only to make the device and is released while the
            // device lives on.
            module->Release();
        }
        return kStatusOk;
    });
}

// The number is the index into the table: 0 gives "AUTO", 3 gives "COM3", while -1 and 9 give
// null. The texts are static and must not be freed.
const char* KelGetPortName(int32_t number)
{
    static const char* const kNames[] = {"AUTO", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"};
    if (number < 0 || number >= static_cast<int32_t>(sizeof kNames / sizeof kNames[0])) return nullptr;
    return kNames[number];
}

StatusCode NewMeasureDialog(TDevice* device, TDeviceModuleInterface* moduleInterface, TMeasureDialog** outDialog)
{
    if (device == nullptr) return kStatusIllegalArgument;
    TMeasureDialog* dialog = nullptr;
    const StatusCode status = GuardEntry([&]() -> StatusCode {
        if (moduleInterface == nullptr) return kStatusOk;
        // The device's current mode picks the dialog, so the device should be open in its final
        // mode by now. The Lumivis module, for example, names "MoniMeasureDialog" for the emission
        // modes.
        const char* name = moduleInterface->GetMeasureDialogModuleName(device->GetMode());
        if (name == nullptr) return kStatusOk;
        if (TDeviceModuleMeasureDialogInterface* module = CreateDialogModule(name)) {
            dialog = module->CreateDialog();
            module->Release();
        }
        return kStatusOk;
    });
    // A caller that passes no outDialog could not release the dialog, so it is released here.
    if (outDialog != nullptr) *outDialog = dialog;
    else if (dialog != nullptr) dialog->Release();
    return status;
}

StatusCode DeviceMeasureChart(TMeasureDialog* dialog, TDevice* device, const char* instrumentText,
                              const ColorDataSet* secondSet, const ColorDataSet* referenceSet, ColorDataSet* chartSet,
                              const char* chartPath, UiWindow ownerWindow)
{
    if (dialog == nullptr || device == nullptr || chartSet == nullptr) return kStatusIllegalArgument;
    return GuardEntry([&]() -> StatusCode {
        // Device, reference, chart and preparation come before the modal run, and the first
        // failing step ends the sequence. Dialog and device stay the caller's and are not released
        // here.
        dialog->SetDevice(device);
        // SetReference takes the reference set first, the reverse of this function's own parameter
        // order.
        StatusCode status = dialog->SetReference(referenceSet, secondSet);
        if (status == kStatusOk) status = dialog->SetChart(chartSet, chartPath);
        if (status == kStatusOk) status = dialog->PrepareMeasurement();
        if (status == kStatusOk) status = dialog->RunModal(0, ownerWindow);
        // A time-out is a failure like any other: the chart is not a finished
        // measurement and gets no instrument attributes.
        if (status != kStatusOk) return status;
        if (!device->IsModule("DeviceStripola"))
            DataSetSetAttribute(chartSet, "INSTRUMENTATION", instrumentText != nullptr ? instrumentText : "");
        // Zeroed, so a driver that writes nothing leaves an empty text and not stray bytes.
        char conditions[kConditionsTextSize] = {};
        device->GetConditionsText(conditions, sizeof conditions);
        DataSetSetAttribute(chartSet, "MEASUREMENT_SOURCE", conditions);
        return kStatusOk;
    });
}

StatusCode DoMeasureChart(TDeviceModuleInterface* moduleInterface, int32_t mode, int32_t value,
                          const ColorDataSet* secondSet, const ColorDataSet* referenceSet, ColorDataSet* chartSet,
                          const char* chartPath, UiWindow ownerWindow)
{
    if (chartSet == nullptr) return kStatusIllegalArgument;
    TDevice* device = nullptr;
    // From here each step runs only while the status is good, and all paths meet at the clean-up
    // below. A null module interface is already refused by OpenDevice, so the later GetDisplayName
    // call is not reached with one.
    StatusCode status = OpenDevice(moduleInterface, mode, value, &device, nullptr, nullptr);
    TMeasureDialog* dialog = nullptr;
    if (status == kStatusOk) status = NewMeasureDialog(device, moduleInterface, &dialog);
    // A module without a dialog for the mode cannot measure a chart.
    if (status == kStatusOk && dialog == nullptr) status = kStatusIllegalArgument;
    if (status == kStatusOk)
        status = DeviceMeasureChart(dialog, device, moduleInterface->GetDisplayName(), secondSet, referenceSet,
                                    chartSet, chartPath, ownerWindow);
    // The dialog was given the device, so it goes first; the device is closed and released after
    // it.
    if (dialog != nullptr) dialog->Release();
    if (device != nullptr) {
        device->Close();
        device->Release();
    }
    return status;
}
