// Reading TIFF headers and the first image directory: the byte-order check,
// the directory converted to host order once, and tag access over it. Counts
// and offsets from the file are checked against the file length before any
// memory is sized by them.
#include "imageio/Tiff/TiffFormat.h"

#include "foundation/Streams/ByteOrder.h"

#include <cstring>
#include <new>

// Turns the start of a TIFF file into host-order values: TiffOpen learns the file length and byte
// order, TiffReadIfd finds and converts the first directory, and the getters look tags up in the
// result. The stream's byte-order flag is shared by every conversion, so it has to be set before a
// number is read. Values that fit an entry's four-byte field are answered from memory, while
// longer arrays and rationals go back to the stream by offset. The answer is true when bytes must
// be reversed, as for an "MM" file on a little-endian host.
bool TiffStream::Swaps() const
{
    return fileIsLittleEndian != HostIsLittleEndian();
}

// A type not listed counts as one byte, like BYTE and ASCII. The size is therefore never 0, which
// the swap loop of TiffGetTagArray relies on because it advances by this size.
uint32_t TiffTypeSize(uint16_t type)
{
    switch (type) {
    case 3:
    case 8: return 2;
    case 4:
    case 9:
    case 11: return 4;
    case 5:
    case 10:
    case 12: return 8;
    default: return 1;
    }
}

namespace {

// Reads exactly count bytes at offset; 20501 when the file is shorter.
StatusCode ReadAt(TiffStream* ts, uint64_t offset, uint32_t count, void* destination)
{
    // The sum is taken in 64 bits, so an offset near 0xFFFFFFFF cannot wrap round to a small one.
    // The second test exists because Seek takes a signed 32-bit position.
    if (offset + count > ts->fileLength || offset > 0x7FFFFFFFu) return kStatusTiffIo;
    StatusCode status = ts->stream->Seek(static_cast<int32_t>(offset), kSeekFromStart);
    if (status != kStatusOk) return status;
    uint32_t got = 0;
    status = ts->stream->Read(count, &got, destination);
    if (status != kStatusOk) return status;
    // With an unknown length the test above lets nearly everything through, and this comparison is
    // then what detects a file that ends early.
    return got == count ? kStatusOk : kStatusTiffIo;
}

uint16_t Short(const TiffStream* ts, const uint8_t* bytes)
{
    uint16_t v;
    std::memcpy(&v, bytes, 2);
    return SwapShortIf(v, ts->Swaps());
}

uint32_t Long(const TiffStream* ts, const uint8_t* bytes)
{
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    return SwapLongIf(v, ts->Swaps());
}

// The stream's length through a seek to its end; unknown lengths stay at
// the largest value.
uint32_t StreamLength(TFile* stream)
{
    uint32_t length = 0xFFFFFFFFu;
    if (stream->Seek(0, kSeekFromEnd) == kStatusOk && stream->Tell(&length) == kStatusOk) {
        stream->Seek(0, kSeekFromStart);
        return length;
    }
    stream->Seek(0, kSeekFromStart);
    return 0xFFFFFFFFu;
}

}  // namespace

// Mode 1 reads and checks the header; with another mode the stream keeps the host's byte order and
// nothing is read. *out stays empty on failure. The stream pointer is stored, so the stream must
// outlive the result.
StatusCode TiffOpen(TFile* stream, int32_t mode, std::unique_ptr<TiffStream>* out)
{
    if (stream == nullptr || out == nullptr) return kStatusIllegalArgument;
    out->reset();
    std::unique_ptr<TiffStream> ts(new (std::nothrow) TiffStream());
    if (!ts) return kStatusOutOfMemory;
    ts->stream = stream;
    ts->fileIsLittleEndian = HostIsLittleEndian();
    if (mode == 1) {
        // The length has to be known first, because ReadAt tests against it.
        ts->fileLength = StreamLength(stream);
        uint8_t header[4];
        if (ReadAt(ts.get(), 0, 4, header) != kStatusOk) return kStatusTiffIo;
        if (header[0] == 'I' && header[1] == 'I')
            ts->fileIsLittleEndian = true;
        else if (header[0] == 'M' && header[1] == 'M')
            ts->fileIsLittleEndian = false;
        else
            return kStatusTiffIo;
        // The order flag is already set here, so the magic number also confirms it: bytes 00 2A
        // after "MM" load as 0x2A00 on a little-endian host and swap to 42.
        if (Short(ts.get(), header + 2) != 42) return kStatusTiffIo;
    }
    *out = std::move(ts);
    return kStatusOk;
}

