// Choose a measurement file, read it, close it.
#include "colordata/DataSet/DataSetChooseAndLoad.h"

#include "colordata/Documents/DocumentServices.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "foundation/Streams/FileStream.h"

namespace {

// Asks for a measurement file and reads the open stream.
template <typename Read>
StatusCode ChooseAndRead(const char* prompt, ColorDataSet** outSet, Read read)
{
    if (outSet == nullptr) return kStatusIllegalArgument;
    *outSet = nullptr;
    FileSpec path;
    // The dialog call below passes 2 as the length of this array, so the two must be changed
    // together.
    const int32_t kinds[2] = {kDocFileMeasurement, kDocFileAll};
    StatusCode status = DocumentRunFileDialog(&path, prompt, 2, kinds, nullptr, 0);
    if (status != kStatusOk) return status;
    FILE* stream = nullptr;
    status = FileOpen(path.Path(), kFileModeRead, &stream);
    if (status != kStatusOk) return status;
    // The read status is held until the stream is closed, so a failed parse closes the file just
    // as a successful one does.
    status = read(stream, outSet);
    std::fclose(stream);
    return status;
}

} // namespace

StatusCode DataSetChooseAndLoad(const char* prompt, ColorDataType wanted, bool names, bool scrambled,
                                ColorDataSet** outSet)
{
    // Capturing by reference is sound because ChooseAndRead calls the lambda before it returns and
    // does not keep it.
    return ChooseAndRead(prompt, outSet, [&](FILE* stream, ColorDataSet** out) {
        return DataSetReadStream(stream, wanted, names, scrambled, out);
    });
}

StatusCode DataSetChooseAndLoadEmission(const char* prompt, ColorDataSet** outSet)
{
    // No lambda is needed here, since the reader takes just the stream and the out address.
    return ChooseAndRead(prompt, outSet, DataSetReadEmissionStream);
}
