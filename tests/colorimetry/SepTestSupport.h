// Helpers of the separation tests: an owning pointer that frees settings
// with SepFreeSettings, and settings made from their values without curve.
#pragma once
#include <memory>

#include "colorimetry/Separation/SepSettings.h"

struct SepSettingsDeleter {
    void operator()(SepSettings* s) const { SepFreeSettings(s); }
};
using Settings = std::unique_ptr<SepSettings, SepSettingsDeleter>;

inline Settings MakeSettings(int16_t method, double StartK, double WidthK, double MaxC, double MaxM, double MaxY,
                             double MaxK)
{
    Settings s(SepNewSettings());
    SepSetSettings(s.get(), method, StartK, WidthK, MaxC, MaxM, MaxY, MaxK, 0, nullptr, nullptr);
    return s;
}
