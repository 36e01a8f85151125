// Fuzz target for the measurement text writer: whatever set the reader makes
// of arbitrary bytes holds only finite values and is written and read back,
// and must come back with the same colour space, patch count, sample numbers
// (those of text sample IDs: their rows'), names and emission block. The writer gives no text exactly when a value to
// be written is no finite number (a huge Lab whose XYZ overflows).
// Set through a script or an import, names and header values hold any bytes,
// as they do here.
// A name or header value that breaks the written text's tokens shows here.
#include "colordata/Charts/DataSetLayout.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextTables.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/System/Memory.h"
#include "foundation/Text/Utf16Text.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

std::string Label(const ColorDataSet* set, int32_t index)
{
    const char* name = set->patches[index].name;
    std::string label(name != nullptr ? std::strlen(name) + 1 : 64, '\0');
    DataSetGetPatchLabel(set, index, label.data(), label.size());
    label.resize(std::strlen(label.c_str()));
    // A token holds no line end: line ends come back as blanks, and a label
    // has no trailing blanks; a double quote comes back as a single one, the
    // form every reader of the format takes; a label that is no UTF-8 comes
    // back in UTF-8 (each byte its Windows-1252 character). Everything else
    // comes back as it was.
    for (char& c : label) c = (c == '\r' || c == '\n') ? ' ' : c == '"' ? '\'' : c;
    while (!label.empty() && label.back() == ' ') label.pop_back();
    std::string utf8;
    StrAppendAsUtf8(utf8, label);
    return utf8;
}

bool AllFinite(const double* values, int32_t count)
{
    for (int32_t c = 0; c < count; ++c)
        if (!std::isfinite(values[c])) return false;
    return true;
}

// Every value of the set and its emission block is a finite number.
void CheckFinite(const ColorDataSet* set)
{
    for (int32_t i = 0; i < set->patchCount; ++i) {
        double values[kSpectrumBands];
        Check(DataSetGetValues(set, i, values) == kStatusOk && AllFinite(values, set->channelCount));
    }
    if (set->emission != nullptr) CheckFinite(set->emission);
}

// Spectra written as ArgyllCMS writes them: in percent under its
// measurement identifiers, with the colours COLOR_REP names beside them.
bool ArgyllSpectraWritable(const ColorDataSet* set)
{
    const std::string identifier = DataSetGetAttribute(set, kMeasurementIdentifierAttribute, "");
    const char* format = DataSetGetAttribute(set, "FORMAT", "");
    if (set->colorSpace != kColorSpkt || !MeasurementIsArgyllIdentifier(identifier) ||
        (format[0] != '\0' && std::strcmp(format, "FOGRA_MEDIA_WEDGE") != 0))
        return true;
    const std::string rep = DataSetGetAttribute(set, "COLOR_REP", "");
    const std::string colours = rep.substr(rep.find('_') == std::string::npos ? 0 : rep.find('_') + 1);
    for (int32_t i = 0; i < set->patchCount; ++i) {
        Spectrum spectrum;
        DataSetGetValues(set, i, spectrum.data());
        for (double& value : spectrum) value *= 100;
        if (!AllFinite(spectrum.data(), kSpectrumBands)) return false;
        double colour[3];
        DataSetGetValues(set, i, spectrum.data());
        if ((colours == "XYZ" || colours == "LAB") &&
            (SpectrumToColor(&spectrum, nullptr, nullptr, colours == "XYZ" ? kColorXYZ : kColorLab, colour) !=
                 kStatusOk ||
             !AllFinite(colour, 3)))
            return false;
    }
    return true;
}

// Whether every number the writer writes is finite: a colorimetric set's XYZ
// and Lab (its values are, CheckFinite), and spectra in ArgyllCMS's terms.
bool Writable(const ColorDataSet* set)
{
    if (set->extraColumnCount == 0 && !ArgyllSpectraWritable(set)) return false;
    for (int32_t i = 0; ColorIsColorimetric(set->colorSpace) && i < set->patchCount; ++i) {
        double values[kSpectrumBands];
        DataSetGetValues(set, i, values);
        double xyz[kColorValueChannels], lab[kColorValueChannels];
        if (ColorConvertCIE(set->colorSpace, values, kColorXYZ, xyz) != kStatusOk ||
            ColorConvertCIE(set->colorSpace, values, kColorLab, lab) != kStatusOk || !AllFinite(xyz, 3) ||
            !AllFinite(lab, 3))
            return false;
    }
    return set->emission == nullptr || Writable(set->emission);
}

// Colorimetric sets are written as XYZ and Lab and may come back as either.
void CheckSame(const ColorDataSet* original, const ColorDataSet* read)
{
    if (ColorIsColorimetric(original->colorSpace)) {
        Check(ColorIsColorimetric(read->colorSpace) != 0);
    } else {
        Check(read->colorSpace == original->colorSpace);
    }
    Check(read->patchCount == original->patchCount);
    // A text sample ID is written as the patch's own wherever the patch
    // stands: read back, such a patch is numbered by its row.
    const bool textIds = DataSetGetAttribute(original, kMeasurementTextIdsAttribute, "")[0] != '\0';
    for (int32_t i = 0; i < original->patchCount; ++i) {
        const int32_t number = read->patches[i].sampleNumber;
        Check(number == original->patches[i].sampleNumber || (textIds && number == i + 1));
        Check(Label(read, i) == Label(original, i));
    }
    Check((read->emission != nullptr) == (original->emission != nullptr));
    if (original->emission != nullptr) CheckSame(original->emission, read->emission);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    ColorDataSet* set = nullptr;
    if (DataSetParseTextAs(reinterpret_cast<const char*>(data), size, 0, true, false, &set) != kStatusOk) return 0;
    CheckFinite(set);
    char* text = DataSetToTextCRLF(set, nullptr);
    Check((text != nullptr) == Writable(set));
    if (text == nullptr) {
        DataSetFree(set);
        return 0;
    }
    ColorDataSet* read = nullptr;
    // Without the post-read rules: a CMYK set whose small values round to 0
    // must not turn into another space.
    const StatusCode status = DataSetParseText(text, std::strlen(text), set->colorSpace, true, false, &read);
    MemDispose(text);
    Check(status == kStatusOk);
    CheckSame(set, read);
    CheckFinite(read);
    DataSetFree(read);
    DataSetFree(set);
    return 0;
}
