// Decoding Techkon measurement frames. Offsets are checked against the bytes
// actually read, so a short frame never yields stale values.
#include "measuring/Techkon/TechkonFrame.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorConvertTables.h"
#include "colorimetry/Spaces/ColorFormulas.h"

#include <iterator>

namespace {

// Turns a raw measurement frame into a colour relative to D50 in two steps: TechkonParseFrame
// checks the bytes and fills a TechkonReading, and TechkonReadingToXYZ converts that reading. The
// condition byte picks both the conditions text and, through WhiteOf, the white a reading is
// scaled from, so the text table and that switch must keep the same order of codes. The table
// below is indexed by the frame's colour space byte, so its order must not change either.
constexpr ColorDataType kSpaces[] = {kColorXYZ, kColorYxy, kColorLab, kColorLCh, kColorLuv, kColorLChu};

const char* const kConditionTexts[kTechkonConditionCount] = {
    "Illumination=D65\tObserverAngle=2\xB0\tWhiteBase=Abs\tFilter=None",
    "Illumination=D65\tObserverAngle=10\xB0\tWhiteBase=Abs\tFilter=None",
    "Illumination=D50\tObserverAngle=2\xB0\tWhiteBase=Abs\tFilter=None",
    "Illumination=D50\tObserverAngle=10\xB0\tWhiteBase=Abs\tFilter=None",
    "Illumination=C\tObserverAngle=2\xB0\tWhiteBase=Abs\tFilter=None",
    "Illumination=C\tObserverAngle=10\xB0\tWhiteBase=Abs\tFilter=None",
    "Illumination=A\tObserverAngle=2\xB0\tWhiteBase=Abs\tFilter=None",
    "Illumination=A\tObserverAngle=10\xB0\tWhiteBase=Abs\tFilter=None",
};

uint16_t BigEndian16(const uint8_t* bytes)
{
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

bool CarriesSpaceCode(uint16_t type)
{
    return type == 0x2009 || type == 0x200A || type == 0x2010 || type == 0x2011;
}

// The default serves codes 0 and 1; codes above 7 do not get this far from a parsed frame, because
// TechkonParseFrame refuses them.
const double* WhiteOf(uint8_t condition)
{
    switch (condition) {
    case 2: case 3: return WhitePointTable[kWhiteD50];
    case 4: case 5: return WhitePointTable[kWhiteC];
    case 6: case 7: return WhitePointTable[kWhiteA];
    default: return WhitePointTable[kWhiteD65];
    }
}

} // namespace

StatusCode TechkonParseFrame(const uint8_t* frame, int32_t count, TechkonReading* out)
{
    if (frame == nullptr || out == nullptr) return kStatusIllegalArgument;
    if (count < kTechkonReadingEnd || frame[0] != 0xAA || frame[1] != 0x12 || frame[7] != 3)
        return kStatusMeasureTransmission;
    TechkonReading reading{};
    // Each value is two bytes of hundredths, high byte first: 0x13 0x88 is 5000 and gives 50.00.
    // The last one ends at byte 15, which is why count must reach kTechkonReadingEnd.
    for (int i = 0; i < 3; ++i) reading.values[i] = BigEndian16(frame + 10 + 2 * i) * 0.01;
    reading.condition = frame[6];
    if (reading.condition >= kTechkonConditionCount) return kStatusColorIllegalArgument;
    reading.space = kColorXYZ;
    // For the other frame types byte 8 is not looked at and the values count as XYZ.
    if (CarriesSpaceCode(BigEndian16(frame + 2))) {
        if (frame[8] >= std::size(kSpaces)) return kStatusColorIllegalArgument;
        reading.space = kSpaces[frame[8]];
    }
    *out = reading;
    return kStatusOk;
}

StatusCode TechkonReadingToXYZ(const TechkonReading& reading, double xyz[3])
{
    const StatusCode status = ColorConvertCIE(reading.space, reading.values, kColorXYZ, xyz);
    if (status != kStatusOk) return status;
    if (reading.space == kColorXYZ || reading.space == kColorYxy)
        ColorScaleWhite(xyz, WhiteOf(reading.condition), WhitePointTable[kWhiteD50], xyz);
    return kStatusOk;
}

const char* TechkonConditionsText(int32_t condition)
{
    return condition >= 0 && condition < kTechkonConditionCount ? kConditionTexts[condition] : nullptr;
}
