// Reading the number tokens of calculator formulas: an optional "0x" prefix
// for hexadecimal, an optional "-", digits with "." or "," as the point.
#pragma once
#include "foundation/System/StatusCode.h"

// 20003 when the token is no number of that form.
StatusCode UPNReadNumberToken(const char* token, double* value);
