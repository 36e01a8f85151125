// Densities of reflectance spectra: -log10 of the weighted reflectance per
// filter, referred to the paper white where asked, the automatic filter
// choice and the spectral maximum density.
#include "colorimetry/CMetry/Internals/DensityCalculator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "colorimetry/CMetry/Internals/BaseCalculator.h"
#include "colorimetry/CMetry/Internals/DensityFilter.h"
#include "colorimetry/CMetry/Internals/LibraryState.h"
#include "foundation/Utilities/Tools/ExceptionGuard.h"

namespace Corvane::CMetry::Internals {

using Utilities::Exceptions::RunGuarded;

namespace {

// Computes densities in stages: weighted sums per filter, their logarithms, the paper's densities
// subtracted where asked, then gain and offset from the calibration. GetDensity picks one value
// from that vector, by a given index or by GetDensityFilter. GetMaxDensity takes a separate path
// and searches the bands for the lowest reflectance. The filter table, calibration and paper white
// are process-wide, and the table must be set to the wanted standard before sums are formed.
constexpr char kClass[] = "DensityCalculator";

// The visual row sums to 100 where the colour rows sum to 1.
constexpr float kVisualScaleDensity = 2.0f;

void AbsoluteDensities(const CVSpectrum& spectrum, DensityVector& out)
{
    const DensityFilter& filters = ProcessDensityFilter();
    for (int i = 0; i < kDensityFilterCount; ++i) {
        float sum = 0.0f;
        for (uint16_t j = 0; j < CVSpectrum::kSampleCount; ++j) sum = sum + filters[i][j] * spectrum[j];
        // A sum of 0 or less has no usable logarithm and becomes the failure value. A flat
        // reflectance of 0.1 sums to 0.1 in a colour row, giving density 1; the visual row gives
        // 10, so -1, and adding 2 below brings it to 1 as well.
        out[i] = sum > 0.0f ? static_cast<float>(-std::log10(sum)) : kDensityFailure;
    }
    // A visual density that could not be computed stays the failure value.
    if (out[kFilterVisual] != kDensityFailure) out[kFilterVisual] = out[kFilterVisual] + kVisualScaleDensity;
}

}  // namespace

bool DensityCalculator::GetDensityVector(const CVSpectrum& spectrum, DensityStandardType standard,
                                         WhiteBaseType whiteBase, DensityVector& out)
{
    return RunGuarded(kClass, "GetDensityVector", [&] {
        // This changes the shared table, so it must come before AbsoluteDensities, which reads
        // whatever standard was set last.
        ProcessDensityFilter().SetDensityStandard(standard);
        AbsoluteDensities(spectrum, out);
        // Also ends the recursion below, which asks for the paper's own densities with the
        // absolute white base.
        if (whiteBase == WhiteBaseType::Absolute) return true;
        // On this return the output already holds absolute densities, so a caller must test the
        // result before using them as paper-relative.
        if (!BaseCalculator::IsPaperWhiteValid(spectrum.GetPhysMeasCond())) return false;
        CVSpectrum paper;
        if (!BaseCalculator::GetPaperWhite().GetSpectrum(spectrum.GetPhysMeasCond(), paper)) return false;
        DensityVector paperDensities;
        // The paper goes through the same filters and standard as the sample, otherwise the
        // difference would mix two scales.
        GetDensityVector(paper, standard, WhiteBaseType::Absolute, paperDensities);
        // Subtracting densities equals dividing reflectances: a sample at 1.25 on paper at 0.10
        // gives 1.15.
        for (int i = 0; i < kDensityFilterCount; ++i) {
            // A failed density on either side is no density relative to paper.
            if (out[i] == kDensityFailure || paperDensities[i] == kDensityFailure)
                out[i] = kDensityFailure;
            else
                out[i] = out[i] - paperDensities[i];
        }
        return true;
    });
}

bool DensityCalculator::GetDensityVectorWithSlope(const CVSpectrum& spectrum, DensityStandardType standard,
                                                  WhiteBaseType whiteBase, DensityVector& out)
{
    return RunGuarded(kClass, "GetDensityVectorWithSlope", [&] {
        if (!GetDensityVector(spectrum, standard, whiteBase, out)) return false;
        const int p = static_cast<int>(spectrum.GetPhysMeasCond().GetPhysicalFilter());
        const int s = static_cast<int>(standard);
        // The calibration has entries for the defined codes only.
        if (p < 0 || p >= kPhysicalFilterCodes || s < 0 || s >= kDensityStandardCodes) {
            // The vector already holds uncalibrated densities here; they are overwritten so that
            // none can be taken for a calibrated result.
            for (float& density : out.densities) density = kDensityFailure;
            return false;
        }
        const DensityCalibration& calibration = ProcessDensityCalibration();
        for (int i = 0; i < kDensityFilterCount; ++i) {
            // In a difference between sample and paper a common offset cancels, (g*a + o) - (g*b +
            // o) = g*(a - b), so only absolute densities receive it.
            const float offset = whiteBase == WhiteBaseType::Absolute ? calibration.offset[p][s][i] : 0.0f;
            out[i] = calibration.gain[p][s][i] * out[i] + offset;
        }
        return true;
    });
}

bool DensityCalculator::GetDensity(const CVSpectrum& spectrum, DensityStandardType standard, WhiteBaseType whiteBase,
                                   float& density, int& filterIndex, bool automatic)
{
    return RunGuarded(kClass, "GetDensity", [&] {
        DensityVector vector;
        if (!GetDensityVectorWithSlope(spectrum, standard, whiteBase, vector)) {
            density = kDensityFailure;
            filterIndex = -1;
            return false;
        }
        // In automatic mode the index is an output. Otherwise it is an input and must already be a
        // valid position in the vector, as it is used without a test.
        if (automatic) filterIndex = GetDensityFilter(vector);
        density = vector[filterIndex];
        return true;
    });
}

int DensityCalculator::GetDensityFilter(const DensityVector& vector)
{
    return RunGuarded(kClass, "GetDensityFilter", [&] {
        int largest = 0;
        float maximum = -100.0f;
        // The strict comparison keeps the lower index when two filters tie.
        for (int i = 0; i < kDensityFilterCount; ++i)
            if (vector[i] > maximum) {
                maximum = vector[i];
                largest = i;
            }
        float sorted[3];
        SortColorDensities(vector, sorted);
        const float big = sorted[0], small = sorted[2];
        // Below 0.01 the largest colour density is too small to divide by, and a ratio of 1 leads
        // to the visual filter. Colour densities 1.2, 0.9 and 0.3 give 0.25, so the strongest
        // filter is kept; 1.0, 0.9 and 0.8 give 0.8, above 0.7, and count as grey.
        const float ratio = std::fabs(big) >= 0.01f ? small / big : 1.0f;
        // A flat (grey) or nearly white patch is measured through the visual filter.
        if (vector[largest] < 0.01f || ratio > 0.7f) return static_cast<int>(kFilterVisual);
        return largest;
    });
}

void DensityCalculator::SortColorDensities(const DensityVector& vector, float (&sorted)[3])
{
    RunGuarded(kClass, "SortColorDensities", [&] {
        // The end position is exclusive, so this takes the three entries 1 to 3 and leaves entry 0
        // out.
        std::copy(vector.densities + 1, vector.densities + 4, sorted);
        std::stable_sort(sorted, sorted + 3, [](float a, float b) { return a > b; });
    });
}

bool DensityCalculator::GetMaxDensity(const CVSpectrum& spectrum, WhiteBaseType whiteBase, float& density,
                                      uint16_t& waveLength)
{
    return RunGuarded(kClass, "GetMaxDensity", [&] {
        // The division by the paper white works in place, so it is done on a copy.
        CVSpectrum copy(spectrum);
        bool usable[CVSpectrum::kSampleCount];
        // With the absolute white base nothing writes these flags, so they must start as true for
        // the search to see any band.
        std::fill(usable, usable + CVSpectrum::kSampleCount, true);
        bool result = true;
        if (whiteBase != WhiteBaseType::Absolute) result = BaseCalculator::GetSpecBasedToPapWhite(copy, &usable);

        // With the 10 nm layout these are bands 3 and 32; the bands outside them are not searched.
        const int first = copy.GetArrayIndex(410), last = copy.GetArrayIndex(700);
        // 36 / 2 - 1 = 17, the band at 550 nm, from which ties are judged.
        const int middle = copy.GetSampleCount() / 2 - 1;
        float minimum = 9999.0f;
        int position = 0;
        bool found = false;
        for (int i = first; i <= last; ++i) {
            // A band that was not divided by paper is on another scale than the rest and could win
            // the minimum wrongly.
            if (!usable[i]) continue;
            found = true;
            // Among equal minima the band nearest to 550 nm wins, the first of two equally near.
            if (minimum > copy[i]) {
                position = i;
                minimum = copy[i];
            } else if (minimum == copy[i] && std::abs(i - middle) < std::abs(position - middle)) {
                // With equal minima at bands 10 and 20 the distances to 17 are 7 and 3, so band 20
                // takes over.
                position = i;
            }
        }
        // The lowest reflectance is the highest density: 0.01 gives 2. If no band was usable or
        // the minimum is not above 0, the failure value is returned.
        density = found && minimum > 0.0f ? static_cast<float>(-std::log10(minimum)) : kDensityFailure;
        // If no band was usable the position is still 0, so the wavelength reads 380 nm and means
        // nothing without a valid density.
        waveLength = copy.GetWaveLength(static_cast<uint16_t>(position));
        return result;
    });
}

// Sets a neutral calibration for every combination of physical filter, standard and density
// filter. Gain 1 and offset 0 leave densities as computed and let the failure value pass through
// unchanged, which DensityService relies on when it compares for equality.
void DensityCalculator::InitializeDensityCalibration()
{
    RunGuarded(kClass, "InitializeDensityCalibration", [&] {
        DensityCalibration& calibration = ProcessDensityCalibration();
        for (auto& byStandard : calibration.gain)
            for (auto& byFilter : byStandard)
                for (float& gain : byFilter) gain = 1.0f;
        for (auto& byStandard : calibration.offset)
            for (auto& byFilter : byStandard)
                for (float& offset : byFilter) offset = 0.0f;
    });
}

}  // namespace Corvane::CMetry::Internals
