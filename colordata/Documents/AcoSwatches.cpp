// The ACO swatch writer. Every number is big-endian. Patch labels are UTF-8
// texts (or Windows-1252 when they are not valid UTF-8) and become UTF-16
// units, so names outside ASCII show as they were meant.
#include "colordata/Documents/AcoSwatches.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "colordata/Charts/DataSetLayout.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Streams/FileStream.h"
#include "foundation/Numerics/Arithmetic/NumQuantize.h"
#include "foundation/Numerics/Matrices/NumVector.h"
#include "foundation/Text/Utf16Text.h"

namespace {

enum : uint16_t { kAcoRgb = 0, kAcoCmyk = 2, kAcoLab = 7 };

constexpr size_t kMaxLabel = 1024;  // 1023 characters and the NUL

std::vector<uint16_t> LabelUnits(const char* label)
{
    size_t length = 0;
    while (label[length] != 0) ++length;
    return StrToUtf16Units(label, length);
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

// Truncated toward zero; a Lab beyond what a signed 16-bit word holds (an a*
// above 327.67) saturates, as the nearest value the file can carry.
uint16_t LabWord(double value)
{
    return uint16_t(int16_t(std::clamp(std::trunc(value * 100.0), -32768.0, 32767.0)));
}

// A colour that is no finite number, also a Lab that only the conversion
// makes so, has no word: the quantiser would write a NaN as 0 and the Lab
// word has no integer for it. 20003, as for any value that cannot be written.
StatusCode PatchWords(const ColorDataSet* set, int32_t index, uint16_t space, uint16_t words[5])
{
    double colour[kColorValueChannels] = {};
    StatusCode status = DataSetGetColor(set, index, colour);
    if (status != kStatusOk) return status;
    words[0] = space;
    words[4] = 0;
    switch (space) {
    case kAcoRgb:
        if (!NumVecAllFinite(3, colour)) return kStatusIllegalArgument;
        for (int c = 0; c < 3; ++c) words[1 + c] = NumQuantize16(colour[c], 0, 255);
        break;
    case kAcoCmyk:
        if (!NumVecAllFinite(4, colour)) return kStatusIllegalArgument;
        for (int c = 0; c < 4; ++c) words[1 + c] = NumQuantize16(colour[c], 100, 0);
        break;
    default: {
        double lab[3] = {colour[0], colour[1], colour[2]};
        if (set->colorSpace != kColorLab) {
            status = ColorConvertCIE(set->colorSpace, colour, kColorLab, lab);
            if (status != kStatusOk) return status;
        }
        if (!NumVecAllFinite(3, lab)) return kStatusIllegalArgument;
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
