// Copying data sets: clones are deep (names, attributes, nested sub-sets),
// copying into an existing set reuses its blocks only when they can hold the
// source, patch records and attributes copy separately, and freeing releases
// every nested sub-set (checked under valgrind).
#include <gtest/gtest.h>

#include <cstring>

#include "tests/colordata/DataSetTestSupport.h"
#include "colordata/DataSet/DataSet.h"

namespace {

// A set with names, marks, sample numbers, attributes and both sub-sets,
// each sub-set with a sub-set of its own.
DataSetPtr RichSet()
{
    // Row-major values, three per patch, so patch 2 starts at values[6]. The tests below index the
    // block directly with these numbers.
    DataSetPtr set = MakeSetOf(kColorLab, {{95, 0, 2}, {20, 1, 1}, {50, 60, 40}});
    DataSetSetPatchName(set.get(), 0, "Paper");
    DataSetSetPatchName(set.get(), 1, "Black");
    // Fresh patches have mark i and sample number i + 1, here 2 and 3. Using -1 and 77 instead
    // shows whether a copy carried the record over or merely built a new one.
    DataSetSetPatchMark(set.get(), 2, -1);
    set->patches[2].sampleNumber = 77;
    DataSetSetAttribute(set.get(), "ORIGINATOR", "lab");
    DataSetSetAttribute(set.get(), "FORMAT", "KELO_IS12642");
    // Sub-sets are raw pointers that belong to the outer set once assigned, so no separate free
    // follows. The second level is there to show that cloning and freeing recurse rather than stop
    // at direct children.
    set->emission = DataSetCreate(kColorSpkt, 2, 0);
    set->emission->emission = DataSetCreate(kColorSpkt, 1, 0);
    set->reference = DataSetCreate(kColorLab, 3, 0);
    set->reference->reference = DataSetCreate(kColorLab, 1, 0);
    DataSetSetPatchName(set->emission->emission, 0, "deep");
    // Stored by hand and as the last step, because changing a patch value resets the cached
    // extremes to -1.
    set->extremes[3] = 2;
    return set;
}

// Equal contents alone would not prove a deep copy, so the test pairs value comparisons with
// checks that the name, attribute and sub-set pointers differ.
TEST(DataSetClone, IsADeepCopyWithCapacityEqualToTheCount)
{
    DataSetPtr set = RichSet();
    // Capacity becomes 13 while the count stays 3, so the clone's capacity of 3 shows that spare
    // room is not carried over.
    ASSERT_EQ(DataSetGrow(set.get(), 10), kStatusOk);
    DataSetPtr clone(DataSetClone(set.get()));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->capacity, 3);
    EXPECT_EQ(clone->colorSpace, kColorLab);
    EXPECT_EQ(clone->rowLength, set->rowLength);
    // Three patches of three channels make nine doubles. Only the used part of the block is
    // compared, since the source block is larger.
    EXPECT_EQ(std::memcmp(clone->values, set->values, 9 * sizeof(double)), 0);
    EXPECT_EQ(PatchName(clone.get(), 0), "Paper");
    // A shared name pointer would be freed by both sets.
    EXPECT_NE(clone->patches[0].name, set->patches[0].name);
    EXPECT_EQ(clone->patches[2].mark, -1);
    EXPECT_EQ(clone->patches[2].sampleNumber, 77);
    EXPECT_STREQ(DataSetGetAttribute(clone.get(), "ORIGINATOR", ""), "lab");
    EXPECT_NE(clone->attributes, set->attributes);
    ASSERT_NE(clone->emission, nullptr);
    ASSERT_NE(clone->emission->emission, nullptr);
    EXPECT_NE(clone->emission, set->emission);
    EXPECT_EQ(PatchName(clone->emission->emission, 0), "deep");
    ASSERT_NE(clone->reference, nullptr);
    EXPECT_NE(clone->reference->reference, nullptr);
    EXPECT_EQ(clone->extremes[3], 2);

    // Independent afterwards.
    DataSetSetPatchName(set.get(), 0, "changed");
    EXPECT_EQ(PatchName(clone.get(), 0), "Paper");
    EXPECT_EQ(DataSetClone(nullptr), nullptr);
}

TEST(DataSetCopy, ReplacesALargerDestinationKeepingItsBlocks)
{
    DataSetPtr source = RichSet();
    // Six XYZ patches give room for 18 values. The source needs 9, so the blocks can stay, and at
    // three channels per patch the capacity is still 6.
    DataSetPtr destination = MakeSet(kColorXYZ, 6);
    DataSetSetPatchName(destination.get(), 0, "stale");
    DataSetSetAttribute(destination.get(), "DESCRIPTOR", "kept");
    // This sub-set of four patches must give way to the source's emission set of two, unlike the
    // attributes, where old keys survive beside the new ones.
    destination->emission = DataSetCreate(kColorSpkt, 4, 0);
    destination->headerColor.values[0] = 7;

    ASSERT_EQ(DataSetCopy(source.get(), destination.get()), kStatusOk);
    EXPECT_EQ(destination->colorSpace, kColorLab);
    EXPECT_EQ(DataSetGetCount(destination.get()), 3);
    EXPECT_EQ(destination->capacity, 6);
    EXPECT_EQ(destination->values[6], 50);
    EXPECT_EQ(PatchName(destination.get(), 0), "Paper");
    EXPECT_STREQ(DataSetGetAttribute(destination.get(), "DESCRIPTOR", ""), "kept") << "attributes merge";
    EXPECT_STREQ(DataSetGetAttribute(destination.get(), "ORIGINATOR", ""), "lab");
    ASSERT_NE(destination->emission, nullptr);
    EXPECT_EQ(DataSetGetCount(destination->emission), 2);
    EXPECT_EQ(destination->headerColor.values[0], 7) << "the header colour is not copied";
}

