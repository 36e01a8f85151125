// The inks of a multicolour print process: up to ten colorants, the paper,
// the total ink limit, whether the first four channels are CMYK made by a
// black-generation separation (and its settings), the ink-control mode and
// two metamerism lights. Built for a colour space or read from the
// multicolour keys a measurement data set carries; ink data of one channel
// can be imported from a recipe text or a CXF file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "colordata/Colorants/Colorant.h"
#include "colordata/Colorants/ColorantListInterface.h"
#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

// The colorants a list holds.
inline constexpr int16_t kColorantListSize = 10;

class TColorantList : public TColorantListInterface {
public:
    TColorantList();
    ~TColorantList() override;
    TColorantList(const TColorantList&) = delete;
    TColorantList& operator=(const TColorantList&) = delete;

    bool GetUseCMYKSeparation() const override { return useCMYKSeparation_ != 0; }
    ColorDataType GetColorDataType() const override { return colorDataType_; }
    int32_t GetInkControl() const override { return inkControl_; }
    int16_t GetChannelCount() const override;
    void SetUseCMYKSeparation(bool use, bool resetNames) override;
    double GetTotalInkLimit() const override;
    double GetSumOfInkLimits() const override;
    void SetInkControl(int32_t mode) override { inkControl_ = mode; }
    bool IsNColorType() const override;
    void SetSeparation(const SepSettings* settings) override;
    void GetSeparation(SepSettings** out) const override;
    void GetSeparationName(char* text, size_t size, int32_t detail) const override;
    void InitForColorDataType(ColorDataType space) override;
    bool IsCMYKPlusType() const override;
    void SetMetamerismLight(int32_t i, const double* values, const char* name) override;
    StatusCode GetMetamerismLight(int32_t i, double* values, char* name, size_t size) const override;
    bool AllChannelsHaveSpectra() const override;
    int16_t CountEnabledChannels() const override;
    void SaveBackup() override;
    void RestoreBackup() override;
    void SetFullToneLab(int16_t channel, const double* lab) override;
    void GetFullToneLab(int16_t channel, double* lab, double step) const override;
    void GetPaperLab(int16_t channel, double* lab) const override;
    void SetInkSpectrum(int16_t channel, const double* values) override;
    StatusCode GetInkSpectrum(int16_t channel, double* values) const override;
    void SetPaperSpectrum(int16_t channel, const double* values) override;
    bool HasInkSpectrum(int16_t channel) const override;
    void SetChannelName(int16_t channel, const char* name) override;
    void GetChannelName(int16_t channel, char* text, size_t size) const override;
    void SetInkPriority(int16_t channel, double priority) override;
    double GetInkPriority(int16_t channel) const override;
    void SetInkLimit(int16_t channel, double limit) override;
    double GetInkLimit(int16_t channel) const override;
    void SetChannelEnabled(int16_t channel, bool enabled) override;
    bool IsChannelEnabled(int16_t channel) const override;
    bool IsSeparationChannel(int16_t channel) const override;
    StatusCode ImportInk(int16_t channel, const char* path) override;
    int16_t GetChannelNumber(int16_t channel) const override;
    StatusCode SwapChannels(int16_t a, int16_t b) override;
    int16_t IndexOfChannelNumber(int16_t n) const override;
    bool IsStandardColorType() const override;
    bool IsCMYKSeparated() const override { return GetUseCMYKSeparation(); }
    bool IsValid() const override { return true; }

    // Total ink limit 600, no separation (settings of preset 4), ink control
    // 0, every colorant reset, paper "ShinyWhite", lights "D50" and "TL84".
    // The colour data type stays.
    void Reset();
    // Takes the set's space (n-colour, 'CMY ', 'CMYK' or 'RGB '; else 20704)
    // and its multicolour keys.
    StatusCode InitFromDataSet(const ColorDataSet* set);
    // The key texts of "KELMCOPTIONS" and "KELMCCMYKSEPARATION" (null: no
    // separation); the reader's status.
    StatusCode ReadOptionsText(const char* text);
    StatusCode ReadSeparationText(const char* text);
    void ReadMetamerismLights(const PropertyList* list);
    void CopyFrom(const TColorantList& other);
    // min(sum of ink limits, max(total ink limit, stored total)).
    double GetEffectiveTotalInkLimit() const;
    // The share of the effective total each channel may take (ten values):
    // darkest channels first, each up to its own limit.
    void DistributeInkLimit(double* limits) const;
    // A new 'Lab ' set: the full-tone Lab of every channel, then the paper's
    // (zero for 'RGB '). 21002 without memory.
    StatusCode GetInkLabSet(ColorDataSet** outSet) const;
    // Colorant i, null outside 0..9.
    TColorant* GetColorant(int16_t i);
    const TColorant* GetColorant(int16_t i) const;
    const spectralPaper& GetPaper() const { return paper_; }
    // The stored total ink limit.
    double GetStoredTotalInkLimit() const { return totalInkLimit_; }

private:
    // Channels that are colorants of the list: the channel count, at most 10.
    int16_t UsedChannels() const;
    // The default inks of the space's row of the ink table, when it has one.
    void NameChannels(ColorDataType space);
    void SetSeparationFromPreset0(const PropertyList* list);

    TColorant colorants_[kColorantListSize];
    spectralPaper paper_;
    double totalInkLimit_ = 600.0;
    int32_t useCMYKSeparation_ = 0;
    SepSettings* separation_ = nullptr;
    int32_t inkControl_ = 0;
    ColorDataType colorDataType_ = kColorNone;
    spectralInk lights_[2];
    std::unique_ptr<TColorantList> backup_;
};

// Ink data of the colorant from a file: CXF through the CXF component
// (21524 without it), anything else as a recipe text.
StatusCode ImportInkFile(const char* path, TColorant* colorant);
// Ink and paper spectra and names from a recipe text. 0 when both spectra
// were found, 20003 otherwise (what was found is kept); 20201 when the file
// cannot be opened.
StatusCode ImportInkRecipe(const char* path, TColorant* colorant);
