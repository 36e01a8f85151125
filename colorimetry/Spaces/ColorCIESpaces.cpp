// The rules that take XYZ (D50 white) to every colorimetric code and back.
// Each guard keeps its formula defined for black and near-black colours
// (Luv below L 0.1, Yxy below y 0.01, CIECAM02 through the model's floors).
#include "colorimetry/Spaces/ColorCIESpaces.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "colorimetry/Adaptation/CIECAM02Model.h"
#include "colorimetry/Adaptation/CIECAM02Tables.h"
#include "colorimetry/Spaces/ColorConvertTables.h"
#include "colorimetry/Spaces/ColorFormulas.h"
#include "colorimetry/Spaces/ColorLabFunction.h"
#include "colorimetry/Spaces/ColorMatrix3.h"

namespace {

// Two dispatchers turn a colour code into a chain of small in-place steps on one triple, with XYZ
// as the meeting point. ColorCIEToXYZ leads a code to XYZ and ColorCIEFromXYZ leads XYZ to a code,
// and both answer false for a code they do not handle. Polar and Cartesian forms of a space share
// one formula, with ToPolar or ToCartesian run before or after it. The formulas that need a
// reference white take it from this one pointer, so both directions must keep using the same white
// to cancel out.
const double* const kWhite = WhitePointTable[kWhiteD50];

// u' and v' of the reference white.
struct WhiteUV {
    double u, v;
};

WhiteUV ReferenceWhiteUV()
{
    // The same sum X + 15Y + 3Z divides both coordinates; for D50 they come to about 0.209 and
    // 0.488.
    const double d = kWhite[0] + 15.0 * kWhite[1] + 3.0 * kWhite[2];
    return {4.0 * kWhite[0] / d, 9.0 * kWhite[1] / d};
}

void LuvFromXYZ(double* v)
{
    const WhiteUV white = ReferenceWhiteUV();
    // The inputs are copied first because v is also the output.
    const double X = v[0], Y = v[1], Z = v[2];
    const double L = ColorYToLightness(Y / kWhite[1] * 100.0);
    const double d = X + 15.0 * Y + 3.0 * Z;
    v[0] = L;
    v[1] = v[2] = 0.0;
    // Near black the divisor vanishes, so u and v keep the 0 set above and the colour comes out
    // neutral.
    if (d > 0.001) {
        v[1] = 13.0 * L * (4.0 * X / d - white.u);
        v[2] = 13.0 * L * (9.0 * Y / d - white.v);
    }
}

void LuvToXYZ(double* v)
{
    const WhiteUV white = ReferenceWhiteUV();
    const double L = v[0], u = v[1], w = v[2];
    const double Y = kWhite[1] * ColorLabFInverse((L + 16.0) / 116.0);
    // The chromaticity below divides by 13 L, so very dark colours return early with only Y set.
    if (L < 0.1) {
        v[0] = 0.0, v[1] = Y, v[2] = 0.0;
        return;
    }
    const double up = u / (13.0 * L) + white.u;
    const double vp = w / (13.0 * L) + white.v;
    // Since v' = 9Y / D, this recovers D = X + 15Y + 3Z; X then follows from u' = 4X / D, and Z is
    // what remains of D.
    const double D = 9.0 * Y / vp;
    const double X = D * up / 4.0;
    v[0] = X;
    v[1] = Y;
    v[2] = std::max((D - X - 15.0 * Y) / 3.0, 0.0);
}

// Yxy is stored Y first, then the chromaticity.
void YxyFromXYZ(double* v)
{
    const double X = v[0], Y = v[1], Z = v[2];
    const double s = X + Y + Z;
    double x, y;
    if (s >= 0.01) {
        x = X / s, y = Y / s;
    } else {
        // Too dark to have a usable chromaticity, the colour takes the white's, which keeps it
        // neutral.
        const double ws = kWhite[0] + kWhite[1] + kWhite[2];
        x = kWhite[0] / ws, y = kWhite[1] / ws;
    }
    v[0] = Y, v[1] = x, v[2] = y;
}

void YxyToXYZ(double* v)
{
    const double Y = v[0], x = v[1];
    // The floor on y bounds the division, and the caps at 200 limit what is left: Y 50, x 0.3, y
    // 0.01 would give X = 1500 and is held to 200.
    const double y = v[2] > 0.01 ? v[2] : 0.01;
    v[0] = std::min(Y * x / y, 200.0);
    v[1] = Y;
    v[2] = std::min(Y * (1.0 - x - y) / y, 200.0);
}

// Square-root Lab ('Kel ').
void KelFromXYZ(double* v)
{
    // Negative components count as 0, as the root needs. Y at a quarter of the white's gives sy =
    // 0.5 and a lightness of 50.
    const double sx = std::sqrt(std::max(v[0], 0.0) / kWhite[0]);
    const double sy = std::sqrt(std::max(v[1], 0.0) / kWhite[1]);
    const double sz = std::sqrt(std::max(v[2], 0.0) / kWhite[2]);
    v[0] = 100.0 * sy;
    v[1] = 500.0 * (sx - sy);
    v[2] = 200.0 * (sy - sz);
}

void KelToXYZ(double* v)
{
    const double p = v[0] * 0.01;
    // The factors undo those of KelFromXYZ: 0.002 is 1/500 and 0.005 is 1/200.
    const double px = p + v[1] * 0.002;
    const double pz = p - v[2] * 0.005;
    v[0] = kWhite[0] * px * px;
    v[1] = kWhite[1] * p * p;
    v[2] = std::max(kWhite[2] * pz * pz, 0.0);
}

void KelxFromXYZ(double* v)
{
    for (int i = 0; i < 3; ++i) v[i] = 100.0 * ColorEncodeLog(v[i] / kWhite[i]);
}

void KelxToXYZ(double* v)
{
    for (int i = 0; i < 3; ++i) v[i] = kWhite[i] * ColorDecodeLog(v[i] * 0.01);
}

void Cie1FromXYZ(double* v)
{
    for (int i = 0; i < 3; ++i) v[i] = ColorLabF(v[i] / kWhite[i]);
    // The triple is both input and output, so ColorMul3 must read all of it before it writes.
    ColorMul3(kColorLabFToCie1, v, v);
}

void Cie1ToXYZ(double* v)
{
    ColorMul3(kColorCie1ToLabF, v, v);
    for (int i = 0; i < 3; ++i) v[i] = kWhite[i] * ColorLabFInverse(v[i]);
}

// A matrix applied to white-relative XYZ, the result on the white's scale.
void WhiteRelativeMatrix(const double* matrix, double* v)
{
    // The division turns the white into (1, 1, 1). Because the result is scaled back by the same
    // white, a later call with the inverse matrix starts by cancelling that scaling.
    for (int i = 0; i < 3; ++i) v[i] /= kWhite[i];
    ColorMul3(matrix, v, v);
    for (int i = 0; i < 3; ++i) v[i] *= kWhite[i];
}

void JMhFromXYZ(double* v)
{
    CIECAM02DefaultModel().XYZToJMh(v, v);
}

// The inverse model, then negative components raised to 0 and the whole
// colour scaled back when Y exceeds 100.
void JMhToXYZ(double* v)
{
    CIECAM02DefaultModel().JMhToXYZ(v[0], v[1], v[2], v);
    for (int i = 0; i < 3; ++i) v[i] = std::max(v[i], 0.0);
    if (v[1] > 100.0) {
        // One factor for all three components keeps the chromaticity: Y 125 gives 0.8, which also
        // shrinks X and Z.
        const double scale = 100.0 / v[1];
        for (int i = 0; i < 3; ++i) v[i] *= scale;
    }
}

// The modified LCh of an LCh colour: compressed lightness and chroma and a
// hue shifted by a short Fourier series.
void LChmFromLCh(double* v)
{
    const double L = v[0], C = v[1];
    const double theta = v[2] * (std::numbers::pi / 180.0);
    // The straight line replaces the logarithm where it would run to minus infinity. At L = 16 the
    // two branches nearly meet, at about 31.31 each.
    v[0] = L < 16.0 ? 1.9569471624266144 * L : 24.407 * std::log(0.17 * L) + 0.43075 * L;
    v[1] = std::max(12.253 * std::log(1.0 + 0.1131 * C) + 0.181547 * C, 0.0);
    double shifted = theta + 0.17914;
    for (int n = 0; n < 4; ++n)
        shifted += kColorLChmCos[n] * std::cos(n * theta) + kColorLChmSin[n] * std::sin(n * theta);
    v[2] = shifted * (180.0 / std::numbers::pi);
}

void ToPolar(double* v)
{
    ColorToPolar(v[1], v[2], &v[1], &v[2]);
}

void ToCartesian(double* v)
{
    ColorFromPolar(v[1], v[2], &v[1], &v[2]);
}

}  // namespace

