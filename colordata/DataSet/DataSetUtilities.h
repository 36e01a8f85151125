// Operations on whole data sets shared by filters, statistics and document
// windows: comparing two sets, running a set through a colour-engine match,
// the clipboard, built-in reference sets, nearest-patch search, thinning a
// set and reducing it to its convex hull, spectral evaluation and the
// paper-white functions for optical brighteners.
#pragma once
#include <cstdint>
#include <vector>

#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/Resources/Resources.h"
#include "foundation/System/StatusCode.h"

struct IccMatch;

// Squared CIE 1976 difference of two colours of one space (converted to
// Lab), weighted up to six times for near-neutral colours.
double LabWeightedDifference(const ColorValue& a, const ColorValue& b, ColorDataType space);

// Differences patch by patch (weighted Lab differences when both spaces are
// colorimetric, else squared distances in A's channels). Each output may be
// null; the largest index is -1 when no difference exceeds 0. 20003 for a
// missing set, 20111 for differing counts, 20704 for differing spaces that
// are not both colorimetric.
StatusCode DataSetCompare(const ColorDataSet* a, const ColorDataSet* b, int32_t* largestIndex, double* largest,
                          double* sum);

// The colour engine reached from this layer: runs count pixels of 16-bit
// words through a match, and names its source and destination spaces. The
// engine's layer installs it at start-up (IccInstallDataSetMatchRunner).
struct DataSetMatchRunner {
    StatusCode (*applyPixels)(IccMatch* match, const uint16_t* src, uint16_t* dst, int32_t count,
                              int inChannels, int outChannels);
    ColorDataType (*sourceSpace)(const IccMatch* match);
    ColorDataType (*destSpace)(const IccMatch* match);
};
// Installs the runner (the caller keeps the record alive); null removes it.
void DataSetSetMatchRunner(const DataSetMatchRunner* runner);
const DataSetMatchRunner* DataSetGetMatchRunner();

// Every patch through the match; the set takes the destination space and
// keeps all its channels. 21524 without the engine, 20704 when the match's
// source space is not the set's, 20003 for a missing argument; the first
// error stops (earlier patches stay converted).
StatusCode DataSetApplyTransform(ColorDataSet* set, IccMatch* match);

// A reference set from the resources (a file of the resource folder first),
// parsed in the wanted space; null when missing or unreadable.
ColorDataSet* DataSetLoadResource(ResModule module, int32_t kind, const char* name, ColorDataType wanted,
                                  bool names);

// The patch nearest ten values (squared distance over the set's channels);
// index -1 and distance 3.4e38 for an empty or missing set.
StatusCode DataSetFindNearest(const ColorDataSet* set, const double* values, int32_t* index, double* distance);

// Removes patches the rest of the set predicts by interpolation within a
// threshold that grows from 0.01 while passes change the count; re-appended
// patches get fresh records. A failure (the interpolation refusing the set)
// leaves the set as it was.
StatusCode DataSetRemoveNearDuplicates(ColorDataSet* set);

// Reduces the set in place to the convex hull of its colours in the plane of
// two channels (gift wrapping; colours move, patch records stay). 20101 when
// the hull does not close.
StatusCode DataSetConvexHull2D(ColorDataSet* set, int32_t channelX, int32_t channelY);

// The same two reductions, and traced (may be null) receives, on success, for
// each patch left the index its colour had before: the colours move, and
// whatever goes with a colour (its name, its device values) must follow it.
StatusCode DataSetRemoveNearDuplicatesTraced(ColorDataSet* set, std::vector<int32_t>* traced);
StatusCode DataSetConvexHull2DTraced(ColorDataSet* set, int32_t channelX, int32_t channelY,
                                     std::vector<int32_t>* traced);

// The measurement text of the set (and second set) on the clipboard; the set
// (and, when asked, the device values the text holds beside it, read as a
// file's are) from the clipboard's text. A paste that makes no set says why
// in *status when asked: 20002 without text, else the reader's status (20203
// for a text holding a colour that is no colour on its scale, the patch
// named in the status's detail).
StatusCode DataSetCopyToClipboard(const ColorDataSet* set, const ColorDataSet* second);
ColorDataSet* DataSetPasteFromClipboard(ColorDataSet** second, StatusCode* status = nullptr);

// The mixing factor between colours A and B (ten values each) at which the
// set's interpolation onto itself starts to fit within 1.0. 20105 when no
// mixture fits.
StatusCode DataSetFindMixLimit(const ColorDataSet* set, const double* a, const double* b, double* outDestination,
                               double* outResidual);

// A new 'Lab ' set of the full-tone colours of a multicolour set's colorants
// and its paper; null for other sets.
ColorDataSet* DataSetGetInkLabs(const ColorDataSet* set);

// Spectral evaluation: a new set of colours from a 'spkt' set (null on any
// failure); a set's colours adapted from D50 to an illuminant's white.
ColorDataSet* DataSetSpectralToColor(const ColorDataSet* set, const Spectrum& illuminant,
                                     const SpectralObserver* observer, ColorDataType space);
// The same with its status: *out a new set of the space (null on failure)
// with the spectral set's patch records, each colour under the illuminant
// and observer (null: D50, 2 degrees), an emission set's without the
// illuminant. 20003 for null arguments or a set that holds no spectra, 20704
// for a space of more than ten channels, 21002 without memory, else the
// first failing integration or store.
StatusCode DataSetSpectraAsColors(const ColorDataSet* set, const Spectrum* illuminant,
                                  const SpectralObserver* observer, ColorDataType space, ColorDataSet** out);
StatusCode DataSetAdaptToIlluminant(ColorDataSet* set, const Spectrum& illuminant,
                                    const SpectralObserver* observer);
// Says in the set's MEASUREMENT_SOURCE which light and observer its colours
// were computed under ("Illumination=D65", "ObserverAngle=10°"), keeping the
// rest of what it says (fields "Key=Value" apart by TABs; a set that says
// nothing says WhiteBase=Abs and Filter=Unknown as well). 20003 for a null
// argument; the status of storing it.
StatusCode DataSetNameLightAndObserver(ColorDataSet* set, const char* light, const char* observerAngle);
// The observer's angle as the measurement source names it: "2°" (also for
// null), "10°", or "Estevez" for the cone weights (degree sign as byte 0xB0,
// as the instruments write it).
const char* SpectralObserverAngleText(const SpectralObserver* observer);

// Paper with optical brightener: a blue-violet peak over a flat remainder;
// and Lab with its bluish cast reduced.
int32_t SpectrumShowsBrightener(const Spectrum& spectrum);
void LabRemoveBrightenerCast(const double* labIn, double* labOut);
