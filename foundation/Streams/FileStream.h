// Thin wrappers over the runtime library's buffered file streams (FILE),
// always opened untranslated ("b"), that report status codes: the stream codes
// 3002 to 3005 and 20204 for a file that cannot be opened.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstdint>
#include <cstdio>

// Open modes of FileOpen (and of the streams built on it).
inline constexpr int32_t kFileModeRead = 1;     // "rb"
inline constexpr int32_t kFileModeWrite = 2;    // "wb"
inline constexpr int32_t kFileModeWriteAlt = 3; // "wb" as well
inline constexpr int32_t kFileModeAppend = 4;   // "a+b": appends, may also read

// Opens path in one of the modes above, closed on exec. An empty or null path, another mode,
// a failed open, or a writing mode on a file that may not be written (FileWriteRefusal: a
// read-only file also for root) give 20204 and a null stream; 20003 for a null out stream.
// Reading takes regular files only, at once: a named pipe, a device or a folder gives 20203.
StatusCode FileOpen(const char* path, int32_t mode, FILE** outStream);
// Reads up to count bytes and reports how many came (outCount may be null);
// 3003 when fewer came, 20003 for a null stream or buffer.
StatusCode FileRead(FILE* stream, uint32_t count, uint32_t* outCount, void* buffer);
// Writes count bytes and reports how many went (outCount may be null); 3004
// when fewer went, 20003 for a null stream or data.
StatusCode FileWrite(FILE* stream, uint32_t count, uint32_t* outCount, const void* data);
// Moves to offset from the start (absolute) or from the current position;
// 3002 when that fails, 20003 for a null stream.
StatusCode FileSeek(FILE* stream, int32_t offset, bool absolute);
// The length of the stream; the position is left where it was. 3005 when a
// seek fails or the length does not fit 32 bits, 20003 for null arguments.
StatusCode FileGetLength(FILE* stream, uint32_t* outLength);
// The whole stream from its start in a new fixed block (free it with
// MemDispose) with a NUL after the last byte; its length without the NUL goes
// to outLength (may be null). Null on any failure.
char* FileReadAll(FILE* stream, uint32_t* outLength);
// Writes the characters of text without its NUL (FileWrite); 20003 for a null
// text.
StatusCode FileWriteString(FILE* stream, const char* text);
