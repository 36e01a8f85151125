// The transform front end: one handle through which pixels go through a
// chain of ICC profiles, whichever engine does the work: the own engine
// precalculated into a lookup table (kind 1, also kind 0) or run stage by
// stage (kind 4), LittleCMS in place of the system's colour management
// (kind 3), or the plug-in colour-matching module (kinds 6 and 7). It adds
// black preservation for CMYK to CMYK and the gray polarity of the outside
// engines.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/Files/FileSpec.h"
#include "foundation/Plugins/PluginLoader.h"
#include "foundation/System/StatusCode.h"
#include "icc/Engine/Lut.h"

#include <cstdint>

using IccEngineKind = int32_t;
inline constexpr IccEngineKind kIccEngineDefault = 0;       // taken as kind 1
inline constexpr IccEngineKind kIccEnginePrecalc = 1;
inline constexpr IccEngineKind kIccEngineSystem = 3;        // LittleCMS
inline constexpr IccEngineKind kIccEngineMatch = 4;
inline constexpr IccEngineKind kIccEnginePluginOptimised = 6;
inline constexpr IccEngineKind kIccEnginePluginFull = 7;

// Data formats.
inline constexpr int16_t kIccTrafo8Bit = 0;
inline constexpr int16_t kIccTrafo16Bit = 1;

// Black preservation: mode 1 keeps the black inside the own precalculated
// engine; any other mode restores it after the conversion. The threshold is
// a percentage of K.
inline constexpr int16_t kIccBlackInsideEngine = 1;
struct IccBlackPreservation {
    int32_t enabled;
    int16_t mode;
    double threshold;
};

struct IccTrafoEngine;

struct IccTrafo {
    IccEngineKind kind;
    int16_t dataFormat;
    ColorDataType sourceSpace;
    ColorDataType destSpace;
    int16_t sourceChannels;
    int16_t destChannels;
    IccBlackPreservation black;
    IccTrafoEngine* engine;  // the precalculated table, the match, or the outside engine's state
};

// Builds a transform of count profiles. intents is null or one entry per
// profile (0xFFFF: none); quality 0 or 1 picks the table's grid. 20003 for
// a null output, an unknown kind, or a plug-in transform of 0 or more than
// 3 profiles; else the engine's status, nothing handed out.
StatusCode IccNewTrafo(IccEngineKind kind, ColorDataType sourceOverride, ColorDataType destOverride, int16_t count,
                       const FileSpec* files, const uint16_t* intents, int16_t quality, int16_t dataFormat,
                       const IccBlackPreservation* black, IccTrafo** outTrafo);
// Releases the engine and the handle; 20003 for null.
StatusCode IccFreeTrafo(IccTrafo* trafo);
// count channel-interleaved pixels; each occupies its channels and the extra
// samples, which are skipped and never written. source and destination may
// be one buffer. The progress callback is used by kind 1 only.
StatusCode IccApplyTrafo(IccTrafo* trafo, int32_t count, const void* source, void* destination, int32_t sourceExtra,
                         int32_t destExtra, LutProgress progress);
// The per-kind conversion without the front end's features.
StatusCode IccApplyTrafoCore(IccTrafo* trafo, int32_t count, const void* source, void* destination,
                             int32_t sourceExtra, int32_t destExtra, LutProgress progress);
ColorDataType IccGetTrafoSourceSpace(const IccTrafo* trafo);
ColorDataType IccGetTrafoDestSpace(const IccTrafo* trafo);
// Complements count samples of one byte (format 0) or one word (format 1).
void IccInvertSamples(int16_t dataFormat, void* buffer, int32_t count);

// The plug-in module: loaded from the program folder, then from "Modules",
// and bound by its seven entry points. The module stays loaded while a
// transform holds it: every successful load is matched by one release.
// 21524 when an entry point is missing.
StatusCode IccLoadPluginCmm(PluginHandle* outModule);
// The same from one path (a relative path below the program folder).
StatusCode IccLoadPluginCmmFrom(const char* path, PluginHandle* outModule);
void IccReleasePluginCmm();
