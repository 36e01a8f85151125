// The naming rule for the columns of one colour space in measurement text.
#include "colordata/MeasurementText/MeasurementTextFields.h"

#include <charconv>

#include "colordata/MeasurementText/MeasurementTextTables.h"
#include "colorimetry/Spaces/ColorTags.h"

namespace {

// Builds the column names of a colour space, each led by a TAB, onto the end of a string.
// MeasurementTextAppendFieldNames takes spectral names from the band wavelengths, other names from
// the table entry found here, and falls back to the space's text with a channel letter. A null
// entry is therefore no error but the sign for that fallback.
const MeasurementFieldNames* NamesOf(ColorDataType space)
{
    for (const MeasurementFieldNames& entry : kMeasurementFieldNames) {
        if (entry.space == space) return &entry;
    }
    return nullptr;
}

void AppendSpectralNames(std::string& out, int32_t count, bool standardForm)
{
    char number[16];
    for (int32_t band = 0; band < count; ++band) {
        out += standardForm ? "\tSPECTRAL_NM_" : "\tnm";
        // to_chars writes no terminating zero, so the end it returns bounds the append; 16
        // characters hold any 32-bit integer.
        const auto end = std::to_chars(number, number + sizeof(number),
                                       kMeasurementSpectralFirst + band * kMeasurementSpectralStep).ptr;
        out.append(number, end);
    }
}

// "<space>_<letter>", the space as text without a trailing blank.
void AppendGenericName(std::string& out, ColorDataType space, int16_t channel)
{
    char tag[8];
    out += '\t';
    out += ColorTagToText(space, tag);
    out += '_';
    out += ColorGetChannelLetter(space, channel);
}

}  // namespace

int32_t MeasurementTextAppendFieldNames(std::string& out, ColorDataType space, bool standardForm)
{
    const int16_t channels = ColorGetChannelCount(space);
    if (space == kColorSpkt) {
        AppendSpectralNames(out, channels, standardForm);
        return channels;
    }
    const MeasurementFieldNames* names = NamesOf(space);
    for (int16_t channel = 0; channel < channels; ++channel) {
        // The test is made per channel, so an entry with fewer names than the space has channels
        // leaves the rest to the generic form.
        if (names != nullptr && channel < names->count) {
            out += '\t';
            out += names->names[channel];
        } else {
            AppendGenericName(out, space, channel);
        }
    }
    return channels;
}
