// The multicolour separation model: a hue-sector separation into cyan,
// magenta, yellow and up to five extra colorants known only by their solid
// colours, with an optional black channel that passes through. The grey
// component stays in C, M and Y; the chromatic part goes to C, M and Y as far
// as their gamut reaches at the colour's hue, and the excess to the two
// colorants whose hues enclose it.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

#include <cstdint>

inline constexpr int32_t kMCSepMaxColorants = 8;

struct MCSepModel {
    int32_t count;                                         // colorants, at most 8
    ColorDataType space;                                   // of every colorant colour
    double colours[kMCSepMaxColorants][kColorValueChannels]; // colorant solids
    double hues[kMCSepMaxColorants];                       // normalised, 0 <= h < 360
    int32_t blackPosition;                                 // output channel of black; -1 none
};

// A new model (count 0, no black); 20003 for a null out address, 21002
// without memory.
StatusCode MCSepModelCreate(MCSepModel** outModel);
// Null is ignored.
void MCSepModelFree(MCSepModel* model);
// The first colorant fixes the model's space; another space gives 20704, a
// ninth colorant 20108, a null model 20003. The first three colorants must
// be cyan, magenta and yellow in this order.
StatusCode MCSepModelAddColorant(MCSepModel* model, ColorDataType space, const double* values);
StatusCode MCSepModelSetBlack(MCSepModel* model, int32_t position);
// Places every colorant on the hue scale on which yellow, cyan and magenta
// sit at 60, 180 and 300 degrees; 20003 with fewer than three colorants.
StatusCode MCSepModelComputeHues(MCSepModel* model);
// Separates one colour (ten values of the source space) into ten values:
// the colorant channels in colorant order, black inserted at its position.
StatusCode MCSeparate(ColorDataType sourceSpace, const double* values, double* result, const MCSepModel* model);

// The helpers of the method.
// Chroma and hue: C and h of 'LCh ' for a colorimetric space, otherwise S
// (percent) and H of 'HSV '. The conversion's status.
StatusCode ColorHueAndChroma(ColorDataType space, const double* values, double* chroma, double* hue);
// The indices of the nearest hue at or below (the difference brought into
// -180..180) and strictly above; the first index wins ties, 0 without a
// candidate. 20003 for null hues.
StatusCode HueNeighbours(int32_t n, const double* hues, double hue, int32_t* below, int32_t* above);
// The distance from the centre of a circle of radius 100 to the point where
// the ray at angle hue crosses the chord between the circle points at angles
// a and b; 100 when ray and chord are parallel.
double ChordRadius(double hue, double hueA, double hueB);
// Splits amount between colorants a and b by the hue's angular place between
// theirs, bulged towards the middle; out holds eight values. 20003 for an
// index of 8 or more or a null output.
StatusCode SplitBetweenNeighbours(double hueA, int32_t indexA, double hueB, int32_t indexB, double hue,
                                  double amount, double bulge, double* out);
// out := a + b over n values, all scaled down together when the largest
// exceeds 100.
void AddAndLimit100(int32_t n, const double* a, const double* b, double* out);
// The colour as 'CMY ' split into its grey (k, k, k) with k the smallest
// channel, and the chromatic rest.
StatusCode SplitGreyCMY(ColorDataType space, const double* values, double* grey, double* chroma);
