// Reading text out of any profile: the text of 'text', 'desc' and 'mluc'
// tags, a 'text' tag holding a property list, and the label that lists show
// for a profile file. The tags come from outside, so every count, offset and
// terminator is bounded by the tag's size before a byte is read.
#include "icc/Profile/IccTagWrite.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Files/PathTail.h"
#include "foundation/PropertyLists/PropertyList.h"

#include <algorithm>
#include <cstring>

namespace {

inline constexpr uint32_t kIccMlucMaxCharacters = 2047;

uint32_t LoadU32(const uint8_t* data, uint32_t at)
{
    uint32_t value;
    std::memcpy(&value, data + at, 4);
    return value;
}

uint16_t LoadU16(const uint8_t* data, uint32_t at)
{
    uint16_t value;
    std::memcpy(&value, data + at, 2);
    return value;
}

// Copies at most count bytes from source, stopping at a zero, and
// terminates the destination within its capacity.
void CopyBounded(const uint8_t* source, uint32_t count, char* destination, uint32_t capacity)
{
    uint32_t n = 0;
    while (n < count && n + 1 < capacity && source[n] != 0) {
        destination[n] = char(source[n]);
        ++n;
    }
    destination[n] = 0;
}

void ReadLocalized(const uint8_t* data, uint32_t size, char* destination, uint32_t capacity)
{
    if (size < 28 || LoadU32(data, 8) == 0) return;
    const uint32_t length = LoadU32(data, 20), offset = LoadU32(data, 24);
    if (offset > size) return;
    // The record's length is in bytes; the code units must lie in the tag.
    const uint32_t units = std::min({length / 2, (size - offset) / 2, kIccMlucMaxCharacters});
    uint32_t n = 0;
    for (uint32_t i = 0; i < units && n + 1 < capacity; ++i) {
        const uint16_t unit = LoadU16(data, offset + 2 * i);
        if (unit == 0) break;
        destination[n++] = char(unit & 0xFF);
    }
    destination[n] = 0;
}

} // namespace

StatusCode IccReadTagText(IccProfile* profile, IccSignature signature, char* destination, uint32_t capacity)
{
    if (destination == nullptr || capacity == 0) return kStatusIllegalArgument;
    destination[0] = 0;
    IccSignature type = 0;
    StatusCode status = IccGetTagType(profile, signature, &type);
    if (status != kStatusOk) return status;
    const auto* data = static_cast<const uint8_t*>(IccGetTag(profile, signature));
    const uint32_t size = IccGetTagSize(profile, signature);
    if (data == nullptr) return kStatusProfileTagNotFound;
    if (type == IccSig("text")) {
        if (size > 8) CopyBounded(data + 8, size - 8, destination, capacity);
    } else if (type == IccSig("desc")) {
        const uint32_t count = size >= 12 ? LoadU32(data, 8) : 0;
        if (count != 0) CopyBounded(data + 12, std::min(count, size - 12), destination, capacity);
    } else if (type == IccSig("mluc")) {
        ReadLocalized(data, size, destination, capacity);
    }
    return kStatusOk;
}

StatusCode IccGetProfileDescription(IccProfile* profile, char* destination)
{
    return IccReadTagText(profile, IccSig("desc"), destination, kIccDescriptionCapacity);
}

StatusCode IccReadTextTagAsPList(PropertyList* list, IccProfile* profile, IccSignature signature)
{
    IccSignature type = 0;
    StatusCode status = IccGetTagType(profile, signature, &type);
    if (status != kStatusOk) return status;
    if (type != IccSig("text")) return kStatusCancelled;
    const auto* data = static_cast<const uint8_t*>(IccGetTag(profile, signature));
    const uint32_t size = IccGetTagSize(profile, signature);
    if (data == nullptr || size < 8) return kStatusProfileTagNotFound;
    return PListReadFromMemory(list, data + 8, size - 8);
}

StatusCode IccGetProfileLabel(const FileSpec* file, std::string* label, ColorDataType* outSpace)
{
    if (label != nullptr) *label = "???";
    if (outSpace != nullptr) *outSpace = 0xFFFFFFFFu;
    if (file == nullptr) return kStatusOk;
    IccProfile* profile = nullptr;
    const StatusCode status = IccOpenProfile(&profile, file);
    if (status != kStatusOk) return status;
    IccHeader header{};
    IccGetHeader(profile, &header);
    IccFreeProfile(profile);
    if (outSpace != nullptr) *outSpace = header.colorSpace;
    if (label != nullptr) {
        // The four characters in reading order, a trailing blank kept.
        char space[5];
        for (int k = 0; k < 4; ++k) space[k] = char(header.colorSpace >> (24 - 8 * k));
        space[4] = 0;
        *label = std::string(PathGetFileName(file->Path())) + " (" + std::string(space, 4) + ")";
    }
    return kStatusOk;
}

char* IccColorSpaceText(IccSignature signature, char* buffer)
{
    return ColorTagToText(signature, buffer);
}
