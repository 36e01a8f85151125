// The CIECAM97s appearance functions over a viewing-conditions record: the
// record's surround picks the constants c, Nc and F, the colour's adapting
// white is the model's white, and only Lab-type colours are rescaled to it.
#include "colorimetry/Appearance/AppearanceIO.h"
#include "colorimetry/Appearance/CIECAM97s.h"
#include "colorimetry/Appearance/ColorAppearance.h"

namespace {

Ciecam97sConditions ModelConditions(const ViewingConditions* v, const double* white)
{
    Ciecam97sConditions m = {v->LA, white[0], white[1], white[2], v->Yb, 0.59, 0.95, 0.9};
    if (v->surround == kSurroundAverage) {
        m.c = 0.69;
        m.Nc = 1.0;
        m.F = 1.0;
    } else if (v->surround == kSurroundDark) {
        m.c = 0.525;
        m.Nc = 0.8;
        m.F = 0.9;
    }
    return m;
}

}  // namespace

// Only the white is taken from the source; the other fields come from the arguments. Source and
// destination may be the same record. A null destination returns null, but the source must not be
// null.
ViewingConditions* AppearanceCopyConditions(ViewingConditions* destination, const ViewingConditions* source,
                                            double LA, double Yb, int32_t medium, int32_t surround)
{
    if (destination == nullptr) return nullptr;
    for (int c = 0; c < 3; ++c) destination->white[c] = source->white[c];
    destination->LA = LA;
    destination->Yb = Yb;
    destination->medium = medium;
    destination->surround = surround;
    return destination;
}

StatusCode AppearanceCIECAM97sForward(ColorDataType code, const double* white, const double* colour,
                                      const ViewingConditions* conditions, double* out)
{
    double xyz[3];
    // Lab-type colours are moved from D50 to the given white; other codes are used as XYZ already
    // seen under it.
    AppearanceColorToXYZ(code, white, colour, AppearanceIsLabType(code), xyz);
    const Ciecam97sJCh jch = CIECAM97sForward(xyz[0], xyz[1], xyz[2], ModelConditions(conditions, white));
    out[0] = jch.J;
    out[1] = jch.C;
    out[2] = jch.h;
    return kStatusOk;
}

StatusCode AppearanceCIECAM97sInverse(double J, double C, double h, const ViewingConditions* conditions,
                                      ColorDataType code, const double* white, double* out)
{
    // To get a colour back, pass the same white and conditions as in the forward call, since both
    // directions build their constants from them.
    const Ciecam97sXYZ model = CIECAM97sInverse(J, C, h, ModelConditions(conditions, white));
    const double xyz[3] = {model.X, model.Y, model.Z};
    // The same Lab-type test as in the forward function decides the rescaling, here from the white
    // back to D50.
    AppearanceColorFromXYZ(xyz, code, white, AppearanceIsLabType(code), out);
    return kStatusOk;
}
