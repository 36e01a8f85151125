// The JPEG encoding context: samples pushed one at a time, compressed by
// libjpeg, the file handed to a byte writer through a 4096-byte destination
// buffer, with the APP13 data and the ICC profile as markers. Functions that
// arm the jump buffer hold no objects with destructors.
#include "imageio/Jpeg/JpegContext.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/System/Memory.h"

#include <cstring>

namespace {

constexpr size_t kOutputBuffer = 4096;
// The 65533 bytes a marker can carry, less the 14 that precede each piece: 12 for the id with its
// 0 byte, one for the sequence number and one for the count.
constexpr uint32_t kIccChunk = 65519;
constexpr uint32_t kIccMaxChunks = 255;  // the sequence number is one byte
constexpr char kIccMarkerId[] = "ICC_PROFILE";  // written with its 0 byte
constexpr uint32_t kMaxMarkerData = 65533;

struct DestinationManager {
    // Must stay the first member: libjpeg holds a pointer to pub, and the callbacks cast it back
    // to the whole structure.
    jpeg_destination_mgr pub;
    JpegEncodeContext* context;
    JOCTET buffer[kOutputBuffer];
};

JpegEncodeContext* ContextOf(j_compress_ptr info)
{
    return static_cast<JpegEncodeContext*>(info->client_data);
}

// Hands the bytes to the writer one by one. On a refusal the writer's own status is stored first,
// because ERREXIT does not return: it jumps to the setjmp branch of the running operation, which
// returns that stored status.
void PassBytes(j_compress_ptr info, const JOCTET* bytes, size_t count)
{
    JpegEncodeContext* c = ContextOf(info);
    for (size_t i = 0; i < count; ++i) {
        const StatusCode status = c->writer(c->writerUser, bytes[i]);
        if (status != kStatusOk) {
            c->error.status = status;
            ERREXIT(info, JERR_FILE_WRITE);
        }
    }
}

void InitDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<DestinationManager*>(info->dest);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = kOutputBuffer;
}

// libjpeg calls this when the buffer is full. The whole buffer is passed on, whatever
// free_in_buffer says, since libjpeg does not keep that field current at this call. TRUE tells it
// to go on instead of suspending.
boolean EmptyOutput(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<DestinationManager*>(info->dest);
    PassBytes(info, destination->buffer, kOutputBuffer);
    InitDestination(info);
    return TRUE;
}

void TermDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<DestinationManager*>(info->dest);
    PassBytes(info, destination->buffer, kOutputBuffer - destination->pub.free_in_buffer);
}

// Creates the compression object and starts it. Called inside an armed
// frame.
StatusCode SetUp(JpegEncodeContext* c, const JpegWriteSettings* settings)
{
    // This call clears the structure except for err and client_data, so dest and the image fields
    // can only be filled after it.
    jpeg_create_compress(&c->info);
    c->created = true;
    c->info.client_data = c;
    auto* destination =
        static_cast<DestinationManager*>(JpegMemoryAllocate(c->memory, sizeof(DestinationManager)));
    if (destination == nullptr) return kStatusOutOfMemory;
    destination->context = c;
    destination->pub.init_destination = InitDestination;
    destination->pub.empty_output_buffer = EmptyOutput;
    destination->pub.term_destination = TermDestination;
    c->destination = &destination->pub;
    c->info.dest = &destination->pub;
    c->info.image_width = c->width;
    c->info.image_height = c->height;
    c->info.input_components = int(c->components);
    c->info.in_color_space = c->colorSpace;
    // Needs the input colour space set above, and overwrites the compression parameters, so
    // density, quality and progression have to follow it.
    jpeg_set_defaults(&c->info);
    if (settings != nullptr) {
        if (settings->density) {
            c->info.write_JFIF_header = TRUE;
            c->info.density_unit = UINT8(settings->densityUnit);
            c->info.X_density = settings->xDensity;
            c->info.Y_density = settings->yDensity;
        }
        if (settings->quality >= 0) jpeg_set_quality(&c->info, settings->quality, FALSE);
        if (settings->progressive) jpeg_simple_progression(&c->info);
    }
    // Extra markers are accepted only between this call and the first scanline, hence the APP13
    // and ICC data come after it.
    jpeg_start_compress(&c->info, TRUE);
    c->started = true;
    if (settings == nullptr) return kStatusOk;
    if (settings->app13 != nullptr && settings->app13Length > 0) {
        if (settings->app13Length <= kMaxMarkerData)
            jpeg_write_marker(&c->info, JPEG_APP0 + 13, settings->app13, settings->app13Length);
        else
            ImageMessageEmit(c->error.messages, c->error.messageUser, "APP13 data too long to embed\n");
    }
    return JpegWriteIccMarkers(&c->info, settings->profile, settings->profileLength);
}

