// A buffered write stream whose bytes go to a temporary file beside the
// target; Commit renames it over the target, and a stream dropped without a
// commit leaves the target as it was. Image writers use it so that a failed
// or cancelled write never leaves a half-written picture.
#pragma once
#include "foundation/Files/AtomicFile.h"
#include "foundation/Streams/Streams.h"

class AtomicWriteStream : public SpecialFile {
public:
    // Creates the temporary file and opens the stream for writing with a
    // buffer of bufferSize bytes.
    StatusCode Begin(const char* path, uint32_t bufferSize);
    // Flushes and renames the temporary file over the target.
    StatusCode Commit();

    StatusCode RawWrite(uint32_t count, uint32_t* outCount, const void* data) override;

private:
    AtomicFile file_;
};
