// A 36-band spectrum (380 to 730 nm in 10 nm steps, 32-bit floats) with the
// measure conditions under which it was measured.
#pragma once

#include <cstdint>

#include "colorimetry/CMetry/CVMeasureConditions.h"

namespace Corvane::CMetry {

class CVSpectrum {
public:
    static constexpr uint16_t kSampleCount = 36;

    CVSpectrum();
    explicit CVSpectrum(const float (&samples)[kSampleCount]);
    CVSpectrum(const CVSpectrum& other);
    CVSpectrum& operator=(const CVSpectrum& other);
    ~CVSpectrum() = default;

    CVMeasureConditions GetPhysMeasCond() const;
    uint16_t GetSampleCount() const { return kSampleCount; }

    // Callers pass 0..35; the index is not tested.
    float& operator[](uint16_t index) { return samples_[index]; }
    float operator[](uint16_t index) const { return samples_[index]; }

    bool HasPositiveSample() const;

    // The sample index of a wavelength in nm (truncated), 0 outside the range.
    uint16_t GetArrayIndex(uint16_t waveLength) const;
    // The wavelength in nm of a sample index, 0 beyond the last.
    uint16_t GetWaveLength(uint16_t index) const;

private:
    CVMeasureConditions conditions_;
    float samples_[kSampleCount] = {};
};

}  // namespace Corvane::CMetry
