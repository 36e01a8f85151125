// Spectral evaluation of data sets and the paper-white functions: colours of
// a spectral set under an illuminant, a set adapted to an illuminant's white,
// and the signs and cast of an optical brightener.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "colordata/DataSet/DataSetUtilities.h"
#include "colorimetry/Spaces/ColorFormulas.h"

namespace {

struct DataSetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};

// Bands 0 to 10 are searched for the peak and bands from 11 up are tested as the remainder, so the
// two constants must stay adjacent.
constexpr int kBand480 = 10;
constexpr int kBand490 = 11;

// What a measurement source says when nothing is known of it.
constexpr char kUnknownSource[] = "Illumination=Unknown\tObserverAngle=Unknown\tWhiteBase=Abs\tFilter=Unknown";

// The "Key=Value" fields of a measurement source. Fields stand apart by TABs
// or blanks; a word without "=" belongs to the value before it, so that a
// light named with blanks stays whole.
std::vector<std::string> SourceFields(const char* text)
{
    std::vector<std::string> fields;
    const char* at = text;
    while (*at != '\0') {
        while (*at == ' ' || *at == '\t') ++at;
        const char* end = at;
        while (*end != '\0' && *end != ' ' && *end != '\t') ++end;
        if (end == at) break;
        const std::string word(at, end);
        // A leading word without "=" has no field to join and opens one of its own.
        if (word.find('=') != std::string::npos || fields.empty())
            fields.push_back(word);
        else
            fields.back() += " " + word;
        at = end;
    }
    return fields;
}

void SetSourceField(std::vector<std::string>& fields, const std::string& key, const char* value)
{
    const std::string field = key + "=" + value;
    for (std::string& existing : fields) {
        // The "=" is part of the comparison, so a longer key that merely begins with this one does
        // not match. A match is replaced in place, which keeps the order of the fields.
        if (existing.compare(0, key.size() + 1, key + "=") == 0) {
            existing = field;
            return;
        }
    }
    fields.push_back(field);
}

}  // namespace

StatusCode DataSetNameLightAndObserver(ColorDataSet* set, const char* light, const char* observerAngle)
{
    if (set == nullptr || light == nullptr || observerAngle == nullptr) return kStatusIllegalArgument;
    std::vector<std::string> fields = SourceFields(DataSetGetAttribute(set, "MEASUREMENT_SOURCE", kUnknownSource));
    SetSourceField(fields, "Illumination", light);
    SetSourceField(fields, "ObserverAngle", observerAngle);
    std::string text;
    for (const std::string& field : fields) text += (text.empty() ? "" : "\t") + field;
    return DataSetSetAttribute(set, "MEASUREMENT_SOURCE", text.c_str());
}

const char* SpectralObserverAngleText(const SpectralObserver* observer)
{
    if (observer != nullptr && observer->x == kObserver10Degree.x) return "10\xB0";
    if (observer != nullptr && observer->x == kObserverEstevez.x) return "Estevez";
    // Null and an observer that matches neither of the two above are both named as 2 degrees.
    return "2\xB0";
}

StatusCode DataSetSpectraAsColors(const ColorDataSet* set, const Spectrum* illuminant,
                                  const SpectralObserver* observer, ColorDataType space, ColorDataSet** out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    *out = nullptr;
    if (set == nullptr || set->colorSpace != kColorSpkt) return kStatusIllegalArgument;
    std::unique_ptr<ColorDataSet, DataSetDeleter> result(DataSetCreate(space, set->patchCount, set->rowLength));
    if (result == nullptr) return kStatusOutOfMemory;
    // The local color buffer holds kColorValueChannels values, so a wider space has to be refused
    // before the loop.
    if (result->channelCount > kColorValueChannels) return kStatusIllegalColorType;
    StatusCode status = DataSetCopyPatchInfo(set, result.get());
    const bool emission = DataSetIsEmission(set) != 0;
    // A failed copy of the patch records keeps the loop from starting, and a failed patch ends it;
    // the unfinished result is then freed and *out stays null.
    for (int32_t i = 0; i < set->patchCount && status == kStatusOk; ++i) {
        Spectrum spectrum{};
        double color[kColorValueChannels] = {};
        status = DataSetGetValues(set, i, spectrum.data());
        if (status == kStatusOk) {
            status = emission ? SpectrumToColorAbsolute(&spectrum, observer, space, color)
                              : SpectrumToColor(&spectrum, illuminant, observer, space, color);
        }
        if (status == kStatusOk) status = DataSetSetColor(result.get(), i, color);
    }
    if (status != kStatusOk) return status;
    *out = result.release();
    return kStatusOk;
}

