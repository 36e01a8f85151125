// Precalculated transforms: an engine chain sampled once into a lookup
// table, whole or in curve-split mode (input tables, grid, output tables),
// and then applied to pixel rows with the table's integer kernels.
#pragma once
#include "icc/Engine/IccMatch.h"
#include "icc/Engine/Lut.h"

struct IccPrecalc {
    Lut* lut;
    ColorDataType sourceSpace;
    ColorDataType destSpace;
    IccPrecalcParams params;
};

// Flag fields: 0 (bits 0-2) and 1 (bits 7-9) store value + 1; 2 (bit 3) is
// 1 for 16-bit tables and samples; 3 (bits 4-6) is the quality code (0 is
// taken as 7); 4 (bits 10-11). Other field numbers leave the word unchanged.
uint32_t IccSetPrecalcFlag(uint32_t flags, int field, uint32_t value);
// Grid points per input for a quality code and the source space's channels.
uint32_t IccGridPointsForQuality(uint32_t code, ColorDataType sourceSpace);
// A precalculated transform of a linked match, which stays the caller's.
StatusCode IccNewPrecalc(IccMatch* match, uint32_t flags, IccPrecalc** out);
StatusCode IccNewPrecalcWithParams(IccMatch* match, uint32_t flags, const IccPrecalcParams* params,
                                   IccPrecalc** out);
// Links the files into a temporary match and precalculates it.
StatusCode IccNewPrecalcFromProfiles(ColorDataType sourceOverride, ColorDataType destOverride, int count,
                                     const FileSpec* fileSpecs, const uint16_t* intents, uint32_t flags,
                                     IccStageCallback stageCallback, void* userData, int16_t curveSplitValue,
                                     const IccPrecalcParams* params, IccPrecalc** out);
// LutApply on the table; 2001 for a null transform.
StatusCode IccApplyPrecalc(const IccPrecalc* precalc, int32_t count, const void* src, void* dst, int32_t srcExtra,
                           int32_t dstExtra, void* reserved, LutProgress progress);
// 0x7FFFFFFF for null.
ColorDataType IccGetPrecalcSourceSpace(const IccPrecalc* precalc);
ColorDataType IccGetPrecalcDestSpace(const IccPrecalc* precalc);
StatusCode IccFreePrecalc(IccPrecalc* precalc);
