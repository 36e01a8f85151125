// Fuzz target for the EPS/DCS reader: arbitrary bytes as a file through the
// front end's whole and scaled reads (binary and hexadecimal plates, with and
// without a TIFF preview, in the seeds).
#include "fuzz/FuzzImageInput.h"

#include <unistd.h>

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A plate's pixels lie within the file and a picture has one channel per
    // plate line, so the file's size times its plate lines bounds the pixel
    // memory; larger inputs would only exhaust the fuzzer's memory.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    uint64_t plates = 0;
    for (size_t at = text.find("%%PlateFile:"); at != std::string_view::npos; at = text.find("%%PlateFile:", at + 1))
        ++plates;
    if (plates * size > kFuzzMaxWholeBytes) return 0;
    FileSpec spec;
    const int fd = FuzzMemoryFile(data, size, &spec);
    if (fd < 0) return 0;
    FuzzReadThroughFrontEnd(spec);
    close(fd);
    return 0;
}
