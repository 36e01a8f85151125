// Reading, creating, writing and deleting tags. Entries that stand for one
// stored element (same offset and size) share one data block, which is
// replaced for all of them together and freed once.
#include "icc/Profile/IccProfileRecord.h"

#include <cstring>

namespace {

// True when length bytes at offset lie inside a tag of size bytes, starting
// before its end.
bool PartInside(uint32_t offset, uint32_t length, uint32_t size)
{
    // The sum is taken in 64 bits: offset 4 with length 0xFFFFFFFF would wrap to 3 in 32 bits and
    // pass.
    return offset < size && uint64_t(offset) + length <= size;
}

bool BlockStillUsed(const IccProfile* profile, const void* block)
{
    // Callers ask only after they have changed or removed their own entry, so a hit means that
    // another entry holds the block.
    for (uint32_t i = 0; i < profile->tagCount; ++i)
        if (profile->tagData[i] == block) return true;
    return false;
}

void RemoveEntry(IccProfile* profile, uint32_t index)
{
    // tags and tagData are parallel arrays and must shift together; the block pointer is dropped
    // here without being freed, which is left to the caller.
    for (uint32_t i = index + 1; i < profile->tagCount; ++i) {
        profile->tags[i - 1] = profile->tags[i];
        profile->tagData[i - 1] = profile->tagData[i];
    }
    --profile->tagCount;
    profile->tags[profile->tagCount] = {kIccUnsetSignature, 0, 0};
    profile->tagData[profile->tagCount] = nullptr;
}

// The loaded data of the first entry with the signature, or null.
void* LoadedTag(IccProfile* profile, int32_t index)
{
    // An index of -1 from a failed search, also the answer for a null profile, stops here before
    // the profile is touched.
    if (index < 0 || IccLoadTag(profile, static_cast<uint32_t>(index)) != kStatusOk) return nullptr;
    return profile->tagData[index];
}

} // namespace

bool IccEntriesShareData(const IccTagEntry& a, const IccTagEntry& b)
{
    // Zero offsets or sizes never match, so an entry that IccAllocTag has just added with size 0
    // shares with nothing.
    return a.offset != 0 && a.size != 0 && a.offset == b.offset && a.size == b.size;
}

int32_t IccFindTagIndex(const IccProfile* profile, IccSignature signature)
{
    if (profile == nullptr) return -1;
    for (uint32_t i = 0; i < profile->tagCount; ++i)
        if (profile->tags[i].signature == signature) return static_cast<int32_t>(i);
    return -1;
}

int32_t IccFindSharedTag(const IccProfile* profile, uint32_t index)
{
    if (profile == nullptr) return -1;
    // No partner is reported as tagCount and a null profile as -1, so testing for a negative
    // result alone does not tell whether one was found.
    if (index >= profile->tagCount) return static_cast<int32_t>(profile->tagCount);
    for (uint32_t j = 0; j < profile->tagCount; ++j)
        if (j != index && IccEntriesShareData(profile->tags[j], profile->tags[index]))
            return static_cast<int32_t>(j);
    return static_cast<int32_t>(profile->tagCount);
}

StatusCode IccTagExists(const IccProfile* profile, IccSignature signature, bool* outFlag)
{
    if (profile == nullptr || outFlag == nullptr) return kStatusNoObject;
    *outFlag = IccFindTagIndex(profile, signature) >= 0;
    return kStatusOk;
}

void* IccGetTag(IccProfile* profile, IccSignature signature)
{
    // The block stays the profile's: replacing or deleting the tag can free it and leave this
    // pointer dangling.
    return LoadedTag(profile, IccFindTagIndex(profile, signature));
}

StatusCode IccGetTagCount(const IccProfile* profile, uint32_t* outCount)
{
    if (profile == nullptr || outCount == nullptr) return kStatusNoObject;
    *outCount = profile->tagCount;
    return kStatusOk;
}

uint32_t IccGetTagSize(const IccProfile* profile, IccSignature signature)
{
    const int32_t index = IccFindTagIndex(profile, signature);
    return index < 0 ? 0 : profile->tags[index].size;
}

StatusCode IccGetTagType(IccProfile* profile, IccSignature signature, IccSignature* outType)
{
    // The type is the first four bytes of the tag, so a shorter tag gives
    // kStatusProfileOffsetError.
    uint32_t length = sizeof(IccSignature);
    return IccReadTagPart(profile, signature, 0, &length, outType);
}

StatusCode IccReadTagPart(IccProfile* profile, IccSignature signature, uint32_t offset, uint32_t* ioLength,
                          void* destination)
{
    if (profile == nullptr || ioLength == nullptr) return kStatusNoObject;
    const int32_t index = IccFindTagIndex(profile, signature);
    if (index < 0) return kStatusProfileTagNotFound;
    // Without a destination the call only confirms that the tag exists; the range is not checked
    // and nothing is loaded.
    if (destination == nullptr) return kStatusOk;
    const auto* data = static_cast<const uint8_t*>(LoadedTag(profile, index));
    if (data == nullptr) return kStatusProfileTagNotFound;
    // A part that runs past the end is refused whole, whereas IccReadTag shortens the copy.
    if (!PartInside(offset, *ioLength, profile->tags[index].size)) return kStatusProfileOffsetError;
    std::memcpy(destination, data + offset, *ioLength);
    return kStatusOk;
}

