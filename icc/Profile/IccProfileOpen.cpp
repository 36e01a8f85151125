// Creating, opening and freeing profiles, and loading tag data on demand. The
// header and the tag table are checked against the file when a profile is
// opened, so that no later read of tag data can leave the profile.
#include "foundation/Streams/ByteOrder.h"
#include "icc/Profile/IccByteOrder.h"
#include "icc/Profile/IccProfileRecord.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

struct MemFileCloser {
    void operator()(MemFile* handle) const { MemFileClose(handle); }
};
using OpenFile = std::unique_ptr<MemFile, MemFileCloser>;

struct ProfileFreer {
    void operator()(IccProfile* profile) const { IccFreeProfile(profile); }
};
using ProfileHolder = std::unique_ptr<IccProfile, ProfileFreer>;

void ClearEntry(IccProfile* profile, uint32_t index)
{
    profile->tags[index] = {kIccUnsetSignature, 0, 0};
    profile->tagData[index] = nullptr;
}

// Reads count bytes at offset of an open file; 3002/3003 as the file reports.
StatusCode ReadAt(MemFile* file, uint32_t offset, uint32_t count, void* buffer)
{
    if (offset > static_cast<uint32_t>(INT32_MAX)) return kStatusFileSeekFailed;
    StatusCode status = MemFileSeek(file, static_cast<int32_t>(offset), true);
    if (status != kStatusOk) return status;
    return MemFileRead(file, count, nullptr, buffer);
}

// Tags may overlap, and only tags with the same offset and size share one
// block in memory: a file of tags that each span nearly the whole file would
// load (and save) many times its size. Careless writers leave small overlaps,
// so the tags' distinct data may add up to at most twice the profile's size.
bool TagDataIsBounded(const IccProfile* profile)
{
    uint64_t total = 0;
    for (uint32_t i = 0; i < profile->tagCount; ++i) {
        bool counted = false;
        for (uint32_t j = 0; j < i && !counted; ++j) counted = IccEntriesShareData(profile->tags[j], profile->tags[i]);
        if (!counted) total += profile->tags[i].size;
    }
    return total <= 2 * uint64_t{profile->profileSize};
}

// Reads, converts and checks the tag table at offset 128: the count's table must
// fit the profile, every tag must hold data lying wholly inside it, and the
// tags together must not hold much more data than the file.
StatusCode IccReadTagTable(IccProfile* profile, MemFile* file)
{
    const uint32_t count = profile->tagCount;
    uint8_t buffer[4 + kIccTagEntrySize * kIccMaxTags];
    StatusCode status = ReadAt(file, kIccHeaderSize, 4 + kIccTagEntrySize * count, buffer);
    if (status != kStatusOk) return status;
    std::memcpy(profile->tags, buffer + 4, kIccTagEntrySize * count);
    IccSwapTagTable(profile);
    for (uint32_t i = 0; i < count; ++i) {
        const IccTagEntry& entry = profile->tags[i];
        if (entry.size == 0 || uint64_t(entry.offset) + entry.size > profile->profileSize)
            return kStatusProfileOffsetError;
    }
    return TagDataIsBounded(profile) ? StatusCode{kStatusOk} : StatusCode{kStatusProfileOffsetError};
}

StatusCode ReadHeaderAndTable(IccProfile* profile, MemFile* file)
{
    uint32_t length = 0;
    StatusCode status = MemFileGetLength(file, &length);
    if (status != kStatusOk) return status;
    if (length <= kIccHeaderSize) return kStatusProfileNotValid;

    status = ReadAt(file, 0, kIccHeaderSize, &profile->header);
    if (status != kStatusOk) return status;
    IccSwapHeader(profile);
    if (profile->header.size > length) return kStatusProfileBadSize;
    if (profile->header.magic != kIccFileSignature) return kStatusProfileBadMagicNumber;

    uint32_t count = 0;
    status = ReadAt(file, kIccHeaderSize, 4, &count);
    if (status != kStatusOk) return status;
    count = SwapLongIf(count, HostIsLittleEndian());
    // More tags than the table holds: not a profile this container can keep.
    if (count > kIccMaxTags) return kStatusProfileBadMagicNumber;
    if (kIccHeaderSize + 4 + kIccTagEntrySize * count > profile->header.size) return kStatusProfileBadSize;
    profile->tagCount = count;
    profile->profileSize = profile->header.size;
    profile->flags &= ~kIccProfileModified;
    return IccReadTagTable(profile, file);
}

} // namespace

