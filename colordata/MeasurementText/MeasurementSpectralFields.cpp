// Recognises the spectral columns of measurement text by their names.
#include "colordata/MeasurementText/MeasurementSpectralFields.h"

#include "colordata/MeasurementText/MeasurementTextNumbers.h"
#include "colordata/MeasurementText/MeasurementTextTables.h"

#include <charconv>
#include <cmath>
#include <iterator>

namespace {

// Longer prefixes first, so that SPECTRAL_NM_380 is not read as SPECTRAL_.
constexpr std::string_view kPrefixes[] = {"SPECTRAL_NM_", "SPECTRAL_NM", "SPECTRAL_", "SPEC_", "nm"};

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && MeasurementEqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The known prefix a name begins with and the digits after it; false when
// anything but digits follows the prefix, or no prefix is known.
bool PrefixAndDigits(std::string_view name, int32_t* prefix, std::string_view* digits)
{
    // The first prefix that matches decides, and shorter ones are not tried after it. Nothing is
    // lost by that: what a shorter prefix would leave over still holds letters or an underscore of
    // the longer one, and so is not all digits.
    for (int32_t p = 0; p < int32_t(std::size(kPrefixes)); ++p) {
        if (!StartsWithNoCase(name, kPrefixes[p])) continue;
        *prefix = p;
        *digits = name.substr(kPrefixes[p].size());
        if (digits->empty()) return false;
        for (char c : *digits)
            if (c < '0' || c > '9') return false;
        return true;
    }
    return false;
}

} // namespace

// SPEC_380 gives prefix 3 and wavelength 380. A null field turns the call into a plain test of the
// name.
bool MeasurementSpectralFieldOf(std::string_view name, MeasurementSpectralField* field)
{
    int32_t prefix = -1;
    std::string_view digits;
    if (!PrefixAndDigits(name, &prefix, &digits) || digits.size() < 3 || digits.size() > 4) return false;
    // At most four digits get here, so the value stays within 9999 and cannot overflow.
    int32_t wavelength = 0;
    for (char c : digits) wavelength = wavelength * 10 + (c - '0');
    if (field != nullptr) *field = {prefix, wavelength};
    return true;
}

// Takes the names that pass PrefixAndDigits but that MeasurementSpectralFieldOf turns down for
// their digit count, so no name is accepted by both. The digits are not converted, and their
// number may thus be of any length.
bool MeasurementUnplacedSpectralField(std::string_view name, int32_t* prefix)
{
    int32_t p = -1;
    std::string_view digits;
    if (!PrefixAndDigits(name, &p, &digits) || (digits.size() >= 3 && digits.size() <= 4)) return false;
    if (prefix != nullptr) *prefix = p;
    return true;
}

void MeasurementSpectralGrid::Note(std::string_view keyword, std::string_view value)
{
    double* slot = MeasurementEqualsNoCase(keyword, "SPECTRAL_START_NM") ? &start
                   : MeasurementEqualsNoCase(keyword, "SPECTRAL_END_NM") ? &end
                   : MeasurementEqualsNoCase(keyword, "SPECTRAL_BANDS")  ? &bands
                                                                          : nullptr;
    double number = 0;
    // A value that does not parse leaves the slot as it was; when a keyword is repeated, the last
    // readable value counts.
    if (slot != nullptr && MeasurementParseValue(value, &number) && std::isfinite(number)) *slot = number;
}

bool MeasurementSpectralGrid::Wavelength(int32_t k, int32_t count, int32_t* wavelength) const
{
    // Whole nm within this much; a grid of fractions of a nm is not taken.
    constexpr double kWhole = 1e-6;
    // At least two columns are needed, as the step divides by count - 1. A missing SPECTRAL_BANDS
    // stays 0 and fails the comparison with count. The limit on end keeps the rounded wavelength
    // well inside 32 bits.
    if (count < 2 || bands != double(count) || !(end > start) || start < 0 || end > 100000) return false;
    // From 380 to 730 with 36 bands, column 1 gives 380 + 350 * 1 / 35 = 390. From 380 to 780 with
    // 36 bands, column 0 passes with 380 but column 1 gives about 391.43 and is refused, so one
    // column's success does not vouch for the whole grid. The caller keeps k within 0 to count -
    // 1.
    const double at = start + (end - start) * k / (count - 1);
    const double whole = std::round(at);
    if (std::fabs(at - whole) > kWhole) return false;
    *wavelength = int32_t(whole);
    return true;
}

// The order first, last, count, step is the one SamplingAttribute reads back, as in "380 730 36
// 10"; change both together.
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
        // from_chars skips no blanks itself, hence the loop before it. Fewer than four numbers, or
        // one beyond 32 bits, fails here before the caller's sampling is touched.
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

// Reads a status code stored as decimal text. A missing attribute, text that is no integer, and a
// value outside 1 to INT16_MAX all give kStatusOk, so that answer does not tell these cases apart.
StatusCode DataSetSpectraNotRead(const ColorDataSet* set)
{
    const char* text = DataSetGetAttribute(set, kMeasurementSpectraNotReadAttribute, nullptr);
    int32_t status = 0;
    if (text == nullptr || !MeasurementParseInteger(text, &status) || status <= 0 || status > INT16_MAX)
        return kStatusOk;
    return StatusCode(status);
}
