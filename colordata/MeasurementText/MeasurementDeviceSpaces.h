// The device-data rule shared by the text and the file loaders: the device
// spaces are tried in turn as the wanted space, and the first set that loads
// and, when a key is given, is of the key's space is kept (a set of another
// space counts as 20704 and is freed). For colordata/ only.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "colordata/MeasurementText/MeasurementReaderTables.h"

// load(space, &set) loads with that wanted space and answers its status.
template <typename Load>
StatusCode MeasurementTryDeviceSpaces(ColorDataType key, ColorDataSet** outSet, Load load)
{
    *outSet = nullptr;
    StatusCode status = kStatusIllegalColorType;
    for (ColorDataType space : kMeasurementDeviceSpaces) {
        ColorDataSet* set = nullptr;
        status = load(space, &set);
        if (status != kStatusOk) continue;
        if (key == 0 || set->colorSpace == key) {
            *outSet = set;
            return kStatusOk;
        }
        DataSetFree(set);
        status = kStatusIllegalColorType;
    }
    return status;
}
