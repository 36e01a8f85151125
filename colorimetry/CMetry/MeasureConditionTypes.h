// The codes under which measure conditions are stored (white base, observer,
// illumination, density standard and filter mode, physical filter) and the
// illumination record. The text of each code is its name as written here.
#pragma once

#include <cstdint>

namespace Corvane::CMetry {

enum class WhiteBaseType : int32_t { Undefined = -1, Absolute = 0, Paper = 1, Automatic = 2 };

enum class ObserverType : int32_t { Undefined = -1, TwoDegree = 0, TenDegree = 1 };

// The codes do not follow the order of the illumination texts: D75 comes
// before D65, D55 and D50.
enum class IlluminationType : int32_t {
    Undefined = -1,
    A = 0,
    B = 1,
    C = 2,
    D75 = 3,
    D65 = 4,
    D55 = 5,
    D50 = 6,
    Dxx = 7,          // daylight of the record's temperature
    F2 = 8,
    F7 = 9,
    F11 = 10,
    F = 11,           // fluorescent lamp of the record's number
    Userdefined = 12,
    Emission = 13,
};

enum class DensityStandardType : int32_t {
    Undefined = -1,
    DIN = 0,
    DINNB = 1,
    ANSIA = 2,
    ANSIE = 3,
    ANSII = 4,
    ANSIT = 5,
    SPI = 6,
    User = 7,
};

enum class DensityFilterModeType : int32_t {
    Undefined = -1,
    Black = 0,
    Cyan = 1,
    Magenta = 2,
    Yellow = 3,
    Max = 4,
    Auto = 5,
};

// Undefined is 0 here, and 6 to 9 have no name.
enum class PhysicalFilterType : int32_t {
    Undefined = 0,
    No = 1,
    Polarizer = 2,
    D65 = 3,
    UVCut = 4,
    LastSelectable = 5,
    Custom = 10,
    CalibrationCheck = 11,
    ND0 = 12,
};

// An illumination: its type, the colour temperature of a Dxx illumination and
// the lamp number of an F illumination. Equal when all three fields are.
struct IlluminationRecord {
    IlluminationType Type = IlluminationType::Undefined;
    int16_t Temperature = 0;
    uint8_t FNumber = 0;

    IlluminationRecord() = default;
    explicit IlluminationRecord(IlluminationType type) : Type(type) {}
    IlluminationRecord(IlluminationType type, int16_t temperature, uint8_t fNumber)
        : Type(type), Temperature(temperature), FNumber(fNumber)
    {
    }
    friend bool operator==(const IlluminationRecord&, const IlluminationRecord&) = default;
};

}  // namespace Corvane::CMetry
