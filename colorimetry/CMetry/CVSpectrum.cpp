// Spectra of the colorimetry library: copies, the positive-sample test and the
// mapping between sample indices and wavelengths, which reads the spectrum
// layout from the measure conditions.
#include "colorimetry/CMetry/CVSpectrum.h"

#include <algorithm>

#include "colorimetry/CMetry/MeasureConditionVocabulary.h"
#include "foundation/Utilities/Tools/ExceptionGuard.h"
#include "foundation/Utilities/Tools/LexicalCast.h"

namespace Corvane::CMetry {

using Utilities::Exceptions::RunGuarded;
using Utilities::Tools::lexical_cast;

namespace {

// Holds the samples of a spectrum beside its measure conditions and converts between band index
// and wavelength. Both conversions ask the conditions for the layout through LayoutOf on each
// call, so they follow the texts that CVMeasureConditions returns, while storage is fixed at
// kSampleCount.
constexpr char kClass[] = "CVSpectrum";

struct SpectrumLayout {
    float minimum;
    double maximum;
    int count;
};

SpectrumLayout LayoutOf(const CVMeasureConditions& conditions)
{
    return {static_cast<float>(lexical_cast<double>(conditions.GetMeasureCondition(kKeyWavelengthMin))),
            lexical_cast<double>(conditions.GetMeasureCondition(kKeyWavelengthMax)),
            lexical_cast<int>(conditions.GetMeasureCondition(kKeyNumberOfDataPoints))};
}

}  // namespace

CVSpectrum::CVSpectrum() = default;

// The conditions keep their defaults; only the samples come from the caller.
CVSpectrum::CVSpectrum(const float (&samples)[kSampleCount])
{
    std::copy(samples, samples + kSampleCount, samples_);
}

CVSpectrum::CVSpectrum(const CVSpectrum& other)
{
    RunGuarded(kClass, kClass, [&] {
        std::copy(other.samples_, other.samples_ + kSampleCount, samples_);
        conditions_ = other.conditions_;
    });
}

CVSpectrum& CVSpectrum::operator=(const CVSpectrum& other)
{
    return RunGuarded(kClass, "operator=", [&]() -> CVSpectrum& {
        if (this == &other) return *this;
        std::copy(other.samples_, other.samples_ + kSampleCount, samples_);
        conditions_ = other.conditions_;
        return *this;
    });
}

CVMeasureConditions CVSpectrum::GetPhysMeasCond() const
{
    // Hands out a copy, so changing the result does not affect this spectrum.
    return RunGuarded(kClass, "GetPhysMeasCond", [&] { return conditions_; });
}

bool CVSpectrum::HasPositiveSample() const
{
    // One band above 0 is enough; a NaN sample fails the comparison and does not count.
    return std::any_of(samples_, samples_ + kSampleCount, [](float sample) { return sample > 0.0f; });
}

uint16_t CVSpectrum::GetArrayIndex(uint16_t waveLength) const
{
    return RunGuarded(kClass, "GetArrayIndex", [&]() -> uint16_t {
        const SpectrumLayout layout = LayoutOf(conditions_);
        // The bands include both ends, so there is one interval fewer than samples: (730 - 380) /
        // 35 = 10 nm.
        const double step = (layout.maximum - layout.minimum) / (layout.count - 1);
        // The cast drops the fraction: 415 nm gives 3.5 and so band 3. A result of 0 is also the
        // valid index of 380 nm, so callers cannot read it as an error.
        const int index = static_cast<int>((waveLength - layout.minimum) / step);
        if (index < 0 || index >= layout.count) return 0;
        return static_cast<uint16_t>(index);
    });
}

uint16_t CVSpectrum::GetWaveLength(uint16_t index) const
{
    return RunGuarded(kClass, "GetWaveLength", [&]() -> uint16_t {
        const SpectrumLayout layout = LayoutOf(conditions_);
        if (index >= layout.count) return 0;
        // Index 17 gives 380 + 350 * 17 / 35 = 550 nm.
        return static_cast<uint16_t>(layout.minimum + (layout.maximum - layout.minimum) * index / (layout.count - 1));
    });
}

}  // namespace Corvane::CMetry