const double* ColorReferenceWhite()
{
    return kWhite;
}

// LChm and Labm have no case here, since their compression is only computed forwards; they end in
// the default with the triple untouched.
bool ColorCIEToXYZ(ColorDataType code, double* v)
{
    switch (code) {
    case kColorXYZ:
        return true;
    case kColorLCh:
        // The polar form becomes Cartesian in place and then falls through, so the order of these
        // two cases matters.
        ToCartesian(v);
        [[fallthrough]];
    case kColorLab:
        ColorXYZFromLab(v, kWhite, v);
        return true;
    case kColorLChu:
        ToCartesian(v);
        [[fallthrough]];
    case kColorLuv:
        LuvToXYZ(v);
        return true;
    case kColorJab2:
        // This pair runs the other way round, because the inverse model takes J, M and h.
        ToPolar(v);
        [[fallthrough]];
    case kColorJMh2:
        JMhToXYZ(v);
        return true;
    case kColorKelx:
        KelxToXYZ(v);
        return true;
    case kColorKel:
        KelToXYZ(v);
        return true;
    case kColorCie1:
        Cie1ToXYZ(v);
        return true;
    case kColorLMSh:
        WhiteRelativeMatrix(kColorLMShToXYZ, v);
        return true;
    case kColorLMSj:
        WhiteRelativeMatrix(kColorLMSjToXYZ, v);
        return true;
    case kColorRGB2:
        // The matrix acts on XYZ directly, without the white scaling of the two cone spaces above.
        ColorMul3(kCIECAM02Cat02Inverse, v, v);
        return true;
    case kColorYxy:
        YxyToXYZ(v);
        return true;
    default:
        return false;
    }
}

