// The gamut-mapping interface, the common base of the mappings with its
// parameters and corner colours, the factory and the registration.
#include "gamut/GamutMapping.h"

#include "colordata/DataSet/DataSetUtilities.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorPlausible.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Objects/ComponentManager.h"
#include "foundation/Text/StrUtils.h"
#include "gamut/Ciecam/CiecamMapping.h"
#include "gamut/GamutDefaultMappings.h"

#include <cmath>
#include <cstring>
#include <new>

// What the interface does for a class that provides nothing more.
void TGamutMapping::Release() {}
// These defaults let a mapping override only what it supports; a setter or operation it lacks
// answers that it is not provided rather than silently succeeding.
StatusCode TGamutMapping::SetGamut(ColorDataSet*) { return kStatusGamutNotProvided; }
StatusCode TGamutMapping::SetReferenceGamut(const ColorDataSet*, const ColorDataSet*)
{
    return kStatusGamutNotProvided;
}
StatusCode TGamutMapping::SetIntValue1(int32_t) { return kStatusGamutNotProvided; }
StatusCode TGamutMapping::SetIntValue2(int32_t) { return kStatusGamutNotProvided; }
// Unlike its neighbours this accepts the colour and ignores it, so a caller offering one is not
// stopped by a mapping that has no use for it.
StatusCode TGamutMapping::SetAuxiliaryColor(const ColorValue&) { return kStatusOk; }
StatusCode TGamutMapping::SetAuxiliaryColorPair(const ColorValue&, const ColorValue&)
{
    return kStatusGamutNotProvided;
}
StatusCode TGamutMapping::SetGamutDeviceData(ColorDataSet*) { return kStatusGamutNotProvided; }
StatusCode TGamutMapping::SetParameter(const char*, const char*) { return kStatusGamutNotProvided; }
const char* TGamutMapping::GetParameterText(const char*, const char* defaultText) { return defaultText; }
// Answers the caller's default, so code that reads settings works with a mapping that stores none.
double TGamutMapping::GetParameter(const char*, double defaultValue) { return defaultValue; }
StatusCode TGamutMapping::Prepare() { return kStatusGamutNotProvided; }
StatusCode TGamutMapping::MapColor(const ColorValue*, ColorValue*, ColorValue*) { return kStatusGamutNotProvided; }
StatusCode TGamutMapping::MapColorToDevice(const ColorValue*, ColorValue*, double*, ColorDataSet*, double*,
                                           ColorValue*)
{
    return kStatusGamutNotProvided;
}
StatusCode TGamutMapping::PrecompressColor(void*, void*) { return kStatusGamutNotProvided; }
StatusCode TGamutMapping::ReservedOperation(void*, void*, void*) { return kStatusGamutNotProvided; }
StatusCode TGamutMapping::ReservedQuery() { return kStatusOk; }
StatusCode TGamutMapping::SetColorTransform(IccMatch*) { return kStatusGamutNotProvided; }
StatusCode TGamutMapping::ConvertThroughTransform(void*, void*) { return kStatusGamutNotProvided; }
StatusCode TGamutMapping::TransformToDevice(void*, void*) { return kStatusGamutNotProvided; }
bool TGamutMapping::ProvidesDeviceValues() { return false; }
bool TGamutMapping::CapabilityA() { return false; }
bool TGamutMapping::CapabilityB() { return false; }
bool TGamutMapping::CapabilityC() { return false; }
ColorDataSet* TGamutMapping::GetReferenceCornerSet() { return nullptr; }
bool TGamutMapping::HasColorTransform() { return false; }
bool TGamutMapping::CapabilityD() { return false; }
bool TGamutMapping::CapabilityE() { return false; }

