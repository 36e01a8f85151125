// TMonitorSimulator: a numeric model of a monitor. An RGB drive value (0 to
// 255 per channel) passes the video card's gamma ramp, the monitor's
// brightness, contrast and gain controls and the crosstalk between its
// channels, then becomes XYZ through the primaries (or through an ICC display
// profile), scaled to the luminance, lifted by the black level and blurred by
// measurement noise. The model needs no window: the simulator window and the
// simulator filter embed it and edit it through the settings panel.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/System/StatusCode.h"

#include <cstdint>

struct GammaRamp;
struct IccMatch;
struct PropertyList;

// Told by the settings panel after every change it makes to a simulator.
class TMonitorSimulatorCallback {
public:
    virtual ~TMonitorSimulatorCallback() = default;
    virtual StatusCode SettingsChanged() = 0;
};

class TMonitorSimulator {
public:
    // The defaults: sRGB-like primaries whose rows sum to 1, no crosstalk,
    // the D50 white, a black of 0, no noise, luminance 100, every control at
    // 50, the gamma ramp in use and no profile.
    TMonitorSimulator();
    // Frees the profile transform.
    virtual ~TMonitorSimulator();
    TMonitorSimulator(const TMonitorSimulator&) = delete;
    TMonitorSimulator& operator=(const TMonitorSimulator&) = delete;

    // The colour shown for rgb (ten values, the first three 0 to 255) as
    // colour type `type`; out is written only on success. 20003 without rgb
    // or out, and for a white of no luminance.
    virtual StatusCode Simulate(const double* rgb, ColorDataType type, ColorValue* out);
    // Every setting under its key; 20003 without a list.
    virtual StatusCode Save(PropertyList* list);
    // Every key read with the current value as its default; with the profile
    // in use, the transform is prepared again and its status answered.
    virtual StatusCode Load(const PropertyList* list);
    // With the profile in use: a new transform from the profile file, RGB to
    // absolute XYZ; the old one is freed first, and a failed one is not kept.
    // 0 when the profile is not in use.
    StatusCode PrepareProfile();
    bool HasProfileTransform() const { return match_ != nullptr; }
    // The card's ramp of the first screen, read at its first use and kept
    // for the run (until the next Load). A ramp the desktop does not tell,
    // or one that is all zero or falls somewhere, stands in as the identity.
    // Null only when memory is short.
    const GammaRamp* CardRamp();
    // Whether the identity stands in for the card's ramp.
    bool CardRampIsIdentity();
    void ForgetCardRamp();

    double matrix[3][3];        // primaries: RGB to XYZ, rows X, Y, Z
    double couple[3][3];        // crosstalk between the channels
    double white[3];            // XYZ
    double black[3];            // XYZ
    double noise = 0;           // amplitude of the measurement noise
    double luminance = 100.0;   // Y of the white
    int32_t brightness = 50;    // 0 to 100, as every control
    int32_t contrast = 50;
    int32_t gain[3] = {50, 50, 50}; // red, green, blue
    bool useGamma = true;
    bool useProfile = false;
    char profile[kPathBufferSize] = {};

private:
    IccMatch* match_ = nullptr;
    GammaRamp* ramp_ = nullptr;
    bool rampIsIdentity_ = false;
};

// The file name of a path: what follows its last slash or backslash.
const char* MonitorProfileFileName(const char* path);
