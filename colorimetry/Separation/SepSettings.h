// Separation settings: the black-generation method with its black start and
// width, the maximum ink per channel, an optional black curve and the result
// of the ink-limit analysis, and the separation of a CMY colour by them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "colorimetry/Spaces/ColorTypes.h"
#include "colorimetry/Separation/SepBlackGeneration.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/System/StatusCode.h"

// The tone curve of the colour data model; black generation holds one as its
// black curve and works on it only through SepBlackCurveOps.
class GradationCurve;

// The black-generation methods, by the id stored in settings.
enum SepMethod : int16_t {
    kSepSimple = 0,
    kSepPS = 1,
    kSepTC40 = 2,
    kSepUCR = 3,
    kSepGCR1 = 4,
    kSepGCR2 = 5,
    kSepGCR3 = 6,
    kSepGCR4 = 7,
    kSepMaxK = 8,
    kSepMueller = 9,
    kSepDuplexCK = 10,
    kSepDuplexMK = 11,
    kSepDuplexYK = 12,
    kSepTriplexCMK = 13,
    kSepTriplexCYK = 14,
    kSepTriplexMYK = 15,
    kSepNoK = 16,
    kSepTest1 = 17,
    kSepTest2 = 18,
    kSepTest3 = 19,
};

// A separation setting, allocated as a fixed memory block. It owns its black
// curve.
struct SepSettings {
    int16_t method;   // a SepMethod id
    double StartK;    // black start, percent ink
    double WidthK;    // black width, 0..1
    double MaxC, MaxM, MaxY, MaxK;  // maximum ink per channel; their sum is the total limit
    GradationCurve* blackCurve;     // user black curve (GRAY, channel 0), or null
    SepInkLimit inkLimit;
};

// The black-curve operations, installed by the layer that owns the tone
// curve. Until they are installed no black curve is ever built, as if its
// memory could not be had.
struct SepBlackCurveOps {
    // Frees a curve.
    void (*release)(GradationCurve* curve);
    // A private copy of a curve; null when out of memory.
    GradationCurve* (*copy)(const GradationCurve* curve);
    // Builds a black curve in `reuse` (a new curve when null): GRAY with n
    // control points on every channel, channel 0's 100-entry base table set
    // to baseTable and its control points to x, y, then fitted. Null when
    // out of memory (reuse is then freed).
    GradationCurve* (*build)(GradationCurve* reuse, int16_t n, const double* x, const double* y,
                             const double* baseTable);
    // The number of control points of channel 0.
    int16_t (*pointCount)(const GradationCurve* curve);
    // The black the curve makes of K: the grey whose base black is K, and the
    // curve read at that grey. Where several greys have that base black (the
    // greys before black starts all have none), the one nearest `grey`, the
    // colour's own grey component, is taken. False when nothing can be read.
    bool (*remapBlack)(const GradationCurve* curve, double K, double grey, double* remapped);
    // Copies up to maxPoints control points of channel 0 into x and y; answers the number copied.
    int16_t (*controlPoints)(const GradationCurve* curve, int16_t maxPoints, double* x, double* y);
};

// Installs the black-curve operations (null removes them).
void SepSetBlackCurveOps(const SepBlackCurveOps* ops);

// A new record: method "Simple", StartK 0, WidthK 1, all maxima 100, no curve,
// set up through SepSetSettings. Null when out of memory.
SepSettings* SepNewSettings();
// A new record; with a source, a copy of all its fields and a private copy of
// its black curve (none when that copy cannot be allocated).
SepSettings* SepCopySettings(const SepSettings* source);
// Frees the black curve and the record; null does nothing.
void SepFreeSettings(SepSettings* settings);

// Stores the values, builds the black curve from the n points
// (SepSetBlackCurve) and runs the ink-limit analysis. Null does nothing.
void SepSetSettings(SepSettings* settings, int16_t method, double StartK, double WidthK, double MaxC,
                    double MaxM, double MaxY, double MaxK, int16_t n, const double* x, const double* y);

// n = 0 frees the black curve; n = 1..32 builds it from the n control points
// over a base table of the record's own separation of 100 greys. Any other n
// (or missing points) also leaves the record without curve.
void SepSetBlackCurve(SepSettings* settings, int16_t n, const double* x, const double* y);

// Separates C, M, Y into out (C, M, Y, K) by the record's method; a null
// record separates as "Simple". Always 0: separations never fail.
StatusCode SepSeparateColor(const SepSettings* settings, double C, double M, double Y, double* out);

// The number of built-in presets (SepLoadPreset, SepFindPreset).
inline constexpr int16_t kSepPresetCount = 8;
// The size of the text buffer SepGetSettingsName fills.
inline constexpr size_t kSepNameSize = 1024;

// Loads preset 0..7 through SepSetSettings (no curve). 20003 for a null
// record or an index above 7; a negative index changes nothing (0).
StatusCode SepLoadPreset(SepSettings* settings, int16_t index);
// The first preset with the record's method whose maxima lie within a summed
// squared difference of 5 of the record's (StartK and WidthK are not
// compared); -1 when none matches or for a null record.
int16_t SepFindPreset(const SepSettings* settings);

// Copies the fields into the outputs that are not null (maxima: C, M, Y, K).
// With n given: up to *n control points of the black curve's channel 0 go to
// x and y (when both are given) and *n becomes the curve's point count, 0
// without curve. 20003 for a null record.
StatusCode SepGetSettings(const SepSettings* settings, int16_t* method, double* StartK, double* WidthK,
                          double* maxima, int16_t* n, double* x, double* y);

// Reads the nested list "Separation" into method, StartK, WidthK and the
// maxima and drops the black curve; the ink-limit analysis is not repeated.
// 20002 for a null record or list or a missing "Separation" list.
StatusCode SepReadSettings(SepSettings* settings, const PropertyList* list);
// Writes "SepID", "StartK", "WidthK", "MaxC", "MaxM", "MaxY", "MaxK" and
// "MaxCMYK" into the nested list "Separation" (created when missing).
// 20002 for a null record or list; otherwise the first failing write.
StatusCode SepWriteSettings(const SepSettings* settings, PropertyList* list);

// The display name of the settings into text (kSepNameSize bytes, emptied
// first): the method's name and its numbers, all four maxima with detail.
// A null record leaves the text empty.
void SepGetSettingsName(const SepSettings* settings, char* text, int32_t detail);

// The colour that draws a channel of a colour space.
struct SepChannelColor {
    uint8_t red, green, blue;
};
SepChannelColor GetChannelColor(ColorDataType colorSpace, int32_t channel);
