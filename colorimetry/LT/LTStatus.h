// The status of the LT colour objects: 0 for success, otherwise the module
// times 2^24 plus a message number of the language tables. Some operations
// pass a plain message number on without module.
#pragma once
#include <cstdint>

#include "foundation/System/StatusCode.h"

using LTStatus = int32_t;

// Packs the place and the kind of a failure into one integer. LTMakeStatus puts the module above
// bit 24 and the message below it, and the named constants are built from it at compile time.
enum LTModule : int32_t {
    kLTModuleVector = 2,
    kLTModuleTrafo = 3,
    kLTModuleColor = 4,
    kLTModuleColorTrafo = 5,
};

// The message must stay below 2^24, or it would carry into the module. Module 2 with message 20003
// gives 0x02000000 + 0x4E23 = 0x02004E23.
constexpr LTStatus LTMakeStatus(LTModule module, StatusCode message)
{
    return (int32_t(module) << 24) + message;
}

// The same message under two modules gives two different statuses, so compare with the constant of
// the module that reports it.
inline constexpr LTStatus kLTVectorIllegalArgument = LTMakeStatus(kLTModuleVector, kStatusIllegalArgument);
inline constexpr LTStatus kLTVectorDivZero = LTMakeStatus(kLTModuleVector, kStatusMathDivZero);
inline constexpr LTStatus kLTVectorBufferTooSmall = LTMakeStatus(kLTModuleVector, kStatusBufferTooSmall);
inline constexpr LTStatus kLTColorNoCode = LTMakeStatus(kLTModuleColor, kStatusIllegalColorType);
inline constexpr LTStatus kLTColorNotDefined = LTMakeStatus(kLTModuleColor, kStatusNotDefined);
inline constexpr LTStatus kLTColorIllegalArgument = LTMakeStatus(kLTModuleColor, kStatusIllegalArgument);
inline constexpr LTStatus kLTTrafoDimMismatch = LTMakeStatus(kLTModuleTrafo, kStatusMathDimMismatch);
inline constexpr LTStatus kLTTrafoIllegalArgument = LTMakeStatus(kLTModuleTrafo, kStatusIllegalArgument);
inline constexpr LTStatus kLTColorTrafoNoCode = LTMakeStatus(kLTModuleColorTrafo, kStatusIllegalColorType);
inline constexpr LTStatus kLTColorTrafoDimMismatch = LTMakeStatus(kLTModuleColorTrafo, kStatusMathDimMismatch);

// These pin the numeric values: renumbering a module or a message used here stops the build.
static_assert(kLTVectorIllegalArgument == 0x02004E23 && kLTVectorDivZero == 0x02004E91);
static_assert(kLTColorNoCode == 0x040050E0 && kLTColorNotDefined == 0x04004E25);
static_assert(kLTTrafoDimMismatch == 0x03004E8B && kLTColorTrafoNoCode == 0x050050E0);
