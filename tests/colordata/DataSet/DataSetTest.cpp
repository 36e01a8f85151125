// The data set record: creation with its default row lengths, the 16-bit
// bounds, patch access by colour and by whole rows, marks, names and
// attributes, and appending, removing and growing with names travelling
// safely (each name freed exactly once).
#include "colordata/DataSet/DataSet.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "tests/colordata/DataSetTestSupport.h"
#include "foundation/System/Memory.h"

namespace {

// The expected lengths are of two kinds: fixed ones for certain patch counts, and otherwise values
// that agree with the whole part of the square root.
TEST(DataSetCreate, ChoosesTheRowLengthFromThePatchCount)
{
    struct Case {
        int32_t patches;
        int16_t rowLength;
    };
    // For 99 patches the root is 9.95, giving 9, and for 100 it is 10. The count 264 would give 16
    // that way but expects 19, and 432 would give 20 but expects 18.
    const Case cases[] = {{70, 10},  {190, 19}, {264, 19}, {288, 22}, {330, 22}, {350, 25}, {420, 21},
                          {432, 18}, {528, 29}, {928, 38}, {100, 10}, {99, 9},   {1, 1},    {0, 0}};
    for (const Case& c : cases) {
        DataSetPtr set = MakeSet(kColorLab, c.patches, 0);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->rowLength, c.rowLength) << c.patches << " patches";
    }
    EXPECT_EQ(MakeSet(kColorLab, 264, 12)->rowLength, 12);
    // A row length that is not positive asks for the default, so -3 gives the same 19 as 0 does. A
    // positive one, like 12 above, is taken as it is.
    EXPECT_EQ(MakeSet(kColorLab, 264, -3)->rowLength, 19);
}

TEST(DataSetCreate, NewSetHasNumberedPatchesWithoutNames)
{
    // Later tests rely on these starting values when they look for changed or reset records.
    DataSetPtr set = MakeSet(kColorCMYK, 5);
    EXPECT_EQ(DataSetCheck(set.get()), kStatusOk);
    EXPECT_EQ(set->channelCount, 4);
    EXPECT_EQ(DataSetGetCount(set.get()), 5);
    EXPECT_EQ(set->capacity, 5);
    EXPECT_EQ(set->sortChannel, -1);
    EXPECT_EQ(set->attributes, nullptr);
    EXPECT_EQ(set->emission, nullptr);
    EXPECT_EQ(set->extraColumnCount, 0);
    for (int32_t i = 0; i < 5; ++i) {
        // Marks count from 0 but sample numbers from 1, so patch 4 has mark 4 and sample number 5.
        EXPECT_EQ(set->patches[i].mark, i);
        EXPECT_EQ(set->patches[i].sampleNumber, i + 1);
        EXPECT_EQ(set->patches[i].name, nullptr);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(set->values[i * 4 + c], 0.0);
    }
    // -1 means not yet determined. 0 could not serve, as it is a valid patch index.
    for (int16_t extreme : set->extremes) EXPECT_EQ(extreme, -1);
    const ColorValue header = DataSetGetHeaderColor(set.get());
    for (double v : header.values) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(header.type, kColorNone);
}

TEST(DataSetCreate, RefusesCountsBeyondSixteenBits)
{
    EXPECT_EQ(MakeSet(kColorLab, kDataSetMaxPatches + 1), nullptr);
    EXPECT_EQ(MakeSet(kColorLab, -1), nullptr);
    // The row length is a 16-bit field too: 40000 exceeds 32767 and would turn negative if it were
    // stored.
    EXPECT_EQ(MakeSet(kColorLab, 10, 40000), nullptr);
    DataSetPtr largest = MakeSet(kColorLab, kDataSetMaxPatches);
    ASSERT_NE(largest, nullptr);
    EXPECT_EQ(DataSetGetCount(largest.get()), kDataSetMaxPatches);
    EXPECT_EQ(largest->patches[kDataSetMaxPatches - 1].mark, kDataSetMaxPatches - 1);
    // A full-size set cannot take even one more patch. The sum has to be checked before it is
    // narrowed to 16 bits, where it would wrap.
    EXPECT_EQ(DataSetGrow(largest.get(), 1), kStatusIllegalArgument);

    DataSetPtr set = MakeSet(kColorLab, 30000);
    // 30000 + 2768 = 32768 is one too many, while 2767 more reaches the limit of 32767 exactly.
    EXPECT_EQ(DataSetGrow(set.get(), 2768), kStatusIllegalArgument);
    EXPECT_EQ(DataSetGrow(set.get(), -1), kStatusIllegalArgument);
    // Both refused calls must leave the capacity as it was.
    EXPECT_EQ(set->capacity, 30000);
    EXPECT_EQ(DataSetGrow(set.get(), 2767), kStatusOk);
    EXPECT_EQ(set->capacity, kDataSetMaxPatches);
}

