// Fuzz target for the TIFF reader: arbitrary bytes in a memory file are read
// whole, sampled and through the reader object, and their header queried. A
// read either hands out a buffer holding exactly the image's bytes or nothing.
#include "foundation/FileSpec.h"
#include "imageio/ImageCodec.h"
#include "imageio/ImageFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

void CheckBuffer(StatusCode status, ImageBuffer* buffer)
{
    if (status == kStatusOk) {
        Check(buffer != nullptr && buffer->pixels != nullptr);
        Check(MemGetSize(buffer->pixels) >= ImageBufferByteSize(buffer));
    } else if (buffer != nullptr) {
        Check(buffer->pixels == nullptr);
    }
}

void ReadWithReader(const FileSpec& spec)
{
    TImageReader* reader = nullptr;
    if (ImageReaderCreate(kImageFileTiff, &reader) != kStatusOk) return;
    SpecialKelFile file;
    file.SetSpec(spec);
    file.SetBuffer(nullptr, 4096);
    ImageSourceInfo source;
    ImageFileInfo info{};
    StatusCode status = file.Open(1);
    if (status == kStatusOk) status = reader->Open(&file, &source);
    if (status == kStatusOk) status = reader->ReadHeader(&info);
    if (status == kStatusOk) {
        // Rows one at a time, as the front end reads them; the row is
        // bounded by the header checks.
        const uint64_t row = uint64_t(info.width) * info.samplesPerPixel * (info.bitsPerSample == 16 ? 2 : 1);
        Check(row <= kImageBufferMaxBytes);
        std::vector<uint8_t> pixels(size_t(row) + 1);
        for (uint32_t y = 0; y < info.height && y < 64; ++y)
            if (reader->ReadRows(pixels.data(), 1) != kStatusOk) break;
        reader->FinishRead();
        Check(info.profileData == nullptr);
    }
    reader->Close();
    reader->Release();
    file.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = memfd_create("tiff", 0);
    if (fd < 0) return 0;
    if (size > 0 && write(fd, data, size) != ssize_t(size)) {
        close(fd);
        return 0;
    }
    FileSpec spec;
    PathSet(&spec, ("/proc/self/fd/" + std::to_string(fd)).c_str());

    ColorDataType space = 0;
    int32_t width = 0, height = 0;
    TiffFileGetInfo(&spec, &space, &width, &height);

    ImageBuffer* whole = nullptr;
    CheckBuffer(ImageFileRead(&spec, &whole, nullptr, 0), whole);
    ImageBufferFree(whole);

    ImageBuffer* direct = ImageBufferNew();
    CheckBuffer(TiffFileRead(&spec, direct, nullptr, 0), direct);
    ImageBufferFree(direct);

    ImageBuffer* sampled = ImageBufferNew();
    sampled->width = 17;
    sampled->height = 9;
    const double margin = size > 0 ? (data[size - 1] % 50) / 100.0 : 0;
    CheckBuffer(TiffFileReadSampled(&spec, sampled, margin, margin / 2, nullptr, 0), sampled);
    if (sampled != nullptr) Check(sampled->width <= 17 && sampled->height <= 9);
    ImageBufferFree(sampled);

    ImageBuffer* scaled = nullptr;
    const StatusCode status = ImageFileReadScaled(&spec, &scaled, 40, 30, nullptr, 0);
    Check((status == kStatusOk) == (scaled != nullptr));
    ImageBufferFree(scaled);

    ReadWithReader(spec);
    close(fd);
    return 0;
}
