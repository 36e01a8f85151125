// Composes the measurement text of a data set: the FORMAT line, the header
// block, the field list, one row per patch and the emission block, with CR
// line ends, all in one growable buffer (the field count is known before it
// is written, and no line has a length limit).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "colordata/Charts/ChartReferences.h"
#include "colordata/DataSet/DataSetInternal.h"
#include "colordata/Charts/DataSetLayout.h"
#include "colordata/MeasurementText/MeasurementReaderTables.h"
#include "colordata/MeasurementText/MeasurementTextFields.h"
#include "colordata/MeasurementText/MeasurementTextNumbers.h"
#include "colordata/MeasurementText/MeasurementTextTables.h"
#include "colordata/MeasurementText/MeasurementTextWriting.h"
#include "colordata/MeasurementText/MeasurementWrittenColours.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/Text/StrUtils.h"
#include "foundation/Text/Utf16Text.h"
#include "foundation/System/SysUtils.h"

namespace {

constexpr char kFormatIso12642[] = "IS12642";
constexpr char kFormatEci2002[] = "ECI2002";
constexpr char kFormatMediaWedge[] = "FOGRA_MEDIA_WEDGE";

constexpr char kDefaultInstrumentation[] = "Unknown";
constexpr char kDefaultMeasurementSource[] =
    "Illumination=Unknown\tObserverAngle=Unknown\tWhiteBase=Abs\tFilter=Unknown";
constexpr char kDefaultIllumination[] = "D50";
constexpr char kDefaultObserver[] = "2";

// Room for any label the chart layouts make.
constexpr size_t kLayoutLabelSize = 64;

// How one set is written.
struct TextForm {
    bool standard = false;                // the standard chart's form
    ChartTable chart = kChartTableNone;   // reference CMYK columns from this table
    const ColorDataSet* device = nullptr; // the second set whose values are written
    bool chartPart = false;               // a part of a chart whose form holds the whole chart
    std::string identifier;               // the first line; empty for an emission block without one
    bool argyll = false;                  // an ArgyllCMS chart or measurement text
    bool argyllSpectra = false;           // spectra written as ArgyllCMS writes them (SPEC_, percent)
    bool rgbInPercent = false;            // an ArgyllCMS text: RGB written from 0 to 100
    ColorDataType spectraColours = kColorNone;  // the colours written beside the spectra
    bool quotedNames = false;             // names as quoted text (ArgyllCMS's SAMPLE_LOC)
    MeasurementWrittenColours written;    // the colours as the text read wrote them
};

const char* Attribute(const ColorDataSet* set, const char* key)
{
    return DataSetGetAttribute(set, key, nullptr);
}

void AppendInt(std::string& out, int32_t value)
{
    char digits[16];
    out.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
}

// The value shifted by the decimals (0 to 4) and rounded to a whole number of
// units, when that is certain: the product is within half an ulp of the exact
// shift and the halves are doubles, so a product clearly off a half rounds as
// the exact value does. Products on or next to a half (true ties, and values
// just beside one), very large values, more decimals, infinities and NaN
// answer false.
bool ShiftedUnits(double magnitude, int decimals, uint64_t* units)
{
    static constexpr double kScale[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
    if (decimals < 0 || decimals > 4) return false;
    const double shifted = magnitude * kScale[decimals];
    if (!(shifted < 4.0e15)) return false;
    const double whole = std::floor(shifted);
    const double fraction = shifted - whole;  // exact below 2^53
    if (std::fabs(fraction - 0.5) <= shifted * 4.5e-16 + 1e-300) return false;
    *units = uint64_t(whole) + (fraction > 0.5 ? 1 : 0);
    return true;
}

// TAB and the value with the given decimals, rounded as printf's "%.*f" does
// in the C locale, "-0.00" included. Most values take the fast integer path;
// the rest go through std::to_chars. A NaN or an infinity has no number to
// write ("nan" and "inf" are no value any reader takes): false, nothing
// appended.
bool AppendNumber(std::string& out, double value, int decimals)
{
    if (!std::isfinite(value)) return false;
    // The widest double in fixed notation with four decimals, and the
    // smallest with the decimals SpectralDecimals gives it.
    char digits[400];
    out += '\t';
    uint64_t units = 0;
    if (!ShiftedUnits(std::fabs(value), decimals, &units)) {
        const auto end = std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::fixed, decimals).ptr;
        out.append(digits, end);
        return true;
    }
    char* end = digits + sizeof(digits);
    char* start = end;
    for (int d = 0; d < decimals; ++d, units /= 10) *--start = char('0' + units % 10);
    if (decimals > 0) *--start = '.';
    do {
        *--start = char('0' + units % 10);
        units /= 10;
    } while (units != 0);
    if (std::signbit(value)) *--start = '-';
    out.append(start, end);
    return true;
}

bool IsTokenBreak(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A quoted value ends at the next double quote or line end, and what follows
// would shift every later token; inside a value a double quote is written as
// a single quote and a line end as a blank.
void AppendQuotedValue(std::string& out, const char* value)
{
    std::string text;
    StrAppendAsUtf8(text, value);
    out += '"';
    for (char c : text) out += c == '"' ? '\'' : (c == '\r' || c == '\n') ? ' ' : c;
    out += '"';
}

void AppendKeyLine(std::string& out, const char* key, char separator, const char* value)
{
    StrAppendAsUtf8(out, key);
    out += separator;
    AppendQuotedValue(out, value);
    out += '\r';
}

void AppendAttributeLine(std::string& out, const ColorDataSet* set, const char* key)
{
    if (const char* value = Attribute(set, key)) AppendKeyLine(out, key, '\t', value);
}

bool ChartHoldsEverySample(const ColorDataSet* set, ChartTable chart)
{
    const int32_t samples = ChartTableSampleCount(chart);
    for (int32_t i = 0; i < set->patchCount; ++i) {
        const int32_t sample = set->patches[i].sampleNumber;
        if (sample < 1 || sample > samples) return false;
    }
    return true;
}

// The chart format names the text; without one, the identifier line of the
// text the set was read from, which other tools may require. Any other text
// gets the format's own identifier: LittleCMS and Argyll refuse a text whose
// first line is a keyword. So does a media wedge, whose name as the first
// line would make the reader take the text for the wedge's fixed layout, and
// a part of the ECI 2002 chart, whose format name would promise the whole
// chart. The emission block inside a text has its own identifier only when
// it was read with one.
std::string FileIdentifier(const ColorDataSet* set, const TextForm& form, bool emission)
{
    const char* format = DataSetGetAttribute(set, "FORMAT", "");
    if (std::strcmp(format, kFormatMediaWedge) == 0 || form.chartPart) format = "";
    if (format[0] == '\0') format = DataSetGetAttribute(set, kMeasurementIdentifierAttribute, "");
    if (format[0] == '\0' && !emission) format = kMeasurementDefaultIdentifier;
    std::string identifier;
    StrAppendAsUtf8(identifier, format);
    return identifier;
}

// The largest RGB value of a set; 0 for a set of another space or none.
double LargestRgb(const ColorDataSet* set)
{
    double largest = 0;
    if (set == nullptr || set->colorSpace != kColorRGB) return largest;
    const size_t count = size_t(set->patchCount) * size_t(set->channelCount);
    for (size_t i = 0; i < count; ++i) largest = std::max(largest, set->values[i]);
    return largest;
}

// ArgyllCMS reads the colours of a measurement from the columns its
// COLOR_REP names ("CMYK_XYZ"): spectra written in its form carry those
// colours beside them, computed from the spectra.
ColorDataType SpectraColours(const ColorDataSet* set, const TextForm& form)
{
    if (!form.argyll || set->colorSpace != kColorSpkt || set->extraColumnCount > 0) return kColorNone;
    const std::string_view rep = DataSetGetAttribute(set, "COLOR_REP", "");
    const std::string_view colours = rep.substr(rep.find('_') == std::string_view::npos ? 0 : rep.find('_') + 1);
    if (colours == "XYZ") return kColorXYZ;
    if (colours == "LAB") return kColorLab;
    return kColorNone;
}

// The standard form needs the chart's CMYK values of every patch; a set with
// a patch the chart does not have is written in the own form instead, which
// keeps all its data and claims no device values. The ECI 2002 form holds the
// whole chart (its readers, this program's too, take no other count): a part
// of the chart is written in the own form, with the chart's CMYK values of its
// patches as the device values. False when the second set's values are wanted
// but it has another count than the set: its rows would be written beside
// other patches' measurements.
bool ChooseForm(const ColorDataSet* set, const ColorDataSet* second, bool emission, TextForm* form)
{
    const ChartTable chart = DataSetStandardChart(set);
    form->standard = chart != kChartTableNone;
    if (form->standard && set->colorSpace != kColorCMYK) {
        if (ChartHoldsEverySample(set, chart)) {
            form->chart = chart;
        } else {
            form->standard = false;
        }
    }
    if (chart == kChartTableEci2002 && set->patchCount != ChartTableSampleCount(chart)) {
        form->standard = false;
        form->chartPart = true;
    }
    if (!form->standard && form->chart == kChartTableNone && second != nullptr &&
        second->colorSpace != set->colorSpace) {
        if (second->patchCount != set->patchCount) return false;
        form->device = second;
    }
    form->identifier = FileIdentifier(set, *form, emission);
    form->argyll = MeasurementIsArgyllIdentifier(form->identifier);
    form->argyllSpectra = !form->standard && (form->argyll || MeasurementIsArgyllSpectrumIdentifier(form->identifier));
    // RGB read as it stood (beyond 100) is written so; but where no value
    // written would lie beyond 100 any longer, the text would read as
    // percent, and is written so.
    form->rgbInPercent = form->argyll && (Attribute(set, kMeasurementRgbAsWrittenAttribute) == nullptr ||
                                          (LargestRgb(set) <= kMeasurementPercentMaximum &&
                                           LargestRgb(form->device) <= kMeasurementPercentMaximum));
    form->spectraColours = SpectraColours(set, *form);
    // ArgyllCMS takes locations only as quoted text.
    form->quotedNames = std::strcmp(DataSetGetAttribute(set, kMeasurementNameFieldAttribute, ""), "SAMPLE_LOC") == 0;
    if (ColorIsColorimetric(set->colorSpace) && set->extraColumnCount == 0)
        form->written = MeasurementReadWrittenColours(set);
    return true;
}

// The standard chart's header lines open the header of the standard form
// and of a set in the ISO 12642 layout.
bool WritesStandardHeader(const ColorDataSet* set, const TextForm& form)
{
    return form.standard || (set->patchCount == 928 && set->rowLength == 38);
}

void AppendFormatLine(std::string& out, const TextForm& form)
{
    if (form.identifier.empty()) return;
    out += form.identifier;
    out += '\r';
}

void AppendMulticolourKeys(std::string& out, const ColorDataSet* set)
{
    if (Attribute(set, "KELMCOPTIONS") == nullptr) return;
    for (const char* key : kMeasurementChannelKeys) AppendAttributeLine(out, set, key);
    AppendAttributeLine(out, set, "KELMCOPTIONS");
}

// The date of the data as read, else now.
void AppendCreatedLine(std::string& out, const ColorDataSet* set)
{
    if (const char* created = Attribute(set, "CREATED")) {
        AppendKeyLine(out, "CREATED", '\t', created);
        return;
    }
    DateTimeRecord now;
    SysGetDateTime(&now);
    char line[96];
    std::snprintf(line, sizeof(line), "CREATED\t\"%d/%d/%d\"  # Time: %02d:%02d\r", int(now.month), int(now.day),
                  int(now.year), int(now.hour), int(now.minute));
    out += line;
}

bool HoldsValueBeyondReflectance(const ColorDataSet* set)
{
    const size_t count = size_t(set->patchCount) * size_t(set->channelCount);
    for (size_t i = 0; i < count; ++i)
        if (set->values[i] > kMeasurementMaxReflectance) return true;
    return false;
}

// The scale spectra are written in for ArgyllCMS: percent in its
// measurement files, as fractions in a spectrum file (which states it).
double ArgyllSpectralScale(const TextForm& form) { return form.argyll ? kMeasurementPercentMaximum : 1.0; }

// The spectral layout ArgyllCMS needs to read spectra: the bands written,
// and their scale.
void AppendArgyllSpectralLines(std::string& out, const TextForm& form)
{
    static const char* const kKeys[] = {"SPECTRAL_BANDS", "SPECTRAL_START_NM", "SPECTRAL_END_NM", "SPECTRAL_NORM"};
    const std::string values[] = {std::to_string(kSpectrumBands), std::to_string(kMeasurementSpectralFirst),
                                  std::to_string(kMeasurementSpectralFirst +
                                                 kMeasurementSpectralStep * (kSpectrumBands - 1)),
                                  std::to_string(int(ArgyllSpectralScale(form)))};
    for (size_t k = 0; k < std::size(kKeys); ++k) {
        AppendKeyLine(out, "KEYWORD", '\t', kKeys[k]);
        AppendKeyLine(out, kKeys[k], '\t', values[k].c_str());
    }
}

void AppendMeasurementLines(std::string& out, const ColorDataSet* set, const TextForm& form)
{
    const bool spectral = set->colorSpace == kColorSpkt;
    if (!spectral && !ColorIsColorimetric(set->colorSpace)) return;
    AppendKeyLine(out, "INSTRUMENTATION", '\t', DataSetGetAttribute(set, "INSTRUMENTATION", kDefaultInstrumentation));
    AppendKeyLine(out, "MEASUREMENT_SOURCE", '\t',
                  DataSetGetAttribute(set, "MEASUREMENT_SOURCE", kDefaultMeasurementSource));
    if (!spectral) return;
    AppendKeyLine(out, "ILLUMINATION_NAME", '\t', DataSetGetAttribute(set, "ILLUMINATION_NAME", kDefaultIllumination));
    AppendKeyLine(out, "OBSERVER_ANGLE", '\t', DataSetGetAttribute(set, "OBSERVER_ANGLE", kDefaultObserver));
    if (form.argyllSpectra) {
        AppendArgyllSpectralLines(out, form);
        return;
    }
    // Reflectance values beyond any reflectance read back only with their
    // scale stated (else they are taken for percent without their norm):
    // a fluorescent sample, a light not marked as emission.
    if (DataSetIsEmission(set) == 0 && HoldsValueBeyondReflectance(set))
        out += "KEYWORD\t\"SPECTRAL_NORM\"\rSPECTRAL_NORM\t1\r";
}

void AppendHeaderBlock(std::string& out, const ColorDataSet* set, const TextForm& form)
{
    if (WritesStandardHeader(set, form)) {
        AppendKeyLine(out, "ORIGINATOR", '\t', DataSetGetAttribute(set, "ORIGINATOR", ""));
        AppendKeyLine(out, "DESCRIPTOR", '\t', DataSetGetAttribute(set, "DESCRIPTOR", "Output Characterisation"));
        AppendKeyLine(out, "PRINT_CONDITIONS", '\t', DataSetGetAttribute(set, "PRINT_CONDITIONS", ""));
    } else {
        out += "KELROWLENGTH\t";
        AppendInt(out, set->rowLength);
        out += '\r';
        // Quoted, so that a separation name with blanks reads back whole.
        if (const char* separation = Attribute(set, "KELMCSEPARATION")) {
            AppendKeyLine(out, "KELMCSEPARATION", ' ', separation);
        }
    }
    const char* id = Attribute(set, "DCTC-ID");
    if (id != nullptr && id[0] != '\0') AppendKeyLine(out, "DCTC-ID", '\t', id);
    AppendMulticolourKeys(out, set);
    for (const char* key : kMeasurementTrailingKeys) AppendAttributeLine(out, set, key);
    AppendCreatedLine(out, set);
    AppendMeasurementLines(out, set, form);
}

// True when the header written from headerStart on has a line of the key.
bool HeaderHasKey(const std::string& out, size_t headerStart, std::string_view key)
{
    for (size_t at = out.find(key, headerStart); at != std::string::npos; at = out.find(key, at + 1)) {
        const size_t after = at + key.size();
        if ((at == headerStart || out[at - 1] == '\r') && after < out.size() &&
            (out[after] == '\t' || out[after] == ' '))
            return true;
    }
    return false;
}

// Attributes the writer decides on itself, whether it writes them or not.
bool IsWriterManagedKey(std::string_view key)
{
    static const char* const kManaged[] = {"FORMAT", "NumberOfStrips", "KELMCSEPARATION", "DCTC-ID", "KELMCOPTIONS"};
    for (const char* managed : kManaged)
        if (key == managed) return true;
    for (const char* channel : kMeasurementChannelKeys)
        if (key == channel) return true;
    return key.substr(0, 10) == "FOGRA_INFO";
}

// Keywords every reader of the format knows; any other keyword is declared.
bool IsStandardKeyword(std::string_view key)
{
    static const char* const kStandard[] = {
        "ORIGINATOR", "DESCRIPTOR", "CREATED", "MANUFACTURER", "MANUFACTURE", "PROD_DATE", "SERIAL", "MATERIAL",
        "INSTRUMENTATION", "MEASUREMENT_SOURCE", "PRINT_CONDITIONS", "SAMPLE_BACKING", "CHISQ_DOF",
        "WEIGHTING_FUNCTION", "COMPUTATIONAL_PARAMETER", "TARGET_TYPE", "COLORANT", "TABLE_DESCRIPTOR", "FILTER",
        "POLARIZATION"};
    for (const char* standard : kStandard)
        if (key == standard) return true;
    return false;
}

// A key that reads back as one keyword token.
bool IsKeywordKey(std::string_view key)
{
    if (key.empty()) return false;
    for (char c : key)
        if (IsTokenBreak(c) || c == '"' || c == '#' || c == '\'') return false;
    return true;
}

// The name COLOR_REP gives the values of a space, null for a space it has
// no name for here.
const char* ColorRepName(ColorDataType space)
{
    if (ColorIsColorimetric(space) || space == kColorSpkt) return "LAB";
    if (space == kColorCMYK) return "CMYK";
    if (space == kColorCMY) return "CMY";
    if (space == kColorRGB) return "RGB";
    if (space == kColorGray) return "K";
    return nullptr;
}

// The name of a space as COLOR_REP spelt it: ArgyllCMS marks device values
// that run the other way with a leading 'i' ("iRGB" for a printer's RGB),
// which stays while the space does.
std::string RepSpelling(std::string_view original, const char* name)
{
    if (name[0] != '\0' && original.size() > 1 && original[0] == 'i' && original.substr(1) == name)
        return std::string(original);
    return name;
}

// COLOR_REP names the device values and the colours a file holds
// ("CMYK_LAB"); a set whose data changed keeps the keyword with the names of
// what is written now. Colours are written as XYZ and Lab, so the original's
// choice between the two stays. Data the keyword cannot name keeps the
// original text.
std::string ColorRepOf(const ColorDataSet* set, const TextForm& form, std::string_view original)
{
    const size_t separator = original.find('_');
    const std::string_view first = original.substr(0, separator);
    const std::string_view last = separator == std::string_view::npos ? first : original.substr(separator + 1);
    const ColorDataType device = form.chart != kChartTableNone ? kColorCMYK
                                 : form.device != nullptr      ? form.device->colorSpace
                                                               : kColorNone;
    const char* values = ColorRepName(set->colorSpace);
    const char* deviceName = device != kColorNone ? ColorRepName(device) : "";
    if (set->extraColumnCount > 0 || values == nullptr || deviceName == nullptr) return std::string(original);
    std::string rep = RepSpelling(first, deviceName);
    // A chart not yet measured names its device values only (its colours
    // are expectations): so it stays while they are written.
    if (separator == std::string_view::npos && !rep.empty() && rep == first) return rep;
    if (!rep.empty()) rep += '_';
    if (ColorIsColorimetric(set->colorSpace) || set->colorSpace == kColorSpkt) {
        rep += last == "XYZ" ? "XYZ" : "LAB";
    } else if (device == kColorNone) {
        rep = RepSpelling(first, values);
    } else {
        rep += values;
    }
    return rep;
}

// Keywords that describe the data rather than the measurement are written as
// the data written makes them: COLOR_REP names its spaces, and the spectral
// layout keywords give the bands written, or are left out when no spectra
// are. False when the keyword is left out; otherwise the value to write.
bool DescribeData(const ColorDataSet* set, const TextForm& form, std::string_view key, const char* value,
                  std::string* written)
{
    const bool spectral = set->colorSpace == kColorSpkt && set->extraColumnCount == 0;
    if (key == "COLOR_REP") {
        *written = ColorRepOf(set, form, value);
    } else if (key == "SPECTRAL_BANDS") {
        *written = std::to_string(kSpectrumBands);
    } else if (key == "SPECTRAL_START_NM") {
        *written = std::to_string(kMeasurementSpectralFirst);
    } else if (key == "SPECTRAL_END_NM") {
        *written = std::to_string(kMeasurementSpectralFirst + kMeasurementSpectralStep * (kSpectrumBands - 1));
    } else {
        *written = value;
        return true;
    }
    return key == "COLOR_REP" || spectral;
}

// The header keywords of the text the set was read from that the writer did
// not write itself, in the order they were read, so that a saved file keeps
// its header.
void AppendKeptKeywords(std::string& out, size_t headerStart, const ColorDataSet* set, const TextForm& form)
{
    const PropertyList* attributes = set->attributes;
    if (attributes == nullptr) return;
    std::string value;
    for (int32_t i = 0; i < attributes->count; ++i) {
        const char* key = PListGetNameAt(attributes, i);
        if (key == nullptr || PListGetKindAt(attributes, i) != kPListString || !IsKeywordKey(key) ||
            IsWriterManagedKey(key) || HeaderHasKey(out, headerStart, key))
            continue;
        if (!DescribeData(set, form, key, reinterpret_cast<const char*>(PListGetValueAt(attributes, i)), &value))
            continue;
        if (!IsStandardKeyword(key)) AppendKeyLine(out, "KEYWORD", '\t', key);
        AppendKeyLine(out, key, '\t', value.c_str());
    }
}

void AppendStripsLine(std::string& out, const ColorDataSet* set)
{
    int32_t strips = 0;
    const char* text = Attribute(set, "NumberOfStrips");
    if (text == nullptr || !StrParseInt(text, &strips, false) || strips <= 1) return;
    out += "NumberOfStrips\t";
    AppendInt(out, strips);
    out += '\r';
}

// A name of a column: blanks (and the other token separators) become "_".
void AppendColumnName(std::string& out, const std::string& name)
{
    out += '\t';
    std::string text;
    StrAppendAsUtf8(text, name);
    for (char c : text) out += IsTokenBreak(c) ? '_' : c;
}

// The columns of a space in the text's terms: ArgyllCMS names grey device
// values (K in percent, greyK true) GRAY_K and spectral bands SPEC_380 ...;
// every other text, and grey values of another kind (a lightness), as the
// naming rule gives.
int32_t AppendSpaceFields(std::string& fields, ColorDataType space, const TextForm& form, bool greyK)
{
    if (form.argyll && greyK && space == kColorGray) {
        fields += "\tGRAY_K";
        return 1;
    }
    if (form.argyllSpectra && space == kColorSpkt) {
        for (int32_t band = 0; band < kSpectrumBands; ++band) {
            fields += "\tSPEC_";
            AppendInt(fields, kMeasurementSpectralFirst + band * kMeasurementSpectralStep);
        }
        return kSpectrumBands;
    }
    return MeasurementTextAppendFieldNames(fields, space, form.standard);
}

int32_t AppendDeviceFields(std::string& fields, const TextForm& form)
{
    if (form.chart != kChartTableNone) return MeasurementTextAppendFieldNames(fields, kColorCMYK, true);
    if (form.device != nullptr) {
        TextForm own = form;
        own.standard = false;
        return AppendSpaceFields(fields, form.device->colorSpace, own, true);
    }
    return 0;
}

int32_t AppendValueFields(std::string& fields, const ColorDataSet* set, const TextForm& form)
{
    if (set->extraColumnCount > 0) {
        for (int32_t c = 0; c < set->extraColumnCount; ++c) AppendColumnName(fields, set->extraColumns[c].name);
        return set->extraColumnCount;
    }
    if (ColorIsColorimetric(set->colorSpace)) {
        fields += "\tXYZ_X\tXYZ_Y\tXYZ_Z\tLAB_L\tLAB_A\tLAB_B";
        return 6;
    }
    // Grey values are K where COLOR_REP says the text holds K ("K_XYZ").
    const std::string_view rep = DataSetGetAttribute(set, "COLOR_REP", "");
    const bool greyK = rep.substr(0, rep.find('_')) == "K";
    const int32_t count = AppendSpaceFields(fields, set->colorSpace, form, greyK);
    if (form.spectraColours == kColorXYZ) fields += "\tXYZ_X\tXYZ_Y\tXYZ_Z";
    if (form.spectraColours == kColorLab) fields += "\tLAB_L\tLAB_A\tLAB_B";
    return count + (form.spectraColours != kColorNone ? 3 : 0);
}

// The sample ID column as the text read named it: the standard form and a
// text read with "SAMPLE_ID" use that name, the own form "SampleID".
const char* SampleFieldName(const ColorDataSet* set, const TextForm& form)
{
    if (form.standard) return "SAMPLE_ID";
    const char* kept = DataSetGetAttribute(set, kMeasurementSampleFieldAttribute, "");
    return std::strcmp(kept, "SAMPLE_ID") == 0 ? "SAMPLE_ID" : "SampleID";
}

char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

// True when a bare token reads as a keyword of the format to this program's
// reader or to another reader of the format (any case): a label such as
// END_DATA would end the data block early, $INCLUDE would make LittleCMS open
// a file, and a header key could be taken for a header line.
bool IsKeywordLike(std::string_view label)
{
    static constexpr std::string_view kKeywords[] = {
        "BEGIN_DATA",        "END_DATA",          "BEGIN_DATA_FORMAT",      "END_DATA_FORMAT",
        "NUMBER_OF_FIELDS",  "NUMBER_OF_SETS",    "KEYWORD",                "DATA_FORMAT_IDENTIFIER",
        "BEGIN_DATA_EMISSION", "END_DATA_EMISSION", "KELROWLENGTH",         "$INCLUDE",
        ".INCLUDE",
    };
    for (std::string_view keyword : kKeywords)
        if (EqualsIgnoringCase(label, keyword)) return true;
    for (const char* key : kMeasurementHeaderKeys)
        if (EqualsIgnoringCase(label, key)) return true;
    constexpr std::string_view kInfoBlocks[] = {"BEGIN_FOGRA_INFO", "END_FOGRA_INFO"};
    for (std::string_view prefix : kInfoBlocks)
        if (label.size() >= prefix.size() && EqualsIgnoringCase(label.substr(0, prefix.size()), prefix)) return true;
    return false;
}

// True when LittleCMS reads the label as one identifier and this program's
// reader as one token: not empty, not beginning with a digit or a minus (the
// former makes LittleCMS 2.14 glue the token to the one before it), only
// printable ASCII other than '#' (a comment), '"' and '\'' (quotes), and no
// keyword of the format.
bool IsPlainLabel(std::string_view label)
{
    if (label.empty() || label[0] == '-' || (label[0] >= '0' && label[0] <= '9')) return false;
    if (IsKeywordLike(label)) return false;
    for (char c : label) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || c == '#' || c == '"' || c == '\'') return false;
    }
    return true;
}

