// The engine's fast transform: an n-dimensional grid of 16-bit colours with
// optional one-dimensional input tables before it and output tables after
// it, filled once by evaluator functions and applied to pixel rows by
// integer simplex interpolation, in an 8-bit and a 16-bit variant.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstdint>

inline constexpr int kLutMaxChannels = 16;  // inputs, and outputs
inline constexpr int kLutMaxGridPoints = 65;

// The parameter block of the profile-table engine; a non-zero first field
// asks that engine to fill the grid from the two profiles named here.
struct IccPrecalcParams {
    uint32_t useTableEngine;          // also the optimiser's optimise switch
    char sourceProfile[1024];         // paths, NUL-terminated
    char destinationProfile[1024];
    int16_t intent;                   // 0..4
    int32_t kPassLevel;               // 0 K ramp and K axis, 1 K axis, 2 neither, 3 no optimised builder
    uint32_t axisPassLevel;           // 0 balance and dark end, 2 neither, else balance
    uint32_t cornerAnchoringOff;      // 0: anchor corners within cornerRadius
    int16_t cornerRadius;             // grid steps
    double chromaGainStrength;
    uint32_t separationMethod;        // 0 none, 1, 2; 3 is refused
    double blackStart;                // percent
    double maxBlack;                  // percent
    double totalInkLimit;             // percent
};

struct Lut {
    uint32_t inEntries;   // 256 (8-bit variant) or 65536
    uint32_t outEntries;  // 65536
    uint32_t gridPoints;  // 3, 5, 9, 17, 33 or 65
    uint32_t entrySize;   // 1 or 2
    uint32_t inputs;      // 1..16
    uint32_t outputs;
    uint16_t* inputTables;   // inputs x inEntries
    uint8_t* outputTables;   // outputs x 65536 entries of entrySize bytes
    uint16_t* grid;          // outputs x gridPoints^inputs, last input fastest
    int16_t shift;
    uint16_t mask;
    uint32_t inputTablesSet;
    uint32_t outputTablesSet;
    int32_t offsets[kLutMaxChannels][kLutMaxGridPoints];  // grid entry offset of index j along input i
    // The entry where output o's table starts: an output whose table equals
    // an earlier one's reads that one, so that equal curves share cache.
    uint32_t outputTableStart[kLutMaxChannels];
};

struct LutInfo {
    uint32_t inEntries, outEntries;  // 65536 does not fit 16 bits
    uint16_t gridPoints, entrySize, mask, shift;
    uint32_t inputTablesSet, outputTablesSet;
    uint16_t inputs, outputs;
    const uint16_t* inputTables;
    const uint8_t* outputTables;
    const uint16_t* grid;
    int32_t offsets[kLutMaxChannels][kLutMaxGridPoints];
};

// Table evaluators get input and output samples, the user data and the
// bytes per input and output sample; the grid evaluator always 2 bytes.
using LutTableEvaluator = StatusCode (*)(const void* in, void* out, void* userData, int inBytes, int outBytes);
using LutGridEvaluator = StatusCode (*)(const void* in, void* out, void* userData, int bytesPerSample);
// A grid evaluator for count colours at once, each kLutMaxChannels words
// after the one before, in and out.
using LutGridRunEvaluator = StatusCode (*)(const uint16_t* in, uint16_t* out, int count, void* userData);
// A table evaluator for count values at once: value first + k in every
// channel, as a sample of inBytes; the results, kLutMaxChannels samples of
// outBytes for each value, one value after another. Samples it does not
// write keep what they held.
using LutTableRunEvaluator = StatusCode (*)(uint32_t first, int count, int inBytes, int outBytes, void* out,
                                            void* userData);
// Called with (pixel index, pixel count) every 1024 pixels.
using LutProgress = StatusCode (*)(int32_t index, int32_t count);

// 20003, nothing allocated, for other grid points, 0 or more than 16 inputs
// or outputs, an entry size other than 1 or 2, or a size that overflows;
// 21002 when memory is short.
StatusCode LutNew(uint32_t inputs, uint32_t outputs, uint32_t entrySize, uint32_t gridPoints, Lut** out);
StatusCode LutFree(Lut* lut);
StatusCode LutGetInfo(const Lut* lut, LutInfo* info);
// Input tables, grid, output tables in that order; absent evaluators leave
// their tables unset. A block asking for the table engine has it fill the
// grid, and its status is returned.
StatusCode LutFill(Lut* lut, const IccPrecalcParams* params, LutTableEvaluator inputEvaluator,
                   LutGridEvaluator gridEvaluator, LutTableEvaluator outputEvaluator, void* userData);
// LutFill without the table engine, by evaluators of many values at once,
// with the same tables.
StatusCode LutFillByRuns(Lut* lut, LutTableRunEvaluator inputEvaluator, LutGridRunEvaluator gridEvaluator,
                         LutTableRunEvaluator outputEvaluator, void* userData);
StatusCode LutFillFromCallbacks(Lut* lut, LutTableEvaluator inputEvaluator, LutGridEvaluator gridEvaluator,
                                LutTableEvaluator outputEvaluator, void* userData);
// count pixels of inputs + srcExtra samples to outputs + dstExtra samples of
// entrySize bytes; extra samples are skipped. Returns the progress
// function's last status, 2001 for a null table.
StatusCode LutApply(const Lut* lut, int32_t count, const void* src, void* dst, int32_t srcExtra, int32_t dstExtra,
                    LutProgress progress);
