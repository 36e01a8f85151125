// Separation settings in a property list: the nested list "Separation" with
// the method id, black start and width and the four maxima. The black curve
// and the ink-limit state are not stored.
#include <algorithm>
#include <cmath>

#include "colorimetry/Separation/SepSettings.h"

namespace {

constexpr const char* kSectionKey = "Separation";

// Defaults of a list that lacks keys.
constexpr int32_t kDefaultMethod = kSepGCR3;
constexpr double kDefaultMaxK = 95.0;
constexpr double kDefaultMaxCMYK = 360.0;

// A number of a settings file; one that is not finite (a file may say "nan"
// or "inf") counts as missing, so that no separation turns non-finite.
double ReadReal(const PropertyList* section, const char* key, double defaultValue)
{
    const double value = PListGetReal(section, key, defaultValue);
    return std::isfinite(value) ? value : defaultValue;
}

}  // namespace

StatusCode SepReadSettings(SepSettings* settings, const PropertyList* list)
{
    if (settings == nullptr) return kStatusCancelled;
    const PropertyList* section = PListGetList(list, kSectionKey);
    if (section == nullptr) return kStatusCancelled;

    settings->method = static_cast<int16_t>(PListGetInt(section, "SepID", kDefaultMethod));
    settings->StartK = ReadReal(section, "StartK", 0.0);
    settings->WidthK = ReadReal(section, "WidthK", 1.0);
    settings->MaxK = ReadReal(section, "MaxK", kDefaultMaxK);
    // The total only gives the chromatic maxima a default: what the total
    // leaves beside the black, shared equally.
    const double total = ReadReal(section, "MaxCMYK", kDefaultMaxCMYK);
    const double share = std::max((total - settings->MaxK) / 3.0, 0.0);
    settings->MaxC = ReadReal(section, "MaxC", share);
    settings->MaxM = ReadReal(section, "MaxM", share);
    settings->MaxY = ReadReal(section, "MaxY", share);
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
