// How a document is converted through ICC profiles: a source profile, an
// optional soft-proofing profile and an optional destination profile with
// their intents, the engine, the quality, the sample size and the colour-space
// overrides. The record is edited in the profile-selection dialog, kept in the
// preferences as a property list, and turned into an own-engine match or a
// front-end transform.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/Files/FileSpec.h"
#include "foundation/System/StatusCode.h"
#include "icc/Transforms/IccTrafo.h"

#include <cstdint>

struct IccMatch;
struct PropertyList;

inline constexpr int kIccSettingsSlots = 5;
// The slots in use: 0 source, 1 soft-proofing, 2 destination.
inline constexpr int kIccSettingsSource = 0;
inline constexpr int kIccSettingsProof = 1;
inline constexpr int kIccSettingsDestination = 2;
inline constexpr int kIccSettingsUsedSlots = 3;

// The engines of the settings. They are not IccEngineKind values:
// IccNewTrafoFromSettings maps engine and quality to a kind. Engine 4 is what
// filters store for the stage chain and is passed through as kind 4.
inline constexpr int32_t kIccSettingsEngineOwn = 1;
inline constexpr int32_t kIccSettingsEngineSystem = 3;
inline constexpr int32_t kIccSettingsEngineMatch = 4;
inline constexpr int32_t kIccSettingsEnginePlugin = 6;

// Intents 0 to 3 are the ICC intents; 4 is relative colorimetric with
// black-point compensation.
inline constexpr int16_t kIccSettingsIntentBpc = 4;

struct IccConversionSettings {
    FileSpec profiles[kIccSettingsSlots];
    int16_t intents[kIccSettingsSlots];
    int32_t valid[kIccSettingsSlots];
    ColorDataType sourceOverride;
    ColorDataType destOverride;
    int32_t quality;     // 1 better, 0 faster
    int32_t engine;      // kIccSettingsEngine...
    int32_t dataFormat;  // 0 8-bit, 1 16-bit samples
    // The space of the data to be converted and the required output space;
    // 0 for any. The dialog checks its choice against them.
    ColorDataType documentSource;
    ColorDataType documentDest;
};

// Overrides 0, quality 1, engine 1, data format 1, every intent 0, every slot
// not valid, the document spaces as given; the paths are left as they are.
void IccInitConversionSettings(IccConversionSettings* settings, ColorDataType documentSource,
                               ColorDataType documentDest);
// The keys "Rendering0", "Rendering1", "Quality", "Engine", "DataFormat",
// "Profile0".."Profile2", "Valid0".."Valid2". The intent of slot 2 is not
// stored. 20003 for nulls, else the first failing write.
StatusCode IccWriteConversionSettings(const IccConversionSettings* settings, PropertyList* list);
// Missing keys give the defaults (intents 0, quality 1, engine 1, data format
// 1, empty paths); a missing "ValidN" keeps the record's flag. A stored path
// over 1023 bytes leaves its slot as it was and gives 20215 once the other
// keys are read. 20003 for nulls.
StatusCode IccReadConversionSettings(IccConversionSettings* settings, const PropertyList* list);
// The output the profile dialog settles on for the valid slots, given each
// slot's colour space and connection space: the destination profile's colour
// space, else the soft-proofing profile's connection space (a proof without a
// destination is shown in it), else the source profile's connection space.
ColorDataType IccSettingsOutputSpace(const int32_t* valid, const ColorDataType* spaces,
                                     const ColorDataType* connections);
// The overrides as the profile dialog sets them, from the headers of the
// valid slots' profiles: the source profile's colour space in, and
// IccSettingsOutputSpace out. Settings kept without their overrides (a
// saved transform) then convert as the dialog did. A profile that cannot be
// opened gives its status and leaves the record as it was.
StatusCode IccSettingsTakeProfileSpaces(IccConversionSettings* settings);
// The valid slots in order, with their intents and the overrides, linked into
// a new own-engine match. 21002 without memory; on failure nothing is handed
// out.
StatusCode IccOpenConversionMatch(const IccConversionSettings* settings, IccMatch** outMatch);
// Asks for one profile (the profile file dialog; its status, e.g. 20002, ends
// the call) and opens a match from it alone with the document spaces as
// overrides and the intent given.
StatusCode IccChooseProfileMatch(ColorDataType documentSource, ColorDataType documentDest, int32_t unused,
                                 int16_t intent, IccMatch** outMatch);
// The engine kind for the settings' engine and quality: engine 1 gives kind 4
// (better) or 1 (faster), engine 6 kind 7 or 6; any other engine is its kind.
IccEngineKind IccKindFromSettings(const IccConversionSettings* settings);
// A front-end transform of the valid slots with their intents, the overrides,
// the quality and the data format, without black preservation. 20003 for
// nulls or no valid slot.
StatusCode IccNewTrafoFromSettings(const IccConversionSettings* settings, IccTrafo** outTrafo);
// Chooser items 1..5 give the intents 0..4; anything else 0.
int16_t IccIntentFromChooser(int32_t item);