TEST(DataSetCheck, RecognisesTheRecord)
{
    DataSetPtr set = MakeSet(kColorLab, 1);
    EXPECT_EQ(DataSetCheck(nullptr), kStatusOk);
    // Any code other than the expected one marks memory that is not a current data set record.
    set->typeCode = 8;
    EXPECT_EQ(DataSetCheck(set.get()), kStatusVersionConflict);
    // Restored so that the set is a valid record again when its smart pointer frees it.
    set->typeCode = kDataSetTypeCode;
}

// Two groups: calls that do nothing or return a neutral answer without a set, and calls that
// report an illegal argument. Callers may depend on either, so moving a function to the other
// group changes its contract.
TEST(DataSet, NullSetAnswersQuietlyUnlessASetIsRequired)
{
    double values[36] = {};
    int16_t mark = 0;
    ColorValue colour{};
    EXPECT_EQ(DataSetGetCount(nullptr), 0);
    EXPECT_EQ(DataSetGetRowCount(nullptr), 0);
    EXPECT_EQ(DataSetGetColorSpace(nullptr), kColorNone);
    EXPECT_EQ(DataSetGetValueArray(nullptr), nullptr);
    EXPECT_EQ(DataSetSetColor(nullptr, 0, values), kStatusOk);
    EXPECT_EQ(DataSetGetColor(nullptr, 0, values), kStatusOk);
    EXPECT_EQ(DataSetGetColorValue(nullptr, 0, &colour), kStatusOk);
    EXPECT_EQ(DataSetGetValues(nullptr, 0, values), kStatusOk);
    EXPECT_EQ(DataSetGetPatchMark(nullptr, 0, &mark), kStatusOk);
    EXPECT_EQ(DataSetSetPatchName(nullptr, 0, "x"), kStatusOk);
    EXPECT_EQ(DataSetAddPatch(nullptr, values), kStatusOk);
    EXPECT_EQ(DataSetRemovePatch(nullptr, 0), kStatusOk);
    EXPECT_STREQ(DataSetGetAttribute(nullptr, "KEY", "default"), "default");
    // These need a set.
    EXPECT_EQ(DataSetSetCount(nullptr, 0), kStatusIllegalArgument);
    EXPECT_EQ(DataSetSetRowLength(nullptr, 5), kStatusIllegalArgument);
    EXPECT_EQ(DataSetSetAttribute(nullptr, "KEY", "v"), kStatusIllegalArgument);
    EXPECT_EQ(DataSetGrow(nullptr, 5), kStatusIllegalArgument);
    DataSetFree(nullptr);
}

TEST(DataSet, CountsAndRows)
{
    DataSetPtr set = MakeSet(kColorLab, 10, 4);
    // Rows are rounded up: ten patches in rows of four fill two rows and start a third. Eight
    // patches give exactly two.
    EXPECT_EQ(DataSetGetRowCount(set.get()), 3);
    EXPECT_EQ(DataSetSetCount(set.get(), 8), kStatusOk);
    EXPECT_EQ(DataSetGetRowCount(set.get()), 2);
    // The count can move only within the capacity of ten; adding room is the task of DataSetGrow.
    // Refused values leave the count at 8.
    EXPECT_EQ(DataSetSetCount(set.get(), 11), kStatusIllegalArgument);
    EXPECT_EQ(DataSetSetCount(set.get(), -1), kStatusIllegalArgument);
    EXPECT_EQ(DataSetGetCount(set.get()), 8);
    EXPECT_EQ(DataSetSetRowLength(set.get(), 0), kStatusOk);
    // A row length of 0 is accepted and gives no rows, so the row count must not divide by it.
    EXPECT_EQ(DataSetGetRowCount(set.get()), 0);
}

