// The file reference: setting, clearing and copying paths and memory-file
// descriptors.
#include "foundation/Files/FileSpec.h"

#include <cstring>
#include <new>

// Both kinds of reference are built on an emptied one: PathSet and MemFileInitMemory clear the
// whole path buffer first, then fill in a path or switch the tag to a descriptor. A refused path
// therefore leaves an empty reference, not the previous content.
void PathClear(FileSpec* spec)
{
    if (spec == nullptr) return;
    spec->kind_ = FileSpec::Kind::Path;
    std::memset(spec->path_, 0, sizeof spec->path_);
}

StatusCode PathSet(FileSpec* spec, std::string_view path)
{
    if (spec == nullptr) return kStatusIllegalArgument;
    PathClear(spec);
    if (path.size() > kPathMaxLength) return kStatusBufferTooSmall;
    // A NUL inside would cut the path short without a word.
    if (path.find('\0') != std::string_view::npos) return kStatusIllegalArgument;
    // No terminator is written: the buffer was just zeroed and at most 1023 of its 1024 bytes are
    // filled, so a NUL always follows.
    std::memcpy(spec->path_, path.data(), path.size());
    return kStatusOk;
}

StatusCode PathSet(FileSpec* spec, const char* path)
{
    if (path == nullptr) {
        PathClear(spec);
        return kStatusIllegalArgument;
    }
    return PathSet(spec, std::string_view(path));
}

bool MemFileIsPath(const FileSpec* spec)
{
    return spec != nullptr && spec->HoldsPath();
}

void MemFileInitMemory(void* data, uint32_t size, FileSpec* outSpec)
{
    if (outSpec == nullptr) return;
    PathClear(outSpec);
    outSpec->kind_ = FileSpec::Kind::Memory;
    MemFile& descriptor = *new (&outSpec->memory_) MemFile{};
    descriptor.magic = kMemFileMagic;
    descriptor.mode = kMemFileModeFresh;
    descriptor.size = size;
    std::memcpy(descriptor.name, "MemFile", 8);
    // Only the address is stored, so the range must outlive this reference and its copies.
    descriptor.data = data;
}

void MemFileCopy(const FileSpec* source, FileSpec* outSpec)
{
    if (source == nullptr || outSpec == nullptr || source == outSpec) return;
    *outSpec = *source;
}
