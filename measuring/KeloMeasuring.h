// The public face of libKeloMeasuring.so: the measuring modes, the callback
// types, the device and module interfaces that hosts call through their
// virtual operations, and the types of the exported entry points, which a
// host looks up with dlsym. Nothing here needs a symbol of the library: hosts
// only call devices through their virtual operations, and the two factory
// interfaces are complete in this header so that a host can offer modules of
// its own.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

#include <cstddef>
#include <cstdint>

class ComponentManager;
struct ColorDataSet;
struct UiWindowRecord;
using UiWindow = UiWindowRecord*;
class TKelObject;
class TMeasureDialog;
class TDialog;

// The interface version a host passes to AttachMeasuringLib.
inline constexpr int16_t kMeasuringLibVersion = 122;

// Measuring modes of CheckMode and Open.
enum : int32_t {
    kMeasureReflectance = 0,
    kMeasureEmission = 1,
    kMeasureTransmission = 2,
    kMeasureReflectanceSpectrum = 3,
    kMeasureEmissionSpectrum = 4,
    kMeasureTransmissionSpectrum = 5,
    kMeasureConnectOnly = 6,
};

// Kinds of instrument answered by GetKind.
enum : int32_t {
    kDeviceKindSpot = 1,
    kDeviceKindTable = 2,
    kDeviceKindStrip = 4,
};

// Component categories of the two module kinds.
inline constexpr const char* kDeviceModulesCategory = "DeviceModules";
inline constexpr const char* kDeviceMeasureDialogModulesCategory = "DeviceMeasureDialogModules";

// Called repeatedly while a driver waits; a non-zero answer ends the wait
// with that status (20002 cancels).
using DevicePollCallback = StatusCode (*)(void* user);
// Progress 0..65535 of a search or connection; 20002 cancels.
using DeviceProgressCallback = StatusCode (*)(void* user, int32_t progress);

// The room callers give GetConditionsText.
inline constexpr size_t kConditionsTextSize = 1024;

// An instrument. The base bodies fail cleanly (20005 for every operation that
// needs an instrument, 20306 for every mode); drivers replace them.
class TDevice {
public:
    explicit TDevice(const char* moduleName);
    TDevice(const TDevice&) = delete;
    TDevice& operator=(const TDevice&) = delete;
    virtual ~TDevice();
    // Destroys the object.
    virtual void Release();
    virtual StatusCode CheckMode(int32_t mode);
    // Keeps mode and value when CheckMode accepts the mode.
    virtual StatusCode Open(int32_t mode, int32_t value);
    virtual StatusCode Connect(int16_t port, DeviceProgressCallback progress, void* user, float fromFraction,
                               float toFraction);
    virtual StatusCode Find(int16_t port, DeviceProgressCallback progress, void* user, float fromFraction,
                            float toFraction);
    virtual StatusCode Close();
    virtual const char* GetModuleName();
    // The measurement-condition text into a buffer of `size` bytes (callers
    // pass kConditionsTextSize); a text that does not fit gives 20215 and an
    // empty text.
    virtual StatusCode GetConditionsText(char* buffer, size_t size);
    virtual StatusCode CalibrateEmission();
    virtual StatusCode Calibrate();
    virtual bool IsEventPending();
    virtual StatusCode SendCommand(const char* command);
    virtual StatusCode ReadReply(char* buffer, int32_t size);
    virtual StatusCode ReadUntil(char* buffer, const char* terminator, int32_t size);
    virtual StatusCode Flush();
    virtual StatusCode Trigger();
    virtual StatusCode GetColor(ColorDataType space, ColorValue* color);
    virtual StatusCode GetSpectrum(Spectrum* spectrum);
    virtual StatusCode SetCallback(DevicePollCallback callback, void* user);
    virtual void SetBeep(int32_t beep);
    virtual int32_t GetMode();
    virtual int16_t GetValue();
    virtual int32_t GetKind();
    virtual bool IsModule(const char* name);
    virtual bool IsAnyModule(const char* const* names, int32_t count);
    virtual bool IsListedModule();
    virtual StatusCode AfterOpen();
    virtual bool HasExtraMode();
    virtual int32_t GetExtraValue();
    // The ten channel values of the default colour; the code after them is
    // left as it is.
    virtual void GetDefaultColor(double values[kColorValueChannels]);
    virtual StatusCode CalibrateAlternate();

protected:
    const char* moduleName_;
    int32_t mode_ = 0;
    int16_t value_ = -1;
    DevicePollCallback callback_ = nullptr;
    void* callbackUser_ = nullptr;
    int32_t kind_ = 0;
    int32_t beep_ = 1;
};