// Can run repeatedly: each step clears what it tests, so the failure branches, the end of the last
// row and JpegWriterFree can each call it. The row buffer is left for JpegWriterFree.
void EndCompression(JpegEncodeContext* c)
{
    if (c->created) jpeg_destroy_compress(&c->info);
    c->created = false;
    if (c->destination != nullptr)
        JpegMemoryRelease(c->memory, reinterpret_cast<DestinationManager*>(c->destination));
    c->destination = nullptr;
    c->info.dest = nullptr;
}

}  // namespace

StatusCode JpegWriterCreate(JpegEncodeContext** outContext, JpegByteWriter writer, intptr_t writerUser,
                            JpegAllocProc alloc, JpegReleaseProc release, intptr_t allocUser,
                            ImageMessageProc messages, intptr_t messageUser, uint32_t width, uint32_t height,
                            ColorDataType colorSpace)
{
    if (outContext == nullptr || writer == nullptr) return kStatusIllegalArgument;
    *outContext = nullptr;
    const int code = JpegColorSpaceCode(colorSpace);
    if (code == 0) return kStatusJpegColorSpace;
    if (const StatusCode sized = ImageSizeWritable(width, height); sized != kStatusOk) return sized;
    // libjpeg refuses larger images when compression starts; refusing them
    // here keeps a huge width from sizing the row buffer.
    if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) return kStatusDecodeError;
    const JpegMemory memory{alloc, release, allocUser};
    void* block = JpegMemoryAllocate(memory, sizeof(JpegEncodeContext));
    if (block == nullptr) return kStatusOutOfMemory;
    // Zeroed flags and pointers let JpegWriterFree take a context that is only partly built, as it
    // does when the row allocation fails.
    std::memset(block, 0, sizeof(JpegEncodeContext));
    auto* c = static_cast<JpegEncodeContext*>(block);
    c->writer = writer;
    c->writerUser = writerUser;
    c->memory = memory;
    c->info.err = JpegErrorManagerInit(&c->error, messages, messageUser);
    c->width = width;
    c->height = height;
    c->components = uint32_t(ColorGetChannelCount(colorSpace));
    c->colorSpace = J_COLOR_SPACE(code);
    const size_t rowSize = size_t(width) * c->components;
    c->row = static_cast<uint8_t*>(JpegMemoryAllocate(c->memory, rowSize > 0 ? rowSize : 1));
    if (c->row == nullptr) {
        JpegWriterFree(c);
        return kStatusOutOfMemory;
    }
    *outContext = c;
    return kStatusOk;
}

// Optional before the samples: JpegWriteRow starts with default settings when this was not called.
// After a start or an end it changes nothing and returns the stored status, so settings must
// arrive before the first row is complete.
StatusCode JpegWriteStart(JpegEncodeContext* c, const JpegWriteSettings* settings)
{
    if (c == nullptr) return kStatusIllegalArgument;
    if (c->started || c->finished) return c->status;
    // The answer for libjpeg's own errors; PassBytes replaces it when the writer fails.
    c->error.status = kStatusDecodeError;
    // Each operation arms the jump buffer anew, because a jump into a function that has returned
    // is undefined.
    if (setjmp(c->error.jump)) {
        c->finished = true;
        c->status = c->error.status;
        EndCompression(c);
        return c->status;
    }
    const StatusCode status = SetUp(c, settings);
    if (status != kStatusOk && !c->started) {
        c->finished = true;
        c->status = status;
        EndCompression(c);
    }
    return status;
}

