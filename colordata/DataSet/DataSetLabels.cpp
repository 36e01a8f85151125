// Patch labels: the stored name of a patch or, without one, the label its
// chart layout gives it (A1 ... H19, I1 ... L22, GS0 ... for the 264-patch
// chart, A1, G1, 1A1 ... for ISO 12642, row letters and numbers otherwise),
// and finding a patch by its label.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "colordata/Charts/DataSetLayout.h"
#include "colordata/DataSet/DataSetTables.h"
#include "foundation/Text/StrUtils.h"

namespace {

// Labels are built in local buffers by one of three numbering schemes, chosen from the patch
// count, the row length and the FORMAT attribute, and then cut to the caller's buffer. The schemes
// pad numbers with blanks, which DataSetGetPatchLabel strips. The search by label goes through
// that same function, so it matches the stripped form and not the padded one from
// DataSetMakePatchLabel.
constexpr size_t kLabelPartSize = 11;   // letters or number: at most 10 characters
constexpr size_t kSearchLabelSize = 100;

// Copies at most length - 1 characters and terminates.
char* CopyCut(const char* source, char* text, size_t length)
{
    if (text == nullptr || length == 0) return text;
    const size_t count = std::min(std::strlen(source), length - 1);
    // memmove also allows source and text to overlap.
    std::memmove(text, source, count);
    text[count] = '\0';
    return text;
}

void Label264(int32_t index, char* label, size_t size)
{
    // Eight rows of 19 fill indices 0 to 151, four rows of 22 fill 152 to 239, and the rest count
    // from GS0. Index 38 becomes C1, 152 becomes I1 and 239 becomes L22.
    if (index < 152) {
        std::snprintf(label, size, "%c%-4d", 'A' + index / 19, index % 19 + 1);
    } else if (index < 240) {
        std::snprintf(label, size, "%c%-4d", 'I' + (index - 152) / 22, (index - 152) % 22 + 1);
    } else {
        std::snprintf(label, size, "GS%-4d", index - 240);
    }
}

void LabelIso12642(int32_t index, char* label, size_t size)
{
    const int32_t group = DataSetIso12642GroupOf(index);
    const Iso12642Group& entry = kIso12642Groups[group];
    // Rows and numbers restart in each group. In a group 10 wide, offset 23 is row 2, number 4.
    const int32_t offset = index - entry.firstIndex;
    const int32_t row = offset / entry.width;
    const int32_t number = offset % entry.width + 1;
    if (group == 0) {
        std::snprintf(label, size, "%c%-4d", 'A' + row, number);
    } else if (group == 1) {
        std::snprintf(label, size, "%c%-4d", 'G' + row, number);
    } else {
        // From the third group on, a number leads the row letter: group 2 starts with 1A1.
        std::snprintf(label, size, "%d%c%-4d", group - 1, 'A' + row, number);
    }
}

void LabelFromPosition(int32_t patchCount, int32_t rowLength, int32_t index, char* label, size_t size)
{
    const LayoutPosition position = DataSetPositionFromIndex(patchCount, rowLength, index);
    char letters[kLabelPartSize], number[kLabelPartSize];
    const bool swapped = patchCount == 528;  // that chart counts rows along y
    DataSetRowLabel(swapped ? position.y : position.x, letters, sizeof(letters), 26);
    DataSetColumnLabel(swapped ? position.x : position.y, number, sizeof(number));
    std::snprintf(label, size, patchCount == 1218 ? "%s-%s" : "%s%s", letters, number);
}

}  // namespace

// Once the letters run out, a number goes in front: with 26 letters, row 25 is Z, row 26 is 2A and
// row 52 is 3A. A letter count outside 1 to 26 is taken as 26.
char* DataSetRowLabel(int32_t row, char* text, size_t length, int32_t lettersPerRow)
{
    if (lettersPerRow < 1 || lettersPerRow > 26) lettersPerRow = 26;
    char label[32];
    if (row < lettersPerRow) {
        std::snprintf(label, sizeof(label), "%c", 'A' + row);
    } else {
        std::snprintf(label, sizeof(label), "%d%c", row / lettersPerRow + 1, 'A' + row % lettersPerRow);
    }
    return CopyCut(label, text, length);
}

char* DataSetColumnLabel(int32_t column, char* text, size_t length)
{
    char label[16];
    std::snprintf(label, sizeof(label), "%d", column + 1);
    return CopyCut(label, text, length);
}

// The flag tells a stored name (0) from a built label (1) and may be null. An index outside the
// set falls through to a built label, and set itself may be null. Built labels can end in blanks
// here.
char* DataSetMakePatchLabel(const ColorDataSet* set, int32_t patchCount, int32_t index, int32_t rowLength,
                            char* text, size_t length, int32_t* flag)
{
    if (set != nullptr && index >= 0 && index < set->patchCount && set->patches[index].name != nullptr) {
        if (flag != nullptr) *flag = 0;
        return CopyCut(set->patches[index].name, text, length);
    }
    if (flag != nullptr) *flag = 1;
    char label[64];
    if (patchCount == 264) {
        Label264(index, label, sizeof(label));
    } else if ((patchCount == kIso12642PatchCount && rowLength == 38) || DataSetIsIS12642Format(set)) {
        LabelIso12642(index, label, sizeof(label));
    } else {
        LabelFromPosition(patchCount, rowLength, index, label, sizeof(label));
    }
    return CopyCut(label, text, length);
}

char* DataSetGetPatchLabel(const ColorDataSet* set, int32_t index, char* text, size_t length)
{
    if (text == nullptr || length == 0) return text;
    // Without a set the index alone makes the label: 11 gives A12, while 0 gives "A 1" with an
    // inner blank that the trimming below leaves.
    if (set == nullptr) {
        char label[16];
        std::snprintf(label, sizeof(label), "A%2d", index + 1);
        CopyCut(label, text, length);
    } else {
        DataSetMakePatchLabel(set, set->patchCount, index, set->rowLength, text, length, nullptr);
    }
    // "A1   " becomes "A1"; stored names lose trailing blanks too.
    size_t end = std::strlen(text);
    while (end > 0 && text[end - 1] == ' ') text[--end] = '\0';
    return text;
}

// The first match in patch order wins and case counts. Candidates are cut to 99 characters, so a
// longer label is not found.
int32_t DataSetFindPatchByLabel(const ColorDataSet* set, const char* label)
{
    if (set == nullptr || label == nullptr) return -1;
    for (int32_t i = 0; i < set->patchCount; ++i) {
        char candidate[kSearchLabelSize];
        if (std::strcmp(DataSetGetPatchLabel(set, i, candidate, sizeof(candidate)), label) == 0) return i;
    }
    return -1;
}

int32_t DataSetIsIS12642Format(const ColorDataSet* set)
{
    if (set == nullptr) return 0;
    const char* format = DataSetGetAttribute(set, "FORMAT", "");
    return StrCompareNoCase(format, "IS12642") == 0 || StrCompareNoCase(format, "KELO_IS12642") == 0 ? 1 : 0;
}
