// Fuzz target for the TIFF reader: arbitrary bytes in a memory file are read
// whole, sampled and through the reader object, and their header queried. A
// read either hands out a buffer holding exactly the image's bytes or nothing.
#include "fuzz/FuzzImageInput.h"

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FileSpec spec;
    const int fd = FuzzMemoryFile(data, size, &spec);
    if (fd < 0) return 0;

    ColorDataType space = 0;
    int32_t width = 0, height = 0;
    TiffFileGetInfo(&spec, &space, &width, &height);

    ImageBuffer* whole = nullptr;
    FuzzCheckBuffer(ImageFileRead(&spec, &whole, nullptr, 0), whole);
    ImageBufferFree(whole);

    ImageBuffer* direct = ImageBufferNew();
    FuzzCheckBuffer(TiffFileRead(&spec, direct, nullptr, 0), direct);
    ImageBufferFree(direct);

    ImageBuffer* sampled = ImageBufferNew();
    sampled->width = 17;
    sampled->height = 9;
    const double margin = size > 0 ? (data[size - 1] % 50) / 100.0 : 0;
    FuzzCheckBuffer(TiffFileReadSampled(&spec, sampled, margin, margin / 2, nullptr, 0), sampled);
    if (sampled != nullptr) FuzzCheck(sampled->width <= 17 && sampled->height <= 9);
    ImageBufferFree(sampled);

    ImageBuffer* scaled = nullptr;
    const StatusCode status = ImageFileReadScaled(&spec, &scaled, 40, 30, nullptr, 0);
    FuzzCheck((status == kStatusOk) == (scaled != nullptr));
    ImageBufferFree(scaled);

    FuzzReadWithReader(kImageFileTiff, spec);
    close(fd);
    return 0;
}
