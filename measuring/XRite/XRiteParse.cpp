// The X-Rite answer readers. Numbers are read in the fixed notation the
// instruments write, whatever the desktop's locale, and only finite ones.
#include "measuring/XRite/XRiteParse.h"

#include "foundation/Text/StrUtils.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns answer texts into model names, colour triples and spectra. Most readers split the text at
// blanks and then demand numbers and labels at fixed token positions, while XRiteReadThreeNumbers
// blanks out whatever cannot belong to a number. Values are gathered in a local copy and handed
// over only when the whole answer was understood, so a broken transmission leaves no partly filled
// result. Spectra cover fewer bands than the Spectrum type may have, so the outermost measured
// values are repeated to both ends.
bool Contains(const char* text, const char* part)
{
    return std::strstr(text, part) != nullptr;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !IsBlank(text[i])) ++i;
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

// A whole token as a number.
bool Number(const std::string& token, double* out)
{
    const char* begin = token.data();
    const char* end = begin + token.size();
    // A leading '+' is skipped, so "+12.5" reads as 12.5. The test after it rejects a lone "+" and
    // words such as "inf" by their first character.
    if (begin != end && *begin == '+') ++begin;
    if (begin == end || !(std::isdigit(static_cast<unsigned char>(*begin)) || *begin == '-' || *begin == '.'))
        return false;
    double value = 0;
    const auto result = StrReadFiniteReal(begin, end, &value, StrRealForm::kFixed);
    // The number has to fill the token: "560nm" fails here, which is why XRiteRead500Spectrum cuts
    // off the unit first.
    if (result.ec != std::errc() || result.ptr != end) return false;
    *out = value;
    return true;
}

std::string CommasToPoints(const char* text)
{
    // Folds a decimal comma into a point, "50,12" into "50.12". This suits only texts whose values
    // are separated by blanks, since a separating comma would be turned into a point too.
    std::string copy = text;
    std::replace(copy.begin(), copy.end(), ',', '.');
    return copy;
}

bool IsStatusToken(const std::string& token)
{
    // Matches a two-digit hexadecimal status such as "<00>" or "<1F>".
    return token.size() == 4 && token[0] == '<' && token[3] == '>' &&
           std::isxdigit(static_cast<unsigned char>(token[1])) && std::isxdigit(static_cast<unsigned char>(token[2]));
}

void SpreadEnds(Spectrum* spectrum, int low, int high)
{
    // Both limits must be valid bands that hold measured values. Gaps between low and high are not
    // filled.
    for (int band = 0; band < low; ++band) (*spectrum)[band] = (*spectrum)[low];
    for (int band = high + 1; band < kSpectrumBands; ++band) (*spectrum)[band] = (*spectrum)[high];
}

} // namespace

const char* XRiteStripModel(const char* answer)
{
    if (answer == nullptr || !Contains(answer, "X-Rite")) return nullptr;
    const char* model = nullptr;
    // These tests are independent, so when several names occur the last match wins.
    if (Contains(answer, "DTP41")) model = kXRiteDTP41;
    if (Contains(answer, "DTP51")) model = kXRiteDTP51;
    if (Contains(answer, "DTP92")) model = kXRiteDTP92;
    return model;
}

const char* XRiteDtpModel(const char* answer)
{
    if (answer == nullptr || !Contains(answer, "X-Rite")) return nullptr;
    const char* model = nullptr;
    if (Contains(answer, "DTP51")) model = kXRiteDTP51;
    else if (Contains(answer, "DTP41")) model = kXRiteDTP41;
    else if (Contains(answer, "DTP22") || Contains(answer, "Swatch")) model = kXRiteDTP22;
    // This second chain can overrule the first: an answer containing "500" or "530" is a
    // kXRiteDTP500, whatever matched before.
    if (Contains(answer, "500") || Contains(answer, "530")) model = kXRiteDTP500;
    else if (Contains(answer, "DTP92")) model = kXRiteDTP92;
    return model;
}

StatusCode XRiteReadThreeNumbers(const char* text, double out[3])
{
    if (text == nullptr || out == nullptr) return kStatusIllegalArgument;
    std::string copy(text, strnlen(text, 1023));
    // Labels, status brackets and line ends become blanks, but a comma is kept because it
    // separates values here. "50.12,-3.4,7.0" therefore reads as 50.12, -3.4 and 7.0.
    for (char& c : copy)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == ',' || c == '-' || c == '.')) c = ' ';
    double read[3] = {};
    const char* at = copy.c_str();
    const char* end = at + copy.size();
    for (double& value : read) {
        while (at < end && *at == ' ') ++at;
        const auto result = StrReadFiniteReal(at, end, &value, StrRealForm::kFixed);
        if (result.ec != std::errc() || result.ptr == at) return kStatusMeasureTransmission;
        at = result.ptr;
        // Only one comma is skipped after a number; a second one makes the next read fail, so an
        // empty field is not passed over.
        if (at < end && *at == ',') ++at;
    }
    std::copy(read, read + 3, out);
    return kStatusOk;
}