StatusCode JpegWritePushByte(JpegEncodeContext* c, int sample)
{
    if (c == nullptr) return kStatusIllegalArgument;
    if (c->finished) return c->status != kStatusOk ? c->status : StatusCode(kStatusDecodeError);
    const size_t rowSize = size_t(c->width) * c->components;
    if (c->rowFill < rowSize) c->row[c->rowFill++] = uint8_t(sample);
    return c->rowFill == rowSize ? JpegWriteRow(c) : StatusCode(kStatusOk);
}

StatusCode JpegWriteRow(JpegEncodeContext* c)
{
    if (c == nullptr) return kStatusIllegalArgument;
    if (c->finished) return c->status;
    if (!c->started) {
        const StatusCode status = JpegWriteStart(c, nullptr);
        if (status != kStatusOk) return status;
    }
    c->error.status = kStatusDecodeError;
    if (setjmp(c->error.jump)) {
        c->finished = true;
        c->status = c->error.status;
        EndCompression(c);
        return c->status;
    }
    JSAMPROW row = c->row;
    jpeg_write_scanlines(&c->info, &row, 1);
    ++c->rowsWritten;
    c->rowFill = 0;
    if (c->rowsWritten >= c->height) {
        // Finishing flushes the rest through TermDestination, so the destination may be released
        // only afterwards. finished is set last and tells JpegFileWrite that the file may be
        // committed.
        jpeg_finish_compress(&c->info);
        EndCompression(c);
        c->finished = true;
    }
    return kStatusOk;
}

void JpegWriterFree(JpegEncodeContext* c)
{
    if (c == nullptr) return;
    EndCompression(c);
    JpegMemoryRelease(c->memory, c->row);
    // Copied out first, because the context that holds the callbacks is the block being released.
    const JpegMemory memory = c->memory;
    JpegMemoryRelease(memory, c);
}

StatusCode JpegWriteIccMarkers(j_compress_ptr info, const uint8_t* profile, uint32_t length)
{
    if (info == nullptr) return kStatusIllegalArgument;
    if (profile == nullptr || length == 0) return kStatusOk;
    // Rounded up in 64 bits so that a length near the 32-bit limit cannot wrap: 65519 bytes give
    // one piece, 65520 give two.
    const uint32_t count = uint32_t((uint64_t(length) + kIccChunk - 1) / kIccChunk);
    // The limit is 255 * 65519 = 16707345 bytes. A larger profile is left out with a message and
    // the picture is still written.
    if (count > kIccMaxChunks) {
        const JpegEncodeContext* c = ContextOf(info);
        if (c != nullptr)
            ImageMessageEmit(c->error.messages, c->error.messageUser,
                             "ICC profile of %u bytes is too large to embed\n", length);
        return kStatusOk;
    }
    for (uint32_t n = 1; n <= count; ++n) {
        const uint32_t offset = (n - 1) * kIccChunk;
        // For 70000 bytes, piece 1 takes 65519 from offset 0 and piece 2 the remaining 4481 from
        // offset 65519.
        const uint32_t chunk = length - offset < kIccChunk ? length - offset : kIccChunk;
        jpeg_write_m_header(info, JPEG_APP0 + 2, chunk + 14);
        for (const char ch : kIccMarkerId) jpeg_write_m_byte(info, ch);  // the id and its 0 byte
        jpeg_write_m_byte(info, int(n));
        jpeg_write_m_byte(info, int(count));
        for (uint32_t i = 0; i < chunk; ++i) jpeg_write_m_byte(info, profile[offset + i]);
    }
    return kStatusOk;
}

StatusCode StreamWriteByte(intptr_t stream, int byte)
{
    auto* file = reinterpret_cast<TFile*>(stream);
    if (file == nullptr) return kStatusIllegalArgument;
    const uint8_t value = uint8_t(byte);
    uint32_t put = 0;
    const StatusCode status = file->Write(1, &put, &value);
    if (status != kStatusOk) return status;
    // A stream that reports success but took no byte counts as a failed write.
    return put == 1 ? StatusCode(kStatusOk) : StatusCode(kStatusFileWriteFailed);
}
