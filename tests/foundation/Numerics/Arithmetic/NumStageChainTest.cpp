// Stage chains: dimension checks when building, ownership of user data when a
// stage is rejected, and running through stages with their failures.
#include "foundation/System/Memory.h"
#include "foundation/Numerics/Arithmetic/NumStageChain.h"

#include <gtest/gtest.h>

namespace {

// Appends the sum of the three inputs to them (3 -> 4).
StatusCode AppendSum(const double* in, double* out, void*)
{
    for (int i = 0; i < 3; ++i) out[i] = in[i];
    out[3] = in[0] + in[1] + in[2];
    return kStatusOk;
}

// Scales the first two of four values by the factor in user data (4 -> 2).
StatusCode ScaleTwo(const double* in, double* out, void* user)
{
    const double factor = *static_cast<double*>(user);
    out[0] = in[0] * factor;
    out[1] = in[3] * factor;
    return kStatusOk;
}

int g_calls = 0;
StatusCode CountAndFail(const double*, double*, void*)
{
    ++g_calls;
    return kStatusMathSingular;
}
StatusCode CountAndCopy(const double* in, double* out, void*)
{
    ++g_calls;
    out[0] = in[0];
    return kStatusOk;
}

// Adds one to each of 32 values.
StatusCode AddOne32(const double* in, double* out, void*)
{
    for (int i = 0; i < 32; ++i) out[i] = in[i] + 1.0;
    return kStatusOk;
}

struct ChainGuard {
    NumStage* first = nullptr;
    ~ChainGuard() { NumChainFree(first); }
};

}  // namespace

TEST(NumStageChain, RunsStagesInOrderWithOwnedUserData)
{
    ChainGuard chain;
    auto* factor = static_cast<double*>(MemAllocFixed(sizeof(double)));
    *factor = 2.0;
    ASSERT_EQ(NumChainAddStage(&chain.first, 3, 4, AppendSum, nullptr, 0), kStatusOk);
    ASSERT_EQ(NumChainAddStage(&chain.first, 4, 2, ScaleTwo, factor, kNumStageOwnsUserData), kStatusOk);
    EXPECT_EQ(NumChainInputDim(chain.first), 3);
    EXPECT_EQ(NumChainOutputDim(chain.first), 2);

    const double in[3] = {1, 2, 4};
    double out[3] = {0, 0, -9};
    ASSERT_EQ(NumChainRun(3, in, out, chain.first), kStatusOk);
    EXPECT_EQ(out[0], 2.0);
    EXPECT_EQ(out[1], 14.0);
    EXPECT_EQ(out[2], -9.0);  // only the last stage's dimension is written
}

TEST(NumStageChain, MismatchedStageIsRejectedAndItsOwnedDataFreed)
{
    ChainGuard chain;
    ASSERT_EQ(NumChainAddStage(&chain.first, 3, 4, AppendSum, nullptr, 0), kStatusOk);

    NumStage* loose = nullptr;
    ASSERT_EQ(NumStageCreate(&loose, 3, 3, AppendSum, nullptr, 0), kStatusOk);
    EXPECT_EQ(NumChainAppend(&chain.first, loose), kStatusMathIllegalArgument);
    EXPECT_EQ(chain.first->next, nullptr);
    NumChainFree(loose);

    // The rejected stage frees the owned block (a leak shows under ASan/valgrind).
    void* owned = MemAllocFixed(64);
    EXPECT_EQ(NumChainAddStage(&chain.first, 3, 1, AppendSum, owned, kNumStageOwnsUserData),
              kStatusMathIllegalArgument);
    EXPECT_EQ(chain.first->next, nullptr);
    EXPECT_EQ(NumChainOutputDim(chain.first), 4);

    // So does a stage that cannot be made because of its dimensions.
    EXPECT_EQ(NumChainAddStage(&chain.first, 4, 33, AppendSum, MemAllocFixed(8), kNumStageOwnsUserData),
              kStatusMathIllegalArgument);
    EXPECT_EQ(NumChainAddStage(&chain.first, 4, 0, AppendSum, nullptr, 0), kStatusMathIllegalArgument);
    EXPECT_EQ(chain.first->next, nullptr);
}

TEST(NumStageChain, AppendArgumentsAndEmptyChains)
{
    NumStage* stage = nullptr;
    ASSERT_EQ(NumStageCreate(&stage, 2, 2, AppendSum, nullptr, 0), kStatusOk);
    EXPECT_EQ(NumChainAppend(nullptr, stage), kStatusIllegalArgument);
    NumStage* empty = nullptr;
    EXPECT_EQ(NumChainAppend(&empty, nullptr), kStatusOk);
    EXPECT_EQ(empty, nullptr);
    EXPECT_EQ(NumChainInputDim(empty), 0);
    EXPECT_EQ(NumChainOutputDim(empty), 0);

    const double in[4] = {1, 2, 3, 4};
    double out[4] = {};
    EXPECT_EQ(NumChainRun(4, in, out, empty), kStatusOk);
    EXPECT_EQ(out[3], 4.0);

    EXPECT_EQ(NumChainAppend(&empty, stage), kStatusOk);
    EXPECT_EQ(empty, stage);
    NumChainFree(empty);
}

TEST(NumStageChain, RunFailures)
{
    ChainGuard chain;
    ASSERT_EQ(NumChainAddStage(&chain.first, 1, 1, CountAndCopy, nullptr, 0), kStatusOk);
    ASSERT_EQ(NumChainAddStage(&chain.first, 1, 1, CountAndFail, nullptr, 0), kStatusOk);
    ASSERT_EQ(NumChainAddStage(&chain.first, 1, 1, CountAndCopy, nullptr, 0), kStatusOk);
    const double in[2] = {5, 6};
    double out[2] = {};
    g_calls = 0;
    EXPECT_EQ(NumChainRun(2, in, out, chain.first), kStatusMathError);  // n is not 1
    EXPECT_EQ(g_calls, 0);
    EXPECT_EQ(NumChainRun(1, in, out, chain.first), kStatusMathSingular);
    EXPECT_EQ(g_calls, 2);  // the stage after the failing one never runs

    ChainGuard blind;
    ASSERT_EQ(NumChainAddStage(&blind.first, 1, 1, nullptr, nullptr, 0), kStatusOk);
    EXPECT_EQ(NumChainRun(1, in, out, blind.first), kStatusMathIllegalArgument);
}

TEST(NumStageChain, FullWidthStagesAlternateBuffers)
{
    ChainGuard chain;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(NumChainAddStage(&chain.first, 32, 32, AddOne32, nullptr, 0), kStatusOk);
    double in[32];
    double out[32];
    for (int i = 0; i < 32; ++i) in[i] = i;
    ASSERT_EQ(NumChainRun(32, in, out, chain.first), kStatusOk);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(out[i], i + 3.0);
}
