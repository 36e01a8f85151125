// Fuzz target for the ICC profile container: arbitrary bytes are opened as a
// profile through a memory file; every tag is loaded, read, converted back to
// file order (which must give the file's bytes again) and to host order again;
// the profile is saved to memory and reopened, then changed and saved again.
// The same bytes go through the check that the engines reading profiles their
// own way make first.
#include "FuzzProfileInput.h"
#include "foundation/Files/FileSpec.h"
#include "icc/Profile/IccByteOrder.h"
#include "icc/Profile/IccProfile.h"
#include "icc/Profile/IccProfileRecord.h"
#include "icc/Profile/IccTagTypes.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

// Loads, reads and converts every tag of an open profile.
void ReadEveryTag(IccProfile* profile, const std::vector<uint8_t>& file)
{
    for (uint32_t i = 0; i < profile->tagCount; ++i) {
        const IccTagEntry entry = profile->tags[i];
        const bool loaded = IccLoadTag(profile, i) == kStatusOk;
        std::vector<uint8_t> host(entry.size);
        uint32_t length = entry.size;
        const StatusCode read = IccReadTag(profile, entry.signature, &length, host.data());
        IccSignature type = 0;
        IccGetTagType(profile, entry.signature, &type);
        uint32_t part = 2;
        uint8_t two[2];
        IccReadTagPart(profile, entry.signature, entry.size / 2, &part, two);
        if (!loaded || read != kStatusOk || IccFindTagIndex(profile, entry.signature) != int32_t(i)) continue;

        std::vector<uint8_t> converted = host;
        Check(IccSwapTagData(profile, i, IccSwapDirection::ToFile, converted.data()) == kStatusOk);
        if (!file.empty()) Check(std::memcmp(converted.data(), file.data() + entry.offset, entry.size) == 0);
        Check(IccSwapTagData(profile, i, IccSwapDirection::FromFile, converted.data()) == kStatusOk);
        Check(converted == host);
    }
}

// Saves into memory and reopens the copy; the copy holds the same tags.
void SaveAndReopen(IccProfile* profile)
{
    std::vector<uint8_t> saved(std::min<size_t>(size_t(profile->profileSize) * 2 + 8192, 1u << 22));
    FileSpec spec;
    MemFileInitMemory(saved.data(), uint32_t(saved.size()), &spec);
    if (IccSaveProfile(profile, &spec) != kStatusOk) return;
    saved.resize(profile->profileSize);
    MemFileInitMemory(saved.data(), uint32_t(saved.size()), &spec);
    IccProfile* copy = nullptr;
    Check(IccOpenProfile(&copy, &spec) == kStatusOk);
    Check(copy->tagCount == profile->tagCount);
    ReadEveryTag(copy, saved);
    for (uint32_t i = 0; i < copy->tagCount; ++i) {
        Check(copy->tags[i].signature == profile->tags[i].signature);
        Check(copy->tags[i].size == profile->tags[i].size);
        Check(IccLoadTag(copy, i) == kStatusOk);
        Check(std::memcmp(copy->tagData[i], profile->tagData[i], copy->tags[i].size) == 0);
    }
    IccFreeProfile(copy);
}

// A profile's bytes the container cannot open are passed only when they are
// no profile at all.
void CheckForEngines(std::vector<uint8_t>& file)
{
    if (file.size() > (1u << 22)) return;
    FileSpec spec;
    MemFileInitMemory(file.data(), uint32_t(file.size()), &spec);
    const StatusCode checked = IccCheckEngineProfile(&spec);
    IccProfile* profile = nullptr;
    const StatusCode opened = IccOpenProfile(&profile, &spec);
    IccFreeProfile(profile);
    if (opened != kStatusOk) Check(checked == (IccIsProfileFile(&spec) ? kStatusFileFormat : kStatusOk));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> file(data, data + size);
    CheckForEngines(file);
    IccProfile* profile = FuzzOpenProfile(file);
    if (profile == nullptr) return 0;
    Check(profile->tagCount <= kIccMaxTags);
    IccGetColorSpace(profile);
    IccGetRenderingIntent(profile);

    ReadEveryTag(profile, file);
    SaveAndReopen(profile);

    // Changes: a tag replaced (with the entries sharing it), one deleted, one added.
    if (profile->tagCount > 0) {
        const IccSignature first = profile->tags[0].signature;
        if (IccAllocTag(profile, first, 12) == kStatusOk) IccWriteTagPart(profile, first, 0, 4, "ui32");
        IccDeleteTag(profile, profile->tags[profile->tagCount - 1].signature);
    }
    const uint8_t text[12] = {'t', 'x', 'e', 't', 0, 0, 0, 0, 'a', 'b', 'c', 0};
    IccSetTag(profile, IccSig("Pmtr"), sizeof text, text);
    SaveAndReopen(profile);
    IccFreeProfile(profile);
    return 0;
}
