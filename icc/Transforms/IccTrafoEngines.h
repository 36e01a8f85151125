// The engines behind the transform front end, as the front end sees them.
// Only the front end's own files use this header.
#pragma once
#include "icc/Engine/IccMatch.h"
#include "icc/Engine/IccPrecalc.h"
#include "icc/Transforms/IccTrafo.h"

struct IccSystemEngine;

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
// added by link; sets the trafo's spaces.
StatusCode IccNewPluginEngine(IccTrafo* trafo, int16_t count, const FileSpec* files, const uint16_t* intents);
StatusCode IccApplyPluginEngine(IccTrafo* trafo, int32_t count, const void* source, void* destination,
                                int32_t sourceExtra, int32_t destExtra);
void IccFreePluginEngine(IccTrafoEngine* engine);