StatusCode XRiteReadLabelledXYZ(const char* text, bool trailingToken, bool checkLabels, double out[3])
{
    if (text == nullptr || out == nullptr) return kStatusIllegalArgument;
    const std::vector<std::string> tokens = Tokens(text);
    // Three label and value pairs make six tokens; trailingToken asks for one more, such as the
    // closing status, as a sign that the answer is complete.
    if (tokens.size() < (trailingToken ? 7u : 6u)) return kStatusMeasureTransmission;
    double read[3] = {};
    for (int i = 0; i < 3; ++i)
        if (!Number(tokens[2 * i + 1], &read[i])) return kStatusMeasureTransmission;
    // Wrong labels give kStatusMeasuringError, which sets them apart from a text that is too short
    // or has unreadable numbers.
    if (checkLabels && (tokens[0] != "X" || tokens[2] != "Y" || tokens[4] != "Z")) return kStatusMeasuringError;
    std::copy(read, read + 3, out);
    return kStatusOk;
}

StatusCode XRiteReadSpectrumPairs(const char* text, Spectrum* out)
{
    if (text == nullptr || out == nullptr) return kStatusIllegalArgument;
    constexpr int kPairs = 31;
    constexpr int kFirstBand = (400 - kSpectrumFirstNm) / kSpectrumStepNm;
    const std::vector<std::string> tokens = Tokens(text);
    // 31 pairs need at least 62 tokens. The first token of each pair is not read: the position
    // alone decides the band, counted from 400 nm upwards.
    if (tokens.size() < 2 * kPairs) return kStatusMeasureTransmission;
    Spectrum read{};
    for (int i = 0; i < kPairs; ++i)
        if (!Number(tokens[2 * i + 1], &read[kFirstBand + i])) return kStatusMeasureTransmission;
    SpreadEnds(&read, kFirstBand, kFirstBand + kPairs - 1);
    // Percent becomes a fraction, 85.0 turning into 0.85. Scaling after SpreadEnds covers the
    // repeated bands as well.
    for (double& value : read) value *= 0.01;
    *out = read;
    return kStatusOk;
}

StatusCode XRiteRead500Lab(const char* text, double out[3])
{
    if (text == nullptr || out == nullptr) return kStatusIllegalArgument;
    const std::vector<std::string> tokens = Tokens(CommasToPoints(text));
    static const char* const kLabels[3] = {"L*", "a*", "b*"};
    if (tokens.size() < 6) return kStatusMeasureTransmission;
    double read[3] = {};
    for (int i = 0; i < 3; ++i)
        if (tokens[2 * i] != kLabels[i] || !Number(tokens[2 * i + 1], &read[i])) return kStatusMeasureTransmission;
    // After the three pairs only prompts or status tokens may follow. "L* 50,12 a* -3,4 b* 7,0
    // <00>" passes, while a further value makes the text invalid.
    for (size_t i = 6; i < tokens.size(); ++i)
        if (tokens[i] != ">" && !IsStatusToken(tokens[i])) return kStatusMeasureTransmission;
    std::copy(read, read + 3, out);
    return kStatusOk;
}

StatusCode XRiteRead500Spectrum(const char* text, Spectrum* out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    // Unlike the other readers, this one clears the result first, so a failure leaves zeros and
    // not the previous spectrum.
    out->fill(0.0);
    if (text == nullptr) return kStatusMeasureTransmission;
    const std::vector<std::string> tokens = Tokens(CommasToPoints(text));
    Spectrum read{};
    int low = kSpectrumBands;
    int high = -1;
    // Here the value comes before its wavelength, as in "45,20 560nm". Reading stops after
    // kSpectrumBands pairs, and tokens beyond them are ignored.
    for (size_t i = 0, pairs = 0; i < tokens.size() && pairs < kSpectrumBands; i += 2, ++pairs) {
        double value = 0;
        if (!Number(tokens[i], &value)) {
            // "<00>" in the place of a value ends the list normally; other text there makes the
            // whole answer invalid.
            if (tokens[i] == "<00>") break;
            return kStatusMeasureTransmission;
        }
        if (i + 1 >= tokens.size()) return kStatusMeasureTransmission;
        const std::string& wave = tokens[i + 1];
        const size_t nm = wave.find("nm");
        double nanometres = 0;
        if (nm == std::string::npos || !Number(wave.substr(0, nm), &nanometres)) return kStatusMeasureTransmission;
        const double offset = nanometres - kSpectrumFirstNm;
        if (!(offset >= 0 && offset < kSpectrumBands * kSpectrumStepNm)) return kStatusMeasureTransmission;
        const int band = static_cast<int>(offset / kSpectrumStepNm);
        // Only wavelengths exactly on the band grid are accepted. With a step of 10, an offset of
        // 15 gives band 1, and since 15 is not 10 the answer is rejected and not rounded.
        if (offset != band * double(kSpectrumStepNm)) return kStatusMeasureTransmission;
        read[band] = value * 0.01;
        low = std::min(low, band);
        high = std::max(high, band);
    }
    // A text without a single pair gives no band to spread from.
    if (high < 0) return kStatusMeasureTransmission;
    SpreadEnds(&read, low, high);
    *out = read;
    return kStatusOk;
}
