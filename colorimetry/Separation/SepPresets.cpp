// The eight built-in separation presets: loading one into a record, and
// finding the preset a record was made from even after its black start was
// changed.
#include "colorimetry/Separation/SepSettings.h"
#include "colorimetry/Separation/SepTables.h"

namespace {

// How far the maxima may lie from a preset's (summed squared differences).
constexpr double kPresetMaximaTolerance = 5.0;

double SquaredDistance(const SepPreset& preset, const SepSettings* s)
{
    const double d[4] = {preset.MaxC - s->MaxC, preset.MaxM - s->MaxM, preset.MaxY - s->MaxY,
                         preset.MaxK - s->MaxK};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + d[3] * d[3];
}

}  // namespace

StatusCode SepLoadPreset(SepSettings* settings, int16_t index)
{
    if (settings == nullptr || index >= kSepPresetCount) return kStatusIllegalArgument;
    if (index < 0) return kStatusOk;
    const SepPreset& p = kSepPresetTable[index];
    SepSetSettings(settings, p.method, p.StartK, p.WidthK, p.MaxC, p.MaxM, p.MaxY, p.MaxK, 0, nullptr, nullptr);
    return kStatusOk;
}

int16_t SepFindPreset(const SepSettings* settings)
{
    if (settings == nullptr) return -1;
    for (int16_t i = 0; i < kSepPresetCount; ++i) {
        const SepPreset& p = kSepPresetTable[i];
        if (p.method == settings->method && SquaredDistance(p, settings) < kPresetMaximaTolerance) return i;
    }
    return -1;
}
