// The header of a new profile and the writers of the small tags: texts,
// localised texts, descriptions, copyright, XYZ values, curves and the
// profile sequence. Each builds its whole tag in host order with
// IccCreateTypedTag and IccWriteTagPart.
#include "icc/Profile/IccTagWrite.h"
#include "icc/Profile/IccTagTypes.h"

#include "foundation/Numerics/Arithmetic/NumFixedPoint.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

inline constexpr uint32_t kIccTextTagHead = 8;       // type and reserved word
inline constexpr uint32_t kIccMlucHead = 28;         // one record, text at 28
inline constexpr uint32_t kIccScriptCodeField = 67;  // the fixed ScriptCode bytes of a 'desc'
inline constexpr uint32_t kIccMinimalDescSize = 91;  // an empty 'desc': 90 bytes + the ASCII zero
inline constexpr uint16_t kIccLanguageEn = 0x656E;
inline constexpr uint16_t kIccCountryUk = 0x554B;

StatusCode PutU32(IccProfile* profile, IccSignature signature, uint32_t offset, uint32_t value)
{
    return IccWriteTagPart(profile, signature, offset, 4, &value);
}

StatusCode PutU16(IccProfile* profile, IccSignature signature, uint32_t offset, uint16_t value)
{
    return IccWriteTagPart(profile, signature, offset, 2, &value);
}

// Bytes, which are never swapped, copied into a tag.
StatusCode PutBytes(IccProfile* profile, IccSignature signature, uint32_t offset, uint32_t length, const void* data)
{
    if (length == 0) return kStatusOk;
    return IccWriteTagPart(profile, signature, offset, length, data);
}

// strlen bounded so that the tag sizes below stay within 32 bits.
bool TextLength(const char* text, uint32_t* out)
{
    if (text == nullptr) return false;
    const size_t length = std::strlen(text);
    if (length > UINT32_MAX / 4) return false;
    *out = uint32_t(length);
    return true;
}

// Writes a host-order 32-bit word into a byte buffer.
void StoreU32(std::vector<uint8_t>& buffer, size_t at, uint32_t value)
{
    std::memcpy(buffer.data() + at, &value, 4);
}

uint32_t LoadU32(const uint8_t* data, uint64_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, data + at, 4);
    return value;
}

// The length of the 'desc' or 'mluc' structure at the start of a host-order
// tag of size bytes: a 'desc' holds 90 bytes besides its ASCII and UTF-16
// texts, an 'mluc' ends where its farthest string ends. The whole size for
// another type or a structure that does not fit.
uint32_t EmbeddedTextLength(const uint8_t* tag, uint32_t size)
{
    if (size < 16) return size;
    uint64_t length = size;
    const IccSignature type = LoadU32(tag, 0);
    if (type == IccSig("desc")) {
        const uint64_t ascii = LoadU32(tag, 8);
        if (ascii > size || 20 + ascii > size) return size;
        length = 90 + ascii + 2 * uint64_t(LoadU32(tag, 16 + ascii));
    } else if (type == IccSig("mluc")) {
        const uint64_t records = LoadU32(tag, 8);
        if (records > (size - 16) / 12) return size;
        length = 16 + 12 * records;
        for (uint64_t i = 0; i < records; ++i) {
            const uint64_t end = uint64_t(LoadU32(tag, 24 + 12 * i)) + LoadU32(tag, 20 + 12 * i);
            length = std::max(length, end);
        }
    }
    return length <= size ? uint32_t(length) : size;
}

} // namespace

bool IccIsVersion4(const IccProfile* profile)
{
    IccHeader header;
    if (IccGetHeader(profile, &header) != kStatusOk) return false;
    return header.version >= 0x04000000u;
}

StatusCode IccNewProfileWithHeader(IccProfile** outProfile, const FileSpec* file, IccSignature cmmType,
                                   IccSignature deviceClass, IccSignature colorSpace, IccSignature pcs,
                                   uint32_t renderingIntent)
{
    StatusCode status = IccNewProfile(outProfile, file);
    if (status != kStatusOk) return status;
    // ICC asks for the creation time in UTC, which IccInitHeader stamps.
    IccHeader header;
    IccInitHeader(&header);
    header.size = 0;
    header.cmmType = cmmType;
    header.version = 0x02400000;
    header.deviceClass = deviceClass;
    header.colorSpace = colorSpace;
    header.pcs = pcs;
    header.platform = IccSig("MSFT");
    header.flags = 0;
    header.manufacturer = 0;
    header.model = 0;
    header.attributes[0] = header.attributes[1] = 0;
    header.renderingIntent = renderingIntent;
    header.creator = IccSig("KELO");
    std::memset(header.reserved, 0, sizeof header.reserved);
    return IccSetHeader(*outProfile, &header);
}

