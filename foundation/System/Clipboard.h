// Data through the desktop's clipboard: plain text and the registered format
// "CXF", by way of the platform services (in memory when headless).
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstdint>

enum : int32_t {
    kClipText = 1, // plain text; the byte count includes the terminating NUL
    kClipCxf = 2,  // the format registered as "CXF"
};

// Puts count bytes of data on the clipboard as the kind (text ends at its
// first NUL). 21003 for another kind, 20002 for null data, else the status of
// the platform's clipboard.
StatusCode ClipPut(const void* data, uint32_t count, int32_t kind);
// The clipboard's data of the kind in a new fixed block with a NUL after it
// (free it with MemDispose); null for another kind, when the clipboard holds
// nothing of the kind, or without memory.
char* ClipGet(int32_t kind);
