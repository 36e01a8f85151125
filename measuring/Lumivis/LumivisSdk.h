// The Lumivis SDK as this library binds it: a C ABI of our own that names
// each call (calibrate, measure, scan count, a sample's spectrum and colour,
// set and get an option, button query and connection test). The SDK is an
// outside shared library, "libLumivis.so" in the program folder, bound on
// first use so that this library loads and works without it; an instrument
// needs an SDK that offers this ABI.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstdint>

extern "C" {
// 0 when the calibration in the current "MeasurementMode" succeeded.
using LumivisCalibrateProc = int32_t (*)();
// Takes one measurement: 0 when it was taken (the option "LastError" then
// says how it went); otherwise nothing was measured and the samples are still
// those of an earlier reading.
using LumivisMeasureProc = int32_t (*)();
// The number of samples of the last scan; negative on error.
using LumivisGetSampleCountProc = int32_t (*)();
// 36 values, 380 to 730 nm, of a sample; 0 on success.
using LumivisGetSpectrumProc = int32_t (*)(float* spectrum, int32_t sample);
// Three values of a sample in "ColorSpaceDescription.Type" under
// "Colorimetric.Illumination" and "Colorimetric.Observer"; 0 on success.
using LumivisGetColorProc = int32_t (*)(float* color, int32_t sample);
// 0 when the option took the value.
using LumivisSetOptionProc = int32_t (*)(const char* key, const char* value);
// The option's value, terminated, into buffer (size bytes): 0 on success,
// negative for an unknown option, otherwise the size the value needs (the
// buffer then holds nothing usable).
using LumivisGetOptionProc = int32_t (*)(const char* key, char* buffer, int32_t size);
// 0 when the instrument's button has been pressed.
using LumivisIsButtonPressedProc = int32_t (*)();
// 0 when an instrument of the current "DeviceType" is connected.
using LumivisIsConnectedProc = int32_t (*)();
}

inline constexpr const char* kLumivisSdkFile = "libLumivis.so";

struct LumivisSdk {
    LumivisCalibrateProc calibrate;
    LumivisMeasureProc measure;
    LumivisGetSampleCountProc getSampleCount;
    LumivisGetSpectrumProc getSpectrum;
    LumivisGetColorProc getColor;
    LumivisSetOptionProc setOption;
    LumivisGetOptionProc getOption;
    LumivisIsButtonPressedProc isButtonPressed;
    LumivisIsConnectedProc isConnected;
};

// The exported names of the calls, in the order of LumivisSdk.
inline constexpr const char* kLumivisSdkNames[] = {
    "LumivisCalibrate",   "LumivisMeasure",   "LumivisGetSampleCount",
    "LumivisGetSpectrum", "LumivisGetColor",  "LumivisSetOption",
    "LumivisGetOption",   "LumivisIsButtonPressed", "LumivisIsConnected",
};

// The SDK, bound on first use from the program folder; null when the file
// is missing or lacks any of the calls (it is not tried again).
const LumivisSdk* LumivisSdkGet();
// Forgets the binding, so that the next use binds again from the named file
// of the program folder (null: kLumivisSdkFile).
void LumivisSdkRebind(const char* file);
