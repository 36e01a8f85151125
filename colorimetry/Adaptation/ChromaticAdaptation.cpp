// The chromatic adaptation object: cone matrices by kind, the von Kries
// matrix between two whites with a degree of adaptation, its recomputation
// after a new illuminant, and the adaptation of one colour between codes.
#include "colorimetry/Adaptation/ChromaticAdaptation.h"

#include <algorithm>

#include "colorimetry/Adaptation/ChromaticAdaptationTables.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorConvertTables.h"
#include "colorimetry/Spaces/ColorFormulas.h"
#include "foundation/Numerics/Matrices/NumMatrix.h"

namespace {

constexpr double kLargestWhiteComponent = 500.0;

// The order must match kConeMatrices, since these values index both that table and the inverses.
// The count must stay last because it sizes the arrays.
enum ConeMatrixIndex { kConeSharp, kConeBradford, kConeCMCCAT2000, kConeVonKries, kConeXYZScaling,
                       kConeCAT02, kConeMatrixCount };

ConeMatrixIndex ConeMatrixOf(AdaptationKind kind)
{
    switch (kind) {
    case kAdaptationSharp: return kConeSharp;
    case kAdaptationBradford: return kConeBradford;
    case kAdaptationCMCCAT2000: return kConeCMCCAT2000;
    case kAdaptationVonKries: return kConeVonKries;
    case kAdaptationXYZScaling: return kConeXYZScaling;
    // Kind 0 and unknown values land here, so the returned index is in range for the tables.
    default: return kConeCAT02;
    }
}

const double* const kConeMatrices[kConeMatrixCount] = {
    kAdaptationSharpMatrix, kAdaptationBradfordMatrix, kAdaptationCMCCAT2000Matrix,
    kAdaptationVonKriesMatrix, kAdaptationXYZScalingMatrix, kAdaptationCAT02Matrix,
};

// The exact inverses, computed once.
struct ConeInverses {
    double m[kConeMatrixCount][9];
    ConeInverses()
    {
        for (int k = 0; k < kConeMatrixCount; ++k) NumMatInvert3(kConeMatrices[k], m[k]);
    }
};

const ConeInverses& Inverses()
{
    // Built on the first call and kept until the program ends, so pointers into it that
    // AdaptationConeMatrixInverse hands out stay valid.
    static const ConeInverses inverses;
    return inverses;
}

// Scales X and Z by 100 / Y and sets Y to 100.
void NormaliseWhite(double* white)
{
    // The caller must rule out Y = 0. A white of (0.9642, 1, 0.8249) becomes (96.42, 100, 82.49);
    // Y is assigned rather than multiplied, so it is exactly 100.
    const double scale = 100.0 / white[1];
    white[0] *= scale;
    white[2] *= scale;
    white[1] = 100.0;
}

// Scales the white down so that no component exceeds 500; true when it did.
bool LimitWhite(double* white)
{
    // All components shrink by one factor, which keeps the chromaticity but lowers Y: (1000, 100,
    // 80) becomes (500, 50, 40).
    const double largest = *std::max_element(white, white + 3);
    if (largest <= kLargestWhiteComponent) return false;
    const double scale = kLargestWhiteComponent / largest;
    for (int c = 0; c < 3; ++c) white[c] *= scale;
    return true;
}

bool IsLabType(ColorDataType code)
{
    return code == kColorLab || code == kColorLCh || code == kColorLChu;
}

// A reflectance of 1 throughout, for measuring an illuminant by itself.
const Spectrum kPerfectReflector = [] {
    Spectrum ones;
    ones.fill(1.0);
    return ones;
}();

}  // namespace

const double* AdaptationConeMatrix(AdaptationKind kind)
{
    return kConeMatrices[ConeMatrixOf(kind)];
}

const double* AdaptationConeMatrixInverse(AdaptationKind kind)
{
    return Inverses().m[ConeMatrixOf(kind)];
}

ChromaticAdaptation::ChromaticAdaptation()
{
    Reset();
}

void ChromaticAdaptation::Reset()
{
    outOfDate_ = false;
    degree_ = 1.0;
    std::fill(matrix_, matrix_ + 9, 0.0);
    matrix_[0] = matrix_[4] = matrix_[8] = 1.0;
    kind_ = kAdaptationCAT02;
    std::copy(WhitePointTable[kWhiteD50], WhitePointTable[kWhiteD50] + 3, sourceWhite_);
    std::copy(WhitePointTable[kWhiteD50], WhitePointTable[kWhiteD50] + 3, destinationWhite_);
    illuminant_ = kIlluminantD50;
    observer_ = kObserver2Degree;
}

void ChromaticAdaptation::SetObserver(const SpectralObserver* observer)
{
    // SetIlluminant computes the source white with the observer held at that moment, so to change
    // both, set the observer first.
    observer_ = observer ? *observer : kObserver2Degree;
}

void ChromaticAdaptation::SetIlluminant(const Spectrum& illuminant)
{
    illuminant_ = illuminant;
    double reflected[3];
    // The wanted result is the white, written straight into sourceWhite_; the reflected colour is
    // only scratch.
    SpectrumToXYZ(&kPerfectReflector, &illuminant_, &observer_, reflected, sourceWhite_);
    // The matrix is not computed here. GetMatrix and ApplyToSpectrum do it when needed, while
    // Apply is const and can only report the stale state.
    outOfDate_ = true;
}