bool ColorCIEFromXYZ(ColorDataType code, double* v)
{
    switch (code) {
    case kColorXYZ:
        return true;
    case kColorLab:
        ColorXYZToLab(v, kWhite, v);
        return true;
    case kColorLCh:
        ColorXYZToLab(v, kWhite, v);
        ToPolar(v);
        return true;
    case kColorLChm:
    case kColorLabm:
        ColorXYZToLab(v, kWhite, v);
        ToPolar(v);
        LChmFromLCh(v);
        // The modified hue and chroma exist only in polar form, so Labm is the finished LChm
        // turned back to Cartesian.
        if (code == kColorLabm) ToCartesian(v);
        return true;
    case kColorLuv:
        LuvFromXYZ(v);
        return true;
    case kColorLChu:
        LuvFromXYZ(v);
        ToPolar(v);
        return true;
    case kColorJMh2:
        JMhFromXYZ(v);
        return true;
    case kColorJab2:
        JMhFromXYZ(v);
        ToCartesian(v);
        return true;
    case kColorKel:
        KelFromXYZ(v);
        return true;
    case kColorKelx:
        KelxFromXYZ(v);
        return true;
    case kColorCie1:
        Cie1FromXYZ(v);
        return true;
    case kColorLMSh:
        WhiteRelativeMatrix(kColorXYZToLMSh, v);
        return true;
    case kColorLMSj:
        WhiteRelativeMatrix(kColorXYZToLMSj, v);
        return true;
    case kColorRGB2:
        ColorMul3(kCIECAM02Cat02, v, v);
        return true;
    case kColorYxy:
        YxyFromXYZ(v);
        return true;
    default:
        return false;
    }
}