namespace {

// Fills the corner arrays at construction, so that each entry has a valid type even before any
// corner has been found.
constexpr ColorValue kZeroLab{{}, kColorLab};

// Corners are looked for only in these device spaces. FindCornerColors takes another space as
// nothing to do, whereas FindReferenceCorners refuses it.
bool IsCornerDeviceSpace(ColorDataType space)
{
    return space == kColorCMY || space == kColorCMYK || space == kColorRGB;
}

// Reads the extreme patch of each corner slot of cacheSet from colors into
// out, converting each to type; the running status.
StatusCode ReadCorners(ColorDataSet* cacheSet, const ColorDataSet* colors, ColorDataType type, ColorValue* out)
{
    // Has to run first: the extreme indices read in the loop are those it leaves in the set.
    StatusCode status = DataSetFindExtremes(cacheSet);
    if (status != kStatusOk) return status;
    for (int i = 0; i < 6 && status == kStatusOk; ++i) {
        // An index found in one set is used to read the other, so both must list the same patches
        // in the same order. After a failure the corners already read stay in the output.
        status = DataSetGetColorValue(colors, DataSetGetExtremeIndex(cacheSet, kGamutCornerSlots[i]), &out[i]);
        if (status == kStatusOk) ColorValueConvert(&out[i], type);
    }
    return status;
}

// Reserves room for the patches to come. The caller owns the set; when the room cannot be had the
// set is freed and null returned, so callers have a single failure to test.
ColorDataSet* EmptySet(ColorDataType type, int32_t room)
{
    ColorDataSet* set = DataSetCreate(type, 0, 0);
    if (set != nullptr && DataSetGrow(set, room) != kStatusOk) {
        DataSetFree(set);
        return nullptr;
    }
    return set;
}

// To polar form, sorted by hue, back to type.
StatusCode SortByHue(ColorDataSet* set, ColorDataType type)
{
    // The hue is channel 2 only in the polar form, hence the detour. When a step fails the set can
    // be left in that form, so callers must not go on using it after an error.
    ColorDataType polar = type;
    StatusCode status = ColorGetPolarTag(type, &polar);
    if (status == kStatusOk) status = DataSetConvertWith(set, polar, nullptr);
    if (status == kStatusOk) status = DataSetSortByChannel(set, 2, 1);
    if (status == kStatusOk) status = DataSetConvertWith(set, type, nullptr);
    return status;
}

}  // namespace

TKelGamutMapping::TKelGamutMapping()
{
    lastColorDelta = 0.0;
    lastDeviceDelta = 0.0;
    // A constructor has no status to return, so CreateOnCore looks at this pointer afterwards and
    // discards a mapping without settings.
    settings = PListCreate();
    for (ColorValue& color : auxiliaryColors) color = kZeroLab;
    for (ColorValue& color : gamutCorners) color = kZeroLab;
    for (ColorValue& color : referenceCorners) color = kZeroLab;
}

// Frees the settings and the sets the mapping cloned or built itself. The gamut and its device
// data are only borrowed and stay with the caller.
TKelGamutMapping::~TKelGamutMapping()
{
    if (settings != nullptr) PListFree(settings, true);
    DataSetFree(referenceColors);
    DataSetFree(referenceDeviceData);
    DataSetFree(cornerCandidates);
}

// The object deletes itself, so it must come from new, as the factory makes it, and must not be
// touched afterwards.
void TKelGamutMapping::Release() { delete this; }

StatusCode TKelGamutMapping::SetGamut(ColorDataSet* gamutColors)
{
    // Keeps the pointer, not a copy, so the set must outlive its use here. The default and
    // chroma-plus mappings work on copies made by Prepare, so a new gamut reaches MapColor only
    // after preparing again.
    gamut = gamutColors;
    return kStatusOk;
}

// Clones both sets, so the caller may free its own afterwards. The earlier clones are freed first,
// so they must not be passed in as arguments. Passing null for both removes the reference.
StatusCode TKelGamutMapping::SetReferenceGamut(const ColorDataSet* colors, const ColorDataSet* deviceData)
{
    DataSetFree(referenceColors);
    DataSetFree(referenceDeviceData);
    referenceColors = nullptr;
    referenceDeviceData = nullptr;
    if (deviceData != nullptr) referenceDeviceData = DataSetClone(deviceData);
    if (colors != nullptr) referenceColors = DataSetClone(colors);
    return FindReferenceCorners(referenceDeviceData != nullptr ? DataSetGetColorSpace(referenceDeviceData) : 0);
}

StatusCode TKelGamutMapping::SetIntValue1(int32_t value)
{
    intValue1 = value;
    return kStatusOk;
}

StatusCode TKelGamutMapping::SetIntValue2(int32_t value)
{
    intValue2 = value;
    return kStatusOk;
}

