// Building path names in caller buffers: joining a folder and a name, giving a
// name an extension, and the folder separator. Every function refuses a
// result that does not fit its buffer (20215) instead of cutting it.
#pragma once
#include "foundation/Files/PathLimits.h"
#include "foundation/System/StatusCode.h"

#include <cstddef>

// True when a name joined below a folder stays inside it: none of its parts
// is "..". False for null.
bool PathNameStaysInFolder(const char* name);
// The folder, a '/' unless the folder already ends with one, and the name,
// into out (size bytes). 20003 when an argument is null or the name would
// leave the folder ("..", "a/../.."), as names often come from data; 20215
// when the result does not fit (out is then empty). Out may be the folder's or
// name's buffer.
StatusCode PathJoin(char* out, const char* folder, const char* name, size_t size = kPathBufferSize);
// Gives the name in its buffer (size bytes) the extension, which includes its
// dot. The name's extension is the text from the last dot of its file-name
// part. Replace mode: an extension that differs (case-sensitive) is overwritten
// by the new one, a name without one gets it appended. Append mode: a name that
// already ends in the extension (ignoring case) stays, any other gets it
// appended. 20215 when the result does not fit (the name is then unchanged),
// 20003 for null arguments.
StatusCode PathSetExtension(char* name, const char* extension, bool replace, size_t size = kPathBufferSize);
// The folder separator of the running system: '\' on Windows, ':' on the Mac
// family, '/' on any other (this one).
char PathGetSeparator();
