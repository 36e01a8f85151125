// Fuzz target for the JPEG reader: arbitrary bytes are read through the JFIF
// reader object over a memory stream (APP2 profile chunks and APP13 data
// included), and as a file through the front end's whole, sampled and scaled
// reads and its header query.
#include "fuzz/FuzzImageInput.h"
#include "imageio/Jpeg/JpegCodec.h"

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FileSpec spec;
    const int fd = FuzzReaderAndFrontEnd(kImageFileJpeg, data, size, &spec, [](const ImageSourceInfo& source) {
        FuzzCheck(source.fileType == kImageFileJpeg && source.data != nullptr);
        const auto* app13 = static_cast<const JpegApp13*>(source.data);
        uint32_t sum = 0;
        for (uint32_t i = 0; i < app13->length; ++i) sum += app13->bytes[i];
        (void)sum;
    });
    if (fd < 0) return 0;
    ColorDataType space = 0;
    int32_t width = 0, height = 0;
    JpegFileGetInfo(&spec, &space, &width, &height);
    ImageBuffer* sampled = ImageBufferNew();
    sampled->width = 17;
    sampled->height = 9;
    const double margin = size > 0 ? (data[size - 1] % 50) / 100.0 : 0;
    FuzzCheckBuffer(JpegFileReadSampled(&spec, sampled, margin, margin / 2, nullptr, 0), sampled);
    FuzzCheck(sampled->width <= 17 && sampled->height <= 9);
    ImageBufferFree(sampled);
    close(fd);
    return 0;
}