StatusCode TKelGamutMapping::SetAuxiliaryColorPair(const ColorValue& first, const ColorValue& second)
{
    // The pair is stored in reverse: the first colour at index 1, the second at index 0.
    auxiliaryColors[1] = first;
    auxiliaryColors[0] = second;
    return kStatusOk;
}

StatusCode TKelGamutMapping::SetGamutDeviceData(ColorDataSet* deviceData)
{
    // Borrowed like the gamut. Its patches must correspond one to one with the gamut's, since
    // indices found here are used to read colours there.
    gamutDeviceData = deviceData;
    return kStatusOk;
}

StatusCode TKelGamutMapping::SetParameter(const char* name, const char* text)
{
    return PListSetString(settings, name, text);
}

const char* TKelGamutMapping::GetParameterText(const char* name, const char* defaultText)
{
    return PListGetString(settings, name, defaultText);
}

// A setting that is absent and one whose text does not parse as a number both give the default, so
// a mistyped value is not reported.
double TKelGamutMapping::GetParameter(const char* name, double defaultValue)
{
    const char* text = GetParameterText(name, nullptr);
    if (text == nullptr) return defaultValue;
    double value = 0.0;
    if (StrParseFloats(text, 1, &value) != kStatusOk) return defaultValue;
    return value;
}

StatusCode TKelGamutMapping::SetReferenceCorners(const ColorValue* corners)
{
    if (corners == nullptr) return kStatusIllegalArgument;
    for (int i = 0; i < 6; ++i) {
        // Copies the first three components and the type; further channels of the stored corner
        // keep their previous contents.
        for (int j = 0; j < 3; ++j) referenceCorners[i].values[j] = corners[i].values[j];
        referenceCorners[i].type = corners[i].type;
    }
    return kStatusOk;
}

// Takes the corners by column: each array holds one component of all six, so corner i is made of
// first[i], second[i] and third[i], and each array must have six entries.
StatusCode TKelGamutMapping::SetReferenceCornersFromComponents(const double* first, const double* second,
                                                               const double* third, ColorDataType type)
{
    if (first == nullptr || second == nullptr || third == nullptr) return kStatusIllegalArgument;
    for (int i = 0; i < 6; ++i) {
        referenceCorners[i].values[0] = first[i];
        referenceCorners[i].values[1] = second[i];
        referenceCorners[i].values[2] = third[i];
        referenceCorners[i].type = type;
    }
    return kStatusOk;
}

// The set must hold exactly six patches, already in the order of the corner slots, because they
// are taken by position.
StatusCode TKelGamutMapping::SetReferenceCornersFromDataSet(ColorDataSet* set)
{
    if (set == nullptr || DataSetGetCount(set) != 6) return kStatusIllegalArgument;
    for (int i = 0; i < 6; ++i) DataSetGetColorValue(set, i, &referenceCorners[i]);
    return kStatusOk;
}

StatusCode TKelGamutMapping::ReservedCornerOperation(void*, void*) { return kStatusGamutNotProvided; }

StatusCode TKelGamutMapping::FindCornerColors(ColorDataType type, ColorDataSet* device, ColorDataSet* colors,
                                              ColorValue* out)
{
    // Null arguments stand for the mapping's own sets and corners, so one method serves both the
    // target gamut and, with explicit arguments, the reference.
    if (device == nullptr) device = gamutDeviceData;
    if (colors == nullptr) colors = gamut;
    if (out == nullptr) out = gamutCorners;
    if (device == nullptr || colors == nullptr) return kStatusIllegalArgument;
    gamutDeviceSpace = DataSetGetColorSpace(device);
    if (!IsCornerDeviceSpace(gamutDeviceSpace)) {
        // Not an error: the corners stay as they were and the flag records that the device data
        // could not supply them. It is touched only when the mapping's own device data was
        // examined.
        if (device == gamutDeviceData) gamutCornersFromDevice = 0;
        return kStatusOk;
    }
    if (device == gamutDeviceData) gamutCornersFromDevice = 1;
    const StatusCode status = ReadCorners(device, colors, type, out);
    if (out == gamutCorners) gamutCornersFound = 1;
    return status;
}

