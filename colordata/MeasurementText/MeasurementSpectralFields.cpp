// Recognises the spectral columns of measurement text by their names.
#include "colordata/MeasurementText/MeasurementSpectralFields.h"

#include "colordata/MeasurementText/MeasurementTextNumbers.h"
#include "colordata/MeasurementText/MeasurementTextTables.h"

#include <charconv>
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

std::string MeasurementSamplingText(const MeasurementSpectralSampling& sampling)
{
    return std::to_string(sampling.first) + ' ' + std::to_string(sampling.last) + ' ' +
           std::to_string(sampling.count) + ' ' + std::to_string(sampling.step);
}

namespace {

// A sampling noted on the set under the key (MeasurementSamplingText).
bool SamplingAttribute(const ColorDataSet* set, const char* key, MeasurementSpectralSampling* sampling)
{
    const char* text = DataSetGetAttribute(set, key, nullptr);
    if (text == nullptr) return false;
    int32_t numbers[4] = {};
    const char* end = text + std::char_traits<char>::length(text);
    for (int32_t& number : numbers) {
        while (text != end && *text == ' ') ++text;
        const auto [next, error] = std::from_chars(text, end, number);
        if (error != std::errc()) return false;
        text = next;
    }
    if (sampling != nullptr) *sampling = {numbers[0], numbers[1], numbers[2], numbers[3]};
    return true;
}

} // namespace

bool DataSetSpectraReducedOnRead(const ColorDataSet* set, MeasurementSpectralSampling* sampling)
{
    return SamplingAttribute(set, kMeasurementSpectraReducedAttribute, sampling);
}

bool DataSetSpectraBesideColors(const ColorDataSet* set, MeasurementSpectralSampling* sampling)
{
    return SamplingAttribute(set, kMeasurementSpectraBesideAttribute, sampling);
}

StatusCode DataSetSpectraNotRead(const ColorDataSet* set)
{
    const char* text = DataSetGetAttribute(set, kMeasurementSpectraNotReadAttribute, nullptr);
    int32_t status = 0;
    if (text == nullptr || !MeasurementParseInteger(text, &status) || status <= 0 || status > INT16_MAX)
        return kStatusOk;
    return StatusCode(status);
}
