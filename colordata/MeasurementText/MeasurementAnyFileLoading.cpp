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
    *outSet = nullptr;
    const ColorDataType* spaces = kMeasurementDeviceSpaces;
    if (std::find(spaces, spaces + kMeasurementDeviceSpaceCount, own) == spaces + kMeasurementDeviceSpaceCount)
        return kStatusIllegalColorType;
    const CxfModeScope deviceMode(1);
    StatusCode status = kStatusIllegalColorType;
    for (ColorDataType space : kMeasurementDeviceSpaces) {
        if (space == own) continue;
        ColorDataSet* set = nullptr;
        status = DataSetLoadAnyFile(path, space, names, scrambled, &set);
        // A space the file holds no group of loads nothing; the set's own
        // group read again (CMYK without black read as CMY) is no other.
        if (status == kStatusOk && set != nullptr && set->colorSpace != own) {
            *outSet = set;
            return kStatusOk;
        }
        DataSetFree(set);
        if (status == kStatusOk) status = kStatusIllegalColorType;
    }
    return status;
}
