// What the tone curves of a printed chart are written as: a table of the
// path lengths that the measured colours travel along the standard tone
// ramps, PostScript transfer functions of the inverse curves, and the
// linearisation file that the linearisation filter reads. Each writer takes
// an open stream and the two data sets of one chart: the device colours that
// were printed and their measured (CIE) colours, patch for patch.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "foundation/System/StatusCode.h"

#include <cstdio>

// The header line, then for the tones 0, 5, ... 100 one row: the tone and,
// per ramp, the summed colour distance from paper along the ramp (each
// value "%f" and a tab, rows ended by CR). 20003 for a missing argument; a
// ramp colour or interpolation that fails stops the table with its status.
StatusCode TC2CurvesWriteText(FILE* file, ColorDataSet* device, ColorDataSet* cie);
// Per device channel an array of 257 steps of the inverse curve (0..256),
// a lookup procedure and setcolortransfer. A failing fit writes nothing and
// answers its status; a failing evaluation stops the values there, and its
// status is answered after the rest of the fragment was written. An inverse
// value that is no finite number (or no int as a step) fails so, with 20003.
StatusCode TC2CurvesWritePostScript(FILE* file, ColorDataSet* device, ColorDataSet* cie);
// The fitted curve set as a property-list text; the fit's, the list's or the
// writer's status (nothing written on a failing fit; 20003 and nothing written
// for a curve value that is no finite number, which no list holds).
StatusCode TC2CurvesWriteLinearization(FILE* file, ColorDataSet* device, ColorDataSet* cie);
