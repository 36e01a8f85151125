// Conversion settings: their list form, and the matches and transforms made
// from them.
#include "icc/Transforms/IccConversionSettings.h"

#include "colordata/Documents/ColorDocument.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "icc/Engine/IccMatch.h"
#include "icc/Profile/IccProfile.h"

#include <cstdio>

namespace {

// Both tables are indexed by slot number, so entry N must stay the key of slot N. They cover the
// three slots in use; slots 3 and 4 of the record never reach the property list.
const char* const kProfileKeys[kIccSettingsUsedSlots] = {"Profile0", "Profile1", "Profile2"};
const char* const kValidKeys[kIccSettingsUsedSlots] = {"Valid0", "Valid1", "Valid2"};

// The valid slots in order: their files and intents; the count.
int16_t CollectSlots(const IccConversionSettings* settings, FileSpec* files, uint16_t* intents)
{
    // The count doubles as the write index, which closes the gaps: valid flags 1, 0, 1 put slot 0
    // at index 0 and slot 2 at index 1 and return 2. Both arrays need room for
    // kIccSettingsUsedSlots entries, and those from the count on are not written.
    int16_t count = 0;
    for (int slot = 0; slot < kIccSettingsUsedSlots; ++slot) {
        if (settings->valid[slot] == 0) continue;
        files[count] = settings->profiles[slot];
        intents[count] = static_cast<uint16_t>(settings->intents[slot]);
        ++count;
    }
    return count;
}

} // namespace

void IccInitConversionSettings(IccConversionSettings* settings, ColorDataType documentSource,
                               ColorDataType documentDest)
{
    if (settings == nullptr) return;
    settings->sourceOverride = 0;
    settings->destOverride = 0;
    settings->quality = 1;
    settings->engine = kIccSettingsEngineOwn;
    settings->dataFormat = 1;
    // Clears all five slots, not just the three in use, so no flag or intent of the record is left
    // unset.
    for (int slot = 0; slot < kIccSettingsSlots; ++slot) {
        settings->intents[slot] = 0;
        settings->valid[slot] = 0;
    }
    settings->documentSource = documentSource;
    settings->documentDest = documentDest;
}

StatusCode IccWriteConversionSettings(const IccConversionSettings* settings, PropertyList* list)
{
    if (settings == nullptr || list == nullptr) return kStatusIllegalArgument;
    // Each write runs only while the status is still good, so the first failure stops the rest and
    // is what the caller gets. Keys set before it stay in the list.
    StatusCode status = PListSetInt(list, "Rendering0", settings->intents[0]);
    if (status == kStatusOk) status = PListSetInt(list, "Rendering1", settings->intents[1]);
    if (status == kStatusOk) status = PListSetInt(list, "Quality", settings->quality);
    if (status == kStatusOk) status = PListSetInt(list, "Engine", settings->engine);
    if (status == kStatusOk) status = PListSetInt(list, "DataFormat", settings->dataFormat);
    for (int slot = 0; slot < kIccSettingsUsedSlots && status == kStatusOk; ++slot) {
        // The path is stored whether or not the slot is valid; the flag beside it says if the slot
        // counts.
        status = PListSetString(list, kProfileKeys[slot], settings->profiles[slot].Path());
        if (status == kStatusOk) status = PListSetBool(list, kValidKeys[slot], settings->valid[slot] != 0);
    }
    return status;
}

// The record should be initialised before this call: the intent of slot 2, the overrides and the
// document spaces are not read here, and the valid flags serve as their own defaults.
StatusCode IccReadConversionSettings(IccConversionSettings* settings, const PropertyList* list)
{
    if (settings == nullptr || list == nullptr) return kStatusIllegalArgument;
    settings->intents[0] = static_cast<int16_t>(PListGetInt(list, "Rendering0", 0));
    settings->intents[1] = static_cast<int16_t>(PListGetInt(list, "Rendering1", 0));
    settings->quality = PListGetInt(list, "Quality", 1);
    settings->engine = PListGetInt(list, "Engine", kIccSettingsEngineOwn);
    settings->dataFormat = PListGetInt(list, "DataFormat", 1);
    StatusCode result = kStatusOk;
    for (int slot = 0; slot < kIccSettingsUsedSlots; ++slot) {
        // A path too long for its slot leaves the slot as it was rather than
        // naming a file that was never chosen.
        FileSpec path;
        // The path is built in a local first, so a failure cannot touch the slot. The loop then
        // carries on, and only the first failure is kept for the return.
        const StatusCode status = PathSet(&path, PListGetString(list, kProfileKeys[slot], ""));
        if (status == kStatusOk)
            settings->profiles[slot] = path;
        else if (result == kStatusOk)
            result = status;
        settings->valid[slot] = PListGetBool(list, kValidKeys[slot], settings->valid[slot]);
    }
    return result;
}

ColorDataType IccSettingsOutputSpace(const int32_t* valid, const ColorDataType* spaces,
                                     const ColorDataType* connections)
{
    // With source RGB/Lab and proof CMYK/Lab (colour space/connection space) and no destination,
    // the result is the proof's Lab; adding a CMYK destination makes it CMYK. The last fallback
    // does not test the source's flag, so that entry must hold a usable value even for an unused
    // slot.
    if (valid[kIccSettingsDestination] != 0) return spaces[kIccSettingsDestination];
    if (valid[kIccSettingsProof] != 0) return connections[kIccSettingsProof];
    return connections[kIccSettingsSource];
}

