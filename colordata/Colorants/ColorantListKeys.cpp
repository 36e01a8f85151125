// A colorant list read from the multicolour keys of a measurement data set:
// the options (space, paper, total ink limit, ink control, metamerism
// lights), the CMYK separation and one key per channel.
#include <cstdio>

#include "colordata/Colorants/ColorantList.h"
#include "colordata/Colorants/ColorantTables.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Separation/SepSettings.h"

namespace {

// Frees a parsed list on every return path of the readers below.
struct ListDeleter {
    void operator()(PropertyList* list) const { PListFree(list, true); }
};
using ListPtr = std::unique_ptr<PropertyList, ListDeleter>;

struct SettingsDeleter {
    void operator()(SepSettings* settings) const { SepFreeSettings(settings); }
};
using SettingsPtr = std::unique_ptr<SepSettings, SettingsDeleter>;

// The separation read from a key text starts from this preset.
constexpr int16_t kKeySeparationPreset = 0;

}  // namespace

// Works from general to specific: space, options, separation, then channel keys, so later keys can
// override defaults set earlier. It does not call Reset itself, and the statuses of the two text
// readers are not passed on.
StatusCode TColorantList::InitFromDataSet(const ColorDataSet* set)
{
    const ColorDataType space = DataSetGetColorSpace(set);
    if (!ColorIsNColorTag(space) && space != kColorCMY && space != kColorCMYK && space != kColorRGB)
        return kStatusIllegalColorType;
    // Stored before the keys are read, because GetChannelCount and UsedChannels depend on it.
    colorDataType_ = space;

    const char* options = DataSetGetAttribute(set, "KELMCOPTIONS", nullptr);
    if (space == kColorRGB) {
        NameChannels(kColorRGB);
    } else if (options != nullptr) {
        ReadOptionsText(options);
    } else if (space == kColorCMYK) {
        NameChannels(kColorCMYK);
        SetUseCMYKSeparation(true, false);
    } else {
        NameChannels(kColorantHexachrome);
        // More than four channels are taken as CMYK plus extra inks. A three-channel CMY set
        // therefore stays without separation.
        if (GetChannelCount() > 4) SetUseCMYKSeparation(true, false);
    }

    if (space != kColorCMY && space != kColorRGB) {
        const char* separation = DataSetGetAttribute(set, "KELMCCMYKSEPARATION", nullptr);
        if (separation != nullptr) ReadSeparationText(separation);
    }
    // Read last, so that channel data is applied after the default inks and the resets that the
    // options and separation can cause.
    if (space != kColorCMY && space != kColorCMYK && space != kColorRGB)
        for (int16_t i = 0; i < UsedChannels(); ++i) colorants_[i].ReadFromDataSet(set);
    return kStatusOk;
}

StatusCode TColorantList::ReadOptionsText(const char* text)
{
    PropertyList* parsed = nullptr;
    const StatusCode status = ColorantParseKeyText(text, &parsed);
    ListPtr list(parsed);
    // The status is returned early only without a list; a list that came with another status is
    // still used.
    if (list == nullptr) return status;

    const char* space = PListGetString(list.get(), "ColorDataType", nullptr);
    const int16_t channels = GetChannelCount();
    // InitForColorDataType resets the whole list, so it has to run before the paper, total and
    // lights are read. The channel count tested is that of the space set before this call.
    if (space != nullptr && channels >= 5 && channels <= 8) InitForColorDataType(ColorTagFromText(space));
    paper_.ReadFromTree(list.get());
    // Without the key the current effective total is stored, which already reflects a space set
    // just above.
    totalInkLimit_ = PListGetReal(list.get(), "TotalInkLimit", GetEffectiveTotalInkLimit());
    SetInkControl(PListGetInt(list.get(), "InkControl", inkControl_));
    ReadMetamerismLights(list.get());
    return status;
}

void TColorantList::ReadMetamerismLights(const PropertyList* list)
{
    for (int i = 0; i < 2; ++i) {
        char key[32];
        // The keys count from one with two digits, so light 0 reads "MinMetamerismLight01". A
        // light without a key keeps its present data.
        std::snprintf(key, sizeof key, "MinMetamerismLight%.2d", i + 1);
        const PropertyList* light = PListGetList(list, key);
        if (light != nullptr) lights_[i].ReadFromTree(light, kSpectrumBands, true, true);
    }
}

StatusCode TColorantList::ReadSeparationText(const char* text)
{
    StatusCode status = kStatusOk;
    SettingsPtr settings(SepNewSettings());
    if (settings == nullptr) return kStatusOutOfMemory;
    SepLoadPreset(settings.get(), kKeySeparationPreset);
    if (text == nullptr) {
        // Null text also replaces the stored settings by those of preset 0, through SetSeparation
        // at the end.
        SetUseCMYKSeparation(false, false);
    } else {
        PropertyList* parsed = nullptr;
        status = ColorantParseKeyText(text, &parsed);
        ListPtr list(parsed);
        // Text that yields no list leaves the flag, the inks and the settings unchanged.
        if (list == nullptr) return status;
        // Without the key the current flag stays. Either way the first four inks are renewed: CMYK
        // defaults when on, a reset when off.
        SetUseCMYKSeparation(PListGetBool(list.get(), "UseCMYKSep", useCMYKSeparation_) != 0, true);
        if (SepReadSettings(settings.get(), list.get()) == kStatusOk) {
            // Reading leaves the ink-limit analysis of the preset in place;
            // the values read need their own before anything is separated.
            const SepSettings& s = *settings;
            SepSetSettings(settings.get(), s.method, s.StartK, s.WidthK, s.MaxC, s.MaxM, s.MaxY, s.MaxK, 0, nullptr,
                           nullptr);
        }
    }
    // SetSeparation keeps a copy, so the local settings can be freed on return.
    SetSeparation(settings.get());
    return status;
}
