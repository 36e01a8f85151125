// The round trip of a data set through one profile, for the statistics
// window: both conversions are one-profile matches whose open ends are Lab.
#include "icc/Profile/IccProfileStatistics.h"

#include <memory>

#include "colordata/DataSet/DataSetUtilities.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "icc/Engine/IccMatch.h"

namespace {

IccStatisticsWindowOpener windowOpener = nullptr;

struct SetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using SetHolder = std::unique_ptr<ColorDataSet, SetDeleter>;

struct MatchFreer {
    void operator()(IccMatch* match) const { IccFreeMatch(match); }
};
using MatchHolder = std::unique_ptr<IccMatch, MatchFreer>;

// The set through the profile alone, its open ends overridden.
StatusCode ApplyProfile(ColorDataSet* set, const FileSpec* profile, ColorDataType sourceOverride, uint16_t intent)
{
    const MatchHolder match(IccNewMatch());
    if (!match) return kStatusOutOfMemory;
    StatusCode status = IccLinkProfileFiles(match.get(), sourceOverride, kColorLab, 1, profile, &intent);
    if (status != kStatusOk) return status;
    return DataSetApplyTransform(set, match.get());
}

}  // namespace

void IccSetStatisticsWindowOpener(IccStatisticsWindowOpener opener) { windowOpener = opener; }

StatusCode IccProfileStatisticsSets(const FileSpec* profile, const ColorDataSet* set, uint16_t intent,
                                    ColorDataSet** reference, ColorDataSet** sample)
{
    if (reference != nullptr) *reference = nullptr;
    if (sample != nullptr) *sample = nullptr;
    if (profile == nullptr || set == nullptr || reference == nullptr || sample == nullptr)
        return kStatusIllegalArgument;

    SetHolder lab(DataSetClone(set));
    if (!lab) return kStatusOutOfMemory;
    StatusCode status = kStatusOk;
    // Measured colours are Lab by conversion already; only device values need
    // the profile to say what colour they are.
    if (ColorIsColorimetric(lab->colorSpace) || lab->colorSpace == kColorSpkt) {
        if (lab->colorSpace != kColorLab) status = DataSetConvertWith(lab.get(), kColorLab, nullptr);
    } else {
        status = ApplyProfile(lab.get(), profile, 0, intent);
    }
    if (status != kStatusOk) return status;

    SetHolder roundTrip(DataSetClone(lab.get()));
    if (!roundTrip) return kStatusOutOfMemory;
    status = ApplyProfile(roundTrip.get(), profile, kColorLab, intent);
    if (status != kStatusOk) return status;

    *reference = lab.release();
    *sample = roundTrip.release();
    return kStatusOk;
}

StatusCode IccShowProfileStatistics(const FileSpec* profile, const ColorDataSet* set, uint16_t intent)
{
    ColorDataSet* reference = nullptr;
    ColorDataSet* sample = nullptr;
    StatusCode status = IccProfileStatisticsSets(profile, set, intent, &reference, &sample);
    const SetHolder referenceHolder(reference), sampleHolder(sample);
    if (status != kStatusOk) return status;
    if (windowOpener == nullptr) return kStatusComponentMissing;
    return windowOpener(reference, sample);
}