TEST(DataSet, ColoursNeedTenChannelsAtMostWhileRowsTakeAnyWidth)
{
    DataSetPtr lab = MakeSet(kColorLab, 2);
    // The nines lie beyond the three Lab channels and must be ignored. Patch 1 is the last one, so
    // storing them would run past the end of the value block.
    const double in[10] = {50, 10, -20, 9, 9, 9, 9, 9, 9, 9};
    double out[10];
    EXPECT_EQ(DataSetSetColor(lab.get(), 1, in), kStatusOk);
    EXPECT_EQ(DataSetGetColor(lab.get(), 1, out), kStatusOk);
    EXPECT_EQ(out[0], 50);
    EXPECT_EQ(out[2], -20);
    EXPECT_EQ(out[3], 0) << "channels beyond the colour space read as 0";
    // Patch 1, channel 2 is at 1 * 3 + 2 = 5.
    EXPECT_EQ(lab->values[5], -20);
    EXPECT_EQ(DataSetSetColor(lab.get(), 2, in), kStatusColorIllegalArgument);
    EXPECT_EQ(DataSetGetColor(lab.get(), -1, out), kStatusColorIllegalArgument);

    ColorValue colour{};
    // A deliberately wrong type, to show that a successful read sets the type as well as the
    // values.
    colour.type = kColorRGB;
    EXPECT_EQ(DataSetGetColorValue(lab.get(), 1, &colour), kStatusOk);
    EXPECT_EQ(colour.type, kColorLab);
    EXPECT_EQ(colour.values[1], 10);
    ColorValue untouched{};
    untouched.type = kColorRGB;
    EXPECT_EQ(DataSetGetColorValue(lab.get(), 7, &untouched), kStatusColorIllegalArgument);
    // On failure the caller's colour is left alone, unlike DataSetGetMinMax, which writes its
    // outputs even then.
    EXPECT_EQ(untouched.type, kColorRGB);

    DataSetPtr spectra = MakeSet(kColorSpkt, 2);
    std::array<double, 36> spectrum;
    for (int b = 0; b < 36; ++b) spectrum[b] = 0.01 * b;
    EXPECT_EQ(DataSetSetValues(spectra.get(), 1, spectrum.data()), kStatusOk);
    std::array<double, 36> back{};
    EXPECT_EQ(DataSetGetValues(spectra.get(), 1, back.data()), kStatusOk);
    EXPECT_EQ(back, spectrum);
    // The colour calls work on ten values, so a set with 36 channels is refused rather than cut
    // short. The row calls above transfer the full width, and their caller must supply a buffer
    // for all channels.
    EXPECT_EQ(DataSetGetColor(spectra.get(), 1, out), kStatusMathDimMismatch);
    EXPECT_EQ(DataSetSetColor(spectra.get(), 1, in), kStatusMathDimMismatch);
    EXPECT_EQ(DataSetGetValues(spectra.get(), 2, back.data()), kStatusColorIllegalArgument);
}

