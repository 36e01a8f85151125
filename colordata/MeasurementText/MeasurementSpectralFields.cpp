// Recognises the spectral columns of measurement text by their names.
#include "colordata/MeasurementText/MeasurementSpectralFields.h"

#include "colordata/MeasurementText/MeasurementTextNumbers.h"

#include <iterator>

namespace {

// Longer prefixes first, so that SPECTRAL_NM_380 is not read as SPECTRAL_.
constexpr std::string_view kPrefixes[] = {"SPECTRAL_NM_", "SPECTRAL_NM", "SPECTRAL_", "SPEC_", "nm"};

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && MeasurementEqualsNoCase(text.substr(0, prefix.size()), prefix);
}

} // namespace

bool MeasurementSpectralFieldOf(std::string_view name, MeasurementSpectralField* field)
{
    for (int32_t p = 0; p < int32_t(std::size(kPrefixes)); ++p) {
        if (!StartsWithNoCase(name, kPrefixes[p])) continue;
        const std::string_view digits = name.substr(kPrefixes[p].size());
        if (digits.size() < 3 || digits.size() > 4) return false;
        int32_t wavelength = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return false;
            wavelength = wavelength * 10 + (c - '0');
        }
        if (field != nullptr) *field = {p, wavelength};
        return true;
    }
    return false;
}