StatusCode IccReadTag(IccProfile* profile, IccSignature signature, uint32_t* ioLength, void* destination)
{
    if (profile == nullptr) return kStatusNoObject;
    const int32_t index = IccFindTagIndex(profile, signature);
    if (index < 0) return kStatusProfileTagNotFound;
    const uint32_t size = profile->tags[index].size;
    // A size query is answered from the tag table, without loading the data.
    if (destination == nullptr) {
        if (ioLength != nullptr) *ioLength = size;
        return kStatusOk;
    }
    const void* data = LoadedTag(profile, index);
    if (data == nullptr) return kStatusProfileTagNotFound;
    // With a 20-byte tag, room for 64 copies 20 and room for 8 copies 8, both with kStatusOk; a
    // null ioLength copies the whole tag, so the destination must hold it.
    const uint32_t count = ioLength != nullptr && *ioLength < size ? *ioLength : size;
    std::memcpy(destination, data, count);
    // Callers learn how much they got: a short tag must not leave them
    // reading bytes that were never written.
    if (ioLength != nullptr) *ioLength = count;
    return kStatusOk;
}

StatusCode IccAllocTag(IccProfile* profile, IccSignature signature, uint32_t size)
{
    if (profile == nullptr) return kStatusNoObject;
    if (size == 0) return kStatusIllegalArgument;
    int32_t index = IccFindTagIndex(profile, signature);
    if (index >= 0) {
        // Loaded so that entries sharing it are known to hold it; a tag that
        // cannot be loaded is replaced all the same.
        IccLoadTag(profile, static_cast<uint32_t>(index));
    } else if (profile->tagCount >= kIccMaxTags || uint64_t(profile->profileSize) + size > UINT32_MAX) {
        // Only a new tag meets these limits, which also keep the addition to profileSize below
        // from wrapping.
        return kStatusOutOfMemory;
    }
    // Allocated before the table changes, so a failure leaves the entries as they were. The old
    // contents are not copied into the new block.
    void* block = MemAllocFixed(size);
    if (block == nullptr) return kStatusOutOfMemory;
    if (index < 0) {
        // A provisional offset past every other tag keeps new tags apart.
        index = static_cast<int32_t>(profile->tagCount++);
        // With profileSize 1000 and size 40, this tag gets offset 1000 and the next new one 1040.
        profile->tags[index] = {signature, profile->profileSize, 0};
        profile->tagData[index] = nullptr;
        profile->profileSize += size;
    }
    // Copied by value because the loop overwrites the entry's size: when a shared 40-byte tag
    // becomes 60, later sharers still say 40 and must be compared with the old entry.
    const IccTagEntry old = profile->tags[index];
    void* oldBlock = profile->tagData[index];
    for (uint32_t j = 0; j < profile->tagCount; ++j) {
        if (j == static_cast<uint32_t>(index) || IccEntriesShareData(profile->tags[j], old)) {
            profile->tags[j].size = size;
            profile->tagData[j] = block;
        }
    }
    // Freed only after the loop has moved the sharers to the new block, and once, however many
    // entries held it.
    if (oldBlock != nullptr && !BlockStillUsed(profile, oldBlock)) MemDispose(oldBlock);
    profile->flags |= kIccProfileModified;
    return kStatusOk;
}

StatusCode IccWriteTagPart(IccProfile* profile, IccSignature signature, uint32_t offset, uint32_t length,
                           const void* source)
{
    if (profile == nullptr) return kStatusNoObject;
    const int32_t index = IccFindTagIndex(profile, signature);
    if (index < 0) return kStatusProfileTagNotFound;
    if (source == nullptr) return kStatusOk;
    auto* data = static_cast<uint8_t*>(LoadedTag(profile, index));
    if (data == nullptr) return kStatusProfileTagNotFound;
    if (!PartInside(offset, length, profile->tags[index].size)) return kStatusProfileOffsetError;
    // The source may overlap the tag's own block, hence memmove; entries sharing the block see the
    // change too.
    std::memmove(data + offset, source, length);
    profile->flags |= kIccProfileModified;
    return kStatusOk;
}

StatusCode IccSetTag(IccProfile* profile, IccSignature signature, uint32_t length, const void* data)
{
    if (profile == nullptr) return kStatusNoObject;
    // Only a missing tag is allocated at length. An existing one keeps its size: a shorter length
    // replaces just its first bytes and a longer one gives kStatusProfileOffsetError, so resizing
    // takes IccAllocTag first.
    if (IccFindTagIndex(profile, signature) < 0) {
        StatusCode status = IccAllocTag(profile, signature, length);
        if (status != kStatusOk) return status;
    }
    return IccWriteTagPart(profile, signature, 0, length, data);
}

StatusCode IccDeleteTag(IccProfile* profile, IccSignature signature)
{
    if (profile == nullptr) return kStatusNoObject;
    bool found = false;
    // The search restarts after each removal because the later entries have moved down, and it
    // goes on until duplicates of the signature are gone too.
    for (int32_t index; (index = IccFindTagIndex(profile, signature)) >= 0;) {
        // Fetched before RemoveEntry overwrites the slot; once the entry is gone, BlockStillUsed
        // sees only the remaining holders.
        void* block = profile->tagData[index];
        RemoveEntry(profile, static_cast<uint32_t>(index));
        if (block != nullptr && !BlockStillUsed(profile, block)) MemDispose(block);
        found = true;
    }
    if (!found) return kStatusProfileTagNotFound;
    // profileSize is not reduced, so provisional offsets given to later tags stay past those
    // handed out before.
    profile->flags |= kIccProfileModified;
    return kStatusOk;
}
