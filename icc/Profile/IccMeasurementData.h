// Measurement data carried by ICC profiles as text: the 'targ' tag (or the
// private 'CIED') holds measurement text, the private 'DevD' tag the device
// values. The colour data layer reaches them through the profile reader that
// IccInstallDataSetProfileReader installs (DataSetLoadFromProfile and
// DataSetLoadDeviceFromProfile in colordata/MeasurementText/MeasurementTextReader.h).
#pragma once
#include <cstdint>

#include "foundation/System/StatusCode.h"
#include "icc/Profile/IccProfile.h"

inline constexpr IccSignature kIccTagCharTarget = IccSig("targ");
inline constexpr IccSignature kIccTagCieData = IccSig("CIED");
inline constexpr IccSignature kIccTagDeviceData = IccSig("DevD");
inline constexpr IccSignature kIccTypeText = IccSig("text");

// A copy of a 'text' tag, 8-byte tag header included, with a NUL after its
// size bytes, in a new fixed block (free it with MemDispose). 20002 when the
// tag's type is not 'text'; 21002 without memory; errors of the container
// (5005 for a missing tag). 20003 for null arguments.
StatusCode DataSetReadTextTag(IccProfile* profile, IccSignature tag, char** outText, uint32_t* outSize);

// Makes the colour data layer load data sets from profiles through this
// layer. Called once at start-up (and by tests and tools that load profiles).
void IccInstallDataSetProfileReader();