TEST(DataSet, MarksNamesAndAttributes)
{
    DataSetPtr set = MakeSet(kColorLab, 3);
    int16_t mark = 0;
    EXPECT_EQ(DataSetSetPatchMark(set.get(), 2, -1), kStatusOk);
    EXPECT_EQ(DataSetGetPatchMark(set.get(), 2, &mark), kStatusOk);
    EXPECT_EQ(mark, -1);
    EXPECT_EQ(DataSetSetPatchMark(set.get(), 3, 0), kStatusColorIllegalArgument);

    char name[] = "Paper";
    EXPECT_EQ(DataSetSetPatchName(set.get(), 0, name), kStatusOk);
    // Changing the caller's buffer would show through if the set had stored the pointer.
    name[0] = 'X';
    EXPECT_EQ(PatchName(set.get(), 0), "Paper") << "the set keeps its own copy";
    EXPECT_EQ(DataSetSetPatchName(set.get(), 0, "Black"), kStatusOk);
    EXPECT_EQ(PatchName(set.get(), 0), "Black");
    // A null name removes the existing one; the record then holds a null pointer, not an empty
    // string.
    EXPECT_EQ(DataSetSetPatchName(set.get(), 0, nullptr), kStatusOk);
    EXPECT_EQ(set->patches[0].name, nullptr);
    EXPECT_EQ(DataSetSetPatchName(set.get(), 5, "x"), kStatusColorIllegalArgument);

    EXPECT_STREQ(DataSetGetAttribute(set.get(), "ORIGINATOR", "none"), "none");
    EXPECT_EQ(DataSetSetAttribute(set.get(), "ORIGINATOR", "lab"), kStatusOk);
    // Setting an existing key replaces its value, so the lookup returns the newer one.
    EXPECT_EQ(DataSetSetAttribute(set.get(), "ORIGINATOR", "press"), kStatusOk);
    EXPECT_STREQ(DataSetGetAttribute(set.get(), "ORIGINATOR", "none"), "press");
    EXPECT_STREQ(DataSetGetAttribute(set.get(), "originator", "none"), "none") << "keys are case-sensitive";
}

TEST(DataSetAddPatch, FillsTheRoomThenFailsUntilTheSetGrows)
{
    DataSetPtr set = MakeSet(kColorLab, 2);
    const double colour[10] = {1, 2, 3};
    // A new set is created full, with count and capacity both 2, so even the first append has no
    // room.
    EXPECT_EQ(DataSetAddPatch(set.get(), colour), kStatusColorIllegalArgument);
    EXPECT_EQ(DataSetGrow(set.get(), 5), kStatusOk);
    // Growing by five gave a capacity of 7, so five appends fit after the two existing patches and
    // the sixth fails again.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(DataSetAddPatch(set.get(), colour), kStatusOk);
    EXPECT_EQ(DataSetAddPatchValues(set.get(), colour), kStatusColorIllegalArgument);
    ASSERT_EQ(DataSetGetCount(set.get()), 7);
    EXPECT_EQ(set->patches[6].mark, 6);
    EXPECT_EQ(set->patches[6].sampleNumber, 7);
    // Patch 6, channel 2, at index 20: the last value of the last patch.
    EXPECT_EQ(set->values[6 * 3 + 2], 3);
}

TEST(DataSetAddPatch, SpectralSetGetsZerosFromTheColourForm)
{
    // A set created empty and then grown has no patches but room for two, so both appends start
    // from the first slot.
    DataSetPtr set = MakeSet(kColorSpkt, 0);
    ASSERT_EQ(DataSetGrow(set.get(), 2), kStatusOk);
    double colour[36];
    for (double& v : colour) v = 0.5;
    // Success does not mean that the values were stored: for a spectral set this call appends a
    // patch of zeros. DataSetAddPatchValues is the one that keeps all 36 bands.
    EXPECT_EQ(DataSetAddPatch(set.get(), colour), kStatusOk);
    EXPECT_EQ(DataSetAddPatchValues(set.get(), colour), kStatusOk);
    for (int b = 0; b < 36; ++b) {
        EXPECT_EQ(set->values[b], 0.0);
        EXPECT_EQ(set->values[36 + b], 0.5);
    }
}

TEST(DataSetAddPatch, ReusedSlotStartsFresh)
{
    // Shortening the count leaves the record in place; appending into that
    // slot must give a fresh patch and free the old name.
    DataSetPtr set = MakeSet(kColorLab, 2);
    DataSetSetPatchName(set.get(), 1, "old");
    DataSetSetPatchMark(set.get(), 1, -1);
    ASSERT_EQ(DataSetSetCount(set.get(), 1), kStatusOk);
    const double colour[10] = {};
    ASSERT_EQ(DataSetAddPatch(set.get(), colour), kStatusOk);
    EXPECT_EQ(set->patches[1].name, nullptr);
    // Back to the slot's index; the -1 set before the count was shortened must not reappear.
    EXPECT_EQ(set->patches[1].mark, 1);
}

