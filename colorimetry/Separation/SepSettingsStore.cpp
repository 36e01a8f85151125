// Separation settings in a property list: the nested list "Separation" with
// the method id, black start and width and the four maxima. The black curve
// and the ink-limit state are not stored.
#include <algorithm>

#include "colorimetry/Separation/SepSettings.h"

namespace {

constexpr const char* kSectionKey = "Separation";

// Defaults of a list that lacks keys.
constexpr int32_t kDefaultMethod = kSepGCR3;
constexpr double kDefaultMaxK = 95.0;
constexpr double kDefaultMaxCMYK = 360.0;

}  // namespace

StatusCode SepReadSettings(SepSettings* settings, const PropertyList* list)
{
    if (settings == nullptr) return kStatusCancelled;
    const PropertyList* section = PListGetList(list, kSectionKey);
    if (section == nullptr) return kStatusCancelled;

    settings->method = static_cast<int16_t>(PListGetInt(section, "SepID", kDefaultMethod));
    settings->StartK = PListGetReal(section, "StartK", 0.0);
    settings->WidthK = PListGetReal(section, "WidthK", 1.0);
    settings->MaxK = PListGetReal(section, "MaxK", kDefaultMaxK);
    // The total only gives the chromatic maxima a default: what the total
    // leaves beside the black, shared equally.
    const double total = PListGetReal(section, "MaxCMYK", kDefaultMaxCMYK);
    const double share = std::max((total - settings->MaxK) / 3.0, 0.0);
    settings->MaxC = PListGetReal(section, "MaxC", share);
    settings->MaxM = PListGetReal(section, "MaxM", share);
    settings->MaxY = PListGetReal(section, "MaxY", share);
    // A file may hold any number, but black start and the maxima are percent
    // ink and the width a share: beyond that the separation gives negative or
    // NaN inks, so the values read are held to those ranges.
    settings->StartK = std::clamp(settings->StartK, 0.0, 100.0);
    settings->WidthK = std::clamp(settings->WidthK, 0.0, 1.0);
    for (double* maximum : {&settings->MaxC, &settings->MaxM, &settings->MaxY, &settings->MaxK})
        *maximum = std::clamp(*maximum, 0.0, 100.0);
    SepSetBlackCurve(settings, 0, nullptr, nullptr);
    return kStatusOk;
}

StatusCode SepWriteSettings(const SepSettings* settings, PropertyList* list)
{
    if (settings == nullptr || list == nullptr) return kStatusCancelled;
    PropertyList* section = PListGetOrAddList(list, kSectionKey);
    if (section == nullptr) return kStatusOutOfMemory;

    StatusCode status = PListSetInt(section, "SepID", settings->method);
    const struct {
        const char* key;
        double value;
    } reals[] = {
        {"StartK", settings->StartK},
        {"WidthK", settings->WidthK},
        {"MaxC", settings->MaxC},
        {"MaxM", settings->MaxM},
        {"MaxY", settings->MaxY},
        {"MaxK", settings->MaxK},
        {"MaxCMYK", settings->MaxC + settings->MaxM + settings->MaxY + settings->MaxK},
    };
    for (const auto& real : reals) {
        if (status != kStatusOk) break;
        status = PListSetReal(section, real.key, real.value);
    }
    return status;
}
