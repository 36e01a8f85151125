// The JPEG decoding context: libjpeg fed by a byte reader, the image handed
// out row by row or byte by byte, the ICC profile assembled from its APP2
// markers and the APP13 data kept. Functions that arm the jump buffer hold
// no objects with destructors.
#include "imageio/Jpeg/JpegContext.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/System/Memory.h"

#include <cstring>

namespace {

// The reader is asked for this many bytes per fill; libjpeg sees the same
// bytes whatever the size, a block only saves calls into its decoder.
constexpr size_t kInputBuffer = 4096;
constexpr uint32_t kIccChunk = 65519;
constexpr uint8_t kIccMarkerId[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
constexpr uint32_t kIccHeaderBytes = 14;  // the id, the sequence number and the count
constexpr uint32_t kIccMinimumSize = 128;  // the profile header alone
// What libjpeg may allocate for one picture (a progressive file holds all its
// coefficients): enough for pictures of well over 100 megapixels, while a few
// bytes announcing a 65000 x 65000 progressive picture fail cleanly instead
// of taking the machine's memory.
constexpr long kMaxDecoderMemory = 512L << 20;

struct SourceManager {
    jpeg_source_mgr pub;
    JpegDecodeContext* context;
    JOCTET buffer[kInputBuffer];
};

JpegDecodeContext* ContextOf(j_decompress_ptr info)
{
    return static_cast<JpegDecodeContext*>(info->client_data);
}

void InitSource(j_decompress_ptr) {}

// When the reader has nothing more, an end-of-image marker completes the
// file, so that a truncated picture decodes as far as it goes.
boolean FillInput(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<SourceManager*>(info->src);
    JpegDecodeContext* c = source->context;
    size_t n = 0;
    if (!c->endOfData && c->blockReader != nullptr) {
        n = c->blockReader(c->readerUser, source->buffer, kInputBuffer);
    } else if (!c->endOfData) {
        while (n < kInputBuffer) {
            const int byte = c->reader(c->readerUser);
            if (byte < 0) break;
            source->buffer[n++] = JOCTET(byte);
        }
    }
    if (n == 0) {
        c->endOfData = true;
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        n = 2;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = n;
    return TRUE;
}

void SkipInput(j_decompress_ptr info, long count)
{
    jpeg_source_mgr* source = info->src;
    while (count > 0) {
        if (source->bytes_in_buffer == 0) {
            FillInput(info);
            // Past the end only the made-up end marker remains; it must not
            // be skipped.
            if (ContextOf(info)->endOfData) return;
        }
        const size_t step = size_t(count) < source->bytes_in_buffer ? size_t(count) : source->bytes_in_buffer;
        source->next_input_byte += step;
        source->bytes_in_buffer -= step;
        count -= long(step);
    }
}

void TermSource(j_decompress_ptr) {}

uint8_t NextByte(j_decompress_ptr info)
{
    jpeg_source_mgr* source = info->src;
    if (source->bytes_in_buffer == 0) FillInput(info);
    --source->bytes_in_buffer;
    return *source->next_input_byte++;
}

// The data length of the marker whose length field comes next.
uint32_t MarkerDataLength(j_decompress_ptr info)
{
    const uint32_t high = NextByte(info);
    const uint32_t length = high << 8 | NextByte(info);
    return length > 2 ? length - 2 : 0;
}

void SkipBytes(j_decompress_ptr info, uint32_t count)
{
    SkipInput(info, long(count));
}

void DropProfile(JpegDecodeContext* c)
{
    JpegMemoryRelease(c->memory, c->icc);
    c->icc = nullptr;
    c->iccStored = 0;
    c->iccSize = 0;
    c->iccDropped = true;
}

[[noreturn]] void OutOfMemory(j_decompress_ptr info)
{
    ContextOf(info)->error.status = kStatusOutOfMemory;
    ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    __builtin_unreachable();
}

// Starts a profile at its first chunk: only sequence number 1 starts one,
// and the profile's own size must be at least a header and fit the chunks
// the marker announces. Anything else drops the profile; the picture still
// decodes. Answers the data left in the marker.
uint32_t StartProfile(j_decompress_ptr info, uint32_t sequence, uint32_t count, uint32_t remaining)
{
    JpegDecodeContext* c = ContextOf(info);
    if (sequence != 1 || count == 0 || remaining < 4) {
        DropProfile(c);
        return remaining;
    }
    uint8_t sizeField[4];
    for (uint8_t& b : sizeField) b = NextByte(info);
    remaining -= 4;
    const uint32_t size = uint32_t(sizeField[0]) << 24 | uint32_t(sizeField[1]) << 16 |
                          uint32_t(sizeField[2]) << 8 | sizeField[3];
    if (size < kIccMinimumSize || uint64_t(size) > uint64_t(count) * kIccChunk) {
        DropProfile(c);
        return remaining;
    }
    c->icc = static_cast<uint8_t*>(JpegMemoryAllocate(c->memory, size));
    if (c->icc == nullptr) OutOfMemory(info);
    std::memcpy(c->icc, sizeField, 4);
    c->iccStored = 4;
    c->iccSize = size;
    c->iccCount = count;
    c->iccNext = 1;
    return remaining;
}

// APP2: one chunk of the ICC profile, in sequence. The handler consumes
// exactly the marker's data.
boolean ReadApp2(j_decompress_ptr info)
{
    JpegDecodeContext* c = ContextOf(info);
    uint32_t remaining = MarkerDataLength(info);
    if (remaining < kIccHeaderBytes) {
        SkipBytes(info, remaining);
        return TRUE;
    }
    uint8_t id[sizeof kIccMarkerId];
    for (uint8_t& b : id) b = NextByte(info);
    remaining -= sizeof kIccMarkerId;
    if (std::memcmp(id, kIccMarkerId, sizeof id) != 0) {
        SkipBytes(info, remaining);
        return TRUE;
    }
    const uint32_t sequence = NextByte(info);
    const uint32_t count = NextByte(info);
    remaining -= 2;
    if (!c->iccDropped && c->icc == nullptr) remaining = StartProfile(info, sequence, count, remaining);
    if (c->iccDropped || c->icc == nullptr) {
        SkipBytes(info, remaining);
        return TRUE;
    }
    if (sequence != c->iccNext || count != c->iccCount) {
        DropProfile(c);
        SkipBytes(info, remaining);
        return TRUE;
    }
    for (; remaining > 0; --remaining) {
        const uint8_t b = NextByte(info);
        if (c->iccStored < c->iccSize) c->icc[c->iccStored++] = b;  // bytes beyond the size are dropped
    }
    ++c->iccNext;
    return TRUE;
}

// APP13: kept whole for rewriting; a later marker replaces an earlier one.
boolean ReadApp13(j_decompress_ptr info)
{
    JpegDecodeContext* c = ContextOf(info);
    const uint32_t length = MarkerDataLength(info);
    JpegMemoryRelease(c->memory, c->app13);
    c->app13 = nullptr;
    c->app13Length = 0;
    if (length > 0) {
        c->app13 = static_cast<uint8_t*>(JpegMemoryAllocate(c->memory, length));
        if (c->app13 == nullptr) OutOfMemory(info);
        for (uint32_t i = 0; i < length; ++i) c->app13[i] = NextByte(info);
        c->app13Length = length;
    }
    return TRUE;
}

// Creates the decompression object, reads the header and starts the
// decompression. Called inside JpegReadNextRow's armed frame.
StatusCode SetUp(JpegDecodeContext* c)
{
    jpeg_create_decompress(&c->info);
    c->created = true;
    c->info.client_data = c;
    c->info.mem->max_memory_to_use = kMaxDecoderMemory;
    auto* source = static_cast<SourceManager*>(JpegMemoryAllocate(c->memory, sizeof(SourceManager)));
    if (source == nullptr) return kStatusOutOfMemory;
    source->context = c;
    source->pub.init_source = InitSource;
    source->pub.fill_input_buffer = FillInput;
    source->pub.skip_input_data = SkipInput;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = TermSource;
    source->pub.bytes_in_buffer = 0;
    source->pub.next_input_byte = nullptr;
    c->source = &source->pub;
    c->info.src = &source->pub;
    jpeg_set_marker_processor(&c->info, JPEG_APP0 + 2, ReadApp2);
    jpeg_set_marker_processor(&c->info, JPEG_APP0 + 13, ReadApp13);
    jpeg_read_header(&c->info, TRUE);
    jpeg_start_decompress(&c->info);
    c->started = true;
    c->width = c->info.output_width;
    c->height = c->info.output_height;
    c->components = uint32_t(c->info.output_components);
    c->rowSize = size_t(c->width) * c->components;
    c->rowPosition = c->rowSize;
    c->row = static_cast<uint8_t*>(JpegMemoryAllocate(c->memory, c->rowSize));
    return c->row != nullptr ? StatusCode(kStatusOk) : StatusCode(kStatusOutOfMemory);
}

}  // namespace

int JpegColorSpaceCode(ColorDataType colorSpace)
{
    switch (colorSpace) {
    case kColorGray: return JCS_GRAYSCALE;
    case kColorRGB: return JCS_RGB;
    case kColorCMYK: return JCS_CMYK;
    default: return 0;
    }
}

ColorDataType JpegColorDataType(int code)
{
    switch (code) {
    case JCS_GRAYSCALE: return kColorGray;
    case JCS_RGB: return kColorRGB;
    case JCS_CMYK: return kColorCMYK;
    default: return 0;
    }
}

StatusCode JpegReaderCreate(JpegDecodeContext** outContext, JpegByteReader reader, intptr_t readerUser,
                            JpegAllocProc alloc, JpegReleaseProc release, intptr_t allocUser,
                            ImageMessageProc messages, intptr_t messageUser)
{
    if (outContext == nullptr || reader == nullptr) return kStatusIllegalArgument;
    *outContext = nullptr;
    const JpegMemory memory{alloc, release, allocUser};
    void* block = JpegMemoryAllocate(memory, sizeof(JpegDecodeContext));
    if (block == nullptr) return kStatusOutOfMemory;
    std::memset(block, 0, sizeof(JpegDecodeContext));
    auto* c = static_cast<JpegDecodeContext*>(block);
    c->reader = reader;
    c->readerUser = readerUser;
    c->memory = memory;
    c->info.err = JpegErrorManagerInit(&c->error, messages, messageUser);
    *outContext = c;
    return kStatusOk;
}

StatusCode JpegReadNextRow(JpegDecodeContext* c)
{
    if (c == nullptr) return kStatusIllegalArgument;
    if (c->finished) return c->status;
    c->error.status = kStatusDecodeError;
    if (setjmp(c->error.jump)) {
        c->finished = true;
        c->status = c->error.status;
        return c->status;
    }
    if (!c->started) {
        const StatusCode status = SetUp(c);
        if (status != kStatusOk) {
            c->finished = true;
            c->status = status;
            return status;
        }
    }
    if (c->info.output_scanline < c->info.output_height) {
        JSAMPROW row = c->row;
        jpeg_read_scanlines(&c->info, &row, 1);
        ++c->rowsRead;
        c->rowPosition = 0;
    }
    return kStatusOk;
}

StatusCode JpegReadRow(JpegDecodeContext* c, uint32_t index)
{
    if (c == nullptr) return kStatusIllegalArgument;
    if (!c->started && !c->finished) {
        const StatusCode status = JpegReadNextRow(c);
        if (status != kStatusOk) return status;
    }
    if (c->finished) return c->status != kStatusOk ? c->status : StatusCode(kStatusDecodeError);
    if (index + 1 == c->rowsRead) return kStatusOk;
    if (index < c->rowsRead) return kStatusIllegalArgument;
    if (index >= c->height) return kStatusDecodeError;
    // libjpeg passes over whole row groups (iMCU rows) from the start of one:
    // their data are read, no pixels are made, and the rows after them come
    // out as a full decode gives them. Passing over rows from inside a group
    // can upset the upsampler's state, so the rows up to the next group and
    // those before the wanted row are decoded.
    const uint32_t group = uint32_t(c->info.max_v_samp_factor) * uint32_t(c->info.min_DCT_scaled_size);
    while (c->rowsRead < index) {
        const uint32_t whole = group > 0 && c->rowsRead % group == 0 ? (index - c->rowsRead) / group * group : 0;
        if (whole == 0) {
            const uint32_t before = c->rowsRead;
            const StatusCode status = JpegReadNextRow(c);
            if (status != kStatusOk) return status;
            if (c->rowsRead == before) return kStatusDecodeError;
            continue;
        }
        c->error.status = kStatusDecodeError;
        if (setjmp(c->error.jump)) {
            c->finished = true;
            c->status = c->error.status;
            return c->status;
        }
        const JDIMENSION skipped = jpeg_skip_scanlines(&c->info, whole);
        c->rowsRead += skipped;
        c->rowPosition = c->rowSize;
        if (skipped == 0) return kStatusDecodeError;
    }
    const uint32_t before = c->rowsRead;
    const StatusCode status = JpegReadNextRow(c);
    if (status != kStatusOk) return status;
    return before == index && c->rowsRead == index + 1 ? StatusCode(kStatusOk) : StatusCode(kStatusDecodeError);
}

int JpegReadByte(JpegDecodeContext* c)
{
    if (c == nullptr) return -1;
    if (c->row == nullptr || c->rowPosition >= c->rowSize) {
        if (c->started && c->rowsRead >= c->height) return -1;
        if (JpegReadNextRow(c) != kStatusOk || c->row == nullptr || c->rowPosition >= c->rowSize) return -1;
    }
    const int byte = c->row[c->rowPosition++];
    if (c->rowPosition == c->rowSize && c->rowsRead >= c->height) {
        JpegReadFinish(c);
        c->finished = true;
    }
    return byte;
}

void JpegReadFinish(JpegDecodeContext* c)
{
    if (c == nullptr) return;
    if (c->created) {
        // Errors while finishing are of no use to anyone: the rows are out.
        if (setjmp(c->error.jump) == 0) {
            if (c->started && !c->cancelled && c->info.output_scanline >= c->info.output_height)
                jpeg_finish_decompress(&c->info);
        }
        jpeg_destroy_decompress(&c->info);
        c->created = false;
    }
    if (c->source != nullptr) JpegMemoryRelease(c->memory, reinterpret_cast<SourceManager*>(c->source));
    c->source = nullptr;
    c->info.src = nullptr;
    JpegMemoryRelease(c->memory, c->row);
    c->row = nullptr;
    c->rowSize = 0;
    c->rowPosition = 0;
    c->started = false;
    c->rowsRead = 0;
}

void JpegReaderFree(JpegDecodeContext* c)
{
    if (c == nullptr) return;
    JpegReadFinish(c);
    JpegMemoryRelease(c->memory, c->icc);
    JpegMemoryRelease(c->memory, c->app13);
    const JpegMemory memory = c->memory;
    JpegMemoryRelease(memory, c);
}

int StreamReadByte(intptr_t stream)
{
    uint8_t byte = 0;
    uint32_t got = 0;
    auto* file = reinterpret_cast<TFile*>(stream);
    if (file == nullptr || file->Read(1, &got, &byte) != kStatusOk || got != 1) return -1;
    return byte;
}
