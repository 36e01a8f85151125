// The shared-buffer matrix family: sharing, borrowing, resizing rules, the
// last-error word, and the index sort.
#include "foundation/Numerics/Matrices/KelMatrix.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(NumKelMatrix, SharersSeeEachOthersWritesAndTheBufferOutlivesThem)
{
    // Final, so that deleting it through its own type is plainly right.
    struct OwnedMatrix final : kelMatrixG<double> {
        using kelMatrixG<double>::kelMatrixG;
    };
    // Held on the heap so that it can be destroyed while second still uses the buffer.
    auto first = std::make_unique<OwnedMatrix>(2, 3);
    ASSERT_EQ(kelMatrixLastError, 0);
    ASSERT_NE(first->counter, nullptr);
    kelMatrixG<double> second(*first);
    // For an owned buffer the counter is positive and equals the number of matrices sharing it.
    EXPECT_EQ(*first->counter, 2);
    EXPECT_EQ(second.elements, first->elements);
    first->Fill(2.5);
    EXPECT_EQ(second.At(1, 2), 2.5);
    first.reset();
    EXPECT_EQ(*second.counter, 1);
    // Flat index 5 is element (1, 2) of the 2 x 3 shape: 1 * 3 + 2.
    EXPECT_EQ(second[5], 2.5);

    kelMatrixG<double> third;
    third = second;
    const kelMatrixG<double>& itself = third;
    third = itself; // sharing with itself changes nothing
    // Still second and third. A self-assignment that dropped its own share first would disturb
    // this count.
    EXPECT_EQ(*second.counter, 2);
    third.Release();
    // Release empties this handle and gives up its share; the buffer lives on for second.
    EXPECT_EQ(third.counter, nullptr);
    EXPECT_EQ(third.rows, 0);
    EXPECT_EQ(*second.counter, 1);
}

TEST(NumKelMatrix, BorrowedBuffersAreNeverFreed)
{
    double outside[6] = {1, 2, 3, 4, 5, 6};
    {
        kelMatrixG<double> a;
        ASSERT_EQ(a.AttachBuffer(outside, 2, 3), kStatusOk);
        EXPECT_EQ(a.capacity, 6);
        // A negative counter marks a borrowed buffer. It still counts the sharers, downwards: -1
        // for one, -2 for two.
        EXPECT_EQ(*a.counter, -1);
        kelMatrixG<double> b(a);
        EXPECT_EQ(*a.counter, -2);
        b.Fill(0.5);
        // All magnitudes are now 0.5 and a tie goes to the first index. Before the fill through b
        // the answer would have been 5.
        EXPECT_EQ(a.IndexOfMaxAbs(), 0);
    }
    EXPECT_EQ(outside[5], 0.5);  // still ours, still readable
    kelMatrixG<double> empty;
    // An empty shape succeeds without attaching anything, so there is no counter.
    EXPECT_EQ(empty.AttachBuffer(outside, 0, 3), kStatusOk);
    EXPECT_EQ(empty.counter, nullptr);
}

TEST(NumKelMatrix, ConstructionAndLastErrorWord)
{
    // One zero dimension empties both, so 0 x 5 becomes 0 x 0 and is not an error.
    kelMatrixG<double> zero(0, 5);
    EXPECT_EQ(kelMatrixLastError, 0);
    EXPECT_EQ(zero.counter, nullptr);
    EXPECT_EQ(zero.rows, 0);
    EXPECT_EQ(zero.columns, 0);

    kelMatrixCtG<int> roomy(2, 2, 10);
    EXPECT_EQ(kelMatrixLastError, 0);
    EXPECT_EQ(roomy.capacity, 10);
    EXPECT_EQ(roomy.rows * roomy.columns, 4);

    kelMatrixG<double> huge(1 << 20, 1 << 20);  // more elements than an int counts
    // A constructor cannot return a status, so it reports through this global. Read it directly
    // after construction, because a later matrix can overwrite it, as cramped does below.
    EXPECT_EQ(kelMatrixLastError, kStatusOutOfMemory);
    EXPECT_EQ(huge.counter, nullptr);

    kelMatrixCtG<int> cramped(3, 3, 4);  // shape larger than its buffer
    EXPECT_EQ(kelMatrixLastError, kStatusIllegalArgument);
    EXPECT_EQ(cramped.counter, nullptr);
}

