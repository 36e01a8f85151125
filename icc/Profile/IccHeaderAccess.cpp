// The profile header: its defaults for a new profile, copying it in and out,
// and the fields other code asks for by name.
#include "icc/Profile/IccProfileRecord.h"

#include <cstring>
#include <ctime>

// Fills a header in host order. Fields not set below stay zero, among them the rendering intent,
// and the date too if the clock cannot be converted.
void IccInitHeader(IccHeader* header)
{
    if (header == nullptr) return;
    std::memset(header, 0, sizeof *header);
    header->cmmType = kIccUnsetSignature;
    // The top byte is the major version, so this reads as 2.1.
    header->version = 0x02100000;
    header->deviceClass = kIccUnsetSignature;
    header->colorSpace = kIccUnsetSignature;
    header->pcs = kIccUnsetSignature;
    header->magic = kIccFileSignature;
    header->platform = kIccUnsetSignature;
    // Fixed-point numbers with 16 fraction bits: 0xF6D6 is 63190, and 63190 / 65536 = 0.9642.
    header->illuminant[0] = 0xF6D6;  // D50 X 0.9642
    header->illuminant[1] = 0x10000; //     Y 1.0
    header->illuminant[2] = 0xD32D;  //     Z 0.8249
    header->creator = IccSig("KELO");

    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc) != nullptr) {
        // The C library counts years from 1900 and months from 0, hence the two offsets.
        header->dateTime[0] = static_cast<uint16_t>(utc.tm_year + 1900);
        header->dateTime[1] = static_cast<uint16_t>(utc.tm_mon + 1);
        header->dateTime[2] = static_cast<uint16_t>(utc.tm_mday);
        header->dateTime[3] = static_cast<uint16_t>(utc.tm_hour);
        header->dateTime[4] = static_cast<uint16_t>(utc.tm_min);
        header->dateTime[5] = static_cast<uint16_t>(utc.tm_sec);
    }
}

StatusCode IccGetHeader(const IccProfile* profile, IccHeader* destination)
{
    if (profile == nullptr || destination == nullptr) return kStatusNoObject;
    *destination = profile->header;
    return kStatusOk;
}

StatusCode IccSetHeader(IccProfile* profile, const IccHeader* source)
{
    if (profile == nullptr) return kStatusNoObject;
    // Without a source the header and the modified flag stay as they are, and the call still
    // succeeds.
    if (source == nullptr) return kStatusOk;
    profile->header = *source;
    profile->flags |= kIccProfileModified;
    return kStatusOk;
}

IccSignature IccGetDeviceClass(const IccProfile* profile)
{
    return profile == nullptr ? 0 : profile->header.deviceClass;
}

// Answers the mapped form, so callers need to know just one spelling of a multichannel space;
// IccGetHeader hands out the stored one.
IccSignature IccGetColorSpace(const IccProfile* profile)
{
    return profile == nullptr ? 0 : IccMapMultichannelSig(profile->header.colorSpace);
}

IccSignature IccGetPCS(const IccProfile* profile)
{
    return profile == nullptr ? 0 : IccMapMultichannelSig(profile->header.pcs);
}

uint16_t IccGetRenderingIntent(const IccProfile* profile)
{
    // Keeps the low 16 bits of the field: 0x00010003 gives 3.
    return profile == nullptr ? 0 : static_cast<uint16_t>(profile->header.renderingIntent & 0xFFFF);
}

// Stores the signature unmapped and returns the handle it was given, null included.
IccProfile* IccSetColorSpace(IccProfile* profile, IccSignature signature)
{
    if (profile != nullptr) profile->header.colorSpace = signature;
    return profile;
}

// Rewrites a multichannel signature to its n-colour form by moving the last character to the
// front: 'MCH6' becomes '6CLR' and 'MCHA' becomes 'ACLR'. Any other signature, such as 'RGB ' or
// 'MCHG', comes back unchanged.
IccSignature IccMapMultichannelSig(IccSignature signature)
{
    if ((signature & 0xFFFFFF00u) != (IccSig("MCH0") & 0xFFFFFF00u)) return signature;
    const uint32_t channel = signature & 0xFF;
    const bool digitOrBelow = channel >= 0x01 && channel <= 0x39;
    const bool hexLetter = channel >= 0x41 && channel <= 0x46;
    if (!digitOrBelow && !hexLetter) return signature;
    return (channel << 24) | (IccSig("0CLR") & 0x00FFFFFFu);
}
