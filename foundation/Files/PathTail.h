// The file-name part (tail) of a path: the text after the last '/', or else
// the whole path. Only '/' separates on this system: a '\' is part of a name
// ("Q1\v1.2" is one folder). Paths read from data stored by other systems map
// their '\' to '/' where they are read.
#pragma once
#include "foundation/Files/PathLimits.h"
#include "foundation/System/StatusCode.h"

#include <cstddef>

// The file-name part of path, pointing into it; "" for a null path.
const char* PathGetFileName(const char* path);
// Copies the file-name part of path into buffer (bufferSize bytes with the
// NUL). 20215 when it does not fit, and the buffer is then empty; 20003 for
// null arguments.
StatusCode PathCopyFileName(const char* path, char* buffer, size_t bufferSize = kPathBufferSize);
// Replaces the file-name part of the path held in buffer (bufferSize bytes)
// by name; a path with no separator is replaced whole. 20215 when the result
// does not fit, and the path is then unchanged; 20003 for null arguments.
StatusCode PathReplaceFileName(char* path, const char* name, size_t bufferSize = kPathBufferSize);