StatusCode TKelGamutMapping::FindReferenceCorners(ColorDataType type)
{
    if (referenceDeviceData != nullptr) {
        // The corners are located in the device data and read from the colours by the same index,
        // so sets of different length cannot belong together.
        if (DataSetGetCount(referenceDeviceData) != DataSetGetCount(referenceColors))
            return kStatusIllegalArgument;
        if (!IsCornerDeviceSpace(DataSetGetColorSpace(referenceDeviceData))) return kStatusIllegalArgument;
        FindCornerColors(type, referenceDeviceData, referenceColors, referenceCorners);
        return kStatusOk;
    }
    // Having no reference is a valid state and leaves the stored corners alone.
    if (referenceColors == nullptr) return kStatusOk;
    // Without device data the colours play both parts: the extremes are sought among the colours
    // themselves.
    return ReadCorners(referenceColors, referenceColors, type, referenceCorners);
}

// Collects the colours that can serve as cusps. For each on/off combination of the device channels
// it takes the closest patch, reduces the result to its hull in the chroma plane, then puts back
// primaries and secondaries the hull dropped. The result replaces cornerCandidates, in the given
// type and sorted by hue.
StatusCode TKelGamutMapping::BuildCornerCandidates(ColorDataType type, bool colourInksOnly)
{
    if (gamutDeviceData == nullptr || gamut == nullptr) return kStatusIllegalArgument;
    const ColorDataType deviceSpace = DataSetGetColorSpace(gamutDeviceData);
    const int n = ColorGetChannelCount(deviceSpace);
    const int32_t count = DataSetGetCount(gamutDeviceData);
    // Keeps the shift below and the two fixed arrays within bounds: they have one slot per
    // combination for at most kColorValueChannels channels.
    if (n <= 0 || n > kColorValueChannels) return kStatusIllegalArgument;
    // The range of channel 0 is applied to all channels of the device space.
    const double lo = ColorGetChannelMin(deviceSpace, 0);
    const double hi = ColorGetChannelMax(deviceSpace, 0);
    const double mid = (lo + hi) / 2.0;
    // A squared distance that allows on average a tenth of the range per channel. For four
    // channels from 0 to 100 it is 4 * 10 * 10 = 400, so a patch of 90, 5, 0, 0 with the sum 100 +
    // 25 = 125 is accepted.
    const double threshold = n * (0.1 * (hi - lo)) * (0.1 * (hi - lo));
    const int32_t corners = 1 << n;

    DataSetFree(cornerCandidates);
    cornerCandidates = EmptySet(type, corners);
    ColorDataSet* primaries = EmptySet(type, n);
    ColorDataSet* secondaries = EmptySet(type, corners);
    StatusCode status = kStatusOk;
    if (cornerCandidates == nullptr || primaries == nullptr || secondaries == nullptr) status = kStatusOutOfMemory;

    int32_t best[1 << kColorValueChannels];
    double bestSum[1 << kColorValueChannels];
    // Only best is initialised. A slot of bestSum has a value only once best is no longer -1,
    // which is why the comparison further down tests best first.
    for (int32_t u = 0; u < corners; ++u) best[u] = -1;
    for (int32_t t = 0; t < count && status == kStatusOk; ++t) {
        double v[kColorValueChannels];
        status = DataSetGetColor(gamutDeviceData, t, v);
        if (status != kStatusOk) break;
        double sum = 0.0;
        int32_t u = 0;
        for (int j = 0; j < n; ++j) {
            // The distance to the nearer end of the channel. The patch 90, 5, 0, 0 has ends 10 and
            // 5 away and falls to combination 1, as only its first channel lies above the middle;
            // a value exactly in the middle counts as off.
            const double end = v[j] > mid ? hi - v[j] : v[j] - lo;
            sum += end * end;
            if (v[j] > mid) u |= 1 << j;
        }
        // The strict comparison keeps the earliest patch among equally close ones.
        if (sum < threshold && (best[u] < 0 || sum < bestSum[u])) {
            best[u] = t;
            bestSum[u] = sum;
        }
    }
    // The cusps of a device with more than three inks are those of its
    // first three: a corner with a further ink on (black over a primary or
    // a secondary, black alone) is a darker, greyer colour at the same hue,
    // and taken as a cusp it would pull the target's cusp lightness down
    // between the hues of its true neighbours.
    const int32_t chromaticCorners = n > 3 && colourInksOnly ? 1 << 3 : corners;
    for (int32_t u = 0; u < corners && status == kStatusOk; ++u) {
        if (best[u] < 0 || u >= chromaticCorners) continue;
        int k = 0;
        int k3 = 0;
        for (int j = 0; j < n; ++j)
            if (u & (1 << j)) {
                ++k;
                if (j < 3) ++k3;
            }
        // Leaves out the combination with no channel on and those with more than three. k counts
        // all channels that are on, k3 only those among the first three.
        if (k < 1 || k > 3) continue;
        ColorValue color{};
        // The index comes from the device data, so this relies on the gamut listing its patches in
        // the same order.
        status = DataSetGetColorValue(gamut, best[u], &color);
        if (status != kStatusOk) break;
        ColorValueConvert(&color, type);
        status = DataSetAddPatch(cornerCandidates, color.values);
        if (status == kStatusOk && k == 1) status = DataSetAddPatch(primaries, color.values);
        // Two of the first three channels must be on and the hue must fall into one of the flagged
        // regions; other two-channel colours remain candidates only if the hull keeps them.
        if (status == kStatusOk && k3 == 2 && GamutHueRegionFlags(color) != 0)
            status = DataSetAddPatch(secondaries, color.values);
    }
    if (status == kStatusOk) {
        ColorDataType cartesian = type;
        status = ColorGetCartesianTag(type, &cartesian);
        // The hull needs the rectangular form, where channels 1 and 2 span a plane; in polar form
        // they would be chroma and hue. SortByHue then brings the set to the requested type.
        if (status == kStatusOk) status = DataSetConvertWith(cornerCandidates, cartesian, nullptr);
        if (status == kStatusOk) status = DataSetConvexHull2D(cornerCandidates, 1, 2);
        if (status == kStatusOk) status = SortByHue(cornerCandidates, type);
    }
    // The hull can drop a primary lying slightly inside its outline, so primaries are merged back,
    // and secondaries after them. One within 2.0 of a colour already taken is left out, so the
    // hull's colours have precedence.
    if (status == kStatusOk) status = GamutMergeDistinct(cornerCandidates, primaries, 2.0, &cornerCandidates);
    if (status == kStatusOk) status = GamutMergeDistinct(cornerCandidates, secondaries, 2.0, &cornerCandidates);
    // Freed before the status is examined, so the success and failure paths both release the
    // working sets.
    DataSetFree(primaries);
    DataSetFree(secondaries);
    if (status != kStatusOk) return status;
    // Merging appends the returned colours at the end, which breaks the hue order made above.
    return SortByHue(cornerCandidates, type);
}

