// Status codes of the ICC profile container (the 5001-5069 family of the ICC
// layer, with the engine's 6001-6023 and 8001). Their texts are in the English language table.
#pragma once
#include "foundation/System/StatusCode.h"

enum : StatusCode {
    kStatusProfileCannotOpen = 5001,       // "This ICC profile could not be opened."
    kStatusProfileTagNotFound = 5005,      // "kelProfileTagNotFound"
    kStatusProfilePcsInvalid = 5007,       // "kelProfilePCSInvalid"
    kStatusProfileNotValid = 5010,         // "kelProfileNoValidProfile"
    kStatusProfileBadSize = 5012,          // "kelProfileNoValidProfileSize"
    kStatusProfileBadMagicNumber = 5013,   // "kelProfileNoValidProfileMagicNumber"
    kStatusProfileOffsetError = 5015,      // "kelProfileOffsetError"
    kStatusProfileCannotSave = 5067,       // "kelProfileCannotSave"
    kStatusMatchInChanMismatch = 6021,     // "kelMatchInChanMismatch"
    kStatusMatchOutChanMismatch = 6022,    // "kelMatchOutChanMismatch"
    kStatusRenderOptInvalid = 8001,        // "kelRenderOptInvalid"
};