TEST(DataSetCopy, NeverLeavesMoreCapacityThanTheBlocksHold)
{
    // 40 Lab patches leave room for 120 values: three spectra of 36 fit, a
    // fourth would not, so the destination may take no more than three.
    DataSetPtr destination = MakeSet(kColorLab, 40);
    DataSetPtr source = MakeSet(kColorSpkt, 3);
    // The 108 values are their own indexes, so values[107], the last band of the third spectrum,
    // shows that the whole block arrived.
    for (int i = 0; i < 3 * 36; ++i) source->values[i] = i;
    ASSERT_EQ(DataSetCopy(source.get(), destination.get()), kStatusOk);
    EXPECT_EQ(destination->channelCount, 36);
    EXPECT_EQ(destination->capacity, 3);
    EXPECT_EQ(destination->values[107], 107);
    double spectrum[36] = {};
    // Had the capacity stayed at 40, this append would be accepted and would write values 108 to
    // 143 into a block of 120.
    EXPECT_EQ(DataSetAddPatchValues(destination.get(), spectrum), kStatusColorIllegalArgument);
    ASSERT_EQ(DataSetGrow(destination.get(), 1), kStatusOk);
    EXPECT_EQ(DataSetAddPatchValues(destination.get(), spectrum), kStatusOk);
}

TEST(DataSetCopy, ReallocatesASmallerDestination)
{
    DataSetPtr source = RichSet();
    // One CMYK patch holds four values and one record, too little for the source's nine values and
    // three records, so new blocks are needed.
    DataSetPtr destination = MakeSet(kColorCMYK, 1);
    DataSetSetPatchName(destination.get(), 0, "freed with the old block");
    ASSERT_EQ(DataSetCopy(source.get(), destination.get()), kStatusOk);
    EXPECT_EQ(destination->capacity, source->capacity);
    EXPECT_EQ(destination->channelCount, 3);
    EXPECT_EQ(PatchName(destination.get(), 1), "Black");
    // Releasing the destination's contents before reading the source would destroy both here, so
    // this case has to leave the set intact.
    EXPECT_EQ(DataSetCopy(source.get(), source.get()), kStatusOk) << "copying a set onto itself changes nothing";
    EXPECT_EQ(PatchName(source.get(), 1), "Black");
}

TEST(DataSetCopy, ArgumentErrors)
{
    DataSetPtr a = MakeSet(kColorLab, 2);
    DataSetPtr b = MakeSet(kColorLab, 3);
    EXPECT_EQ(DataSetCopy(nullptr, a.get()), kStatusColorIllegalArgument);
    EXPECT_EQ(DataSetCopy(a.get(), nullptr), kStatusColorIllegalArgument);
    // Patch records and the extreme cache are tied to patch indexes, so sets with 2 and 3 patches
    // do not match and the copy is refused.
    EXPECT_EQ(DataSetCopyPatchInfo(a.get(), b.get()), kStatusColorIllegalArgument);
    EXPECT_EQ(DataSetCopyExtremeCache(a.get(), b.get()), kStatusColorIllegalArgument);
    EXPECT_EQ(DataSetCopyAttributes(a.get(), nullptr), kStatusColorIllegalArgument);
    EXPECT_EQ(DataSetCopyAttributes(a.get(), b.get()), kStatusOk) << "no attributes to copy";
    // Copying from a set without attributes does not leave an empty attribute store behind.
    EXPECT_EQ(b->attributes, nullptr);
}

TEST(DataSetCopyPatchInfo, CopiesRecordsButNotValues)
{
    DataSetPtr source = RichSet();
    // The counts must agree at three, but the channel counts may differ: four here against three
    // in the source. That is why values[8], the first channel of patch 2, still reads 3
    // afterwards.
    DataSetPtr destination = MakeSetOf(kColorCMYK, {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}});
    DataSetSetPatchName(destination.get(), 2, "replaced by none");
    // Sub-sets are copied along with the records, so this one of five patches is replaced by the
    // source's three.
    destination->reference = DataSetCreate(kColorLab, 5, 0);
    ASSERT_EQ(DataSetCopyPatchInfo(source.get(), destination.get()), kStatusOk);
    EXPECT_EQ(PatchName(destination.get(), 0), "Paper");
    // The source's third patch has no name, and that absence is copied too instead of leaving the
    // old name in place.
    EXPECT_EQ(destination->patches[2].name, nullptr);
    EXPECT_EQ(destination->patches[2].sampleNumber, 77);
    EXPECT_EQ(destination->values[8], 3);
    EXPECT_EQ(destination->colorSpace, kColorCMYK);
    EXPECT_EQ(DataSetGetCount(destination->reference), 3);
    EXPECT_EQ(destination->extremes[3], 2);
}

TEST(DataSetFree, ReleasesNestedSubsets)
{
    // Run under valgrind: every sub-set, name and attribute must be released.
    DataSetPtr set = RichSet();
    DataSetSetAttribute(set->reference, "KEY", "value");
    DataSetSetPatchName(set->reference->reference, 0, "nested");
    // Frees the set through its smart pointer. No assertion can see a leak, so without a memory
    // checker this test shows little more than that the release does not crash.
    set.reset();
    SUCCEED();
}

}  // namespace