StatusCode IccCreateTypedTag(IccProfile* profile, IccSignature signature, IccSignature type, uint32_t size)
{
    if (profile == nullptr) return kStatusColorIllegalArgument;
    bool exists = false;
    IccTagExists(profile, signature, &exists);
    if (exists) IccDeleteTag(profile, signature);
    StatusCode status = IccAllocTag(profile, signature, size);
    if (status != kStatusOk) return status;
    return PutU32(profile, signature, 0, type);
}

StatusCode IccWriteTextTag(IccProfile* profile, IccSignature signature, const char* text)
{
    if (profile == nullptr) return kStatusColorIllegalArgument;
    uint32_t length = 0;
    if (!TextLength(text, &length)) return kStatusIllegalArgument;
    StatusCode status = IccCreateTypedTag(profile, signature, IccSig("text"), length + 9);
    if (status != kStatusOk) return status;
    return PutBytes(profile, signature, kIccTextTagHead, length + 1, text);
}

StatusCode IccWriteMlucTag(IccProfile* profile, IccSignature signature, const char* text)
{
    if (profile == nullptr) return kStatusColorIllegalArgument;
    uint32_t length = 0;
    if (!TextLength(text, &length)) return kStatusIllegalArgument;
    std::unique_ptr<uint16_t[]> units(new (std::nothrow) uint16_t[length + 1]);
    if (!units) return kStatusOutOfMemory;
    // Zero extension: the byte b stands for the code unit b.
    for (uint32_t i = 0; i < length; ++i) units[i] = static_cast<unsigned char>(text[i]);

    StatusCode status = IccCreateTypedTag(profile, signature, IccSig("mluc"), 2 * length + kIccMlucHead);
    if (status == kStatusOk) status = PutU32(profile, signature, 8, 1);
    if (status == kStatusOk) status = PutU32(profile, signature, 12, 12);
    if (status == kStatusOk) status = PutU16(profile, signature, 16, kIccLanguageEn);
    if (status == kStatusOk) status = PutU16(profile, signature, 18, kIccCountryUk);
    if (status == kStatusOk) status = PutU32(profile, signature, 20, 2 * length);
    if (status == kStatusOk) status = PutU32(profile, signature, 24, kIccMlucHead);
    if (status == kStatusOk) status = PutBytes(profile, signature, kIccMlucHead, 2 * length, units.get());
    return status;
}

StatusCode IccWriteDescTag(IccProfile* profile, const char* text)
{
    if (profile == nullptr) return kStatusColorIllegalArgument;
    const IccSignature signature = IccSig("desc");
    if (IccIsVersion4(profile)) return IccWriteMlucTag(profile, signature, text);
    uint32_t length = 0;
    if (!TextLength(text, &length)) return kStatusIllegalArgument;
    const uint32_t n = length + 1; // with the terminating zero
    // The ScriptCode field holds 67 bytes: a longer text is cut to 66 bytes
    // and its zero, so the structure keeps its size of n + 90 bytes.
    const uint32_t scriptCount = std::min(n, kIccScriptCodeField);
    std::vector<char> script(kIccScriptCodeField, 0);
    std::memcpy(script.data(), text, scriptCount - 1);

    StatusCode status = IccCreateTypedTag(profile, signature, IccSig("desc"), n + 90);
    if (status == kStatusOk) status = PutU32(profile, signature, 8, n);
    if (status == kStatusOk) status = PutBytes(profile, signature, 12, n, text);
    if (status == kStatusOk) status = PutU32(profile, signature, 12 + n, 0);   // Unicode language
    if (status == kStatusOk) status = PutU32(profile, signature, 16 + n, 0);   // Unicode count
    if (status == kStatusOk) status = PutU16(profile, signature, 20 + n, 0);   // ScriptCode code
    const uint8_t count = uint8_t(scriptCount);
    if (status == kStatusOk) status = PutBytes(profile, signature, 22 + n, 1, &count);
    if (status == kStatusOk) status = PutBytes(profile, signature, 23 + n, kIccScriptCodeField, script.data());
    return status;
}

StatusCode IccWriteCprtTag(IccProfile* profile, const char* text)
{
    if (profile == nullptr) return kStatusColorIllegalArgument;
    if (IccIsVersion4(profile)) return IccWriteMlucTag(profile, IccSig("cprt"), text);
    return IccWriteTextTag(profile, IccSig("cprt"), text);
}

