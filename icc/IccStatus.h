// Status codes of the ICC profile container (the 5001-5069 family of the ICC
// layer). Their texts are in the English language table.
#pragma once
#include "foundation/StatusCode.h"

enum : StatusCode {
    kStatusProfileOffsetError = 5015,      // "kelProfileOffsetError"
};