StatusCode IccNewProfile(IccProfile** outProfile, const FileSpec* file)
{
    if (outProfile == nullptr) return kStatusNoObject;
    void* block = MemAllocFixed(sizeof(IccProfile));
    if (block == nullptr) return kStatusOutOfMemory;
    auto* profile = new (block) IccProfile();
    IccInitHeader(&profile->header);
    profile->profileSize = kIccHeaderSize;
    profile->flags = kIccProfileModified;
    if (file != nullptr) {
        MemFileCopy(file, &profile->file);
        profile->flags |= kIccProfileHasFile;
    }
    for (uint32_t i = 0; i < kIccMaxTags; ++i) ClearEntry(profile, i);
    *outProfile = profile;
    return kStatusOk;
}

StatusCode IccOpenProfile(IccProfile** outProfile, const FileSpec* file)
{
    if (outProfile == nullptr || file == nullptr) return kStatusIllegalArgument;
    IccProfile* created = nullptr;
    if (IccNewProfile(&created, file) != kStatusOk) return kStatusProfileCannotOpen;
    ProfileHolder profile(created);
    MemFile* handle = nullptr;
    if (MemFileOpen(file, 1, &handle) != kStatusOk) return kStatusProfileCannotOpen;
    OpenFile open(handle);

    StatusCode status = ReadHeaderAndTable(profile.get(), handle);
    if (status != kStatusOk) return status;
    *outProfile = profile.release();
    return kStatusOk;
}

bool IccIsProfileFile(const FileSpec* file)
{
    constexpr uint32_t kSignatureOffset = 36;
    if (file == nullptr) return false;
    MemFile* handle = nullptr;
    if (MemFileOpen(file, 1, &handle) != kStatusOk) return false;
    OpenFile open(handle);
    uint32_t length = 0;
    if (MemFileGetLength(handle, &length) != kStatusOk || length < kSignatureOffset + 4) return false;
    uint32_t signature = 0;
    if (ReadAt(handle, kSignatureOffset, 4, &signature) != kStatusOk) return false;
    return SwapLongIf(signature, HostIsLittleEndian()) == kIccFileSignature;
}

StatusCode IccFreeProfile(IccProfile* profile)
{
    if (profile == nullptr) return kStatusOk;
    for (uint32_t i = 0; i < profile->tagCount; ++i) {
        void* data = profile->tagData[i];
        if (data == nullptr) continue;
        for (uint32_t j = i + 1; j < profile->tagCount; ++j)
            if (profile->tagData[j] == data) profile->tagData[j] = nullptr;
        MemDispose(data);
    }
    MemDispose(profile);
    return kStatusOk;
}

StatusCode IccLoadTag(IccProfile* profile, uint32_t index)
{
    if (profile == nullptr || index >= profile->tagCount) return kStatusIllegalArgument;
    if (profile->tagData[index] != nullptr) return kStatusOk;
    const IccTagEntry entry = profile->tags[index];
    void* block = MemAllocFixed(entry.size);
    if (block == nullptr) return kStatusOutOfMemory;

    MemFile* handle = nullptr;
    StatusCode status = MemFileOpen(&profile->file, 1, &handle);
    if (status == kStatusOk) {
        OpenFile open(handle);
        status = ReadAt(handle, entry.offset, entry.size, block);
        if (status == kStatusOk) status = IccSwapTagData(profile, index, IccSwapDirection::FromFile, block);
    }
    if (status != kStatusOk) {
        MemDispose(block);
        return status;
    }
    for (uint32_t j = 0; j < profile->tagCount; ++j)
        if (j == index || IccEntriesShareData(profile->tags[j], entry)) profile->tagData[j] = block;
    return kStatusOk;
}

StatusCode IccLoadAllTags(IccProfile* profile)
{
    if (profile == nullptr) return kStatusOk;
    for (uint32_t i = 0; i < profile->tagCount; ++i) {
        StatusCode status = IccLoadTag(profile, i);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}