StatusCode ChromaticAdaptation::SetAdaptation(AdaptationKind kind, double* sourceWhite, double* destinationWhite,
                                              double degree)
{
    // The product tests both whites at once, and before NormaliseWhite divides by Y.
    if (sourceWhite[1] * destinationWhite[1] == 0.0) return kStatusColorError;
    NormaliseWhite(sourceWhite);
    NormaliseWhite(destinationWhite);
    StatusCode status = kStatusOk;
    // An oversized white does not stop the computation: the matrix is still built from the reduced
    // white and the error status is returned at the end.
    if (LimitWhite(sourceWhite)) status = kStatusColorError;
    if (LimitWhite(destinationWhite)) status = kStatusColorError;

    const double* cone = AdaptationConeMatrix(kind);
    double source[3], destination[3];
    NumMatMulVec(3, cone, sourceWhite, source);
    NumMatMulVec(3, cone, destinationWhite, destination);
    // Each source response is a divisor in the gains. On this return the members are unchanged,
    // but the caller's whites have already been normalised.
    if (source[0] * source[1] * source[2] == 0.0) return kStatusColorError;

    // A = M^-1 x (D x M), D the diagonal of the per-cone gains.
    double scaled[9];
    for (int r = 0; r < 3; ++r) {
        // The degree blends between no change and the full ratio: for a ratio of 1.2, degree 0
        // gives 1, degree 0.5 gives 1.1 and degree 1 gives 1.2.
        const double gain = 1.0 - degree + degree * destination[r] / source[r];
        for (int c = 0; c < 3; ++c) scaled[3 * r + c] = gain * cone[3 * r + c];
    }
    NumMatMultiply(3, AdaptationConeMatrixInverse(kind), scaled, matrix_);
    // The source white passed in is not stored. Only SetIlluminant makes the matrix stale, and it
    // stores its own source white for Recompute.
    std::copy(destinationWhite, destinationWhite + 3, destinationWhite_);
    kind_ = kind;
    degree_ = degree;
    outOfDate_ = false;
    return status;
}

StatusCode ChromaticAdaptation::Apply(const double* in, double* out) const
{
    double result[3];
    NumMatMulVec(3, matrix_, in, result);
    std::copy(result, result + 3, out);
    return outOfDate_ ? kStatusNoObject : kStatusOk;
}

// The matrix between the stored whites with the kind and degree last set.
StatusCode ChromaticAdaptation::Recompute()
{
    // SetAdaptation changes its white arguments in place and copies the destination into
    // destinationWhite_, so it must work on copies, not on the members.
    double source[3], destination[3];
    std::copy(sourceWhite_, sourceWhite_ + 3, source);
    std::copy(destinationWhite_, destinationWhite_ + 3, destination);
    return SetAdaptation(kind_, source, destination, degree_);
}

StatusCode ChromaticAdaptation::GetMatrix(double* out)
{
    // If the recomputation stops early, the previous matrix is copied out with the error, and the
    // object stays out of date so that the next call tries again.
    const StatusCode status = outOfDate_ ? Recompute() : StatusCode(kStatusOk);
    std::copy(matrix_, matrix_ + 9, out);
    return status;
}

StatusCode ChromaticAdaptation::ApplyToSpectrum(const Spectrum* reflectance, double* out)
{
    StatusCode status = outOfDate_ ? Recompute() : StatusCode(kStatusOk);
    // Unlike GetMatrix, a failed recomputation ends the call here, before out is written.
    if (status != kStatusOk) return status;
    double xyz[3];
    status = SpectrumToXYZ(reflectance, &illuminant_, &observer_, xyz);
    if (status != kStatusOk) return status;
    NumMatMulVec(3, matrix_, xyz, out);
    return kStatusOk;
}

StatusCode ColorAdaptChromatic(ColorDataType source, ColorDataType destination, double* sourceWhite,
                               double* destinationWhite, double* colour, double* out, AdaptationKind kind)
{
    const double* d50 = WhitePointTable[kWhiteD50];
    // The colour array is overwritten with its XYZ, so the caller loses the original values even
    // when a later step fails.
    ColorConvertCIE(source, colour, kColorXYZ, colour);
    // Lab-type values are read relative to the source white on the Y = 100
    // scale, as the destination side is, whatever scale the white came in.
    if (IsLabType(source)) {
        // Normalising a copy leaves sourceWhite as passed. A white with Y = 0 skips the division
        // and is rejected by SetAdaptation below.
        double white[3] = {sourceWhite[0], sourceWhite[1], sourceWhite[2]};
        if (white[1] != 0.0) NormaliseWhite(white);
        ColorScaleWhite(colour, d50, white, colour);
    }

    ChromaticAdaptation adaptation;
    StatusCode status = adaptation.SetAdaptation(kind, sourceWhite, destinationWhite, 1.0);
    // A white that had to be scaled down also ends here, with out untouched.
    if (status != kStatusOk) return status;
    status = adaptation.Apply(colour, out);

    // This must follow SetAdaptation, which has brought destinationWhite to Y = 100, the scale of
    // the D50 white it is paired with.
    if (IsLabType(destination)) ColorScaleWhite(out, destinationWhite, d50, out);
    ColorConvertCIE(kColorXYZ, out, destination, out);
    return status;
}