StatusCode IccWriteXYZTag(IccProfile* profile, IccSignature signature, double x, double y, double z)
{
    if (profile == nullptr) return kStatusColorIllegalArgument;
    StatusCode status = IccCreateTypedTag(profile, signature, IccSig("XYZ "), 20);
    const double values[3] = {x, y, z};
    for (int k = 0; k < 3 && status == kStatusOk; ++k)
        status = PutU32(profile, signature, 8 + 4 * uint32_t(k), NumDoubleToFixed16(values[k] / 100.0));
    return status;
}

StatusCode IccWriteCurveTag(IccProfile* profile, IccSignature signature, uint32_t count, const uint16_t* entries)
{
    if (profile == nullptr) return kStatusColorIllegalArgument;
    if (count > (UINT32_MAX - 12) / 2 || (count > 0 && entries == nullptr)) return kStatusIllegalArgument;
    StatusCode status = IccCreateTypedTag(profile, signature, IccSig("curv"), 2 * count + 12);
    if (status == kStatusOk) status = PutU32(profile, signature, 8, count);
    if (status == kStatusOk && count > 0) status = IccWriteTagPart(profile, signature, 12, 2 * count, entries);
    return status;
}

StatusCode IccWritePseqTag(IccProfile* profile, IccProfile* const* profiles, uint32_t count)
{
    if (profile == nullptr) return kStatusColorIllegalArgument;
    if (count > 0 && profiles == nullptr) return kStatusIllegalArgument;
    const IccSignature manufacturerDesc = IccSig("dmnd"), modelDesc = IccSig("dmdd");
    // Every description is the text structure of the profile's tag, without
    // the padding a tag may carry after it (readers of the sequence step
    // from one structure to the next by the structure's own length), or a
    // minimal 'desc' structure when the profile has none.
    std::vector<std::vector<uint8_t>> texts;
    uint64_t size = 12 + 20 * uint64_t(count);
    try {
        for (uint32_t i = 0; i < count; ++i) {
            if (profiles[i] == nullptr) return kStatusIllegalArgument;
            for (IccSignature description : {manufacturerDesc, modelDesc}) {
                uint32_t tagSize = IccGetTagSize(profiles[i], description);
                std::vector<uint8_t>& text = texts.emplace_back();
                if (tagSize != 0) {
                    text.assign(tagSize, 0);
                    const StatusCode status = IccReadTag(profiles[i], description, &tagSize, text.data());
                    if (status != kStatusOk) return status;
                    text.resize(EmbeddedTextLength(text.data(), tagSize));
                } else {
                    text.assign(kIccMinimalDescSize, 0);
                    StoreU32(text, 0, IccSig("desc"));
                    StoreU32(text, 8, 1);  // the ASCII count of the empty text
                }
                size += text.size();
            }
        }
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    if (size > UINT32_MAX) return kStatusIllegalArgument;
    std::vector<uint8_t> buffer;
    try {
        buffer.assign(size_t(size), 0);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    StoreU32(buffer, 0, IccSig("pseq"));
    StoreU32(buffer, 8, count);
    size_t p = 12;
    size_t next = 0;
    for (uint32_t i = 0; i < count; ++i) {
        IccHeader header;
        IccGetHeader(profiles[i], &header);
        StoreU32(buffer, p + 0, header.manufacturer);
        StoreU32(buffer, p + 4, header.model);
        StoreU32(buffer, p + 8, header.attributes[0]);
        StoreU32(buffer, p + 12, header.attributes[1]);
        // Only a signature tag holds a technology in host order; a tag of
        // another type gives none.
        uint32_t technology = 0;
        uint32_t length = 4;
        const IccSignature signatureType = IccSig("sig ");
        if (IccCheckTagType(profiles[i], IccSig("tech"), &signatureType, 1, 12) != kStatusOk ||
            IccReadTagPart(profiles[i], IccSig("tech"), 8, &length, &technology) != kStatusOk)
            technology = 0;
        StoreU32(buffer, p + 16, technology);
        p += 20;
        for (int d = 0; d < 2; ++d) {
            const std::vector<uint8_t>& text = texts[next++];
            std::memcpy(buffer.data() + p, text.data(), text.size());
            p += text.size();
        }
    }
    bool exists = false;
    IccTagExists(profile, IccSig("pseq"), &exists);
    if (exists) IccDeleteTag(profile, IccSig("pseq"));
    return IccSetTag(profile, IccSig("pseq"), uint32_t(size), buffer.data());
}