// Follows the offset at byte 4 to the entry count. An offset of 8 with 13 entries needs a file of
// at least 8 + 2 + 156 = 166 bytes. The outputs are set only on success.
StatusCode TiffLocateFirstIfd(TiffStream* ts, uint32_t* outOffset, uint16_t* outCount)
{
    uint8_t bytes[4];
    if (ReadAt(ts, 4, 4, bytes) != kStatusOk) return kStatusTiffIfdNotFound;
    const uint32_t offset = Long(ts, bytes);
    if (ReadAt(ts, offset, 2, bytes) != kStatusOk) return kStatusTiffIfdNotFound;
    const uint16_t count = Short(ts, bytes);
    // The entries must lie inside the file before they are read.
    if (uint64_t(offset) + 2 + 12 * uint64_t(count) > ts->fileLength) return kStatusTiffIfdNotFound;
    *outOffset = offset;
    *outCount = count;
    return kStatusOk;
}

// Returns null for any failure, including lack of memory. The count is 16 bits and already checked
// against the file, so the block is at most 65535 * 12 bytes.
std::unique_ptr<TiffIfd> TiffReadIfd(TiffStream* ts)
{
    uint32_t offset = 0;
    uint16_t count = 0;
    if (ts == nullptr || TiffLocateFirstIfd(ts, &offset, &count) != kStatusOk) return nullptr;
    std::unique_ptr<TiffIfd> ifd(new (std::nothrow) TiffIfd());
    if (!ifd) return nullptr;
    std::vector<uint8_t> block;
    try {
        block.resize(size_t(count) * 12);
        ifd->entries.resize(count);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (count > 0 && ReadAt(ts, uint64_t(offset) + 2, uint32_t(block.size()), block.data()) != kStatusOk)
        return nullptr;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* e = block.data() + size_t(i) * 12;
        TiffIfdEntry& entry = ifd->entries[i];
        entry.tag = Short(ts, e);
        entry.type = Short(ts, e + 2);
        entry.count = Long(ts, e + 4);
        // The field is also kept in file order, since TiffGetTagArray needs its bytes to unpack
        // several small elements.
        std::memcpy(entry.raw, e + 8, 4);
        // In-line values of byte and short types are known by their first
        // element; everything else is one 32-bit value (or an offset).
        const uint32_t size = TiffTypeSize(entry.type);
        // The 64-bit product matters: 0x40000000 LONGs would wrap to 0 bytes in 32 bits and pass
        // as in-line. A short sits in the first two bytes of the field, so 00 03 00 00 in an "MM"
        // file must give 3, not 0x00030000.
        const bool inLine = uint64_t(entry.count) * size <= 4;
        if (inLine && size == 2)
            entry.value = Short(ts, e + 8);
        else if (inLine && size == 1)
            entry.value = e[8];
        else
            entry.value = Long(ts, e + 8);
    }
    uint8_t next[4];
    // A directory cut off before its link is still accepted and simply has no successor.
    ifd->nextOffset = ReadAt(ts, uint64_t(offset) + 2 + block.size(), 4, next) == kStatusOk ? Long(ts, next) : 0;
    return ifd;
}

// The first entry with the tag wins, and an entry with tag 0 ends the search, hiding whatever
// follows it. Outputs may be null and are zeroed when nothing is found.
StatusCode TiffFindTag(const TiffIfd* ifd, uint16_t tag, uint16_t* outType, uint32_t* outCount, uint32_t* outValue)
{
    if (outType != nullptr) *outType = 0;
    if (outCount != nullptr) *outCount = 0;
    if (outValue != nullptr) *outValue = 0;
    if (ifd == nullptr) return kStatusTiffTagNotFound;
    for (const TiffIfdEntry& entry : ifd->entries) {
        if (entry.tag == 0) break;
        if (entry.tag != tag) continue;
        if (outType != nullptr) *outType = entry.type;
        if (outCount != nullptr) *outCount = entry.count;
        if (outValue != nullptr) *outValue = entry.value;
        return kStatusOk;
    }
    return kStatusTiffTagNotFound;
}

namespace {

// Same search rules as TiffFindTag, but gives access to the raw field. The pointer is valid only
// while the entries are left unchanged.
const TiffIfdEntry* FindEntry(const TiffIfd* ifd, uint16_t tag)
{
    if (ifd == nullptr) return nullptr;
    for (const TiffIfdEntry& entry : ifd->entries) {
        if (entry.tag == 0) break;
        if (entry.tag == tag) return &entry;
    }
    return nullptr;
}

}  // namespace

// Meant for single values held in the entry. For data longer than four bytes the entry holds a
// file offset, so such arrays belong to TiffGetTagArray.
StatusCode TiffGetTagValue(const TiffIfd* ifd, uint16_t tag, uint32_t* outValue)
{
    uint16_t type = 0;
    uint32_t value = 0;
    const StatusCode status = TiffFindTag(ifd, tag, &type, nullptr, &value);
    if (status != kStatusOk) {
        if (outValue != nullptr) *outValue = 0;
        return status;
    }
    if (TiffTypeSize(type) == 1)
        value &= 0xFFu;
    else if (TiffTypeSize(type) == 2)
        value &= 0xFFFFu;
    if (outValue != nullptr) *outValue = value;
    return kStatusOk;
}

