// The black and white point filter: the four colour fields and the transform
// they feed.
#include "filters/Colorimetric/CIEBlackWhiteTrafo.h"

namespace {

enum : int16_t { kItemSrcBlack = 9, kItemSrcWhite = 10, kItemDstBlack = 11, kItemDstWhite = 12 };

using Getter = LTStatus (LTCIEBlackWhiteTrafo::*)(LTColor&) const;
using Setter = LTStatus (LTCIEBlackWhiteTrafo::*)(const LTColor&);

struct PointField {
    int16_t item;
    Getter get;
    Setter set;
};

const PointField kFields[] = {
    {kItemSrcBlack, &LTCIEBlackWhiteTrafo::GetSrcBlack, &LTCIEBlackWhiteTrafo::SetSrcBlack},
    {kItemSrcWhite, &LTCIEBlackWhiteTrafo::GetSrcWhite, &LTCIEBlackWhiteTrafo::SetSrcWhite},
    {kItemDstBlack, &LTCIEBlackWhiteTrafo::GetDstBlack, &LTCIEBlackWhiteTrafo::SetDstBlack},
    {kItemDstWhite, &LTCIEBlackWhiteTrafo::GetDstWhite, &LTCIEBlackWhiteTrafo::SetDstWhite},
};

} // namespace

TCIEBlackWhiteTrafo::TCIEBlackWhiteTrafo()
{
    SetDialogNumber(kCIEBlackWhiteDialog);
    SetItemRange(kItemSrcBlack, kItemDstWhite);
}

StatusCode TCIEBlackWhiteTrafo::OnInitDialog()
{
    const StatusCode status = TCGenericFilterDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    for (const PointField& field : kFields) {
        LTColor colour;
        (trafo_.*field.get)(colour);
        char text[256] = {};
        colour.ToText(text, sizeof text);
        SetItemText(field.item, text);
    }
    return kStatusOk;
}

StatusCode TCIEBlackWhiteTrafo::ReadParameters()
{
    // All four fields are read before any is stored, each as three Lab
    // numbers read as every typed number is: a field that does not read,
    // points that are no colours and an old white equal to the old black
    // leave the transform as it was.
    LTColor points[4];
    for (int k = 0; k < 4; ++k) {
        double lab[3] = {};
        if (GetItemNumber(kFields[k].item, 3, lab) != kStatusOk) return kStatusIllegalArgument;
        if (points[k].SetColorVarArgs(kColorLab, {lab[0], lab[1], lab[2]}) != 0) return kStatusIllegalArgument;
    }
    const LTStatus checked = LTCIEBlackWhiteTrafo::CheckPoints(points[0], points[1], points[2], points[3]);
    if (checked != 0) return static_cast<StatusCode>(checked & 0xffff);
    for (int k = 0; k < 4; ++k) {
        const LTStatus status = (trafo_.*kFields[k].set)(points[k]);
        if (status != 0) return kStatusIllegalArgument;
    }
    return kStatusOk;
}
