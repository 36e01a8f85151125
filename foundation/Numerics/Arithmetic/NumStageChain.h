// A chain of vector-to-vector stages run one after another as one pipeline.
// Each stage's output dimension must equal the next stage's input dimension;
// dimensions are 1 to 32. Stages are memory blocks (Memory.h).
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstdint>

inline constexpr int kNumStageMaxDim = 32;
// Flag bit 0: the chain owns the user data and frees it (MemDispose) with the stage.
inline constexpr uint32_t kNumStageOwnsUserData = 1u;

using NumStageCallback = StatusCode (*)(const double* input, double* output, void* userData);

struct NumStage {
    int16_t inputDim;
    int16_t outputDim;
    NumStageCallback callback;
    void* userData;
    uint32_t flags;
    NumStage* next;
};

// 21002 when the stage cannot be allocated, 20103 for a dimension outside 1..32.
StatusCode NumStageCreate(NumStage** stage, int inputDim, int outputDim, NumStageCallback callback,
                          void* userData, uint32_t flags);
// Appends stage after the last stage of *chain (an empty chain takes it as its
// first). 20003 for a null chain pointer; 0 and no change for a null stage;
// 20103 and no change when the dimensions do not fit.
StatusCode NumChainAppend(NumStage** chain, NumStage* stage);
// Creates and appends a stage. On failure the chain is unchanged and user data
// handed over with kNumStageOwnsUserData has been freed.
StatusCode NumChainAddStage(NumStage** chain, int inputDim, int outputDim, NumStageCallback callback,
                            void* userData, uint32_t flags);
// Frees every stage from first on, with the user data the chain owns.
void NumChainFree(NumStage* first);
// 0 for an empty chain.
int NumChainInputDim(const NumStage* first);
int NumChainOutputDim(const NumStage* first);
// Runs input (n values) through every stage into output (the last stage's
// output dimension). An empty chain copies the input. 20101 when n is not the
// first stage's input dimension, 20103 for a stage without callback, else the
// first failing callback's status.
StatusCode NumChainRun(int n, const double* input, double* output, const NumStage* first);
