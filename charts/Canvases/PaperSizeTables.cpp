// The paper sizes of the chart generator, portrait, in cm: the inch sizes of
// each paper times 2.54 (so A4 is 21.0058 x 29.6926, not 21.0 x 29.7).
#include "charts/Canvases/CanvasUnits.h"

const PaperSize PaperSizeTable[kPaperSizeCount] = {
    {"11x17", 27.94, 43.18, 4},
    {"13x19", 33.02, 48.26, 5},
    {"A2", 42.0116, 59.3852, 3},
    {"A3", 29.6926, 42.0116, 2},
    {"A4", 21.0058, 29.6926, 1},
    {"A5", 14.8082, 21.0058, 0},
    {"B4", 25.7048, 36.3982, 6},
    {"B5 (JIS)", 18.2118, 25.7048, 7},
    {"B5-ISO", 17.6022, 24.9936, 8},
    {"C5", 16.2052, 22.8854, 9},
    {"Com-10", 10.4648, 24.13, 10},
    {"DL", 10.9982, 21.9964, 11},
    {"Executive", 18.415, 26.67, 12},
    {"JPostD", 14.8082, 19.9898, 13},
    {"Legal", 21.59, 35.66, 14},
    {"Letter", 21.59, 27.94, 15},
    {"Monarch", 9.8298, 19.5, 16},
};