// Gathers all elements of a tag, from the entry or from its offset. With swap false the bytes stay
// in file order, which suits opaque blocks. The optional outputs are written only on success,
// though outData may already have been resized on failure.
StatusCode TiffGetTagArray(const TiffImage* image, uint16_t tag, std::vector<uint8_t>* outData,
                           uint32_t* outElementSize, uint32_t* outCount, uint16_t* outType, bool swap)
{
    const TiffIfdEntry* entry = FindEntry(image->ifd.get(), tag);
    if (entry == nullptr) return kStatusTiffTagNotFound;
    TiffStream* ts = image->stream;
    const uint32_t size = TiffTypeSize(entry->type);
    const uint64_t bytes = uint64_t(entry->count) * size;
    // A count from the file can never ask for more than the file holds.
    if (bytes > ts->fileLength) return kStatusTiffIo;
    try {
        outData->assign(static_cast<size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    if (bytes == 0) {
        // An empty array: nothing to copy or read.
    } else if (bytes <= 4) {
        std::memcpy(outData->data(), entry->raw, static_cast<size_t>(bytes));
    } else {
        const uint32_t offset = Long(ts, entry->raw);
        const StatusCode status = ReadAt(ts, offset, uint32_t(bytes), outData->data());
        if (status != kStatusOk) return status;
    }
    // Both sources deliver file-order bytes, so one pass serves both. It works on whole elements,
    // because reversing the array as a whole would also reverse the order of its elements.
    if (swap && ts->Swaps()) {
        for (uint64_t i = 0; i + size <= bytes; i += size) {
            if (size == 2) SwapShortInPlace(outData->data() + i);
            if (size == 4) SwapLongInPlace(outData->data() + i);
            if (size == 8) {  // RATIONAL and DOUBLE kept as two 32-bit halves
                SwapLongInPlace(outData->data() + i);
                SwapLongInPlace(outData->data() + i + 4);
            }
        }
    }
    if (outElementSize != nullptr) *outElementSize = size;
    if (outCount != nullptr) *outCount = entry->count;
    if (outType != nullptr) *outType = entry->type;
    return kStatusOk;
}

StatusCode TiffGetRational(TiffStream* ts, const TiffIfd* ifd, uint16_t tag, uint32_t* outNumerator,
                           uint32_t* outDenominator)
{
    *outNumerator = 0;
    *outDenominator = 0;
    const TiffIfdEntry* entry = FindEntry(ifd, tag);
    if (entry == nullptr) return kStatusTiffTagNotFound;
    uint8_t bytes[8];
    // Eight bytes never fit the entry's field, so its value is the offset of the numerator, with
    // the denominator four bytes later.
    const StatusCode status = ReadAt(ts, entry->value, 8, bytes);
    if (status != kStatusOk) return status;
    *outNumerator = Long(ts, bytes);
    *outDenominator = Long(ts, bytes + 4);
    return kStatusOk;
}

StatusCode TiffGetCompression(const TiffIfd* ifd, uint32_t* outCode)
{
    uint32_t code = kTiffCompressionNone;
    // The default has to be assigned again, because a failed lookup overwrites the variable with
    // 0.
    if (TiffGetTagValue(ifd, kTiffTagCompression, &code) != kStatusOk) code = kTiffCompressionNone;
    uint32_t predictor = 1;
    if (TiffGetTagValue(ifd, kTiffTagPredictor, &predictor) != kStatusOk) predictor = 1;
    // LZW with predictor 2 becomes one code of its own, so callers need to test a single number. A
    // predictor beside another compression is ignored.
    if (code == kTiffCompressionLzw && predictor == 2) code = kTiffCompressionLzwPredictor;
    *outCode = code;
    return kStatusOk;
}

// 0 means no usable colour space, whether the tag is missing or holds a value not listed, such as
// 3 for palette images. The number of channels is not considered here.
ColorDataType TiffColorDataTypeOf(const TiffIfd* ifd)
{
    uint32_t photometric = 0;
    if (TiffGetTagValue(ifd, kTiffTagPhotometric, &photometric) != kStatusOk) return 0;
    switch (photometric) {
    case 0: return kColorGray;
    case 1: return kColorGrayInverted;
    case 2: return kColorRGB;
    case 5: return kColorCMYK;
    case 8: return kColorLabS;
    case 9: return kColorLab;
    default: return 0;
    }
}
