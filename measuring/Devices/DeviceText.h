// Copying a driver's fixed text into a caller's buffer.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstddef>

// The text into buffer (size bytes); 20003 for a null buffer, 20215 and an
// empty text when it does not fit.
StatusCode DeviceCopyText(const char* text, char* buffer, size_t size);
