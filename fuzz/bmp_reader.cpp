// Fuzz target for the BMP reader: arbitrary bytes are read through the reader
// object over a memory stream and, as a file, through the front end's whole
// and scaled reads (24-bit files, bottom-up and top-down in the seeds).
#include "fuzz/FuzzImageInput.h"

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FileSpec spec;
    const int fd = FuzzReaderAndFrontEnd(kImageFileBmp, data, size, &spec);
    if (fd >= 0) close(fd);
    return 0;
}
