// Fuzz target for the simplex mesh: arbitrary point sets (duplicates, points
// on a common plane or sphere, huge and tiny values) are built in every mode,
// and every patch and a few other colours are located and interpolated.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "colordata/DataSet/DataSet.h"
#include "colordata/Mesh/SimplexMesh.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "fuzz/FuzzPointInput.h"

namespace {

constexpr int kMaxPoints = 120;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const uint8_t* end = data + size;
    const int d = 1 + data[0] % 5;
    const int16_t mode = static_cast<int16_t>(data[1] % 3);
    data += 2;
    ColorDataType space = d == 3 ? kColorLab : (d == 1 ? kColorGray : ColorNColorTag(static_cast<int16_t>(d)));

    std::vector<double> values;
    while (data < end && static_cast<int>(values.size()) < kMaxPoints * d) values.push_back(NextCoordinate(data, end));
    const int n = static_cast<int>(values.size()) / d;
    ColorDataSet* set = DataSetCreate(space, n, 0);
    if (set == nullptr) return 0;
    for (int i = 0; i < n; ++i) DataSetSetValues(set, i, &values[static_cast<size_t>(i * d)]);

    SimplexMesh* mesh = nullptr;
    if (SimplexMeshBuild(set, &mesh, 0.1, mode) == kStatusOk) {
        int vertices[11];
        double weights[11], combination[10], residual = 0;
        int16_t count = 0;
        for (int i = 0; i < n; ++i)
            SimplexMeshInterpolate(mesh, &values[static_cast<size_t>(i * d)], &count, vertices, weights, 0.1,
                                   &residual, combination);
        const double probes[] = {0.0, 1e6, -1e-6, 2.5};
        for (double p : probes) {
            double point[10];
            for (int k = 0; k < d; ++k) point[k] = p * (k + 1);
            SimplexFacet* facet = nullptr;
            int16_t apex = 0;
            SimplexMeshLocate(mesh, point, &facet, &apex);
            SimplexMeshInterpolate(mesh, point, nullptr, nullptr, nullptr, 0.1, nullptr, nullptr);
        }
        SimplexMeshFree(mesh);
    }
    DataSetFree(set);
    return 0;
}
