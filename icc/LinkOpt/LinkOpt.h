// The link optimiser: it computes the 16-bit grid of a lookup table that
// links a source profile to a destination profile (source device values in,
// destination device values out). Plain records and functions returning a
// status; its one client is the table engine entry (TableEngine.h).
//
// Encodings shared by every part of the optimiser:
//   device value  0..255 per channel (255 = full colorant or full intensity);
//   device word   trunc(v * 257), back word / 257;
//   Lab value     L 0..255 (255 = L* 100), a and b 0..255 with 128 neutral;
//   grid order    gridPoints^inputs points, first input slowest, each point
//                 holding one entry per output.
#pragma once
#include "foundation/System/StatusCode.h"
#include "icc/Engine/IccMatch.h"
#include "icc/Profile/IccProfile.h"

#include <cstdint>

// Bare statuses of the optimiser and the table engine (no texts): they pass
// through the precalculated transforms unchanged.
inline constexpr StatusCode kLinkOptBuildFailed = 1;          // no word table, or the builder failed
inline constexpr StatusCode kLinkOptPairNotSupported = 3;     // link type 15
inline constexpr StatusCode kLinkOptNoTransform = 4;          // a profile transform could not be made
inline constexpr StatusCode kLinkOptTransformFailed = 5;      // a transform failed on a colour
inline constexpr StatusCode kLinkOptSingular = 6;             // singular 3 x 3 matrix
inline constexpr StatusCode kLinkOptNoDoubleTable = 7;        // also: black generation's working buffer
inline constexpr StatusCode kLinkOptNoChromaTable = 8;
inline constexpr StatusCode kLinkOptTooManyOutputs = 9;       // black generation needs exactly four
inline constexpr StatusCode kLinkOptNoChannelFromK = 10;
inline constexpr StatusCode kLinkOptNoKFromChannel = 11;
inline constexpr StatusCode kLinkOptNoGreyTable = 12;
inline constexpr StatusCode kLinkOptNoSoftLimit = 13;
inline constexpr StatusCode kLinkOptNoWeights = 14;           // smoothing weights
inline constexpr StatusCode kLinkOptMethodNotSupported = 2002; // separation method 3

// The grid the optimiser's smoothing can take: at most this many channels on
// either side of a table.
inline constexpr int kLinkOptMaxChannels = 9;

// LinkOptLinkType codes (2 is never produced).
enum LinkOptLinkType : int16_t {
    kLinkCmykToCmyk = 1,
    kLinkCmykToCmy = 3,
    kLinkCmykToRgb = 4,
    kLinkRgbToCmyk = 5,
    kLinkRgbToCmy = 6,
    kLinkRgbToRgb = 7,
    kLinkCmykToSixColour = 8,
    kLinkSixColourToCmyk = 9,
    kLinkSixColourToSixColour = 10,
    kLinkInputToCmyk = 11,
    kLinkInputToRgb = 12,
    kLinkInputToSixColour = 13,
    kLinkWithDisplay = 14,
    kLinkNotSupported = 15,
};

// Black generation's working fields, owned by SepGenerateBlack.
struct LinkOptBlackState {
    double blackStart, maxBlack, inkLimit;  // device units
    double* greyTable;                      // outputs x 11, column per output, percent
    double* kFromChannel;                   // outputs x 256
    double* channelFromK;                   // outputs x 256
    double weights[4];
    double channelMax[4];
    double taperLimit;
    double factor;
    double* softCurve;
    int32_t softLength;
    double reference[4];  // black reference colour, device values
};

struct LinkOptContext {
    int16_t linkType;
    IccMatch* sourceToLab;
    IccMatch* labToSource;
    IccMatch* destToLab;
    IccMatch* labToDest;
    int16_t intent;
    double sourceWhiteL, sourceBlackL, destWhiteL, destBlackL;
    int16_t inputs, outputs, gridPoints;
    uint32_t sourceClass, destClass;
    uint32_t sourcePcs, sourceSpace, destPcs, destSpace;
    int16_t iterationLimit;
    double stepScale;
    double stepDamping;
    double toleranceMultiplier;
    double grey[4];             // C, M, Y, K change that keeps the lightness
    double defaultInverse[3][3];
    double chromaGainBase;
    double chromaGainStrength;
    double* chromaGain;         // 200 entries
    double chromaTaperLimit;
    uint32_t optimise;
    int32_t cornerAnchoring, kRampStraightening, kAxisCleaning, axisDarkEnd, axisBalance;
    int16_t cornerRadius;
    uint16_t* wordTable;
    double* doubleTable;
    uint32_t tableSize;
    int32_t separationMethod;
    double blackStart, maxBlack, blackGain, totalInkLimit;  // percent, gain 1.0
    LinkOptBlackState black;
};

inline constexpr int kLinkOptChromaEntries = 200;

// One search: target Lab (0-2), start (3-6), current Lab (7-9), current
// device values and result (10-13), best error (14), tolerance (15),
// target chroma (16), step factors (17, 18), first-hit flag (19).
struct LinkOptSearchPoint {
    double v[20];
};

// Classification of two host-order headers; always 0. optimise is cleared
// for the pairs that only the straight conversion can build.
StatusCode LinkOptClassify(const IccHeader* source, const IccHeader* destination, int16_t* linkType,
                           uint32_t* optimise);