ColorDataSet* DataSetSpectralToColor(const ColorDataSet* set, const Spectrum& illuminant,
                                     const SpectralObserver* observer, ColorDataType space)
{
    ColorDataSet* result = nullptr;
    return DataSetSpectraAsColors(set, &illuminant, observer, space, &result) == kStatusOk ? result : nullptr;
}

StatusCode DataSetAdaptToIlluminant(ColorDataSet* set, const Spectrum& illuminant, const SpectralObserver* observer)
{
    const double labWhite[3] = {100, 0, 0}, labBlack[3] = {0, 0, 0};
    double white[3], black[3], target[3];
    // A reflector of 1.0 in every band yields the illuminant's own white, the target of the
    // mapping.
    Spectrum reflector;
    reflector.fill(1.0);
    StatusCode status = ColorConvertCIE(kColorLab, labWhite, kColorXYZ, white);
    if (status == kStatusOk) status = ColorConvertCIE(kColorLab, labBlack, kColorXYZ, black);
    if (status == kStatusOk) status = SpectrumToXYZ(&reflector, &illuminant, observer, target);
    // A null set is no error here: the caller gets the status of the white computations.
    if (status != kStatusOk || set == nullptr) return status;
    for (int32_t i = 0; i < set->patchCount; ++i) {
        ColorValue value{};
        // An unreadable patch ends the loop, while one that cannot be converted is skipped and
        // keeps its colour; neither changes the returned status.
        if (DataSetGetColorValue(set, i, &value) != kStatusOk) break;
        ColorValue xyz{};
        xyz.type = kColorXYZ;
        if (ColorConvert(set->colorSpace, value, kColorXYZ, xyz.values) != kStatusOk) continue;
        ColorMapBlackWhite(xyz.values, black, white, black, target, xyz.values);
        double adapted[kColorValueChannels] = {};
        if (ColorConvert(kColorXYZ, xyz, set->colorSpace, adapted) != kStatusOk) continue;
        DataSetSetColor(set, i, adapted);
    }
    return status;
}

// Finds the highest of bands 0 to 10 and answers 1 when the later bands stay in a window below it.
// With a peak a = 1.10 and a lowest value t = 0.50 in the bands before it, the window runs from
// 1.10 - 0.33 * 0.60 = 0.902 to 1.09.
int32_t SpectrumShowsBrightener(const Spectrum& spectrum)
{
    int peakBand = 0;
    for (int i = 1; i <= kBand480; ++i) {
        if (spectrum[size_t(i)] > spectrum[size_t(peakBand)]) peakBand = i;
    }
    const double a = spectrum[size_t(peakBand)];
    // With the peak in band 0, t equals a, so low lies above high and no positive band passes.
    double t = a;
    if (peakBand > 0) {
        t = spectrum[size_t(peakBand - 1)];
        for (int i = peakBand - 1; i >= 0; --i) {
            t = std::min(t, spectrum[size_t(i)]);
            if (spectrum[size_t(i)] <= 0) break;
        }
    }
    const double low = a - 0.33 * (a - t), high = a - 0.01;
    for (int i = kBand490; i < kSpectrumBands; ++i) {
        const double v = spectrum[size_t(i)];
        // A band of zero or less ends the data: at band 11 nothing was tested yet and the answer
        // is 0, later the bands before it have all fitted.
        if (v <= 0) return i == kBand490 ? 0 : 1;
        if (v < low || v > high) return 0;
    }
    return 1;
}

void LabRemoveBrightenerCast(const double* labIn, double* labOut)
{
    const double L = labIn[0], a = labIn[1], b = labIn[2];
    if (b > -3) {
        std::copy(labIn, labIn + 3, labOut);
        return;
    }
    // k runs from 0 at b = -3 to 6 at b = -9 and below, so f falls from 2/3 to 1/3. For Lab 95, 2,
    // -6: k = 3, f = 0.5 and the result is 96, 1, -3.
    const double k = std::min(-(b + 3), 6.0);
    const double f = 2.0 / 3.0 - k / 18.0;
    labOut[0] = std::min(L - b / 6.0, 99.0);
    labOut[1] = a * f;
    labOut[2] = b * f;
}
