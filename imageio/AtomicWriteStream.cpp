// The write stream over an atomic file.
#include "imageio/AtomicWriteStream.h"

#include "foundation/Streams/FileStream.h"

// Ties the stream's buffer to an atomic file: Begin must come first and Commit last, and RawWrite
// passes the bytes on to the open file.
StatusCode AtomicWriteStream::Begin(const char* path, uint32_t bufferSize)
{
    StatusCode status = file_.Open(path);
    if (status != kStatusOk) return status;
    status = SetBuffer(nullptr, bufferSize);
    if (status != kStatusOk) return status;
    return Open(2);
}

StatusCode AtomicWriteStream::Commit()
{
    // Bytes still in the buffer must reach the file before its commit; a failed flush returns
    // early and nothing is committed.
    StatusCode status = Flush();
    if (status != kStatusOk) return status;
    return file_.Commit();
}

StatusCode AtomicWriteStream::RawWrite(uint32_t count, uint32_t* outCount, const void* data)
{
    if (file_.Stream() == nullptr) return kStatusFileManagerError;
    return FileWrite(file_.Stream(), count, outCount, data);
}