// Walks through first and then second and takes a colour only when it is farther than the distance
// from each one already taken. The order therefore decides which of two close colours survives,
// and close colours within first are thinned too.
StatusCode GamutMergeDistinct(const ColorDataSet* first, const ColorDataSet* second, double distance,
                              ColorDataSet** target)
{
    if (first == nullptr || second == nullptr || target == nullptr ||
        DataSetGetColorSpace(first) != DataSetGetColorSpace(second))
        return kStatusIllegalArgument;
    const ColorDataType space = DataSetGetColorSpace(first);
    const int channels = ColorGetChannelCount(space);
    ColorDataSet* merged = EmptySet(space, DataSetGetCount(first) + DataSetGetCount(second));
    if (merged == nullptr) return kStatusOutOfMemory;
    StatusCode status = kStatusOk;
    for (const ColorDataSet* source : {first, second}) {
        for (int32_t i = 0; i < DataSetGetCount(source) && status == kStatusOk; ++i) {
            double candidate[kColorValueChannels];
            status = DataSetGetColor(source, i, candidate);
            bool distinct = true;
            for (int32_t j = 0; j < DataSetGetCount(merged) && status == kStatusOk && distinct; ++j) {
                double taken[kColorValueChannels];
                status = DataSetGetColor(merged, j, taken);
                double sum = 0.0;
                for (int c = 0; c < channels && c < kColorValueChannels; ++c)
                    sum += (candidate[c] - taken[c]) * (candidate[c] - taken[c]);
                // Plain Euclidean distance over the channels; exactly the limit counts as the
                // same. With a limit of 2.0, a difference of 1 in each of three channels gives
                // 1.73 and the candidate is dropped.
                distinct = std::sqrt(sum) > distance;
            }
            if (status == kStatusOk && distinct) status = DataSetAddPatch(merged, candidate);
        }
    }
    if (status != kStatusOk) {
        DataSetFree(merged);
        return status;
    }
    // The target may be the very set passed as first, as BuildCornerCandidates does, so it is
    // freed only once the merged set is complete. After a failure the target is unchanged.
    DataSetFree(*target);
    *target = merged;
    return kStatusOk;
}

