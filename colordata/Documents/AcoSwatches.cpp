// The ACO swatch writer. Every number is big-endian. Patch labels are UTF-8
// texts (or Windows-1252 when they are not valid UTF-8) and become UTF-16
// units, so names outside ASCII show as they were meant.
#include "colordata/Documents/AcoSwatches.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "colordata/Charts/DataSetLayout.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Streams/FileStream.h"
#include "foundation/Numerics/Arithmetic/NumQuantize.h"

namespace {

enum : uint16_t { kAcoRgb = 0, kAcoCmyk = 2, kAcoLab = 7 };

constexpr size_t kMaxLabel = 1024;  // 1023 characters and the NUL

// Windows-1252 bytes 0x80..0x9F; the rest of the range equals Unicode.
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf16(uint32_t code, std::vector<uint16_t>& units)
{
    if (code < 0x10000) {
        units.push_back(uint16_t(code));
    } else {
        code -= 0x10000;
        units.push_back(uint16_t(0xD800 + (code >> 10)));
        units.push_back(uint16_t(0xDC00 + (code & 0x3FF)));
    }
}

// Strict UTF-8 (shortest form, no surrogates); false at the first fault.
bool DecodeUtf8(const unsigned char* text, size_t length, std::vector<uint16_t>& units)
{
    for (size_t i = 0; i < length;) {
        const unsigned char lead = text[i];
        size_t extra;
        uint32_t code;
        if (lead < 0x80) { extra = 0; code = lead; }
        else if (lead >= 0xC2 && lead <= 0xDF) { extra = 1; code = lead & 0x1Fu; }
        else if (lead >= 0xE0 && lead <= 0xEF) { extra = 2; code = lead & 0x0Fu; }
        else if (lead >= 0xF0 && lead <= 0xF4) { extra = 3; code = lead & 0x07u; }
        else return false;
        if (i + extra >= length && extra != 0) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((text[i + k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (text[i + k] & 0x3Fu);
        }
        const uint32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
        if (code < minimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        AppendUtf16(code, units);
        i += extra + 1;
    }
    return true;
}

std::vector<uint16_t> LabelUnits(const char* label)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(label);
    size_t length = 0;
    while (bytes[length] != 0) ++length;
    std::vector<uint16_t> units;
    if (DecodeUtf8(bytes, length, units)) return units;
    units.clear();
    for (size_t i = 0; i < length; ++i) {
        const unsigned char byte = bytes[i];
        units.push_back(byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte);
    }
    return units;
}

class BigEndianWriter {
public:
    explicit BigEndianWriter(FILE* stream) : stream_(stream) {}
    void Word(uint16_t value)
    {
        bytes_.push_back(uint8_t(value >> 8));
        bytes_.push_back(uint8_t(value));
    }
    void Long(uint32_t value)
    {
        Word(uint16_t(value >> 16));
        Word(uint16_t(value));
    }
    // Writes what was collected; FileWrite's status.
    StatusCode Flush()
    {
        const StatusCode status =
            bytes_.empty() ? StatusCode(kStatusOk) : FileWrite(stream_, uint32_t(bytes_.size()), nullptr, bytes_.data());
        bytes_.clear();
        return status;
    }

private:
    FILE* stream_;
    std::vector<uint8_t> bytes_;
};

uint16_t LabWord(double value)
{
    return uint16_t(int16_t(std::trunc(value * 100.0)));
}

StatusCode PatchWords(const ColorDataSet* set, int32_t index, uint16_t space, uint16_t words[5])
{
    double colour[kColorValueChannels] = {};
    StatusCode status = DataSetGetColor(set, index, colour);
    if (status != kStatusOk) return status;
    words[0] = space;
    words[4] = 0;
    switch (space) {
    case kAcoRgb:
        for (int c = 0; c < 3; ++c) words[1 + c] = NumQuantize16(colour[c], 0, 255);
        break;
    case kAcoCmyk:
        for (int c = 0; c < 4; ++c) words[1 + c] = NumQuantize16(colour[c], 100, 0);
        break;
    default: {
        double lab[3] = {colour[0], colour[1], colour[2]};
        if (set->colorSpace != kColorLab) {
            status = ColorConvertCIE(set->colorSpace, colour, kColorLab, lab);
            if (status != kStatusOk) return status;
        }
        for (int c = 0; c < 3; ++c) words[1 + c] = LabWord(lab[c]);
        break;
    }
    }
    return kStatusOk;
}

} // namespace

StatusCode WriteAcoSwatches(FILE* stream, const ColorDataSet* set)
{
    if (stream == nullptr || set == nullptr) return kStatusIllegalArgument;
    const ColorDataType space = DataSetGetColorSpace(set);
    uint16_t acoSpace;
    if (space == kColorRGB) acoSpace = kAcoRgb;
    else if (space == kColorCMYK) acoSpace = kAcoCmyk;
    else if (ColorIsColorimetric(space)) acoSpace = kAcoLab;
    else return kStatusIllegalColorType;

    const int32_t count = DataSetGetCount(set);
    BigEndianWriter out(stream);
    for (uint16_t version = 1; version <= 2; ++version) {
        out.Word(version);
        out.Word(uint16_t(count));
        for (int32_t i = 0; i < count; ++i) {
            uint16_t words[5];
            StatusCode status = PatchWords(set, i, acoSpace, words);
            if (status == kStatusOk) {
                for (uint16_t word : words) out.Word(word);
                if (version == 2) {
                    char label[kMaxLabel];
                    const std::vector<uint16_t> units = LabelUnits(DataSetGetPatchLabel(set, i, label, sizeof label));
                    out.Long(uint32_t(units.size() + 1));
                    for (uint16_t unit : units) out.Word(unit);
                    out.Word(0);
                }
            }
            // Whatever was made before a failure still goes out, as a writer
            // that writes patch by patch would leave it.
            const StatusCode written = out.Flush();
            if (status == kStatusOk) status = written;
            if (status != kStatusOk) return status;
        }
    }
    return out.Flush();
}
