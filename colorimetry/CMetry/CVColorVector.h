// A colour vector of four 32-bit float components with its measure
// conditions: (L, a, b, 0), (L, C, h, 0) or (dL, dC, dH, 0), by the operation
// that filled it.
#pragma once

#include <cstdint>

#include "colorimetry/CMetry/CVMeasureConditions.h"

namespace Corvane::CMetry {

class CVColorVector {
public:
    CVColorVector() = default;
    CVColorVector(const CVColorVector& other) = default;
    CVColorVector& operator=(const CVColorVector& other) = default;
    ~CVColorVector() = default;

    // Callers pass 0..3; the index is not tested.
    float& operator[](int16_t index) { return components_[index]; }
    float operator[](int16_t index) const { return components_[index]; }

    // Component by component; the conditions stay.
    CVColorVector& operator-=(const CVColorVector& other);
    // The Euclidean length over the four components, in extended precision.
    long double GetLength() const;

    const CVMeasureConditions& GetMeasureConditions() const { return conditions_; }
    void SetMeasureConditions(const CVMeasureConditions& conditions);

private:
    float components_[4] = {};
    CVMeasureConditions conditions_;
};

}  // namespace Corvane::CMetry
