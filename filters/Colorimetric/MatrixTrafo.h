// TMatrixTrafo: a 3x3 matrix in XYZ that carries three typed source vectors
// onto three typed destination vectors (M = D * S^-1, the vectors as the
// columns of S and D). TCIEMatrixTrafo takes the six vectors as Lab colours
// and builds the matrix from their XYZ.
#pragma once
#include "filters/GenericFilterDialog.h"

#include <cstdint>

inline constexpr int16_t kMatrixDialog = 812;

class TMatrixTrafo : public TCGenericFilterDialog {
public:
    // Dialog 812, fields 8 to 13, the identity matrix, disabled.
    TMatrixTrafo();

    // The grid's initialisation, then the identity's vectors in the fields.
    StatusCode OnInitDialog() override;
    // Source vector i from field 8 + i, destination vector i from field
    // 11 + i. A field without three numbers gives 20003, dependent source
    // vectors 20104; either way the previous matrix stays.
    StatusCode ReadParameters() override;
    StatusCode WriteParameters() override { return WriteEnableOnly(); }
    // Through XYZ, the matrix, and back to the destination code. Codes the
    // CIE converter does not know pass their raw values through the matrix.
    StatusCode TransformColor(double* values) override;

    const double* GetMatrix() const { return matrix_; }

protected:
    // Turns a typed vector into the XYZ the matrix works on: as typed here.
    virtual void ToWorkingSpace(double* vector) { (void)vector; }
    // The label and the six initial vectors.
    virtual void WriteInitialFields();

    double source_[3][10] = {};
    double destination_[3][10] = {};
    double matrix_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

class TCIEMatrixTrafo : public TMatrixTrafo {
protected:
    void ToWorkingSpace(double* vector) override;
    void WriteInitialFields() override;
};
