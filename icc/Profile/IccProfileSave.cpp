// Saving a profile: every tag is loaded, laid out after the tag table in
// table order (4-byte padding, shared data once), and written in file order
// from a converted copy, so the handle keeps its host-order data whatever
// happens. A path is replaced atomically; a memory file is written in place.
#include "foundation/Files/AtomicFile.h"
#include "foundation/Streams/ByteOrder.h"
#include "foundation/Streams/FileStream.h"
#include "icc/Profile/IccByteOrder.h"
#include "icc/Profile/IccProfileRecord.h"

#include <cstring>
#include <memory>

namespace {

// Computes in 64 bits so that a size near the 32-bit limit does not wrap: 5 gives 8, 8 stays 8,
// and 0xFFFFFFFD gives 0x100000000, which the layout can then reject.
uint64_t PaddedSize(uint32_t size)
{
    return (uint64_t(size) + 3) & ~uint64_t(3);
}

// The destination of a save: a temporary file that replaces a path at the
// end, or a memory-file handle.
class ProfileWriter {
public:
    ProfileWriter() = default;
    // A copy would hold the same memory-file handle and close it a second time.
    ProfileWriter(const ProfileWriter&) = delete;
    ProfileWriter& operator=(const ProfileWriter&) = delete;
    ~ProfileWriter() { MemFileClose(memory_); }

    StatusCode Open(const FileSpec* file)
    {
        if (MemFileIsPath(file)) return atomic_.Open(file->Path());
        return MemFileOpen(file, 2, &memory_);
    }

    // A non-null memory_ selects the destination, so Open must have succeeded first. A count of 0
    // is normal here: an empty tag table, or the padding of a tag whose size is already a multiple
    // of 4.
    StatusCode Write(const void* data, uint32_t count)
    {
        if (count == 0) return kStatusOk;
        if (memory_ != nullptr) return MemFileWrite(memory_, count, nullptr, data);
        return FileWrite(atomic_.Stream(), count, nullptr, data);
    }

