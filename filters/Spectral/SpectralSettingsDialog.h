// TSpectral2CIEDialog: the modal settings of a filter that turns spectra into
// Lab: an illuminant (a built-in table or the first spectrum of a measurement
// file) and an observer, chosen with radio buttons. The owning filter keeps
// one for its lifetime, so the settings last between openings.
// TSpectral2CIEDialog2 adds a flag and hands out the illuminant.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "ui/Dialogs/Dialog.h"

#include <cstdint>

inline constexpr int16_t kSpectralSettingsDialog = 8003;

// The radio buttons: observers 5 to 7, illuminants 9 to 18, and 19 for a
// light read from a file.
enum : int16_t {
    kSettingsObserverFirst = 5,
    kSettingsObserverLast = 7,
    kSettingsIlluminantFirst = 9,
    kSettingsIlluminantLast = 18,
    kSettingsCustomIlluminant = 19,
    kSettingsFlag = 24,
};

class TSpectral2CIEDialog : public TDialog {
public:
    // D50 (item 9) and the 2 degree observer (item 5).
    TSpectral2CIEDialog();

    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;

    // Sets the radio buttons from the chosen illuminant and observer.
    virtual void UpdateButtons();
    // The first spectrum of a measurement file the user picks becomes the
    // custom illuminant; a cancel or an unreadable file leaves the
    // illuminant as it was and is the result.
    virtual StatusCode ChooseCustomIlluminant();
    // A new Lab set of a spectral set under the illuminant and observer, or
    // null; its measurement source names them (DataSetNameLightAndObserver).
    virtual ColorDataSet* ConvertSet(const ColorDataSet* set);
    virtual StatusCode ConvertSpectrum(const Spectrum* spectrum, double* lab);

    int16_t GetIlluminantItem() const { return illuminantItem_; }
    int16_t GetObserverItem() const { return observerItem_; }
    const Spectrum* IlluminantSpectrum() const { return illuminant_; }
    const SpectralObserver* Observer() const { return observer_; }
    // The chosen illuminant's name: its button's, or the label of the light
    // read from a file.
    const char* IlluminantName() const;

protected:
    int16_t illuminantItem_ = kSettingsIlluminantFirst;
    int16_t observerItem_ = kSettingsObserverFirst;
    Spectrum customIlluminant_{};
    char customName_[64] = "Custom";
    const Spectrum* illuminant_ = &kIlluminantD50;
    const SpectralObserver* observer_ = &kObserver2Degree;
};

class TSpectral2CIEDialog2 : public TSpectral2CIEDialog {
public:
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    void UpdateButtons() override;
    virtual int32_t GetFlag();
    virtual const Spectrum* GetIlluminant();

private:
    int32_t flag_ = 0;
};

// The illuminant of a radio button 9 to 18; null for any other item.
const Spectrum* SpectralSettingsIlluminant(int16_t item);
// Its name as the button gives it ("D50" ... "Phosphors"); null likewise.
const char* SpectralSettingsIlluminantName(int16_t item);