// A double quote in a name cannot be written in any form that every reader
// of the format takes: quoted in single quotes LittleCMS reads it and Argyll
// does not, doubled inside double quotes Argyll reads it and LittleCMS does
// not. It is written as a single quote. A line end cannot be inside a token
// and is written as a blank.
char NameCharAsWritten(char c)
{
    if (c == '"') return '\'';
    return c == '\r' || c == '\n' ? ' ' : c;
}

// The patch's label as the reader takes it back: a label with no trailing
// blanks (DataSetGetPatchLabel) or, for the sample IDs of a set whose IDs
// are text, the stored name whole (its trailing blanks are part of the ID);
// every character as it is written (NameCharAsWritten), in UTF-8.
void PatchLabel(const ColorDataSet* set, int32_t index, bool wholeName, std::string& label)
{
    const char* name = set->patches[index].name;
    if (wholeName && name != nullptr) {
        label = name;
    } else {
        label.assign(name != nullptr ? std::strlen(name) + 1 : kLayoutLabelSize, '\0');
        DataSetGetPatchLabel(set, index, label.data(), label.size());
        label.resize(std::strlen(label.c_str()));
    }
    for (char& c : label) c = NameCharAsWritten(c);
    if (std::any_of(label.begin(), label.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        std::string text;
        StrAppendAsUtf8(text, label);
        label = std::move(text);
    }
}

// Appends the label (which holds no double quote) as one token that reads
// back as the same label. A label that is a plain token once its blanks are
// underscores is written so (the reader turns the underscores back into
// blanks). Any other label (one with an underscore or a TAB of its own, a
// keyword, a digit first, an empty one ...) is written as it stands in
// double quotes, which the reader takes as written.
void AppendLabelToken(std::string& out, const std::string& label)
{
    const size_t start = out.size();
    out.reserve(start + label.size() + 2);
    for (char c : label) out += c == ' ' ? '_' : c;
    const bool plain = label.find_first_of("_\t") == std::string::npos &&
                       IsPlainLabel(std::string_view(out).substr(start));
    if (plain) return;
    out.resize(start);
    out += '"';
    out += label;
    out += '"';
}

// The text sample ID of a patch, as the text it was read from wrote it: the
// name with its blanks, trailing ones too, as underscores (the reader makes
// them blanks again), in double quotes where a bare token would not read as
// itself (a digit first, say "7_", which LittleCMS misreads bare). A name
// with an underscore of its own has no such form: its ID is its name token.
void AppendTextId(std::string& id, const std::string& name, const std::string& nameToken)
{
    if (name.find('_') != std::string::npos) {
        id = nameToken;
        return;
    }
    std::string underscored = name;
    for (char& c : underscored) c = c == ' ' ? '_' : c;
    if (underscored.find('\t') == std::string::npos && IsPlainLabel(underscored)) {
        id = std::move(underscored);
        return;
    }
    id = '"' + underscored + '"';
}

// The text of a sample ID token as the reader takes it (without quotes).
std::string_view IdText(std::string_view token)
{
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"') return token.substr(1, token.size() - 2);
    return token;
}

// False at the first value that cannot be written.
bool AppendValues(std::string& out, const double* values, int32_t count, int decimals)
{
    for (int32_t c = 0; c < count; ++c)
        if (!AppendNumber(out, values[c], decimals)) return false;
    return true;
}

// Spectra are written with four decimals, which hold a reflectance to a
// ten-thousandth; a value below 0.05 (a light's absolute radiance, a dark
// band) gets the decimals it needs to read back within a thousandth of
// itself, so that a dim emission is not rounded away. Zero needs none more.
int SpectralDecimals(double value)
{
    constexpr double kRelativeError = 1e-3;
    // Enough for the smallest double to keep three digits.
    constexpr int kMostDecimals = 330;
    const double magnitude = std::fabs(value);
    int decimals = 4;
    // Rounding to d decimals errs by at most half of 10^-d.
    if (magnitude > 0 && std::isfinite(magnitude))
        while (decimals < kMostDecimals && 0.5 * std::pow(10.0, -decimals) > kRelativeError * magnitude) ++decimals;
    return decimals;
}

bool AppendSpectralValues(std::string& out, const double* values, int32_t count, double scale)
{
    for (int32_t c = 0; c < count; ++c)
        if (!AppendNumber(out, values[c] * scale, SpectralDecimals(values[c] * scale))) return false;
    return true;
}

// RGB values of an ArgyllCMS text, with the four decimals ArgyllCMS gives
// them (two would round a 16-bit device value by several steps): from the
// program's scale of 255 in percent, or as they stand where the text held
// them so.
bool AppendArgyllRgb(std::string& out, const double* values, int32_t count, bool percent)
{
    const double scale = percent ? kMeasurementPercentMaximum / kMeasurementRgbMaximum : 1.0;
    for (int32_t c = 0; c < count; ++c)
        if (!AppendNumber(out, values[c] * scale, 4)) return false;
    return true;
}

// The channel values of a set in the text's terms: spectra with the decimals
// they need, RGB in percent for an ArgyllCMS text, everything else with two
// decimals.
bool AppendChannelValues(std::string& out, const double* values, const ColorDataSet* owner, const TextForm& form)
{
    if (owner->colorSpace == kColorSpkt)
        return AppendSpectralValues(out, values, owner->channelCount,
                                    form.argyllSpectra ? ArgyllSpectralScale(form) : 1.0);
    if (owner->colorSpace == kColorRGB && form.argyll)
        return AppendArgyllRgb(out, values, owner->channelCount, form.rgbInPercent);
    return AppendValues(out, values, owner->channelCount, 2);
}

bool AppendDeviceValues(std::string& out, const ColorDataSet* set, int32_t index, const TextForm& form)
{
    if (form.chart != kChartTableNone) {
        double cmyk[4];
        ChartTableCmyk(form.chart, set->patches[index].sampleNumber, cmyk);  // every sample is in the chart
        return AppendValues(out, cmyk, 4, 2);
    }
    if (form.device != nullptr) return AppendChannelValues(out, DataSetPatchValues(form.device, index), form.device, form);
    return true;
}

void AppendWrittenTriple(std::string& out, const std::string& text)
{
    size_t start = 0;
    for (int c = 0; c < 3; ++c) {
        while (text[start] == ' ') ++start;
        const size_t end = std::min(text.find(' ', start), text.size());
        out += '\t';
        out.append(text, start, end - start);
        start = end;
    }
}

// XYZ and Lab of a patch: as the text read wrote them where the patch is
// unchanged, so that a measurement reads back as it was written; otherwise
// with two decimals.
bool AppendColours(std::string& out, const double* xyz, const double* lab, const MeasurementWrittenColour* written)
{
    // A colour that is no finite number has no text, read or not.
    for (int c = 0; c < 3; ++c)
        if (!std::isfinite(xyz[c]) || !std::isfinite(lab[c])) return false;
    if (written != nullptr && !written->xyzText.empty()) {
        AppendWrittenTriple(out, written->xyzText);
    } else if (!AppendValues(out, xyz, 3, 2)) {
        return false;
    }
    if (written != nullptr && !written->labText.empty()) {
        AppendWrittenTriple(out, written->labText);
        return true;
    }
    return AppendValues(out, lab, 3, 2);
}

// A value that is no finite number, also one that only the conversion to XYZ
// or Lab makes so, leaves the row unwritten: false.
bool AppendPatchValues(std::string& out, const ColorDataSet* set, int32_t index, const TextForm& form)
{
    if (set->extraColumnCount > 0) {
        for (int32_t c = 0; c < set->extraColumnCount; ++c)
            if (!AppendNumber(out, set->extraColumns[c].values[index], 2)) return false;
        return true;
    }
    const double* values = DataSetPatchValues(set, index);
    if (ColorIsColorimetric(set->colorSpace)) {
        double xyz[3], lab[3];
        if (ColorConvertCIE(set->colorSpace, values, kColorXYZ, xyz) != kStatusOk ||
            ColorConvertCIE(set->colorSpace, values, kColorLab, lab) != kStatusOk) {
            return false;
        }
        return AppendColours(out, xyz, lab,
                             MeasurementWrittenColourOf(form.written, set->patches[index].sampleNumber, xyz, lab));
    }
    if (!AppendChannelValues(out, values, set, form)) return false;
    if (form.spectraColours == kColorNone) return true;
    Spectrum spectrum;
    std::copy(values, values + kSpectrumBands, spectrum.begin());
    double colour[3];
    return SpectrumToColor(&spectrum, nullptr, nullptr, form.spectraColours, colour) == kStatusOk &&
           AppendValues(out, colour, 3, 2);
}

// Sample IDs that were text are written as text (AppendTextId), each the
// patch's own wherever the patch now stands (the reader numbers it by its
// row); others, and a text ID that would read back as another sample number
// ("7" on a patch numbered 2), as the numbers. A set whose patches no longer
// carry their IDs in their names (one that holds a patch twice) has the mark
// emptied.
bool AppendRows(std::string& out, const ColorDataSet* set, const TextForm& form)
{
    const char* marked = Attribute(set, kMeasurementTextIdsAttribute);
    const bool textIds = !form.standard && marked != nullptr && marked[0] != '\0';
    std::string label;
    std::string token;
    std::string id;
    for (int32_t i = 0; i < set->patchCount; ++i) {
        out += '\r';
        PatchLabel(set, i, textIds, label);
        token.clear();
        if (form.quotedNames) {
            token = '"' + label + '"';
        } else {
            AppendLabelToken(token, label);
        }
        if (textIds) AppendTextId(id, label, token);
        // The reader numbers a sample ID that is a whole number so, any
        // other by its row.
        int32_t number = 0;
        const bool numeric = textIds && MeasurementParseInteger(IdText(id), &number);
        if (textIds && (!numeric || number == set->patches[i].sampleNumber)) {
            out += id;
        } else {
            AppendInt(out, set->patches[i].sampleNumber);
        }
        out += '\t';
        out += token;
        if (!AppendDeviceValues(out, set, i, form) || !AppendPatchValues(out, set, i, form)) return false;
    }
    return true;
}

void CollectChangedNames(const ColorDataSet* set, std::vector<std::string>& names)
{
    for (int32_t i = 0; i < set->patchCount; ++i) {
        const char* name = set->patches[i].name;
        if (name == nullptr) continue;
        for (const char* c = name; *c != '\0'; ++c) {
            if (NameCharAsWritten(*c) != *c) {
                names.emplace_back(name);
                break;
            }
        }
    }
    if (set->extraColumnCount == 0 && set->emission != nullptr) CollectChangedNames(set->emission, names);
}

// The tables that followed the first in the text read, as they were written,
// with the text's line ends.
void AppendFollowingTables(std::string& out, const ColorDataSet* set)
{
    const char* tables = Attribute(set, kMeasurementFollowingTablesAttribute);
    if (tables == nullptr || tables[0] == '\0') return;
    std::string text;
    StrAppendAsUtf8(text, tables);
    out += '\r';
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i] == '\n' ? '\r' : text[i];
    }
    if (out.back() != '\r') out += '\r';
}

