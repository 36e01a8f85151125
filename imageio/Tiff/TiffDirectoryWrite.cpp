// Writing TIFF: the tag directory built in tag order, its layout (header,
// entries, out-of-line values padded to even lengths) and the standard tags of
// the program's one layout, a single uncompressed strip in host byte order.
#include "imageio/Tiff/TiffFormat.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Streams/ByteOrder.h"
#include "imageio/ImageCodec.h"

#include <algorithm>
#include <cstring>
#include <new>

// Builds a tag directory in memory and writes it as the front of a TIFF file, leaving the stream
// where the pixel strip begins. TiffWriteHeader drives the rest: it sets the standard tags, asks
// TiffDirDataOffset where the pixels will start, stores that as the strip offset and hands the
// directory to TiffDirWrite. The offsets count from the start of the file, so the stream must
// stand at position 0, and the caller must write the pixel rows directly afterwards. Tag data are
// copied without conversion and must be in host byte order.
void TiffDirInit(TiffDirectory* directory)
{
    // Both bytes of each mark are equal, so it reads the same in either order.
    directory->byteOrder = HostIsLittleEndian() ? 0x4949 : 0x4D4D;
    directory->magic = 42;
    // The directory follows the 8-byte header directly: 2 bytes of mark, 2 of magic number and 4
    // for this offset.
    directory->firstOffset = 8;
    directory->tags.clear();
}

