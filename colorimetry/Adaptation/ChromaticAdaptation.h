// Von Kries-type chromatic adaptation: a 3 x 3 matrix that carries XYZ seen
// under a source white to corresponding XYZ under a destination white through
// one of six cone-response matrices and a degree of adaptation, as a plain
// value object, and the plain function that adapts one colour between codes.
#pragma once
#include <cstdint>

#include "colorimetry/Spaces/ColorTypes.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/System/StatusCode.h"

// The cone-response matrix: 2 Sharp, 3 Bradford, 4 CMCCAT2000, 5 von Kries
// (Hunt-Pointer-Estevez), 6 XYZ scaling; any other value CAT02.
using AdaptationKind = int32_t;
inline constexpr AdaptationKind kAdaptationCAT02 = 0;
inline constexpr AdaptationKind kAdaptationSharp = 2;
inline constexpr AdaptationKind kAdaptationBradford = 3;
inline constexpr AdaptationKind kAdaptationCMCCAT2000 = 4;
inline constexpr AdaptationKind kAdaptationVonKries = 5;
inline constexpr AdaptationKind kAdaptationXYZScaling = 6;

// The cone-response matrix of a kind and its inverse (row-major 3 x 3).
const double* AdaptationConeMatrix(AdaptationKind kind);
const double* AdaptationConeMatrixInverse(AdaptationKind kind);

class ChromaticAdaptation {
public:
    ChromaticAdaptation();

    // CAT02, degree 1, identity matrix, D50 whites, the D50 illuminant and
    // the 2-degree observer; the matrix is current.
    void Reset();
    // Null selects the 2-degree observer. The source white is not recomputed.
    void SetObserver(const SpectralObserver* observer);
    // Copies the illuminant; its white (Y = 100) becomes the source white and
    // the matrix goes out of date.
    void SetIlluminant(const Spectrum& illuminant);
    // Normalises both whites in place to Y = 100 and computes the matrix
    // from source to destination white with the kind's cone matrix and the
    // degree (0 none, 1 full). The kind, the degree and the destination white
    // are kept for later recomputations. 20701 for a white with Y = 0 or a
    // source white with a zero cone response (nothing changes then), and for
    // a white component above 500 (the white is scaled down to 500 and the
    // matrix computed from it).
    StatusCode SetAdaptation(AdaptationKind kind, double* sourceWhite, double* destinationWhite, double degree);
    // out = A x in (out may be in). 2001 when the matrix is out of date; the
    // product is formed all the same.
    StatusCode Apply(const double* in, double* out) const;
    // The matrix, recomputed first when out of date; the recomputation's
    // status.
    StatusCode GetMatrix(double* out);
    // The reflectance integrated under the illuminant and observer, then
    // adapted; the matrix is recomputed first when out of date.
    StatusCode ApplyToSpectrum(const Spectrum* reflectance, double* out);

private:
    StatusCode Recompute();

    bool outOfDate_;
    double degree_;
    double matrix_[9];
    AdaptationKind kind_;
    double sourceWhite_[3];
    double destinationWhite_[3];
    Spectrum illuminant_;
    SpectralObserver observer_;
};

// Adapts a colour of the source code seen under white s into the destination
// code under white d: to XYZ (relative to D50, the colour is changed in
// place), Lab-type codes read relative to s, full adaptation of the kind,
// Lab-type results relative to d, then to the destination code. Both whites
// count on the Y = 100 scale, so whites on a 0..1 scale give the same
// colour. The status of the adaptation; conversion failures are not reported.
StatusCode ColorAdaptChromatic(ColorDataType source, ColorDataType destination, double* sourceWhite,
                               double* destinationWhite, double* colour, double* out, AdaptationKind kind);
