// The bounded Lab lists of strip correlation and their few operations.
#include "measuring/Correlation/StripLabList.h"

#include "colorimetry/Spaces/ColorDeltaE.h"

#include <algorithm>

double LvDistance(const LvLab& a, const LvLab& b)
{
    // The order of the arguments is passed on as given; the fit table in StripFit.cpp keeps
    // separate distances for each order.
    return ColorDeltaE94(kColorLab, a.data(), b.data());
}

bool LvBothEndsPresent(const LvLabList& list)
{
    // The count is tested first, since an empty list would otherwise be read at index -1.
    return list.count > 0 && !LvIsMissing(list.items[0]) && !LvIsMissing(list.items[list.count - 1]);
}

bool LvNoneMissing(const LvLabList& list)
{
    // An empty list gives true.
    return std::none_of(list.items.begin(), list.items.begin() + list.count, LvIsMissing);
}

void LvFillMissing(LvLabList& list)
{
    for (int32_t i = 0; i < list.count; ++i)
        if (LvIsMissing(list.items[i])) list.items[i] = kLvWhite;
}

bool LvNearerWhite(const LvLab& lab)
{
    return LvDistance(lab, kLvWhite) < LvDistance(lab, kLvBlack);
}

bool LvNearerBlack(const LvLab& lab)
{
    return LvDistance(lab, kLvBlack) < LvDistance(lab, kLvWhite);
}

void LvCopy(const LvLab* from, int32_t count, LvLabList& to)
{
    to.count = std::clamp<int32_t>(count, 0, kLvListCapacity);
    // A null source leaves nothing to copy, so the copy below gets an empty range.
    if (from == nullptr) to.count = 0;
    std::copy(from, from + to.count, to.items.begin());
}

void LvRemoveAt(LvLabList& list, int32_t index)
{
    if (index < 0 || index >= list.count) return;
    // The later entries move down by one: removing index 1 of a, b, c leaves a, c.
    std::copy(list.items.begin() + index + 1, list.items.begin() + list.count, list.items.begin() + index);
    --list.count;
}

void LvInsertAt(LvLabList& list, int32_t index, const LvLab& lab)
{
    if (list.count >= kLvListCapacity || index < 0 || index > list.count) return;
    // Copied from the back because source and target overlap by all but one entry; an index equal
    // to count moves nothing and appends.
    std::copy_backward(list.items.begin() + index, list.items.begin() + list.count,
                       list.items.begin() + list.count + 1);
    list.items[index] = lab;
    ++list.count;
}

void LvReverse(LvLabList& list)
{
    std::reverse(list.items.begin(), list.items.begin() + list.count);
}