// Keeps the list sorted and free of duplicates, as TIFF requires ascending tags: a tag already
// present is replaced, a new one goes before the first larger number. Null data gives zero-filled
// bytes. The data are copied, so the caller's buffer may go afterwards.
StatusCode TiffDirSetTag(TiffDirectory* directory, uint16_t tag, uint16_t type, uint32_t count, const void* data)
{
    const size_t bytes = size_t(count) * TiffTypeSize(type);
    try {
        TiffTag entry{tag, type, count, std::vector<uint8_t>(bytes)};
        if (bytes > 0 && data != nullptr) std::memcpy(entry.bytes.data(), data, bytes);
        auto at = std::lower_bound(directory->tags.begin(), directory->tags.end(), tag,
                                   [](const TiffTag& t, uint16_t number) { return t.tag < number; });
        if (at != directory->tags.end() && at->tag == tag)
            *at = std::move(entry);
        else
            directory->tags.insert(at, std::move(entry));
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    return kStatusOk;
}

void TiffDirFree(TiffDirectory* directory)
{
    if (directory != nullptr) directory->tags.clear();
}

// Must agree with the layout of TiffDirWrite. The 14 is the 8-byte header, the 2-byte entry count
// and the 4-byte link. For plain 8-bit RGB, 13 tags give 14 + 156 = 170, and three bit depths (6
// bytes) plus two resolutions (16 bytes) make it 192. A sum beyond 32 bits is held at the largest
// value, which TiffWriteHeader then refuses for an image with pixels.
uint32_t TiffDirDataOffset(const TiffDirectory* directory)
{
    uint64_t offset = 14 + 12 * uint64_t(directory->tags.size());
    for (const TiffTag& tag : directory->tags)
        if (tag.bytes.size() > 4) offset += tag.bytes.size() + (tag.bytes.size() & 1);
    return offset > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(offset);
}

namespace {

StatusCode WriteAll(TiffStream* ts, const void* data, size_t count)
{
    uint32_t written = 0;
    const StatusCode status = ts->stream->Write(uint32_t(count), &written, data);
    if (status != kStatusOk) return status;
    return written == count ? kStatusOk : kStatusFileWriteFailed;
}

// Appends the value as it lies in memory, so the type argument fixes the field's width in the
// file. Copying bytes avoids any demand on alignment.
template <typename T>
void Put(std::vector<uint8_t>* out, T value)
{
    const size_t at = out->size();
    out->resize(at + sizeof value);
    std::memcpy(out->data() + at, &value, sizeof value);
}

}  // namespace

// Collects entries and out-of-line values in two buffers before writing, so a size or memory
// failure while building them leaves the stream untouched.
StatusCode TiffDirWrite(TiffStream* ts, const TiffDirectory* directory)
{
    if (directory->tags.size() > 0xFFFF) return kStatusTiffIo;
    std::vector<uint8_t> head;
    std::vector<uint8_t> values;
    try {
        Put<uint16_t>(&head, directory->byteOrder);
        Put<uint16_t>(&head, directory->magic);
        Put<uint32_t>(&head, directory->firstOffset);
        Put<uint16_t>(&head, uint16_t(directory->tags.size()));
        uint64_t valueOffset = 14 + 12 * uint64_t(directory->tags.size());
        for (const TiffTag& tag : directory->tags) {
            Put<uint16_t>(&head, tag.tag);
            Put<uint16_t>(&head, tag.type);
            Put<uint32_t>(&head, tag.count);
            // Short values stand at the front of the field with zeros behind: a SHORT of 1 on a
            // little-endian host becomes 01 00 00 00.
            if (tag.bytes.size() <= 4) {
                uint8_t field[4] = {};
                std::memcpy(field, tag.bytes.data(), tag.bytes.size());
                head.insert(head.end(), field, field + 4);
                continue;
            }
            if (valueOffset > 0xFFFFFFFFu) return kStatusIllegalImageSize;
            Put<uint32_t>(&head, uint32_t(valueOffset));
            values.insert(values.end(), tag.bytes.begin(), tag.bytes.end());
            if (tag.bytes.size() & 1) values.push_back(0);
            // Has to grow by exactly what was appended to values, padding included, or every later
            // offset would point to the wrong place.
            valueOffset += tag.bytes.size() + (tag.bytes.size() & 1);
        }
        // A link of 0 ends the chain, as the file has one directory.
        Put<uint32_t>(&head, 0);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    const StatusCode status = WriteAll(ts, head.data(), head.size());
    if (status != kStatusOk || values.empty()) return status;
    return WriteAll(ts, values.data(), values.size());
}

namespace {

// PhotometricInterpretation of a memory colour space; -1 when TIFF cannot
// take it.
int32_t PhotometricOf(ColorDataType colorSpace)
{
    if (colorSpace == kColorGray) return 0;
    if (colorSpace == kColorGrayInverted) return 1;
    if (colorSpace == kColorRGB) return 2;
    if (colorSpace == kColorCMYK) return 5;
    if (colorSpace == kColorLab) return 8;
    // Spaces of 4 to 10 inks share the CMYK code, and SamplesPerPixel tells them apart. Fewer than
    // 4 or more than 10 are refused.
    if (ColorIsNColorTag(colorSpace)) {
        const int channels = ColorGetChannelCount(colorSpace);
        if (channels >= 4 && channels <= 10) return 5;
    }
    return -1;
}

}  // namespace

// With a directory given, its other tags are kept and written along, the standard ones are
// overwritten, and it stays changed afterwards. With null a temporary one is used. Nothing reaches
// the stream until every tag is set and the total size has passed.
StatusCode TiffWriteHeader(TiffStream* ts, uint32_t width, uint32_t height, uint32_t xNumerator,
                           uint32_t xDenominator, uint32_t yNumerator, uint32_t yDenominator,
                           ColorDataType colorSpace, uint32_t extraChannels, uint16_t resolutionUnit,
                           uint32_t bitsPerSample, TiffDirectory* directory)
{
    // A side of 0 would state RowsPerStrip 0, which TIFF readers refuse.
    if (const StatusCode sized = ImageSizeWritable(width, height); sized != kStatusOk) return sized;
    const int32_t photometric = PhotometricOf(colorSpace);
    if (photometric < 0) return kStatusTiffDataType;
    const uint64_t samples = uint64_t(ColorGetChannelCount(colorSpace)) + extraChannels;
    // SamplesPerPixel is a 16-bit tag.
    if (samples > 0xFFFF) return kStatusTiffDataType;
    const uint64_t bytesPerSample = (bitsPerSample + 7) / 8;
    // For 1000 by 500 pixels of 8-bit RGB this is 3 * 1 * 1000 * 500 = 1500000 bytes.
    const uint64_t pixelBytes = samples * bytesPerSample * width * height;

    TiffDirectory temporary;
    TiffDirectory* dir = directory;
    if (dir == nullptr) {
        TiffDirInit(&temporary);
        dir = &temporary;
    }
    // A given directory may carry another mark, but the numbers below are written in host order
    // and the mark has to match them.
    dir->byteOrder = HostIsLittleEndian() ? 0x4949 : 0x4D4D;
    dir->magic = 42;
    dir->firstOffset = 8;

    const uint32_t zero = 0;
    const uint16_t one = 1;
    const uint16_t photometricShort = uint16_t(photometric);
    const uint16_t samplesShort = uint16_t(samples);
    const uint16_t unit = resolutionUnit;
    const uint32_t xResolution[2] = {xNumerator, xDenominator};
    const uint32_t yResolution[2] = {yNumerator, yDenominator};
    // The cast may cut off high bits, but the size test below refuses any such image before
    // writing.
    const uint32_t byteCount = uint32_t(pixelBytes);
    StatusCode status = kStatusOk;
    try {
        const std::vector<uint16_t> bits(samplesShort, uint16_t(bitsPerSample));
        // Several extra channels are each "unspecified"; a single one keeps
        // the value 1 that readers of these files expect.
        const std::vector<uint16_t> extra(extraChannels == 1 ? 1 : extraChannels,
                                          uint16_t(extraChannels == 1 ? 1 : 0));
        const struct {
            uint16_t tag, type;
            uint32_t count;
            const void* data;
        } standard[] = {
            {kTiffTagNewSubfileType, kTiffLong, 1, &zero},
            {kTiffTagImageWidth, kTiffLong, 1, &width},
            {kTiffTagImageLength, kTiffLong, 1, &height},
            {kTiffTagBitsPerSample, kTiffShort, samplesShort, bits.data()},
            {kTiffTagCompression, kTiffShort, 1, &one},
            {kTiffTagPhotometric, kTiffShort, 1, &photometricShort},
            {kTiffTagStripOffsets, kTiffLong, 1, &zero},
            {kTiffTagSamplesPerPixel, kTiffShort, 1, &samplesShort},
            {kTiffTagRowsPerStrip, kTiffLong, 1, &height},
            {kTiffTagStripByteCounts, kTiffLong, 1, &byteCount},
            {kTiffTagXResolution, kTiffRational, 1, xResolution},
            {kTiffTagYResolution, kTiffRational, 1, yResolution},
            {kTiffTagResolutionUnit, kTiffShort, 1, &unit},
        };
        // StripOffsets goes in as 0 first, so that its entry is already counted when the data
        // offset is computed. Setting the real value later replaces four bytes with four and moves
        // nothing.
        for (const auto& tag : standard) {
            status = TiffDirSetTag(dir, tag.tag, tag.type, tag.count, tag.data);
            if (status != kStatusOk) break;
        }
        if (status == kStatusOk && extraChannels > 0)
            status = TiffDirSetTag(dir, kTiffTagExtraSamples, kTiffShort, uint32_t(extra.size()), extra.data());
    } catch (const std::bad_alloc&) {
        status = kStatusOutOfMemory;
    }
    if (status == kStatusOk) {
        // The pixel data begin right after the directory's values; the whole
        // file must stay within 32-bit offsets.
        const uint32_t start = TiffDirDataOffset(dir);
        // In the RGB example above, 192 + 1500000 = 1500192 is the length of the finished file.
        if (uint64_t(start) + pixelBytes > 0xFFFFFFFFu)
            status = kStatusIllegalImageSize;
        else
            status = TiffDirSetTag(dir, kTiffTagStripOffsets, kTiffLong, 1, &start);
    }
    if (status == kStatusOk) status = TiffDirWrite(ts, dir);
    if (dir == &temporary) TiffDirFree(&temporary);
    return status;
}
