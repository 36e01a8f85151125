// Helpers of the image-reader fuzz targets: the input as a file the routes can
// open by path, the checks that a read hands out a whole buffer or none, and
// a read through a codec's reader object as the front end drives it.
#pragma once
#include "foundation/Files/FileSpec.h"
#include "imageio/ImageCodec.h"
#include "imageio/ImageFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline void FuzzCheck(bool condition)
{
    if (!condition) __builtin_trap();
}

// A read either hands out a buffer holding the image's bytes or no pixels.
inline void FuzzCheckBuffer(StatusCode status, ImageBuffer* buffer)
{
    if (status == kStatusOk) {
        FuzzCheck(buffer != nullptr && buffer->pixels != nullptr);
        FuzzCheck(MemGetSize(buffer->pixels) >= ImageBufferByteSize(buffer));
    } else if (buffer != nullptr) {
        FuzzCheck(buffer->pixels == nullptr);
    }
}

// The bytes as an anonymous file with a path; -1 when it cannot be made.
inline int FuzzMemoryFile(const uint8_t* data, size_t size, FileSpec* spec)
{
    const int fd = memfd_create("image", 0);
    if (fd < 0) return -1;
    if (size > 0 && write(fd, data, size) != ssize_t(size)) {
        close(fd);
        return -1;
    }
    PathSet(spec, ("/proc/self/fd/" + std::to_string(fd)).c_str());
    return fd;
}

// Pictures whose header promises more bytes than this are not read whole:
// a few bytes of compressed data may announce gigabytes of pixels, which the
// readers rightly allocate and decode, but which would only exhaust the
// fuzzer's memory and time.
inline constexpr uint64_t kFuzzMaxWholeBytes = uint64_t(64) << 20;

// Reads through the reader object of a file type, rows one at a time (at most
// 64), touching every byte of the profile it hands out; inspect sees the
// source information after the header. Answers the bytes of the picture the
// header announces (0 when it could not be read).
inline uint64_t FuzzReadWithReader(int32_t fileType, const FileSpec& spec,
                               const std::function<void(const ImageSourceInfo&)>& inspect = nullptr)
{
    TImageReader* reader = nullptr;
    if (ImageReaderCreate(fileType, &reader) != kStatusOk) return 0;
    uint64_t announced = 0;
    SpecialKelFile file;
    file.SetSpec(spec);
    file.SetBuffer(nullptr, 4096);
    ImageSourceInfo source;
    ImageFileInfo info{};
    StatusCode status = file.Open(1);
    if (status == kStatusOk) status = reader->Open(&file, &source);
    if (status == kStatusOk) status = reader->ReadHeader(&info);
    if (status == kStatusOk) {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < info.profileLength; ++i) sum += info.profileData[i];
        (void)sum;
        if (inspect) inspect(source);
        // The row is bounded by the header checks.
        const uint64_t row = uint64_t(info.width) * info.samplesPerPixel * (info.bitsPerSample == 16 ? 2 : 1);
        FuzzCheck(row <= kImageBufferMaxBytes);
        announced = row * info.height;
        std::vector<uint8_t> pixels(size_t(row) + 1);
        for (uint32_t y = 0; y < info.height && y < 64; ++y)
            if (reader->ReadRows(pixels.data(), 1) != kStatusOk) break;
        reader->FinishRead();
        FuzzCheck(info.profileData == nullptr);
    }
    reader->Close();
    reader->Release();
    file.Close();
    return announced;
}

// The front end's whole and scaled reads of the file.
inline void FuzzReadThroughFrontEnd(const FileSpec& spec)
{
    ImageBuffer* whole = nullptr;
    FuzzCheckBuffer(ImageFileRead(&spec, &whole, nullptr, 0), whole);
    ImageBufferFree(whole);
    ImageBuffer* scaled = nullptr;
    const StatusCode status = ImageFileReadScaled(&spec, &scaled, 40, 30, nullptr, 0);
    FuzzCheck((status == kStatusOk) == (scaled != nullptr));
    ImageBufferFree(scaled);
}

// The reader object over a memory stream, then, when the picture is small
// enough, the front end over the bytes as a file; inspect as for
// FuzzReadWithReader. Answers the file's descriptor for further reads (the
// caller closes it), -1 when none or when the picture is too large.
inline int FuzzReaderAndFrontEnd(int32_t fileType, const uint8_t* data, size_t size, FileSpec* spec,
                                 const std::function<void(const ImageSourceInfo&)>& inspect = nullptr)
{
    if (size > 0xFFFFFFFFu) return -1;
    std::vector<uint8_t> copy(data, data + size);
    FileSpec memory;
    MemFileInitMemory(copy.data(), uint32_t(copy.size()), &memory);
    const uint64_t announced = FuzzReadWithReader(fileType, memory, inspect);
    if (announced > kFuzzMaxWholeBytes) return -1;
    const int fd = FuzzMemoryFile(data, size, spec);
    if (fd < 0) return fd;
    // The reader object may refuse a header the front end accepts, so the
    // front end's own idea of the size bounds its reads too (at most four
    // 16-bit channels a pixel).
    ColorDataType space = 0;
    int32_t width = 0, height = 0;
    if (ImageFileGetInfo(spec, &space, &width, &height) == kStatusOk && width > 0 && height > 0 &&
        uint64_t(width) * uint64_t(height) * 8 > kFuzzMaxWholeBytes) {
        close(fd);
        return -1;
    }
    FuzzReadThroughFrontEnd(*spec);
    return fd;
}
