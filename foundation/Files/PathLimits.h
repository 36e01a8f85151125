// The fixed size of path buffers. A path is 8-bit text of at most 1023
// characters, so it always fits a 1024-byte buffer with its NUL; functions that
// fill such a buffer refuse a longer result instead of cutting it.
#pragma once
#include <cstddef>

inline constexpr size_t kPathBufferSize = 1024;
inline constexpr size_t kPathMaxLength = kPathBufferSize - 1;