// The object the component manager makes for an instrument module.
class TDeviceModuleInterface {
public:
    TDeviceModuleInterface() = default;
    TDeviceModuleInterface(const TDeviceModuleInterface&) = delete;
    TDeviceModuleInterface& operator=(const TDeviceModuleInterface&) = delete;
    virtual ~TDeviceModuleInterface() = default;
    // A new, unopened device of the module; null when none can be made.
    virtual TDevice* CreateDevice() = 0;
    // The registered name of the measurement-dialog module for a mode.
    virtual const char* GetMeasureDialogModuleName(int32_t mode) = 0;
    virtual const char* GetModuleName() = 0;
    virtual const char* GetDisplayName() = 0;
    // Asked of a device of the module (false when none can be made).
    virtual bool IsModule(const char* name)
    {
        return name != nullptr && AskDevice([name](TDevice* device) { return device->IsModule(name); });
    }
    virtual bool IsAnyModule(const char* const* names, int32_t count)
    {
        return AskDevice([names, count](TDevice* device) { return device->IsAnyModule(names, count); });
    }
    virtual bool IsListedModule()
    {
        return AskDevice([](TDevice* device) { return device->IsListedModule(); });
    }
    virtual void Release() { delete this; }

private:
    template <class Question>
    bool AskDevice(Question question)
    {
        TDevice* device = CreateDevice();
        if (device == nullptr) return false;
        const bool answer = question(device);
        device->Release();
        return answer;
    }
};

// The object the component manager makes for a measurement-dialog module.
class TDeviceModuleMeasureDialogInterface {
public:
    TDeviceModuleMeasureDialogInterface() = default;
    TDeviceModuleMeasureDialogInterface(const TDeviceModuleMeasureDialogInterface&) = delete;
    TDeviceModuleMeasureDialogInterface& operator=(const TDeviceModuleMeasureDialogInterface&) = delete;
    virtual ~TDeviceModuleMeasureDialogInterface() = default;
    virtual TMeasureDialog* CreateDialog() = 0;
    // The setup dialog for the device; null when the module has none, as
    // most have.
    virtual TDialog* CreateSetupDialog(TDevice*) { return nullptr; }
    virtual void Release() { delete this; }
};

// The entry points, by the names a host passes to dlsym.
extern "C" {
using AttachMeasuringLibProc = StatusCode (*)(TKelObject* firstObject, int16_t version, ComponentManager* manager);
using EnumDevicesCallback = void (*)(TDeviceModuleInterface* moduleInterface, void* user);
using EnumDevicesProc = StatusCode (*)(EnumDevicesCallback callback, void* user);
using FindDeviceProc = StatusCode (*)(int16_t port, TDeviceModuleInterface* moduleInterface,
                                      DeviceProgressCallback callback, void* user);
using OpenDeviceProc = StatusCode (*)(TDeviceModuleInterface* moduleInterface, int32_t mode, int32_t value,
                                      TDevice** outDevice, DevicePollCallback callback, void* user);
using NewDeviceProc = StatusCode (*)(const char* moduleName, TDevice** outDevice);
using KelGetPortNameProc = const char* (*)(int32_t number);
using NewMeasureDialogProc = StatusCode (*)(TDevice* device, TDeviceModuleInterface* moduleInterface,
                                            TMeasureDialog** outDialog);
using DeviceMeasureChartProc = StatusCode (*)(TMeasureDialog* dialog, TDevice* device, const char* instrumentText,
                                              const ColorDataSet* secondSet, const ColorDataSet* referenceSet,
                                              ColorDataSet* chartSet, const char* chartPath, UiWindow ownerWindow);
using DoMeasureChartProc = StatusCode (*)(TDeviceModuleInterface* moduleInterface, int32_t mode, int32_t value,
                                          const ColorDataSet* secondSet, const ColorDataSet* referenceSet,
                                          ColorDataSet* chartSet, const char* chartPath, UiWindow ownerWindow);
}
inline constexpr const char* kAttachMeasuringLibName = "AttachMeasuringLib";
inline constexpr const char* kEnumDevicesName = "EnumDevices";
inline constexpr const char* kFindDeviceName = "FindDevice";
inline constexpr const char* kOpenDeviceName = "OpenDevice";
inline constexpr const char* kNewDeviceName = "NewDevice";
inline constexpr const char* kKelGetPortNameName = "KelGetPortName";
inline constexpr const char* kNewMeasureDialogName = "NewMeasureDialog";
inline constexpr const char* kDeviceMeasureChartName = "DeviceMeasureChart";
inline constexpr const char* kDoMeasureChartName = "DoMeasureChart";
// The room DeviceMeasureChart's chart path or title has.
inline constexpr size_t kChartPathSize = 1024;
// KelAttachLibrary has the plug-in attach type of foundation/PluginLoader.h.
