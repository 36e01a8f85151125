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
    for (const PointField& field : kFields) {
        // Three Lab numbers, read as every typed number is.
        double lab[3] = {};
        if (GetItemNumber(field.item, 3, lab) != kStatusOk) return kStatusIllegalArgument;
        LTColor colour;
        LTStatus status = colour.SetColorVarArgs(kColorLab, {lab[0], lab[1], lab[2]});
        if (status == 0) status = (trafo_.*field.set)(colour);
        if (status != 0) return kStatusIllegalArgument;
    }
    return kStatusOk;
}
