// Choose a measurement file, read it, close it.
#include "colordata/DataSetChooseAndLoad.h"

#include "colordata/DocumentServices.h"
#include "colordata/MeasurementTextReader.h"
#include "foundation/FileStream.h"

// Asks for a file, opens it and hands the stream to the reader. *outSet is nulled first, so a
// dialog or an open that fails leaves it null.
StatusCode DataSetChooseAndLoad(const char* prompt, ColorDataType wanted, bool names, bool scrambled,
                                ColorDataSet** outSet)
{
    if (outSet == nullptr) return kStatusIllegalArgument;
    *outSet = nullptr;
    FileSpec path;
    const int32_t kinds[2] = {kDocFileMeasurement, kDocFileAll};
    StatusCode status = DocumentRunFileDialog(&path, prompt, 2, kinds, nullptr, 0);
    if (status != kStatusOk) return status;
    FILE* stream = nullptr;
    status = FileOpen(path.Path(), kFileModeRead, &stream);
    if (status != kStatusOk) return status;
    status = DataSetReadStream(stream, wanted, names, scrambled, outSet);
    // The stream is closed whether or not the read succeeded, and the reader's status is what the
    // caller gets.
    std::fclose(stream);
    return status;
}