    StatusCode Finish()
    {
        if (memory_ != nullptr) {
            MemFileClose(memory_);
            // Cleared so that the destructor does not close the handle again.
            memory_ = nullptr;
            return kStatusOk;
        }
        return atomic_.Commit();
    }

private:
    AtomicFile atomic_;
    MemFile* memory_ = nullptr;
};

// Swaps a copy, since the handle's header must stay in host order. Its size field is the one
// IccLayoutTags stored.
StatusCode IccWriteHeader(const IccProfile* profile, ProfileWriter& writer)
{
    IccHeader header = profile->header;
    IccSwapHeaderBytes(&header);
    return writer.Write(&header, kIccHeaderSize);
}

StatusCode IccWriteTagTable(const IccProfile* profile, ProfileWriter& writer)
{
    const uint32_t count = SwapLongIf(profile->tagCount, HostIsLittleEndian());
    StatusCode status = writer.Write(&count, 4);
    if (status != kStatusOk) return status;
    IccTagEntry table[kIccMaxTags];
    for (uint32_t i = 0; i < profile->tagCount; ++i) {
        table[i].signature = SwapLongIf(profile->tags[i].signature, HostIsLittleEndian());
        table[i].offset = SwapLongIf(profile->tags[i].offset, HostIsLittleEndian());
        table[i].size = SwapLongIf(profile->tags[i].size, HostIsLittleEndian());
    }
    return writer.Write(table, kIccTagEntrySize * profile->tagCount);
}

struct BlockDisposer {
    void operator()(uint8_t* block) const { MemDispose(block); }
};

// Needs every tag loaded and laid out. One scratch block, as large as the largest tag, serves for
// all conversions.
StatusCode IccWriteTagData(IccProfile* profile, ProfileWriter& writer)
{
    uint32_t largest = 0;
    for (uint32_t i = 0; i < profile->tagCount; ++i)
        if (profile->tags[i].size > largest) largest = profile->tags[i].size;
    std::unique_ptr<uint8_t, BlockDisposer> scratch(static_cast<uint8_t*>(MemAllocFixed(largest)));
    if (scratch == nullptr) return kStatusOutOfMemory;

    static const uint8_t kZeros[4] = {};
    for (uint32_t i = 0; i < profile->tagCount; ++i) {
        // With entries 1 and 3 sharing data, entry 1 finds 3 and is written, while entry 3 finds 1
        // and is skipped. An unshared entry gets the tag count, which is never below i.
        if (IccFindSharedTag(profile, i) < static_cast<int32_t>(i)) continue; // written already
        const uint32_t size = profile->tags[i].size;
        std::memcpy(scratch.get(), profile->tagData[i], size);
        StatusCode status = IccSwapTagData(profile, i, IccSwapDirection::ToFile, scratch.get());
        if (status == kStatusOk) status = writer.Write(scratch.get(), size);
        // The last tag is padded too, so the bytes written add up to the profile size in the
        // header. A 10-byte tag gets 2 zeros.
        if (status == kStatusOk) status = writer.Write(kZeros, static_cast<uint32_t>(PaddedSize(size) - size));
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

} // namespace

// Collects the new positions in local arrays first, so a layout that is too large leaves the
// entries and sizes untouched. With two tags the data starts at 128 + 4 + 24 = 156; a first tag of
// 10 bytes puts the second at 168.
StatusCode IccLayoutTags(IccProfile* profile)
{
    if (profile == nullptr) return kStatusNoObject;
    uint32_t offsets[kIccMaxTags];
    uint32_t sizes[kIccMaxTags];
    uint64_t position = kIccHeaderSize + 4 + uint64_t(kIccTagEntrySize) * profile->tagCount;
    for (uint32_t i = 0; i < profile->tagCount; ++i) {
        uint32_t earlier = 0;
        // Sharing is judged by the block in memory, because the stored offsets are the old ones
        // being replaced. An entry without a block matches nothing and gets its own place.
        while (earlier < i && (profile->tagData[i] == nullptr || profile->tagData[earlier] != profile->tagData[i]))
            ++earlier;
        if (earlier < i) { // the same block: the same stored element
            offsets[i] = offsets[earlier];
            sizes[i] = sizes[earlier];
            continue;
        }
        offsets[i] = static_cast<uint32_t>(position);
        sizes[i] = profile->tags[i].size;
        position += PaddedSize(sizes[i]);
        if (position > UINT32_MAX) return kStatusProfileCannotSave;
    }
    for (uint32_t i = 0; i < profile->tagCount; ++i) {
        profile->tags[i].offset = offsets[i];
        profile->tags[i].size = sizes[i];
    }
    profile->profileSize = static_cast<uint32_t>(position);
    profile->header.size = profile->profileSize;
    return kStatusOk;
}

StatusCode IccSaveProfile(IccProfile* profile, const FileSpec* file)
{
    if (profile == nullptr || file == nullptr) return kStatusNoObject;
    // The order matters: loading reads the source file at the old offsets, which the layout
    // overwrites. Both finish before the destination is opened, as it may be the very file the
    // tags come from.
    if (IccLoadAllTags(profile) != kStatusOk || IccLayoutTags(profile) != kStatusOk)
        return kStatusProfileCannotSave;
    ProfileWriter writer;
    if (writer.Open(file) != kStatusOk) return kStatusProfileCannotSave;
    StatusCode status = IccWriteHeader(profile, writer);
    if (status == kStatusOk) status = IccWriteTagTable(profile, writer);
    if (status == kStatusOk) status = IccWriteTagData(profile, writer);
    // Reached only when every write succeeded, so a failed save never commits the temporary file.
    if (status == kStatusOk) status = writer.Finish();
    return status;
}

StatusCode IccUpdateProfile(IccProfile* profile)
{
    if (profile == nullptr) return kStatusNoObject;
    const uint32_t wanted = kIccProfileModified | kIccProfileHasFile;
    // Without both flags there is nothing to save or nowhere to save it, which counts as success.
    if ((profile->flags & wanted) != wanted) return kStatusOk;
    const FileSpec file = profile->file;
    StatusCode status = IccSaveProfile(profile, &file);
    // After a failure the mark stays, so a later call tries again.
    if (status == kStatusOk) profile->flags &= ~kIccProfileModified;
    return status;
}