StatusCode IccSettingsTakeProfileSpaces(IccConversionSettings* settings)
{
    if (settings == nullptr) return kStatusIllegalArgument;
    // Starting from zeros matters: with no valid slot, the output space comes from an entry no
    // profile filled, and destOverride becomes 0.
    ColorDataType spaces[kIccSettingsUsedSlots] = {}, connections[kIccSettingsUsedSlots] = {};
    for (int slot = 0; slot < kIccSettingsUsedSlots; ++slot) {
        if (settings->valid[slot] == 0) continue;
        IccProfile* profile = nullptr;
        const StatusCode status = IccOpenProfile(&profile, &settings->profiles[slot]);
        // The record is written only after the loop, so leaving here keeps both overrides
        // unchanged.
        if (status != kStatusOk) return status;
        spaces[slot] = IccGetColorSpace(profile);
        connections[slot] = IccGetPCS(profile);
        IccFreeProfile(profile);
    }
    // Without a source profile the source override keeps its old value, whereas the destination
    // override is replaced every time.
    if (settings->valid[kIccSettingsSource] != 0) settings->sourceOverride = spaces[kIccSettingsSource];
    settings->destOverride = IccSettingsOutputSpace(settings->valid, spaces, connections);
    return kStatusOk;
}

StatusCode IccOpenConversionMatch(const IccConversionSettings* settings, IccMatch** outMatch)
{
    // Checked ahead of the settings so that the result can be set to null before any other failure
    // returns.
    if (outMatch == nullptr) return kStatusIllegalArgument;
    *outMatch = nullptr;
    if (settings == nullptr) return kStatusIllegalArgument;
    FileSpec files[kIccSettingsUsedSlots];
    uint16_t intents[kIccSettingsUsedSlots];
    const int16_t count = CollectSlots(settings, files, intents);
    IccMatch* match = IccNewMatch();
    if (match == nullptr) return kStatusOutOfMemory;
    const StatusCode status =
        IccLinkProfileFiles(match, settings->sourceOverride, settings->destOverride, count, files, intents);
    if (status != kStatusOk) {
        // The match belongs to this function until it is handed out, so a failed link has to free
        // it here.
        IccFreeMatch(match);
        return status;
    }
    *outMatch = match;
    return kStatusOk;
}

StatusCode IccChooseProfileMatch(ColorDataType documentSource, ColorDataType documentDest, int32_t,
                                 int16_t intent, IccMatch** outMatch)
{
    if (outMatch == nullptr) return kStatusIllegalArgument;
    *outMatch = nullptr;
    IccConversionSettings settings{};
    IccInitConversionSettings(&settings, documentSource, documentDest);
    const StatusCode status = ChooseProfileFile(&settings.profiles[kIccSettingsSource]);
    if (status != kStatusOk) return status;
    // Only the source slot is marked, so CollectSlots passes on exactly one file with its intent.
    settings.valid[kIccSettingsSource] = 1;
    settings.quality = 1;
    settings.intents[kIccSettingsSource] = intent;
    // These come after the initialisation, which sets both overrides to 0.
    settings.sourceOverride = documentSource;
    settings.destOverride = documentDest;
    return IccOpenConversionMatch(&settings, outMatch);
}

IccEngineKind IccKindFromSettings(const IccConversionSettings* settings)
{
    if (settings == nullptr) return kIccEngineDefault;
    // Only exactly 1 counts as better; any other quality selects the faster kind.
    const bool better = settings->quality == 1;
    switch (settings->engine) {
    case kIccSettingsEngineOwn:
        return better ? kIccEngineMatch : kIccEnginePrecalc;
    case kIccSettingsEnginePlugin:
        return better ? kIccEnginePluginFull : kIccEnginePluginOptimised;
    default:
        // Quality plays no part in the kind here: engine 3 gives kind 3 whether better or faster
        // is set.
        return settings->engine;
    }
}

StatusCode IccNewTrafoFromSettings(const IccConversionSettings* settings, IccTrafo** outTrafo)
{
    if (outTrafo == nullptr) return kStatusIllegalArgument;
    *outTrafo = nullptr;
    if (settings == nullptr) return kStatusIllegalArgument;
    FileSpec files[kIccSettingsUsedSlots];
    uint16_t intents[kIccSettingsUsedSlots];
    const int16_t count = CollectSlots(settings, files, intents);
    if (count == 0) return kStatusIllegalArgument;
    // Quality is used twice, once within the engine kind and once as an argument of its own.
    return IccNewTrafo(IccKindFromSettings(settings), settings->sourceOverride, settings->destOverride, count, files,
                       intents, static_cast<int16_t>(settings->quality), static_cast<int16_t>(settings->dataFormat),
                       nullptr, outTrafo);
}

int16_t IccIntentFromChooser(int32_t item)
{
    // The range is tested before the subtraction: item 5 gives 4, the intent with black-point
    // compensation, while 0 and 6 both give 0. As item 1 also gives 0, the caller cannot tell it
    // from an item out of range.
    return item >= 1 && item <= 5 ? static_cast<int16_t>(item - 1) : int16_t{0};
}
