// Choose a measurement file, read it, close it.
#include "colordata/DataSet/DataSetChooseAndLoad.h"

#include "colordata/Documents/DocumentServices.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "foundation/Streams/FileStream.h"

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
    std::fclose(stream);
    return status;
}
