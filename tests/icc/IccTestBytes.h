// Building ICC data in file order (big-endian) for the tests, reading numbers
// back in host order, and whole profiles assembled from tags.
#pragma once
#include "icc/Profile/IccProfile.h"
#include "icc/Profile/IccTagWrite.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Tag bytes appended field by field, in file order (big-endian) or, for data
// handed to the container directly, in host order.
template <bool kHostOrder>
class OrderedBytes {
public:
    OrderedBytes& U8(uint8_t v)
    {
        bytes_.push_back(v);
        return *this;
    }
    OrderedBytes& U16(uint16_t v)
    {
        if (kHostOrder) return Raw(&v, 2);
        return U8(uint8_t(v >> 8)).U8(uint8_t(v));
    }
    OrderedBytes& U32(uint32_t v)
    {
        if (kHostOrder) return Raw(&v, 4);
        return U16(uint16_t(v >> 16)).U16(uint16_t(v));
    }
    OrderedBytes& Sig(const char (&text)[5]) { return U32(IccSig(text)); }
    // A type signature and its four reserved bytes.
    OrderedBytes& Type(const char (&text)[5]) { return Sig(text).U32(0); }
    OrderedBytes& Text(const std::string& text) { return Raw(text.data(), text.size()); }
    OrderedBytes& Zeros(size_t count)
    {
        bytes_.insert(bytes_.end(), count, 0);
        return *this;
    }
    OrderedBytes& Append(const std::vector<uint8_t>& more) { return Raw(more.data(), more.size()); }
    // Overwrites a 32-bit field already written.
    OrderedBytes& PatchU32(size_t at, uint32_t v)
    {
        OrderedBytes field;
        field.U32(v);
        std::memcpy(bytes_.data() + at, field.bytes_.data(), 4);
        return *this;
    }
    size_t Size() const { return bytes_.size(); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    OrderedBytes& Raw(const void* data, size_t count)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), bytes, bytes + count);
        return *this;
    }
    std::vector<uint8_t> bytes_;
};
using BigEndianBytes = OrderedBytes<false>;
using HostOrderBytes = OrderedBytes<true>;

inline uint32_t HostU32(const void* data, size_t at)
{
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(data) + at, 4);
    return v;
}

inline uint16_t HostU16(const void* data, size_t at)
{
    uint16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(data) + at, 2);
    return v;
}

inline uint32_t FileU32(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
           bytes[at + 3];
}

// The profile file with the first letter of a tag's type changed, as a
// damaged copy leaves it ('XYZ ' reads 'QYZ '); unchanged when the profile
// has no such tag.
inline std::vector<uint8_t> WithDamagedTagType(std::vector<uint8_t> file, IccSignature tag)
{
    const uint32_t count = file.size() >= 132 ? FileU32(file, 128) : 0;
    for (uint32_t i = 0; i < count && 144 + 12 * size_t(i) <= file.size(); ++i) {
        const uint32_t offset = FileU32(file, 136 + 12 * size_t(i));
        if (FileU32(file, 132 + 12 * size_t(i)) == tag && offset < file.size()) {
            file[offset] = 'Q';
            break;
        }
    }
    return file;
}

struct TestTag {
    IccSignature signature;
    std::vector<uint8_t> data;
};

// A whole profile file: a header (class 'mntr', 'RGB ' / 'XYZ ', version
// 2.4, 'acsp') and the tags after the table, each padded to 4 bytes. Entries
// whose data is empty point at the previous tag's data (a shared element).
inline std::vector<uint8_t> BuildProfile(const std::vector<TestTag>& tags)
{
    BigEndianBytes file;
    file.U32(0).Sig("lcms").U32(0x02400000).Sig("mntr").Sig("RGB ").Sig("XYZ ");
    file.U16(2024).U16(5).U16(6).U16(7).U16(8).U16(9);
    file.Sig("acsp").Sig("APPL").U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    file.U32(0xF6D6).U32(0x10000).U32(0xD32D).Sig("test").Zeros(44);
    file.U32(uint32_t(tags.size()));
    uint32_t position = 132 + 12 * uint32_t(tags.size());
    uint32_t lastOffset = 0, lastSize = 0;
    std::vector<uint8_t> data;
    for (const TestTag& tag : tags) {
        if (!tag.data.empty()) {
            lastOffset = position;
            lastSize = uint32_t(tag.data.size());
            data.insert(data.end(), tag.data.begin(), tag.data.end());
            data.resize((data.size() + 3) & ~size_t(3), 0);
            position = 132 + 12 * uint32_t(tags.size()) + uint32_t(data.size());
        }
        file.U32(tag.signature).U32(lastOffset).U32(lastSize);
    }
    file.Append(data);
    file.PatchU32(0, uint32_t(file.Size()));
    return file.Bytes();
}

// A profile handle opened on a copy of bytes held in memory, freed at the end.
class OpenedProfile {
public:
    explicit OpenedProfile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes))
    {
        MemFileInitMemory(bytes_.data(), uint32_t(bytes_.size()), &spec_);
        status = IccOpenProfile(&profile, &spec_);
    }
    ~OpenedProfile() { IccFreeProfile(profile); }
    OpenedProfile(const OpenedProfile&) = delete;
    OpenedProfile& operator=(const OpenedProfile&) = delete;

    IccProfile* profile = nullptr;
    StatusCode status = -1;

private:
    std::vector<uint8_t> bytes_;
    FileSpec spec_;
};

// Saves a profile into a memory range of the given capacity and answers the
// bytes written (the range cut to the header's size) and the status.
inline std::pair<StatusCode, std::vector<uint8_t>> SaveToMemory(IccProfile* profile, uint32_t capacity = 1u << 20)
{
    std::vector<uint8_t> range(capacity, 0xEE);
    FileSpec spec;
    MemFileInitMemory(range.data(), capacity, &spec);
    const StatusCode status = IccSaveProfile(profile, &spec);
    if (status == kStatusOk && range.size() >= 4) range.resize(FileU32(range, 0));
    return {status, range};
}

// A printer profile written by the program's own writers to path: white
// point, description, and two-point 'mft2' tables for every intent, toPcs in
// A2B0..A2B2 and fromPcs in B2A0..B2A2 (channel-range encoding). The path,
// or "" when it cannot be written.
inline std::string SaveTwoPointPrinterProfile(const std::string& path, IccSignature space, IccSignature pcs,
                                              const double (&white)[3], const char* description,
                                              const std::vector<uint16_t>& toPcs,
                                              const std::vector<uint16_t>& fromPcs)
{
    FileSpec spec;
    if (PathSet(&spec, path) != kStatusOk) return "";
    IccProfile* profile = nullptr;
    if (IccNewProfileWithHeader(&profile, &spec, IccSig("KELO"), IccSig("prtr"), space, pcs, 0) != kStatusOk)
        return "";
    IccWriteDescTag(profile, description);
    IccWriteXYZTag(profile, IccSig("wtpt"), white[0], white[1], white[2]);
    for (IccSignature tag : {IccSig("A2B0"), IccSig("A2B1"), IccSig("A2B2")})
        IccWriteLut16Tag(profile, tag, space, nullptr, pcs, nullptr, nullptr, 2, 2, toPcs.data());
    for (IccSignature tag : {IccSig("B2A0"), IccSig("B2A1"), IccSig("B2A2")})
        IccWriteLut16Tag(profile, tag, pcs, nullptr, space, nullptr, nullptr, 2, 2, fromPcs.data());
    const StatusCode status = IccSaveProfile(profile, &spec);
    IccFreeProfile(profile);
    return status == kStatusOk ? path : "";
}