TEST(NumKelMatrix, ResizeKeepsABigEnoughBufferAndProtectsSharedOnes)
{
    kelMatrixG<double> m(3, 4);
    for (int i = 0; i < 12; ++i) m[i] = i;
    double* buffer = m.elements;
    // Ten elements fit into the twelve already there, so the buffer stays and no values are moved.
    ASSERT_EQ(m.Resize(2, 5), kStatusOk);
    EXPECT_EQ(m.elements, buffer);
    EXPECT_EQ(m.At(1, 0), 5.0);  // the same memory read in the new shape

    kelMatrixG<double> sharer(m);
    // Sixteen elements need a new buffer, which would part m from its sharer; the call is refused
    // and the shape stays as it was.
    EXPECT_EQ(m.Resize(4, 4), kStatusNoObject);
    EXPECT_EQ(m.rows, 2);
    EXPECT_EQ(m.ResizeWithCapacity(2, 5, 20), kStatusNoObject);
    EXPECT_EQ(m.ResizeWithCapacity(1, 6, 12), kStatusNoObject);  // same capacity, other shape
    EXPECT_EQ(m.elements, buffer);
    // Leaves m as sole holder, which is what allows the reallocation that follows.
    sharer.Release();

    ASSERT_EQ(m.Resize(4, 4), kStatusOk);
    EXPECT_NE(m.elements, nullptr);
    EXPECT_EQ(m.capacity, 16);
    ASSERT_EQ(m.ResizeWithCapacity(2, 2, 16), kStatusOk);  // same capacity: shape only
    EXPECT_EQ(m.capacity, 16);
    // Unlike Resize, this sets the capacity to exactly the number asked for.
    ASSERT_EQ(m.ResizeWithCapacity(3, 3, 30), kStatusOk);
    EXPECT_EQ(m.capacity, 30);
}

TEST(NumKelMatrix, ResizeWithCapacityRejectsAShapeLargerThanTheBuffer)
{
    kelMatrixG<double> m(2, 2);
    double* buffer = m.elements;
    EXPECT_EQ(m.ResizeWithCapacity(3, 3, 4), kStatusIllegalArgument);
    // One slot short: 25 elements against 24.
    EXPECT_EQ(m.ResizeWithCapacity(5, 5, 24), kStatusIllegalArgument);
    EXPECT_EQ(m.ResizeWithCapacity(1, 1, 0), kStatusIllegalArgument);
    EXPECT_EQ(m.rows, 2);
    EXPECT_EQ(m.capacity, 4);
    EXPECT_EQ(m.elements, buffer);
}

TEST(NumKelMatrix, CopyFromMakesAnIndependentCopy)
{
    kelMatrixG<double> source(2, 2, 6);
    const double values[] = {1, -7, 3, 7};
    ASSERT_EQ(source.SetFromArray(values, 2, 2), kStatusOk);
    kelMatrixG<double> copy;
    ASSERT_EQ(copy.CopyFrom(source), kStatusOk);
    // The copy takes over the source's capacity, spare slots included, not merely its four
    // elements.
    EXPECT_EQ(copy.capacity, 6);
    EXPECT_NE(copy.elements, source.elements);
    source.Fill(0);
    EXPECT_EQ(copy.At(0, 1), -7.0);
    EXPECT_EQ(copy.IndexOfMaxAbs(), 1);  // first of -7 and 7

    kelMatrixG<double> shared(copy);
    kelMatrixG<double> small(1, 1);
    // Refused although one element would easily fit: writing into the shared buffer would change
    // what shared sees.
    EXPECT_EQ(copy.CopyFrom(small), kStatusNoObject);
    // An empty matrix also answers 0, so the result is a usable index only when there are
    // elements.
    EXPECT_EQ(kelMatrixG<double>().IndexOfMaxAbs(), 0);
}

TEST(NumKelMatrix, VectorScaleAndAddScaled)
{
    kelVectorG<double> v(3), w(3), shorter(2);
    const double a[] = {1, 2, 3}, b[] = {10, 20, 30};
    ASSERT_EQ(v.SetFromArray(a, 1, 3), kStatusOk);
    ASSERT_EQ(w.SetFromArray(b, 1, 3), kStatusOk);
    v.Scale(2.0);
    // Gives 2a + 0.5b: 2 + 5 = 7, 4 + 10 = 14 and 6 + 15 = 21.
    v.AddScaled(w, 0.5);
    EXPECT_EQ(v[0], 7.0);
    EXPECT_EQ(v[2], 21.0);
    shorter.Fill(1.0);
    v.AddScaled(shorter, 1.0);  // only the columns both have
    EXPECT_EQ(v[1], 15.0);
    EXPECT_EQ(v[2], 21.0);
}

TEST(NumKelMatrix, SortOrderOfValues)
{
    kelVectorG<double> values(3);
    const double a[] = {3, 1, 2};
    values.SetFromArray(a, 1, 3);
    // Entry k is the position of the k-th smallest value; the values themselves are not returned.
    kelVectorCtG<int> order = kelSortOrder(values);
    ASSERT_EQ(order.columns, 3);
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 2);
    EXPECT_EQ(order[2], 0);

    kelVectorG<double> ties(5);
    const double t[] = {2, 1, 2, 1, 0};
    ties.SetFromArray(t, 1, 5);
    kelVectorCtG<int> tieOrder = kelSortOrder(ties);
    std::vector<int> got(tieOrder.elements, tieOrder.elements + 5);
    // Equal values come in no dependable index order: the ones appear as 3, 1 but the twos as 0,
    // 2. The test pins this exact sequence, so a different sort algorithm may break it.
    EXPECT_EQ(got, (std::vector<int>{4, 3, 1, 0, 2}));
    EXPECT_EQ(kelSortOrder(kelVectorG<double>()).columns, 0);
}
