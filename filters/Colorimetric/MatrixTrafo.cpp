// The matrix filters: six typed vectors, the matrix that carries the first
// three onto the last three, and one colour through it.
#include "filters/Colorimetric/MatrixTrafo.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "foundation/Numerics/Matrices/NumMatrix.h"

namespace {

enum : int16_t { kItemLabel = 5, kItemFirstSource = 8, kItemFirstDestination = 11, kItemLast = 13 };

// The matrix whose columns are the three vectors.
void Columns(const double (&vectors)[3][10], double* matrix)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) matrix[row * 3 + column] = vectors[column][row];
}

} // namespace

TMatrixTrafo::TMatrixTrafo()
{
    SetDialogNumber(kMatrixDialog);
    SetItemRange(kItemFirstSource, kItemLast);
}

StatusCode TMatrixTrafo::OnInitDialog()
{
    const StatusCode status = TCGenericFilterDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    WriteInitialFields();
    return kStatusOk;
}

void TMatrixTrafo::WriteInitialFields()
{
    const char* const identity[3] = {"100 0 0", "0 100 0", "0 0 100"};
    for (int16_t i = 0; i < 3; ++i) {
        SetItemText(static_cast<int16_t>(kItemFirstSource + i), identity[i]);
        SetItemText(static_cast<int16_t>(kItemFirstDestination + i), identity[i]);
    }
}

StatusCode TMatrixTrafo::ReadParameters()
{
    double source[3][10] = {};
    double destination[3][10] = {};
    for (int16_t i = 0; i < 3; ++i) {
        if (GetItemNumber(static_cast<int16_t>(kItemFirstSource + i), 3, source[i]) != kStatusOk ||
            GetItemNumber(static_cast<int16_t>(kItemFirstDestination + i), 3, destination[i]) != kStatusOk)
            return kStatusIllegalArgument;
        ToWorkingSpace(source[i]);
        ToWorkingSpace(destination[i]);
    }
    double S[9], D[9], inverse[9], matrix[9];
    Columns(source, S);
    Columns(destination, D);
    if (NumMatInvert3(S, inverse) != kStatusOk) return kStatusMathSingular;
    NumMatMultiply(3, D, inverse, matrix);
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 10; ++k) {
            source_[i][k] = source[i][k];
            destination_[i][k] = destination[i][k];
        }
    }
    for (int i = 0; i < 9; ++i) matrix_[i] = matrix[i];
    return kStatusOk;
}

StatusCode TMatrixTrafo::TransformColor(double* values)
{
    // On a code without a route the converter leaves the raw values (or the
    // XYZ on the way back) in its output, which is what the matrix should
    // then act on and hand on.
    double xyz[3] = {};
    ColorConvertCIE(sourceType_, values, kColorXYZ, xyz);
    double mapped[3] = {};
    NumMatMulVec(3, matrix_, xyz, mapped);
    ColorConvertCIE(kColorXYZ, mapped, destinationType_, values);
    return kStatusOk;
}

void TCIEMatrixTrafo::ToWorkingSpace(double* vector)
{
    double xyz[10] = {};
    if (ColorConvertCIE(kColorLab, vector, kColorXYZ, xyz) != kStatusOk) return;
    for (int c = 0; c < 3; ++c) vector[c] = xyz[c];
}

void TCIEMatrixTrafo::WriteInitialFields()
{
    SetItemText(kItemLabel, "Enter the Lab values for the (XYZ based) transformation:");
    const char* const colours[3] = {"100 0 0", "90 0 90", "50 70 0"};
    for (int16_t i = 0; i < 3; ++i) {
        SetItemText(static_cast<int16_t>(kItemFirstSource + i), colours[i]);
        SetItemText(static_cast<int16_t>(kItemFirstDestination + i), colours[i]);
    }
}
