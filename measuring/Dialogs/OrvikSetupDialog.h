// The set-up of an Orvik instrument: filter position, illumination and
// observer, and a white calibration. The chosen values live in the host's
// user preferences; the dialog polls the instrument once a second, so that
// settings changed on the instrument itself show up.
#pragma once
#include "ui/Controls/PlateControl.h"
#include "ui/Dialogs/Dialog.h"

#include <cstdint>

class TDevice;

inline constexpr int16_t kOrvikSetupTemplate = 155;

enum : int16_t {
    kOrvikSetupItemOk = 1,
    kOrvikSetupItemNoFilter = 3,
    kOrvikSetupItemPolFilter = 4,
    kOrvikSetupItemD65Filter = 5,
    kOrvikSetupItemUvFilter = 6,
    kOrvikSetupItemCalibrate = 7,
    kOrvikSetupItemHint = 8,
    kOrvikSetupItemFilterLabel = 11,
    kOrvikSetupItemIllumLabel = 12,
    kOrvikSetupItemD50 = 13,
    kOrvikSetupItemD65 = 14,
    kOrvikSetupItemObserverLabel = 15,
    kOrvikSetupItem2Degrees = 16,
    kOrvikSetupItem10Degrees = 17,
    kOrvikSetupItemFrame = 18,
    kOrvikSetupItemButtonFrame = 19,
};

// The preference keys.
inline constexpr const char* kPrefOrvikIllum = "OrvikIllum";
inline constexpr const char* kPrefOrvikFilter = "OrvikFilter";
inline constexpr const char* kPrefOrvikObserver = "OrvikObserver";

class TOrvikSetupDialog : public TDialog {
public:
    explicit TOrvikSetupDialog(TDevice* device);
    ~TOrvikSetupDialog() override;

    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    StatusCode OnIdle(TKelEvent* event) override;
    StatusCode Close() override;

    virtual void ShowSettings();
    // Reads the instrument's conditions; 20301 when the answer is no status.
    virtual StatusCode ReadSettings();
    virtual void SendSettings();

    int32_t GetIllumination() const { return illumination_; }
    int32_t GetFilter() const { return filter_; }
    int32_t GetObserver() const { return observer_; }
    StatusCode GetCalibrationResult() const { return calibrationResult_; }
    bool IsBusy() const { return busy_; }

private:
    bool SpectralMode() const;
    bool IsModule(const char* module) const;

    TDevice* device_ = nullptr;
    StatusCode calibrationResult_ = 0;
    uint64_t lastPoll_ = 0;
    int32_t illumination_ = 3;
    int32_t filter_ = 0;
    int32_t observer_ = 0;
    TPlateControl frame_;
    TPlateControl buttonFrame_;
    bool busy_ = false;
};
