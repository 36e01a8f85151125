// The property-list text form in files: written whole to a temporary file that
// replaces the old one only when everything is written, and read back byte by
// byte through the file-stream wrappers.
#include "foundation/PropertyLists/PropertyList.h"

#include "foundation/Files/AtomicFile.h"
#include "foundation/Streams/FileStream.h"

#include <memory>

namespace {

StatusCode ReadFromFileStream(void* stream, uint32_t count, uint32_t* outCount, void* buffer)
{
    return FileRead(static_cast<FILE*>(stream), count, outCount, buffer);
}

struct StreamCloser {
    void operator()(FILE* stream) const { std::fclose(stream); }
};

} // namespace

StatusCode PListWriteToFile(const PropertyList* list, const char* path)
{
    AtomicFile file;
    StatusCode status = file.Open(path);
    if (status == kStatusOk) status = PListWriteToStream(list, file.Stream());
    return status == kStatusOk ? file.Commit() : status;
}

StatusCode PListReadFromFile(PropertyList* list, const char* path)
{
    if (list == nullptr) return kStatusIllegalArgument;
    FILE* opened = nullptr;
    const StatusCode status = FileOpen(path, kFileModeRead, &opened);
    if (status != kStatusOk) return status;
    const std::unique_ptr<FILE, StreamCloser> stream(opened);
    return PListRead(list, ReadFromFileStream, stream.get());
}