TEST(DataSetRemovePatch, MovesLaterPatchesDownAndHandsEachNameOverOnce)
{
    // Removing patch 1 moves 30 and 40 down one place, together with names c and d. Each record
    // owns its name, so a move has to leave the source slot without one, or the same string would
    // be freed twice.
    DataSetPtr set = MakeSetOf(kColorGray, {{10}, {20}, {30}, {40}});
    const char* names[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i) DataSetSetPatchName(set.get(), i, names[i]);
    // A made-up cache entry. Removal shifts the indexes, so it has to be cleared and not left
    // pointing at another patch.
    set->extremes[0] = 2;

    EXPECT_EQ(DataSetRemovePatch(set.get(), 1), kStatusOk);
    ASSERT_EQ(DataSetGetCount(set.get()), 3);
    EXPECT_EQ(PatchName(set.get(), 0), "a");
    EXPECT_EQ(PatchName(set.get(), 1), "c");
    EXPECT_EQ(PatchName(set.get(), 2), "d");
    EXPECT_EQ(set->values[1], 30);
    EXPECT_EQ(set->patches[1].mark, 2) << "marks travel with their patches";
    EXPECT_EQ(set->patches[1].sampleNumber, 3);
    EXPECT_EQ(set->patches[3].name, nullptr) << "the vacated slot must not share the moved name";
    EXPECT_EQ(set->extremes[0], -1);

    // Nothing lies behind the last patch, so no record is moved, yet its name must still be
    // released and its pointer cleared.
    EXPECT_EQ(DataSetRemovePatch(set.get(), 2), kStatusOk);  // the last one
    EXPECT_EQ(set->patches[2].name, nullptr);
    // Two patches remain, so index 2 is now out of range although its slot still exists within the
    // capacity.
    EXPECT_EQ(DataSetRemovePatch(set.get(), 2), kStatusColorIllegalArgument);
    EXPECT_EQ(DataSetRemovePatch(set.get(), -1), kStatusColorIllegalArgument);
    while (DataSetGetCount(set.get()) > 0) ASSERT_EQ(DataSetRemovePatch(set.get(), 0), kStatusOk);
    // Growing the count again exposes the old slots: none may still own a name.
    ASSERT_EQ(DataSetSetCount(set.get(), 4), kStatusOk);
    // A leftover pointer here would refer to a string already freed or now owned by another slot.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(set->patches[i].name, nullptr);
}

// Growing has to replace the blocks inside the record, not the record itself, because callers hold
// pointers to it.
TEST(DataSetGrow, KeepsEverythingAndThePointer)
{
    DataSetPtr set = MakeSetOf(kColorLab, {{1, 2, 3}, {4, 5, 6}});
    ColorDataSet* before = set.get();
    DataSetSetPatchName(set.get(), 1, "second");
    DataSetSetPatchMark(set.get(), 0, -1);
    DataSetSetAttribute(set.get(), "DESCRIPTOR", "chart");
    set->emission = DataSetCreate(kColorSpkt, 1, 0);
    set->reference = DataSetCreate(kColorLab, 2, 0);
    // Entered by hand. Growing changes neither values nor order, so the cached index stays valid
    // and must survive, whereas removing a patch clears it.
    set->extremes[1] = 0;

    ASSERT_EQ(DataSetGrow(set.get(), 3), kStatusOk);
    EXPECT_EQ(set.get(), before);
    EXPECT_EQ(set->capacity, 5);
    EXPECT_EQ(DataSetGetCount(set.get()), 2);
    // Patch 1, channel 1, at 1 * 3 + 1 = 4, shows that values beyond the first patch were carried
    // over.
    EXPECT_EQ(set->values[4], 5);
    EXPECT_EQ(PatchName(set.get(), 1), "second");
    EXPECT_EQ(set->patches[0].mark, -1);
    EXPECT_STREQ(DataSetGetAttribute(set.get(), "DESCRIPTOR", ""), "chart");
    EXPECT_NE(set->emission, nullptr);
    EXPECT_NE(set->reference, nullptr);
    EXPECT_EQ(set->extremes[1], 0);
    // Growing by nothing is a valid request that leaves the capacity at 5; only negative amounts
    // and totals above the limit are refused.
    EXPECT_EQ(DataSetGrow(set.get(), 0), kStatusOk);
    EXPECT_EQ(set->capacity, 5);
}

}  // namespace
