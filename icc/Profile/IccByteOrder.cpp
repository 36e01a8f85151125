// Entry points of the byte-order conversion: the header and tag table by their
// fixed layouts, tag data through a checked plan of its type's fields.
#include "icc/Profile/IccByteOrder.h"

#include "foundation/Streams/ByteOrder.h"
#include "icc/Profile/IccProfileRecord.h"
#include "icc/Profile/IccTagLayouts.h"

#include <cstddef>

namespace {

void SwapLongs(uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) SwapLongInPlace(bytes + 4 * i);
}

void SwapShorts(uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) SwapShortInPlace(bytes + 2 * i);
}

} // namespace

void IccSwapHeaderBytes(void* header)
{
    if (header == nullptr || !HostIsLittleEndian()) return;
    auto* bytes = static_cast<uint8_t*>(header);
    SwapLongs(bytes, 6);            // size .. connection space
    SwapShorts(bytes + 24, 6);      // date and time
    SwapLongs(bytes + 36, 12);      // file signature .. creator, illuminant included
    // Bytes 84-127 are reserved and stay as they are.
}

void IccSwapHeader(IccProfile* profile)
{
    if (profile != nullptr) IccSwapHeaderBytes(&profile->header);
}

void IccSwapTagTable(IccProfile* profile)
{
    if (profile == nullptr || !HostIsLittleEndian()) return;
    const uint32_t count = profile->tagCount < kIccMaxTags ? profile->tagCount : kIccMaxTags;
    SwapLongs(reinterpret_cast<uint8_t*>(profile->tags), 3 * size_t(count));
}

StatusCode IccSwapTagBytes(IccSwapDirection direction, void* data, uint32_t size)
{
    if (data == nullptr) return kStatusIllegalArgument;
    auto* bytes = static_cast<uint8_t*>(data);
    IccSwapPlan plan(bytes, size, direction == IccSwapDirection::FromFile);
    IccPlanTag(plan);
    if (!plan.Ok()) return kStatusProfileOffsetError;
    plan.Apply(bytes);
    return kStatusOk;
}

StatusCode IccSwapTagData(IccProfile* profile, uint32_t tagIndex, IccSwapDirection direction, void* data)
{
    if (profile == nullptr) return kStatusNoObject;
    if (tagIndex >= profile->tagCount || tagIndex >= kIccMaxTags) return kStatusIllegalArgument;
    return IccSwapTagBytes(direction, data, profile->tags[tagIndex].size);
}

uint32_t IccSwapCurve(IccSwapDirection direction, void* curve, uint32_t available)
{
    if (curve == nullptr) return 0;
    auto* bytes = static_cast<uint8_t*>(curve);
    IccSwapPlan plan(bytes, available, direction == IccSwapDirection::FromFile);
    const uint64_t size = IccPlanCurve(plan, 0);
    if (!plan.Ok() || size > UINT32_MAX) return 0;
    plan.Apply(bytes);
    return static_cast<uint32_t>(size);
}
