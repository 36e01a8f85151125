// Loading a data set from any file by its detected type (an ICC profile's
// measurement data, CXF through the CXF component, measurement text
// otherwise), and the device data of a file tried space by space.
#include "colordata/MeasurementText/MeasurementTextReader.h"

#include "colordata/MeasurementText/CxfExchange.h"
#include "colordata/MeasurementText/MeasurementDeviceSpaces.h"
#include "foundation/Files/FileTypes.h"

#include <algorithm>

StatusCode DataSetLoadAnyFile(const char* path, ColorDataType wanted, bool names, bool scrambled,
                              ColorDataSet** outSet)
{
    if (outSet == nullptr) return kStatusIllegalArgument;
    *outSet = nullptr;
    FileSpec file;
    StatusCode status = PathSet(&file, path);
    if (status != kStatusOk) return status;
    int32_t type = kFileTypeUnknown;
    status = FileTypeDetect(path, &type);
    if (status != kStatusOk) return status;
    if (type == kFileTypeIccProfile) return DataSetLoadFromProfile(&file, wanted, names, scrambled, outSet);
    if (type != kFileTypeCxf) return DataSetLoadFile(&file, wanted, names, scrambled, outSet);
    status = DataSetImportCxfFile(&file, wanted, outSet);
    // A component that finds nothing gives no set: that is no success.
    if (status == kStatusOk && *outSet == nullptr) return kStatusChartNoMeasurement;
    return status;
}

StatusCode DataSetLoadDeviceFile(const char* path, ColorDataType key, bool names, bool scrambled,
                                 ColorDataSet** outSet)
{
    if (outSet == nullptr) return kStatusIllegalArgument;
    const CxfModeScope deviceMode(1);
    return MeasurementTryDeviceSpaces(key, outSet, [&](ColorDataType space, ColorDataSet** set) {
        return DataSetLoadAnyFile(path, space, names, scrambled, set);
    });
}

StatusCode DataSetLoadDeviceFileBeside(const char* path, ColorDataType own, bool names, bool scrambled,
                                       ColorDataSet** outSet)
{
    if (outSet == nullptr) return kStatusIllegalArgument;
    const CxfModeScope deviceMode(1);
    return MeasurementTryDeviceSpacesBeside(own, outSet, [&](ColorDataType space, ColorDataSet** set) {
        return DataSetLoadAnyFile(path, space, names, scrambled, set);
    });
}
