// The device-data rule shared by the text and the file loaders: the device
// spaces are tried in turn as the wanted space, and the first set that loads
// and, when a key is given, is of the key's space is kept (a set of another
// space counts as 20704 and is freed); and the rule for device values beside
// colours that are device values themselves. For colordata/ only.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "colordata/MeasurementText/MeasurementReaderTables.h"

#include <algorithm>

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

// The device values beside colours of the device space own: the first other
// device space that loads a set of a space other than own (the own group
// read again, CMYK without black read as CMY, is no other). 20704 when there
// is none, or for an own space that is no device space.
template <typename Load>
StatusCode MeasurementTryDeviceSpacesBeside(ColorDataType own, ColorDataSet** outSet, Load load)
{
    *outSet = nullptr;
    const ColorDataType* spaces = kMeasurementDeviceSpaces;
    if (std::find(spaces, spaces + kMeasurementDeviceSpaceCount, own) == spaces + kMeasurementDeviceSpaceCount)
        return kStatusIllegalColorType;
    StatusCode status = kStatusIllegalColorType;
    for (ColorDataType space : kMeasurementDeviceSpaces) {
        if (space == own) continue;
        ColorDataSet* set = nullptr;
        status = load(space, &set);
        if (status == kStatusOk && set != nullptr && set->colorSpace != own) {
            *outSet = set;
            return kStatusOk;
        }
        DataSetFree(set);
        if (status == kStatusOk) status = kStatusIllegalColorType;
    }
    return status;
}
