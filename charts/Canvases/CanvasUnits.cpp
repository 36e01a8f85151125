// The length helpers and the paper look-up of the chart layer.
#include "charts/Canvases/CanvasUnits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

// Converts centimetres to inches, snaps lengths to grids or whole units and looks up paper sizes,
// keeping no state between calls.
double CanvasCmToInch(double x)
{
    return x * 0.39370078740157477;
}

double CanvasTruncTo025Cm(double x)
{
    return std::trunc(x * 40.0) * 0.1 * 0.25;
}

double CanvasFloorTo005Cm(double x)
{
    return std::floor(x * 20.0 + 0.0001) * 0.1 * 0.5;
}

double WholeUnits(double x)
{
    // The 0.001 rescues values just below a whole number: 299.999999995 becomes 30000000.0005 and
    // gives 300, while 299.9999 still gives 299.
    const double scaled = std::trunc(x * 100000.0 + 0.001);
    return std::trunc(scaled / 100000.0);
}

StatusCode CanvasGetPaperSize(int32_t key, int32_t orientation, double* width, double* height, bool inCm,
                              char* name, size_t nameCapacity)
{
    double w = 0.0;
    double h = 0.0;
    const char* found = "";
    for (const PaperSize& row : PaperSizeTable) {
        if (row.key != key) continue;
        w = row.width;
        h = row.height;
        found = row.name;
        break;
    }
    if (!inCm) {
        w = CanvasCmToInch(w);
        h = CanvasCmToInch(h);
    }
    // Only the value 1 swaps the sides; other orientations stay portrait.
    if (orientation == 1) std::swap(w, h);
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    if (name != nullptr && nameCapacity > 0) {
        const size_t n = std::min(std::strlen(found), nameCapacity - 1);
        std::memcpy(name, found, n);
        name[n] = '\0';
    }
    // An unknown key also ends here, so callers tell it by the zero size or the empty name.
    return kStatusOk;
}
