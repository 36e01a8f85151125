// The matrix family's last-error word, its instantiations for double and int,
// and the index sort of a vector of doubles.
#include "foundation/Numerics/Matrices/KelMatrix.h"

#include "foundation/Numerics/Arithmetic/NumSort.h"

int kelMatrixLastError = 0;

template class kelMatrixCtG<double>;
template class kelMatrixCtG<int>;
template class kelMatrixG<double>;
template class kelVectorG<double>;
template class kelVectorCtG<int>;

namespace {

struct SortOrderData {
    const double* values;
    int* indices;
};

// An index moves left while its value is strictly below the pivot's.
int16_t CompareIndexedValues(int i, int j, void* data, void*)
{
    auto* d = static_cast<SortOrderData*>(data);
    return d->values[d->indices[i]] < d->values[d->indices[j]] ? -1 : 0;
}

void SwapIndices(int i, int j, void* data, void*)
{
    auto* d = static_cast<SortOrderData*>(data);
    int t = d->indices[i];
    d->indices[i] = d->indices[j];
    d->indices[j] = t;
}

}  // namespace

kelVectorCtG<int> kelSortOrder(const kelVectorG<double>& values)
{
    kelVectorCtG<int> order;
    if (order.Resize(values.rows, values.columns) != kStatusOk) return order;
    int n = order.columns;
    if (n <= 0 || !order.elements) return order;
    for (int i = 0; i < n; ++i) order.elements[i] = i;
    SortOrderData data{values.elements, order.elements};
    NumSortQuick(0, n - 1, CompareIndexedValues, SwapIndices, &data, nullptr);
    return order;
}
