// Sampled curve sets in a property list, and the rows of reals under the keys
// "0", "1", ... that hold their tables. The counts come from outside (settings
// files), so they are checked against the tables before anything is read.
#include "colordata/Curves/CurveSet.h"

#include <string>

namespace {

// Writes a sampled curve set into a property list and reads it back. The list holds a type id and
// a channel count, then one sublist per channel with its entry count and two rows of reals for the
// x and y tables. Saving checks the counts before its first write, while loading checks each
// channel's count just before reading its rows.
constexpr int32_t kSampledTypeId = 1;

std::string ChannelKey(int channel)
{
    // Keys count from one: channel 0 is stored under "Channel1".
    return "Channel" + std::to_string(channel + 1);
}

StatusCode SaveChannel(const CurveSampledTables& t, int channel, PropertyList* list)
{
    PropertyList* entry = PListGetOrAddList(list, ChannelKey(channel).c_str());
    if (entry == nullptr) return kStatusOutOfMemory;
    const int32_t n = t.pointCount[channel];
    StatusCode status = PListSetInt(entry, "Entries", n);
    if (status != kStatusOk) return status;
    PropertyList* source = PListGetOrAddList(entry, "SrcGrad");
    if (source == nullptr) return kStatusOutOfMemory;
    status = CurvesPutReals(n, t.x[channel], source);
    if (status != kStatusOk) return status;
    PropertyList* destination = PListGetOrAddList(entry, "DstGrad");
    if (destination == nullptr) return kStatusOutOfMemory;
    return CurvesPutReals(n, t.y[channel], destination);
}

}  // namespace

StatusCode CurvesPutReals(int32_t count, const double* values, PropertyList* list)
{
    return PListSetRealItems(list, count, values);
}

StatusCode CurvesGetReals(int32_t count, const PropertyList* list, double* values)
{
    // 0.0 is the default for a missing key, and the status is kStatusOk regardless, so a row
    // shorter than its count is not reported.
    for (int32_t i = 0; i < count; ++i) values[i] = PListGetReal(list, std::to_string(i).c_str(), 0.0);
    return kStatusOk;
}

StatusCode CurvesSaveToList(const CurveSet* set, PropertyList* list)
{
    if (set == nullptr || list == nullptr) return kStatusIllegalArgument;
    // Only the forward sampled kind is stored; a CurveSampledInverse set is refused as well.
    if (set->kind != CurveSampled) return kStatusNotDefined;
    const CurveSampledTables& t = set->sampled;
    if (set->channelCount > kCurveMaxChannels) return kStatusIllegalArgument;
    // All counts are checked before anything is written, so a bad one leaves the list as it was.
    for (int channel = 0; channel < set->channelCount; ++channel)
        if (t.pointCount[channel] < 0 || t.pointCount[channel] > kCurveMaxPoints) return kStatusIllegalArgument;
    StatusCode status = PListSetInt(list, "TypeID", kSampledTypeId);
    if (status == kStatusOk) status = PListSetInt(list, "Channels", set->channelCount);
    // The first failure ends the loop, and what was stored up to then stays in the list.
    for (int channel = 0; status == kStatusOk && channel < set->channelCount; ++channel)
        status = SaveChannel(t, channel, list);
    return status;
}

StatusCode CurvesLoadFromList(const PropertyList* list, CurveSet* set)
{
    if (set == nullptr) return kStatusIllegalArgument;
    const int32_t typeId = PListGetInt(list, "TypeID", -1);
    // The kind is overwritten even when the id is then refused: a list without an id leaves -1
    // here, with the tables and channel count unchanged.
    set->kind = static_cast<int16_t>(typeId);
    if (typeId != kSampledTypeId) return kStatusNotDefined;
    const int32_t channels = PListGetInt(list, "Channels", 0);
    // Cleared before the count is judged, so a list with no channels or too many leaves the set
    // empty. It then grows with each channel read.
    set->channelCount = 0;
    if (channels <= 0) return kStatusOk;
    if (channels > kCurveMaxChannels) return kStatusIllegalArgument;
    CurveSampledTables& t = set->sampled;
    for (int channel = 0; channel < channels; ++channel) {
        const PropertyList* entry = PListGetList(list, ChannelKey(channel).c_str());
        const int32_t n = PListGetInt(entry, "Entries", 0);
        // Tables hold 256 points: a longer curve is refused rather than cut.
        if (n > kCurveMaxPoints) {
            // Channels already read are given up too: their tables stay overwritten, but the count
            // no longer covers them.
            set->channelCount = 0;
            return kStatusIllegalArgument;
        }
        // A negative count is taken as an empty table.
        const int32_t used = n > 0 ? n : 0;
        t.pointCount[channel] = static_cast<int16_t>(used);
        CurvesGetReals(used, PListGetList(entry, "SrcGrad"), t.x[channel]);
        CurvesGetReals(used, PListGetList(entry, "DstGrad"), t.y[channel]);
        set->channelCount = static_cast<int16_t>(channel + 1);
    }
    return kStatusOk;
}
