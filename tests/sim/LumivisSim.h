// The simulated Lumivis SDK (libLumivis.so in the test folder): the SDK's
// calls as the driver binds them, backed by a simulated instrument, and
// test-only controls. Options read back what was set; the measurement modes
// accepted depend on the model; calibration succeeds or fails on demand;
// samples are reflectance or emission spectra, up to 100 per scan; the
// button is pressed on demand; every call is logged, one line each.
#pragma once
#include <cstdint>

#define LUMIVIS_SIM_EXPORT extern "C" __attribute__((visibility("default")))

// For runs of the program as a process, the instrument is taken from the
// file named by VANTARIS_LUMIVIS_SIM_INSTRUMENT when the SDK is first used,
// one setting per line: "type <DeviceType>", "modes <mask>", "button" (the
// button reads pressed once), "xyz X Y Z" (a display reading; each
// measurement takes the next one, the last one stays), "scan" followed by its
// "sample v1 ... v36" lines (a scan of reflectances, pulled the next time the
// button is asked for in a scanning mode, one scan at a time), "gone-after
// <n>" (the instrument goes away after n measurements).
// VANTARIS_LUMIVIS_SIM_CONTROL names a folder through which a person or a
// test drives the instrument while the program runs: a file "press" there
// presses the button once (the file is removed when the press is read), and
// while a file "unplugged" is there the instrument is unplugged.

// A fresh instrument: the connected "DeviceType" ("Lumivis",
// "LumivisDisplay", or "" for none) and the SDK modes 1..5 it accepts (bit n
// for mode n). "LastError" reads "no error".
LUMIVIS_SIM_EXPORT void LumivisSimReset(const char* connectedType, uint32_t modeMask);
LUMIVIS_SIM_EXPORT void LumivisSimSetCalibrationFails(int32_t fails);
// Sets an option's value as the instrument reports it.
LUMIVIS_SIM_EXPORT void LumivisSimSetOption(const char* key, const char* value);
// Setting this option fails from now on.
LUMIVIS_SIM_EXPORT void LumivisSimRefuseOption(const char* key);
// The samples of the next reads: count spectra of 36 values.
LUMIVIS_SIM_EXPORT void LumivisSimSetSamples(const float* spectra, int32_t count);
// What the sample count call answers (after SetSamples: their number).
LUMIVIS_SIM_EXPORT void LumivisSimSetSampleCount(int32_t count);
// The SDK's colour of every sample, as XYZ; the SDK answers it as CIEXYZ or
// CIExyY (x, y, Y) and refuses other types.
LUMIVIS_SIM_EXPORT void LumivisSimSetColor(float x, float y, float z);
// "LastError" after the next measurements.
LUMIVIS_SIM_EXPORT void LumivisSimSetNextError(const char* text);
LUMIVIS_SIM_EXPORT void LumivisSimPressButton();
// Unplugs the instrument (non-zero) or plugs it in again. Unplugged, it is not
// connected, its button is never pressed, calibrating and measuring fail and
// leave "LastError" as it was, and the samples of the last reading stay
// readable, as a real SDK keeps them.
LUMIVIS_SIM_EXPORT void LumivisSimUnplug(int32_t unplugged);
// Measuring fails (non-zero) though the instrument stays connected; as
// unplugged, nothing is measured.
LUMIVIS_SIM_EXPORT void LumivisSimSetMeasureFails(int32_t fails);
// The instrument goes away after this many more measurements (negative:
// never).
LUMIVIS_SIM_EXPORT void LumivisSimGoneAfter(int32_t measurements);
// The call log since the last reset or clear.
LUMIVIS_SIM_EXPORT const char* LumivisSimLog();
LUMIVIS_SIM_EXPORT void LumivisSimClearLog();