// The shared entry check of the mappings, made before a colour is copied or converted. Null is
// tested first because the plausibility test reads the colour's fields.
StatusCode GamutCheckColour(const ColorValue* colour)
{
    if (colour == nullptr || !ColorIsPlausible(colour->type, colour->values)) return kStatusIllegalArgument;
    return kStatusOk;
}

// Sets one bit for each of three separate hue ranges in CIECAM02 JMh, so at most one is set: a hue
// of 30 gives 1, a hue of 100 gives 0. The limits themselves are outside the ranges, and a colour
// that cannot be converted also gives 0.
int32_t GamutHueRegionFlags(const ColorValue& color)
{
    double jmh[kColorValueChannels];
    if (ColorConvert(color.type, color, kColorJMh2, jmh) != kStatusOk) return 0;
    const double h = jmh[2];
    int32_t flags = 0;
    if (h > 15.0 && h < 45.0) flags |= 1;
    if (h > 130.0 && h < 170.0) flags |= 2;
    if (h > 240.0 && h < 285.0) flags |= 4;
    return flags;
}

namespace {

// Construction in two phases: neither the allocation nor the constructor may throw or report here,
// so the settings and the result of Init are checked before the mapping is handed out. Callers see
// either a complete object or null.
template <typename Mapping>
TGamutMapping* CreateOnCore()
{
    Mapping* mapping = new (std::nothrow) Mapping();
    if (mapping == nullptr) return nullptr;
    if (mapping->settings == nullptr || mapping->Init() != kStatusOk) {
        delete mapping;
        return nullptr;
    }
    return mapping;
}

// Adapts the factory to the component manager's untyped signature. The pointer is that of a
// TGamutMapping, so whoever receives it must cast back to that type and not to a derived class.
void* CreateComponent(const char* name) { return GamutMappingCreate(name); }

}  // namespace

// Names are compared exactly, including case and spaces. The mapping returned belongs to the
// caller, who ends it with Release, and still needs its gamut and a call of Prepare before it can
// map.
TGamutMapping* GamutMappingCreate(const char* name)
{
    if (name == nullptr) return nullptr;
    // The mapping classes in the order of their names; the last name is known
    // but makes nothing.
    if (std::strcmp(name, "DefaultGamutMapping") == 0) return CreateOnCore<TDefaultGamutMapping>();
    // The strictness in the name matches the class's initial setting; a LightnessStrictness
    // parameter still overrides it in Prepare.
    if (std::strcmp(name, "NewGamutMapping L0.3") == 0) return CreateOnCore<TChromaPlusGamutMapping>();
    if (std::strcmp(name, "Kelo Classic CIECAM02 mapping") == 0)
        return CreateOnCore<TDefaultGamutMappingInCIECAM>();
    if (std::strcmp(name, "CIECAM02 GamutMapping") == 0) return CreateOnCore<TCIECAMGamutMapping>();
    if (std::strcmp(name, "Combined GamutMapping") == 0) return CreateOnCore<TChromaPlusGamutMapping2>();
    if (std::strcmp(name, "Min DeltaE Mapping") == 0) return CreateOnCore<TMinDeltaEMapping>();
    return nullptr;  // "CIECAM02 GamutMapping With Reference" and anything else
}

// Registers three of the names with one shared creator, which tells them apart by the name it
// receives. The other mappings can be made only by calling GamutMappingCreate directly. The first
// failure ends the registration and is returned.
StatusCode GamutMappingRegisterAll()
{
    StatusCode status = ComponentRegister("DefaultGamutMapping", kGamutMappingCategory, CreateComponent);
    if (status == kStatusOk) status = ComponentRegister("NewGamutMapping L0.3", kGamutMappingCategory, CreateComponent);
    if (status == kStatusOk) status = ComponentRegister("CIECAM02 GamutMapping", kGamutMappingCategory, CreateComponent);
    return status;
}