// Opens both profiles (paths), reads their channel counts, creates the four
// transforms and the tables of the context. 8001 for an intent outside 0-4,
// the open's status for a profile that cannot be opened.
StatusCode LinkOptPrepare(const char* sourcePath, const char* destinationPath, LinkOptContext* context);
// Frees the transforms and the three tables the context owns.
StatusCode LinkOptRelease(LinkOptContext* context);
StatusCode LinkOptCloseProfiles(IccHeader* sourceHeader, IccHeader* destinationHeader, IccProfile* source,
                                IccProfile* destination);

// Device values through the destination-to-Lab transform (16-bit), as Lab
// values; 5 when the transform fails.
StatusCode LinkOptDestinationLab(LinkOptContext* context, const double* device, double* lab);
StatusCode LinkOptTransformLab(IccMatch* match, int channels, const double* device, double* lab);
// Device values as device words through a transform: its output words, of
// which there are kLinkOptWords (any the transform leaves are 0).
inline constexpr int kLinkOptWords = kIccMaxStages > 16 ? kIccMaxStages : 16;
StatusCode LinkOptTransformWords(IccMatch* match, int channels, const double* device, uint16_t* words);
double LinkOptLabFromWord(uint16_t word);
uint16_t LinkOptLabWordFromL(double l);
uint16_t LinkOptLabWordFromAb(double x);

StatusCode LinkOptInvert3x3(const double matrix[3][3], double inverse[3][3]);
StatusCode LinkOptInverseJacobian(const double* point, double matrix[3][3], LinkOptContext* context,
                                  int keepDefaultForK);
StatusCode LinkOptSearchCmyk(LinkOptSearchPoint* point, LinkOptContext* context, int recompute);
StatusCode LinkOptSearchRgb(LinkOptSearchPoint* point, LinkOptContext* context, int recompute);

// The table builders: (context, progress or null, user value). The progress
// is called before each step of the first input with 0..65535; a non-zero
// answer cancels the build with 20002.
using LinkOptProgress = StatusCode (*)(void* user, int32_t progress);
StatusCode LinkOptBuildCmykToCmyk(LinkOptContext* context, LinkOptProgress progress, void* user);
StatusCode LinkOptBuildCmykToRgb(LinkOptContext* context, LinkOptProgress progress, void* user);
StatusCode LinkOptBuildRgbToRgb(LinkOptContext* context, LinkOptProgress progress, void* user);
StatusCode LinkOptBuildGeneric(LinkOptContext* context, LinkOptProgress progress, void* user);

// Black generation over the finished CMYK word table.
StatusCode SepGenerateBlack(LinkOptContext* context);
StatusCode SepBlackPrepare(LinkOptContext* context);
StatusCode SepBlackMethod1(const double* current, LinkOptContext* context, double* result, double chroma);
StatusCode SepBlackMethod2(const double* current, LinkOptContext* context, double* result, double chroma);
// Frees black generation's curves and tables.
void SepBlackFree(LinkOptContext* context);

// The word the post-passes store for a device value: 255 gives 65535 and
// 128 gives 32767.
uint16_t LinkOptPostPassWord(double value);

// One smoothing run over a word table in grid order: a weight per grid point
// (0 keeps the point, 1 replaces it by its neighbours' mean).
struct LinkOptGrid {
    uint16_t* table;
    double* weights;
    int16_t inputs, outputs, gridPoints;
    double maximum[kLinkOptMaxChannels];  // largest word per output
};

// Weighted neighbour relaxation in place, in grid order; the grid's corners
// never change. Always 0.
StatusCode LinkOptSmoothMasked(LinkOptGrid* grid, int passes);
// Smooths a curve of words with its first point, its last two and the
// highest of its middle five pinned; 14 without memory for the weights.
StatusCode LinkOptSmoothCurve(uint16_t* words, int count, int passes);
// The double table's first count entries from the word table.
StatusCode LinkOptWordsToDoubles(uint32_t count, LinkOptContext* context);
// Pulls the six primary and secondary corners of the first three inputs
// onto their ideal values, fading over the corner radius.
StatusCode LinkOptAnchorCorners(LinkOptContext* context);
// Straightens the dark end of the K-only ramp toward pure full black.
StatusCode LinkOptStraightenKRamp(LinkOptContext* context);

// Neutral-axis corrections over the double table (rewriting the words).
// Each runs only for the channel counts it is made for (grey diagonal:
// three inputs and three outputs; K ramp: four inputs and three outputs;
// cleaning: four and four) and otherwise leaves the table alone. Always 0.
StatusCode LinkOptBalanceGreyAxis(LinkOptContext* context);
StatusCode LinkOptAnchorGreyAxisBlack(LinkOptContext* context);
StatusCode LinkOptBalanceKAxis(LinkOptContext* context);
StatusCode LinkOptAnchorKAxisBlack(LinkOptContext* context);
StatusCode LinkOptCleanKAxis(LinkOptContext* context);
// A correction curve of 256 device values through count knots (x rising
// from 0 to 1, y as device value / 256): value k = min(spline(k / 255) x
// 256, 256). The spline's status (20103 for fewer than 2 or more than 50
// knots).
StatusCode LinkOptCorrectionCurve(int count, const double* xs, const double* ys, double* curve);
