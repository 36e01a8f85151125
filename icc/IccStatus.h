// Status codes of the ICC profile container (the 5001-5069 family of the ICC
// layer). Their texts are in the English language table.
#pragma once
#include "foundation/StatusCode.h"

enum : StatusCode {
    kStatusProfileCannotOpen = 5001,       // "This ICC profile could not be opened."
    kStatusProfileTagNotFound = 5005,      // "kelProfileTagNotFound"
    kStatusProfileNotValid = 5010,         // "kelProfileNoValidProfile"
    kStatusProfileBadSize = 5012,          // "kelProfileNoValidProfileSize"
    kStatusProfileBadMagicNumber = 5013,   // "kelProfileNoValidProfileMagicNumber"
    kStatusProfileOffsetError = 5015,      // "kelProfileOffsetError"
    kStatusProfileCannotSave = 5067,       // "kelProfileCannotSave"
};
