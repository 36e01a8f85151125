// Colour vectors: difference and length.
#include "colorimetry/CMetry/CVColorVector.h"

#include <cmath>

#include "foundation/Utilities/Tools/ExceptionGuard.h"

namespace Corvane::CMetry {

// Takes the component-wise difference of two colour vectors and the length of one, so subtracting
// and then measuring gives a Euclidean distance.
CVColorVector& CVColorVector::operator-=(const CVColorVector& other)
{
    for (int i = 0; i < 4; ++i) components_[i] -= other.components_[i];
    return *this;
}

long double CVColorVector::GetLength() const
{
    long double sum = 0;
    // Each component is widened before it is squared, so the product is not rounded to float; (3,
    // 4, 0, 0) sums to 25 and gives length 5.
    for (float component : components_) sum += static_cast<long double>(component) * component;
    return std::sqrt(sum);
}

void CVColorVector::SetMeasureConditions(const CVMeasureConditions& conditions)
{
    Utilities::Exceptions::RunGuarded("CVColorVector", "SetMeasureConditions",
                                      [&] { conditions_ = conditions; });
}

}  // namespace Corvane::CMetry
