// Spot measurement: a small modeless window that keeps the configured
// instrument open and appends every reading taken on the instrument to the
// front colour document, converted to the document's colour space.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"
#include "ui/Dialogs/Dialog.h"

#include <cstdint>

class TDevice;
class TVSColorDialog;

inline constexpr int16_t kSpotMeasureDialog = 881;
// A poll sooner than a second after the previous one, or with no instrument.
inline constexpr StatusCode kStatusSpotNotReady = 21115;

// The open instrument of a spot window and its last reading.
struct SpotDevice {
    TDevice* device = nullptr;
    ColorDataType kind = kColorLab;
    double values[kColorValueChannels] = {};
    Spectrum spectrum{};
    bool ready = false;

    // Without a name, name, mode and port come from the preferences.
    StatusCode Open(const char* moduleName, int32_t mode, int32_t port);
    void Close();
    // Reads a reading the instrument reports; at most once a second for all
    // spot windows together.
    StatusCode Poll();
    bool IsReady() const { return ready; }
    StatusCode TakeLab(double* out);
    StatusCode TakeSpectrum(Spectrum* out);
};

class TVSSpotMeasureDlg : public TDialog {
public:
    TVSSpotMeasureDlg();
    ~TVSSpotMeasureDlg() override;

    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override;
    StatusCode OnIdle(TKelEvent* event) override;
    StatusCode OnActivate(TKelEvent* event) override;
    StatusCode OnInitDialog() override;
    StatusCode Close() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;

    virtual StatusCode GetOpenStatus();

    SpotDevice& Device() { return device_; }
    TVSColorDialog* GetTarget() const { return target_; }
    bool IsSpectral() const { return spectral_; }

private:
    // The remembered target when it still exists and holds colorimetric or
    // spectral data; else null.
    TVSColorDialog* CheckedTarget();
    void ShowTarget();
    // Tells the user that the target did not take a reading because its
    // patches have device values and a reading has none.
    void SayReadingRefused(TVSColorDialog* target);

    StatusCode openStatus_ = kStatusOk;
    // While the refusal shows, its modal loop runs this window's timer: the
    // window then reads nothing and says nothing more, and never closes
    // under its own box.
    bool sayingRefusal_ = false;
    SpotDevice device_;
    bool spectral_ = false;
    TVSColorDialog* target_ = nullptr;
    ColorDataType targetType_ = 0;
};

// Opens the window modeless.
StatusCode OpenSpotMeasureWindow();
// Forgets the program-wide poll and measurement times (tests).
void SpotResetClocks();
