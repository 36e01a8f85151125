// TCIEBlackWhiteTrafo: maps an old black and white onto a new black and
// white, each typed as three Lab numbers. The transform can be saved as a
// filter file and applied later to other documents.
#pragma once
#include "colorimetry/LT/LTColorTrafos.h"
#include "filters/GenericFilterDialog.h"

#include <cstdint>

inline constexpr int16_t kCIEBlackWhiteDialog = 307;

class TCIEBlackWhiteTrafo : public TCGenericFilterDialog {
public:
    // Dialog 307, fields 9 to 12, the identity (black 0/0/0, white 100/0/0
    // on both sides), disabled.
    TCIEBlackWhiteTrafo();

    // The grid's initialisation, then the four colours into their fields.
    StatusCode OnInitDialog() override;
    // The four fields as Lab colours into the transform; the first field
    // without three numbers gives 20003.
    StatusCode ReadParameters() override;
    StatusCode WriteParameters() override { return WriteEnableOnly(); }
    LTColorTrafo* GetTrafo() override { return &trafo_; }

    LTCIEBlackWhiteTrafo& Trafo() { return trafo_; }

private:
    LTCIEBlackWhiteTrafo trafo_;
};
