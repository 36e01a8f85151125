// Fuzz target for the EPS/DCS reader: arbitrary bytes as a file through the
// front end's whole and scaled reads (binary and hexadecimal plates, with and
// without a TIFF preview, and plate tables listing the same bytes again, in
// the seeds).
#include "fuzz/FuzzImageInput.h"

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader refuses plate tables whose plates share bytes or are too
    // short for a channel, so a picture never takes more memory than the
    // file has bytes: every plate table, overlapping ones included, is read.
    FileSpec spec;
    const int fd = FuzzMemoryFile(data, size, &spec);
    if (fd < 0) return 0;
    FuzzReadThroughFrontEnd(spec);
    close(fd);
    return 0;
}
