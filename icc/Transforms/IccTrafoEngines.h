// The engines behind the transform front end, as the front end sees them.
// Only the front end's own files use this header.
#pragma once
#include "icc/Engine/IccMatch.h"
#include "icc/Engine/IccPrecalc.h"
#include "icc/Transforms/IccTrafo.h"

struct IccSystemEngine;

// Whether an outside engine links the last of count profiles once more, from
// its device side to its connection space. The caller asked for a connection
// space (XYZ or Lab) where the chain as linked ends in device values: a soft
// proof without a destination profile ends in the proofing profile's device
// values, and is shown in that profile's connection space, as the own engine
// goes on to it in that case. A profile alone already ends in its connection
// space.
inline bool IccGoesOnToConnectionSpace(ColorDataType asked, ColorDataType reached, int16_t count)
{
    const auto connection = [](ColorDataType space) { return space == kColorXYZ || space == kColorLab; };
    return count >= 2 && connection(asked) && !connection(reached);
}

struct IccTrafoEngine {
    IccPrecalc* precalc = nullptr;         // kind 1
    IccMatch* match = nullptr;             // kind 4
    IccSystemEngine* system = nullptr;     // kind 3
    void* pluginInstance = nullptr;        // kinds 6 and 7; holds one reference to the module
};

// Kind 3 over LittleCMS: sets the trafo's spaces.
StatusCode IccNewSystemEngine(IccTrafo* trafo, ColorDataType sourceOverride, ColorDataType destOverride,
                              int16_t count, const FileSpec* files, const uint16_t* intents);
StatusCode IccApplySystemEngine(IccTrafo* trafo, int32_t count, const void* source, void* destination,
                                int32_t sourceExtra, int32_t destExtra);
void IccFreeSystemEngine(IccSystemEngine* engine);
// The intent every profile of a kind-3 transform gets from an intent list.
uint16_t IccSystemEngineIntent(int16_t count, const uint16_t* intents);

// Kinds 6 and 7: a new instance of the plug-in module with the profiles
// added by link; sets the trafo's spaces. The module answers for its own
// spaces; the destination override only asks for the last profile once more
// (IccGoesOnToConnectionSpace).
StatusCode IccNewPluginEngine(IccTrafo* trafo, ColorDataType destOverride, int16_t count, const FileSpec* files,
                              const uint16_t* intents);
StatusCode IccApplyPluginEngine(IccTrafo* trafo, int32_t count, const void* source, void* destination,
                                int32_t sourceExtra, int32_t destExtra);
void IccFreePluginEngine(IccTrafoEngine* engine);
