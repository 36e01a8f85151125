// Lengths shared by painters, generator and canvases: centimetres to inches,
// the 1/40 cm and 0.05 cm grids, whole units for pixel counts, and the paper
// sizes the generator takes its page from.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/System/StatusCode.h"

double CanvasCmToInch(double x);
// x truncated towards zero to a multiple of 0.025 cm.
double CanvasTruncTo025Cm(double x);
// x rounded down to a multiple of 0.05 cm, with a tolerance of 0.0001 on x x 20.
double CanvasFloorTo005Cm(double x);
// The whole part of x + 0.00000001 (pixel counts from lengths).
double WholeUnits(double x);

struct PaperSize {
    char name[24];
    double width;   // cm, portrait
    double height;  // cm, portrait
    int32_t key;
};
inline constexpr int kPaperSizeCount = 17;
extern const PaperSize PaperSizeTable[kPaperSizeCount];

// The paper of the key: portrait, or landscape for orientation 1, in cm (or
// inches with inCm false). An unknown key gives 0 x 0 and an empty name. Each
// out argument may be null; the name is cut to capacity - 1 characters.
StatusCode CanvasGetPaperSize(int32_t key, int32_t orientation, double* width, double* height, bool inCm,
                              char* name, size_t nameCapacity);
