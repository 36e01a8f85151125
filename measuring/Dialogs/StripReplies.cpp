/*
 * Turns reply lines of the strip readers into numbers and builds the command texts for them,
 * without touching a device. The parsers share one scanner that works on a local array, so a
 * refused line never reaches the caller's data. The builders empty the buffer before checking the
 * patch count, and the two that format text share one test for truncation.
 */
#include "measuring/Dialogs/StripReplies.h"

#include "foundation/Text/StrUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// n numbers of a reply line into out, all or none: a line that does not
// hold n numbers, or holds one that is no finite value (nan, inf, 1e999,
// which the scanner refuses), leaves out as it was.
bool ScanFinite(const char* line, const char* format, int32_t n, double* out)
{
    // Scanned here first, so a line that fails part way cannot leave out half filled.
    double read[kSpectrumBands] = {};
    if (line == nullptr || out == nullptr || n > kSpectrumBands) return false;
    if (StrScanNumbers(line, format, n, read) != kStatusOk) return false;
    std::copy(read, read + n, out);
    return true;
}

} // namespace

StatusCode StripParseDTP51Line(const char* line, double lab[3])
{
    // The %*s skips the label in front of a number without storing it.
    return ScanFinite(line, "%*s%f", 3, lab) ? StatusCode(kStatusOk) : StatusCode(kStatusMeasureTransmission);
}

StatusCode StripParseDTP41Xyz(const char* line, double xyz[3])
{
    return ScanFinite(line, "%f", 3, xyz) ? StatusCode(kStatusOk) : StatusCode(kStatusMeasureTransmission);
}

StatusCode StripParseDTP41Spectrum(const char* line, Spectrum* spectrum)
{
    constexpr int kFirst = 2, kBands = 31;
    if (spectrum == nullptr) return kStatusMeasureTransmission;
    double read[kBands] = {};
    if (!ScanFinite(line, "%f", kBands, read)) return kStatusMeasureTransmission;
    Spectrum& s = *spectrum;
    for (int b = 0; b < kBands; ++b) s[size_t(kFirst + b)] = read[b];
    s[0] = s[1] = s[kFirst];
    for (int b = kFirst + kBands; b < kSpectrumBands; ++b) s[size_t(b)] = s[kFirst + kBands - 1];
    // Scaling comes last, so the copied bands are scaled once like the measured ones: 55.0 in band
    // 2 ends as 0.55 in bands 0 to 2.
    for (int b = 0; b < kSpectrumBands; ++b) s[size_t(b)] *= 0.01;
    return kStatusOk;
}

bool StripReadHeight(const char* attribute, double* heightMm)
{
    if (attribute == nullptr || heightMm == nullptr) return false;
    double value = 0.0;
    if (StrScanNumbers(attribute, "%lf", 1, &value) != kStatusOk) return false;
    // A height of 0 or less would put a sign into the instrument's
    // fixed-width geometry fields.
    if (!(value < 10.0) || !(value > 0.0)) return false;
    *heightMm = value * 10.0;
    return true;
}

void StripNameFromLabel(char* label)
{
    if (label == nullptr) return;
    size_t length = std::strlen(label);
    // A label of digits and blanks alone, such as "12", ends up empty.
    while (length > 0 && (label[length - 1] == ' ' || (label[length - 1] >= '0' && label[length - 1] <= '9')))
        --length;
    label[length] = '\0';
}

namespace {

StatusCode Written(int written, size_t size)
{
    // snprintf returns the length the full text needs without its terminator, so a result equal to
    // size already means a cut text.
    return written >= 0 && size_t(written) < size ? StatusCode(kStatusOk) : StatusCode(kStatusBufferTooSmall);
}

} // namespace

StatusCode StripDTP51Definition(int32_t patches, char* out, size_t size)
{
    if (out == nullptr || size == 0) return kStatusIllegalArgument;
    out[0] = '\0';
    // %02d pads but does not cut: 5 gives 05, while 100 would shift the fields after it.
    if (patches < 1 || patches > kDTP51MaxStripPatches) return kStatusIllegalArgument;
    return Written(std::snprintf(out, size, "%s0100F1000000A1 48%02d30000\r", kDTP51StripName, int(patches)), size);
}

StatusCode StripDTP41Geometry(int32_t patches, double patchHeightMm, double gapHeightMm, bool transmission,
                              char* out, size_t size)
{
    if (out == nullptr || size == 0) return kStatusIllegalArgument;
    out[0] = '\0';
    if (patches < 1 || patches > kDTP41MaxStripPatches) return kStatusIllegalArgument;
    // Rounds to hundredths of a millimetre: 7.0 becomes 700.5, is cut to 700 and printed as 0700.
    const double patchField = std::trunc((patchHeightMm + 0.005) * 100.0);
    const double gapField = std::trunc((gapHeightMm + 0.005) * 100.0);
    // Checked before the conversion to int, which is undefined for values out of range; a NaN
    // fails here too.
    if (!(patchField >= 0.0 && patchField <= 9999.0 && gapField >= 0.0 && gapField <= 9999.0))
        return kStatusIllegalArgument;
    const int patch = int(patchField);
    const int gap = int(gapField);
    return Written(std::snprintf(out, size, transmission ? "%03d%04d%04d080002DS\r" : "%03d%04d%04d08DS\r",
                                 int(patches), patch, gap),
                   size);
}

StatusCode StripDTP51Fill(int32_t patches, char* out, size_t size)
{
    if (out == nullptr || size == 0) return kStatusIllegalArgument;
    out[0] = '\0';
    // CR and terminator need two more bytes: 3 patches take 5.
    if (patches < 1 || size_t(patches) + 2 > size) return kStatusIllegalArgument;
    std::memset(out, '1', size_t(patches));
    out[patches] = '\r';
    out[patches + 1] = '\0';
    return kStatusOk;
}
