// The base bodies of TDevice: every operation that needs an instrument fails
// cleanly, so that a module with an incomplete driver cannot pretend to
// measure.
#include "measuring/KeloMeasuring.h"
#include "measuring/Devices/DeviceTables.h"
#include "measuring/Devices/DeviceText.h"

#include <cstring>

TDevice::TDevice(const char* moduleName) : moduleName_(moduleName) {}

TDevice::~TDevice() = default;

void TDevice::Release()
{
    // The device must come from new, as the module interfaces make it, and must not be touched
    // after this call.
    delete this;
}

StatusCode TDevice::CheckMode(int32_t /*mode*/)
{
    return kStatusIllegalMeasureMode;
}

StatusCode TDevice::Open(int32_t mode, int32_t value)
{
    // A refused mode keeps nothing; the caller has checked the mode already.
    if (CheckMode(mode) == kStatusOk) {
        // Mode and value change together or not at all, so GetMode and GetValue describe the same
        // accepted Open.
        mode_ = mode;
        // Only 16 bits are kept: a value of 70000 reads back as 4464.
        value_ = static_cast<int16_t>(value);
    }
    return kStatusOk;
}

StatusCode TDevice::Connect(int16_t, DeviceProgressCallback, void*, float, float)
{
    return kStatusNotDefined;
}

StatusCode TDevice::Find(int16_t, DeviceProgressCallback, void*, float, float)
{
    return kStatusNotDefined;
}

StatusCode TDevice::Close()
{
    return kStatusOk;
}

const char* TDevice::GetModuleName()
{
    return moduleName_;
}

StatusCode TDevice::GetConditionsText(char* buffer, size_t size)
{
    const int32_t mode = GetMode();
    // Both emission modes share one text and every other mode gets the unknown one; a null or
    // short buffer is reported by DeviceCopyText.
    return DeviceCopyText((mode == kMeasureEmission || mode == kMeasureEmissionSpectrum) ? kEmissionConditionsText
                                                                                       : kUnknownConditionsText,
                          buffer, size);
}

StatusCode TDevice::CalibrateEmission()
{
    return kStatusOk;
}

StatusCode TDevice::Calibrate()
{
    return kStatusOk;
}

bool TDevice::IsEventPending()
{
    return false;
}

StatusCode TDevice::SendCommand(const char*)
{
    return kStatusNotDefined;
}

StatusCode TDevice::ReadReply(char*, int32_t)
{
    return kStatusNotDefined;
}

StatusCode TDevice::ReadUntil(char* buffer, const char* /*terminator*/, int32_t size)
{
    // The terminator is ignored here: one ReadReply has to do, whatever it brings.
    return ReadReply(buffer, size);
}

StatusCode TDevice::Flush()
{
    // The size passed is one less than the array, which leaves a byte for a terminator written
    // after 99 characters.
    char discarded[100];
    // A poll that has news of a lost instrument is read once, and ends it.
    while (IsEventPending())
        if (ReadReply(discarded, 99) == kStatusInstrumentNotFound) break;
    // A lost instrument ends the loop but is not reported from here.
    return kStatusOk;
}

StatusCode TDevice::Trigger()
{
    return kStatusNotDefined;
}

StatusCode TDevice::GetColor(ColorDataType, ColorValue*)
{
    return kStatusNotDefined;
}

StatusCode TDevice::GetSpectrum(Spectrum*)
{
    return kStatusNotDefined;
}

StatusCode TDevice::SetCallback(DevicePollCallback callback, void* user)
{
    // Callback and user pointer belong together and are replaced as a pair; neither is owned.
    callback_ = callback;
    callbackUser_ = user;
    return kStatusOk;
}

void TDevice::SetBeep(int32_t beep)
{
    beep_ = beep;
}

int32_t TDevice::GetMode()
{
    return mode_;
}

int16_t TDevice::GetValue()
{
    return value_;
}

int32_t TDevice::GetKind()
{
    return kind_;
}

bool TDevice::IsModule(const char* name)
{
    // A null name on either side matches nothing, and the comparison is case-sensitive.
    return moduleName_ != nullptr && name != nullptr && std::strcmp(moduleName_, name) == 0;
}

bool TDevice::IsAnyModule(const char* const* names, int32_t count)
{
    // A null table or a count of 0 gives false, and a null entry is passed over by IsModule.
    if (names == nullptr) return false;
    for (int32_t i = 0; i < count; ++i)
        if (IsModule(names[i])) return true;
    return false;
}

bool TDevice::IsListedModule()
{
    return IsAnyModule(kListedModuleNames, static_cast<int32_t>(kListedModuleNameCount));
}

StatusCode TDevice::AfterOpen()
{
    return kStatusOk;
}

bool TDevice::HasExtraMode()
{
    return false;
}

int32_t TDevice::GetExtraValue()
{
    return 0;
}

void TDevice::GetDefaultColor(double values[kColorValueChannels])
{
    static constexpr double kDefault[kColorValueChannels] = {255, 255, 255, 0, 0, 0, 0, 0, 0, 0};
    // The parameter is only a pointer, so the caller must provide room for all kColorValueChannels
    // doubles.
    std::memcpy(values, kDefault, sizeof kDefault);
}

StatusCode TDevice::CalibrateAlternate()
{
    // Without an alternate calibration of its own a device runs the emission calibration.
    return CalibrateEmission();
}
