// Stage chains: building, freeing and running. Running ping-pongs between two
// work vectors of the largest dimension a stage may have.
#include "foundation/Numerics/Arithmetic/NumStageChain.h"

#include "foundation/System/Memory.h"
#include "foundation/Numerics/Matrices/NumVector.h"

namespace {

bool DimensionInRange(int dim)
{
    // The upper bound matches the work vectors in NumChainRun and also keeps the narrowing to
    // int16_t in NumStageCreate lossless.
    return dim >= 1 && dim <= kNumStageMaxDim;
}

// The argument must not be null, since its next field is read at once; NumChainAppend handles the
// empty chain before calling this.
NumStage* LastStage(NumStage* first)
{
    while (first->next != nullptr) first = first->next;
    return first;
}

void FreeStage(NumStage* stage)
{
    // The user data goes first because its pointer and the ownership flag live in the stage block
    // itself.
    if ((stage->flags & kNumStageOwnsUserData) != 0) MemDispose(stage->userData);
    MemDispose(stage);
}

}  // namespace

StatusCode NumStageCreate(NumStage** stage, int inputDim, int outputDim, NumStageCallback callback,
                          void* userData, uint32_t flags)
{
    if (stage == nullptr) return kStatusIllegalArgument;
    *stage = nullptr;
    if (!DimensionInRange(inputDim) || !DimensionInRange(outputDim)) return kStatusMathIllegalArgument;
    auto* created = static_cast<NumStage*>(MemAllocFixed(sizeof(NumStage)));
    if (created == nullptr) return kStatusOutOfMemory;
    created->inputDim = static_cast<int16_t>(inputDim);
    created->outputDim = static_cast<int16_t>(outputDim);
    created->callback = callback;
    created->userData = userData;
    created->flags = flags;
    created->next = nullptr;
    *stage = created;
    return kStatusOk;
}

StatusCode NumChainAppend(NumStage** chain, NumStage* stage)
{
    if (chain == nullptr) return kStatusIllegalArgument;
    if (stage == nullptr) return kStatusOk;
    if (*chain == nullptr) {
        *chain = stage;
        return kStatusOk;
    }
    NumStage* last = LastStage(*chain);
    if (last->outputDim != stage->inputDim) return kStatusMathIllegalArgument;
    // Only the joint between the two chains is checked. A stage that already has followers brings
    // them along, because its own next pointer is left as it is.
    last->next = stage;
    return kStatusOk;
}

StatusCode NumChainAddStage(NumStage** chain, int inputDim, int outputDim, NumStageCallback callback,
                            void* userData, uint32_t flags)
{
    NumStage* stage = nullptr;
    StatusCode status = NumStageCreate(&stage, inputDim, outputDim, callback, userData, flags);
    if (status != kStatusOk) {
        // The caller handed the data over; a stage that never came to be frees it too.
        if ((flags & kNumStageOwnsUserData) != 0) MemDispose(userData);
        return status;
    }
    status = NumChainAppend(chain, stage);
    // The append did not link the stage, so it is still a chain of one; freeing it here also
    // releases user data it owns, as the creation failure above does.
    if (status != kStatusOk) NumChainFree(stage);
    return status;
}

void NumChainFree(NumStage* first)
{
    while (first != nullptr) {
        // The link must be read before the stage is freed, as it is part of the freed block.
        NumStage* next = first->next;
        FreeStage(first);
        first = next;
    }
}

int NumChainInputDim(const NumStage* first)
{
    return first != nullptr ? first->inputDim : 0;
}

int NumChainOutputDim(const NumStage* first)
{
    if (first == nullptr) return 0;
    while (first->next != nullptr) first = first->next;
    return first->outputDim;
}

StatusCode NumChainRun(int n, const double* input, double* output, const NumStage* first)
{
    if (first == nullptr) {
        NumVecCopy(n, input, output);
        return kStatusOk;
    }
    if (n != first->inputDim) return kStatusMathError;
    double buffers[2][kNumStageMaxDim] = {};
    double* current = buffers[0];
    double* other = buffers[1];
    NumVecCopy(n, input, current);
    const NumStage* last = first;
    for (const NumStage* stage = first; stage != nullptr; stage = stage->next) {
        // A stage record filled in by hand could claim more than the buffers hold.
        if (stage->callback == nullptr || !DimensionInRange(stage->inputDim) ||
            !DimensionInRange(stage->outputDim))
            return kStatusMathIllegalArgument;
        // A callback reads one buffer and writes the other, so its input stays intact while it
        // runs. Values it leaves unwritten keep whatever an earlier stage, or the initial zeroing,
        // put there.
        const StatusCode status = stage->callback(current, other, stage->userData);
        // The caller's output is still untouched at this point, since it is written only after the
        // last stage succeeds.
        if (status != kStatusOk) return status;
        // After the exchange current holds the newest result. With two stages the data goes from
        // buffer 0 to buffer 1 and back to buffer 0, which is then copied out.
        double* swap = current;
        current = other;
        other = swap;
        last = stage;
    }
    NumVecCopy(last->outputDim, current, output);
    return kStatusOk;
}