// A guess of the text's size, so that the buffer grows rarely.
size_t EstimatedSize(const ColorDataSet* set, int32_t fieldCount)
{
    return 2048 + size_t(set->patchCount) * (24 + size_t(fieldCount) * 9);
}

}  // namespace

bool MeasurementTextCompose(const ColorDataSet* set, const ColorDataSet* second, bool emission, std::string& out)
{
    TextForm form;
    if (!ChooseForm(set, second, emission, &form)) return false;
    const char* sampleField = SampleFieldName(set, form);
    const char* nameField = DataSetGetAttribute(set, kMeasurementNameFieldAttribute, "SAMPLE_NAME");
    if (std::strcmp(nameField, "SAMPLE_LOC") != 0) nameField = "SAMPLE_NAME";
    std::string fields = std::string(sampleField) + "\t" + nameField;
    const int32_t fieldCount = 2 + AppendDeviceFields(fields, form) + AppendValueFields(fields, set, form);
    out.reserve(out.size() + EstimatedSize(set, fieldCount));

    AppendFormatLine(out, form);
    const size_t headerStart = out.size();
    if (!emission) AppendHeaderBlock(out, set, form);
    if (!form.standard) AppendStripsLine(out, set);
    if (!emission) AppendKeptKeywords(out, headerStart, set, form);
    // SAMPLE_ID is a field every reader of the format knows.
    if (std::strcmp(sampleField, "SampleID") == 0) out += "KEYWORD\t\"SampleID\"\r";
    out += "KEYWORD\t\"";
    out += nameField;
    out += "\"\rNUMBER_OF_FIELDS\t";
    AppendInt(out, fieldCount);
    out += "\rBEGIN_DATA_FORMAT\r";
    out += fields;
    out += "\rEND_DATA_FORMAT\rNUMBER_OF_SETS\t";
    AppendInt(out, set->patchCount);
    out += "\rBEGIN_DATA";
    if (!AppendRows(out, set, form)) return false;
    out += "\rEND_DATA\r";

    if (set->extraColumnCount == 0 && set->emission != nullptr) {
        out += "\rBEGIN_DATA_EMISSION\r";
        if (!MeasurementTextCompose(set->emission, nullptr, true, out)) return false;
        out += "END_DATA_EMISSION\r";
    } else if (!emission) {
        AppendFollowingTables(out, set);
    }
    return true;
}

bool DataSetTextLeavesOutDeviceValues(const ColorDataSet* set, const ColorDataSet* second)
{
    if (set == nullptr || second == nullptr || second->patchCount != set->patchCount) return false;
    TextForm form;
    if (!ChooseForm(set, second, false, &form) || form.device != nullptr || form.chart != kChartTableNone) return false;
    // Device values equal to the colours written are in the file all the same.
    const size_t count = size_t(set->patchCount) * size_t(set->channelCount);
    return second->colorSpace != set->colorSpace || !std::equal(set->values, set->values + count, second->values);
}

std::vector<std::string> DataSetNamesChangedInText(const ColorDataSet* set)
{
    std::vector<std::string> names;
    if (set != nullptr) CollectChangedNames(set, names);
    return names;
}

ChartTable DataSetStandardChart(const ColorDataSet* set)
{
    if (set == nullptr) return kChartTableNone;
    const char* format = DataSetGetAttribute(set, "FORMAT", "");
    if (std::strcmp(format, kFormatIso12642) == 0) return kChartTableIso12642;
    if (std::strcmp(format, kFormatEci2002) == 0) return kChartTableEci2002;
    return kChartTableNone;
}
