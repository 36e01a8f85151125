// Sorting through callbacks: results, the exact swap sequence that decides
// where equal keys land, and a callback that sorts something else meanwhile.
#include "foundation/Numerics/Arithmetic/NumSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// The sort sees only positions; the data lives here. The tags travel with the keys to tell equal
// keys apart, and swaps logs each exchange in order, including a position with itself.
struct Tagged {
    std::vector<int> keys;
    std::string tags;
    std::vector<std::pair<int, int>> swaps;
};

int16_t CompareKeys(int i, int j, void* data, void*)
{
    auto* t = static_cast<Tagged*>(data);
    int a = t->keys[static_cast<size_t>(i)], b = t->keys[static_cast<size_t>(j)];
    return static_cast<int16_t>(a < b ? -1 : (a > b ? 1 : 0));
}

// Keys and tags must move together, or the tags would no longer show where each key came from.
void SwapKeys(int i, int j, void* data, void*)
{
    auto* t = static_cast<Tagged*>(data);
    std::swap(t->keys[static_cast<size_t>(i)], t->keys[static_cast<size_t>(j)]);
    std::swap(t->tags[static_cast<size_t>(i)], t->tags[static_cast<size_t>(j)]);
    t->swaps.emplace_back(i, j);
}

// A comparison that sorts a second, unrelated list on its first call.
struct Nested {
    // The list the running sort works on; the comparison sorts inner in the middle of that.
    Tagged outer;
    Tagged inner;
    bool innerSorted = false;
};

int16_t CompareAndSortInner(int i, int j, void* data, void* user)
{
    // The whole Nested comes through the user pointer, while data still points to the outer list
    // alone.
    auto* n = static_cast<Nested*>(user);
    if (!n->innerSorted) {
        n->innerSorted = true;
        NumSortQuick(0, static_cast<int>(n->inner.keys.size()) - 1, CompareKeys, SwapKeys, &n->inner, nullptr);
    }
    return CompareKeys(i, j, data, nullptr);
}

}  // namespace

// After 0<->3 the keys are 0 0 1 1 with tags "dbca"; the last swap exchanges the two equal 1s and
// gives "dbac". The sort is not stable, and this pins down its exact order.
TEST(NumSort, QuickSortSwapSequenceDecidesEqualKeys)
{
    // Traced by hand: pivot 1 (key 0b); swap 0<->3, the pivot meets itself at
    // 1, then 2..3 swaps once more.
    Tagged t{{1, 0, 1, 0}, "abcd", {}};
    NumSortQuick(0, 3, CompareKeys, SwapKeys, &t, nullptr);
    EXPECT_EQ(t.tags, "dbac");
    std::vector<std::pair<int, int>> expected{{0, 3}, {1, 1}, {2, 3}};
    EXPECT_EQ(t.swaps, expected);
}

TEST(NumSort, QuickAndBubbleSortRandomKeys)
{
    std::mt19937 rng(7);
    // Keys run from 0 to 19, so the longer lists are full of duplicates. The fixed seed gives the
    // same lists on each run.
    for (int n : {1, 2, 3, 10, 100, 1000}) {
        Tagged t;
        for (int i = 0; i < n; ++i) {
            t.keys.push_back(static_cast<int>(rng() % 20));
            t.tags.push_back(static_cast<char>('A' + i % 26));
        }
        std::vector<int> sorted = t.keys;
        std::sort(sorted.begin(), sorted.end());
        // Copied before the quick sort runs, so both sorts start from the same unsorted list.
        Tagged bubble = t;
        NumSortQuick(0, n - 1, CompareKeys, SwapKeys, &t, nullptr);
        EXPECT_EQ(t.keys, sorted) << n;
        // Bubble sort takes quadratic time, so the longest list is left out.
        if (n <= 100) {
            NumSortBubble(0, n - 1, CompareKeys, SwapKeys, &bubble, nullptr);
            EXPECT_EQ(bubble.keys, sorted) << n;
        }
    }
}

TEST(NumSort, BubbleSortKeepsEqualKeysInOrderAndSortsOnlyTheRange)
{
    // Both bounds are included. The 9 in front and the 0 at the end are out of order on purpose: a
    // sort that strayed outside 1..4 would move them.
    Tagged t{{9, 2, 1, 2, 1, 0}, "xabcde", {}};
    NumSortBubble(1, 4, CompareKeys, SwapKeys, &t, nullptr);
    EXPECT_EQ(t.tags, "xbdace");
    Tagged q{{9, 2, 1, 2, 1, 0}, "xabcde", {}};
    NumSortQuick(1, 4, CompareKeys, SwapKeys, &q, nullptr);
    // Only the keys are compared here, because quick sort may reorder equal ones.
    EXPECT_EQ(q.keys, (std::vector<int>{9, 1, 1, 2, 2, 0}));
    size_t swapsSoFar = q.swaps.size();
    NumSortQuick(3, 3, CompareKeys, SwapKeys, &q, nullptr);  // one position
    NumSortQuick(4, 2, CompareKeys, SwapKeys, &q, nullptr);  // empty range
    EXPECT_EQ(q.swaps.size(), swapsSoFar);
}

TEST(NumSort, ACallbackMaySortAnotherListMeanwhile)
{
    Nested n;
    n.outer = Tagged{{5, 3, 8, 1, 9, 2, 7}, "abcdefg", {}};
    n.inner = Tagged{{4, 2, 3, 1}, "wxyz", {}};
    // A copy sorted without interruption serves as the yardstick. If the sort kept its callbacks
    // or data in shared variables, the inner call would overwrite them, and the outer tags or
    // swaps would differ from this run.
    Tagged alone = n.outer;
    NumSortQuick(0, 6, CompareAndSortInner, SwapKeys, &n.outer, &n);
    NumSortQuick(0, 6, CompareKeys, SwapKeys, &alone, nullptr);
    EXPECT_TRUE(n.innerSorted);
    EXPECT_EQ(n.inner.keys, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(n.outer.tags, alone.tags);
    EXPECT_EQ(n.outer.swaps, alone.swaps);
}
