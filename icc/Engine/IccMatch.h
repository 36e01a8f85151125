// The engine's transform: a chain of up to ten stages, each one direction of
// one profile or a conversion between two CIE spaces. Linking decides the
// stages for a list of profiles and sets up adaptation between them; the
// entry points run single colours, pixel rows and colour values through a
// linked chain. Colours inside are ten 16-bit words (ColorEncode16Scaled).
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/Files/FileSpec.h"
#include "foundation/System/StatusCode.h"
#include "icc/Engine/IccStage.h"

#include <cstdint>

inline constexpr int kIccMaxStages = 10;
// In an intent list: take the profile's header intent.
inline constexpr uint16_t kIccHeaderIntent = 0xFFFF;

enum : StatusCode {
    kStatusProfileClassUnsupported = 5008,  // "This profile class is not supported."
    kStatusProfileScnrPcsInvalid = 5030,    // 5030..5034 by class: scnr, mntr, prtr, spac, abst
    kStatusProfileScnrDevCsInvalid = 5040,
    kStatusProfileMntrDevCsInvalid = 5041,
    kStatusProfileAbstDevCsInvalid = 5044,
    kStatusProfileScnrTagNotFound = 5050,   // 5050..5055 by class: scnr, mntr, prtr, spac, abst, link
    kStatusMatchFailed = 6001,              // "kelMatchMatchFailed"
    kStatusMatchWrongDirection = 6003,      // "kelMatchWrongMatchDir"
    kStatusMatchInitFailed = 6010,          // "kelMatchMatchInitFailed"
};

// Called before every stage with its index and once after the last with the
// index equal to the count; it may change the words.
using IccStageCallback = void (*)(int16_t stageIndex, int16_t stageCount, ColorDataType space, uint16_t* words,
                                  void* userData);
using IccReleaseCallback = void (*)(void* userData);

struct IccMatch {
    ColorDataType sourceSpace;
    ColorDataType destSpace;
    int16_t stageCount;
    IccMatchStage stages[kIccMaxStages];
    IccStageCallback stageCallback;
    IccReleaseCallback releaseCallback;
    void* userData;
    uint32_t callerOwnsProfiles;  // 1: freeing the match leaves the stage profiles open
    int16_t curveSplitMode;       // 1 when created
    uint32_t singleProfile;       // linked from exactly one profile
};

// Set-up.

// An empty chain: every stage's media white D50, curve-split mode 1. Null
// when memory is short.
IccMatch* IccNewMatch();
// Calls the release callback, frees the stages and the record; 2001 for null.
StatusCode IccFreeMatch(IccMatch* match);
// Builds the chain from count open profiles, which stay the caller's.
// Overrides are colour-space codes or 0; intents is null or holds one intent
// per profile but the last (0xFFFF: the profile's header intent). 20003 for a
// null match, no profiles or a count of 0.
StatusCode IccLinkProfiles(IccMatch* match, ColorDataType sourceOverride, ColorDataType destOverride, int count,
                           IccProfile* const* profiles, const uint16_t* intents);
// Opens the files, links them and lets the match close them when freed. On
// failure every profile it opened is closed again.
StatusCode IccLinkProfileFiles(IccMatch* match, ColorDataType sourceOverride, ColorDataType destOverride,
                               int count, const FileSpec* fileSpecs, const uint16_t* intents);
void IccSetMatchCallbacks(IccMatch* match, IccStageCallback stageCallback, IccReleaseCallback releaseCallback,
                          void* userData);
int IccMatchHasStageCallback(const IccMatch* match);
void IccSetCurveSplitMode(IccMatch* match, int16_t mode);
int16_t IccGetCurveSplitMode(const IccMatch* match);
ColorDataType IccGetMatchSourceSpace(const IccMatch* match);
ColorDataType IccGetMatchDestSpace(const IccMatch* match);
// One stage from its profile: media white, black point for intent 4, the
// class check and the tables. The stage's colorSpace is kept.
StatusCode IccInitStage(IccMatchStage* stage, IccProfile* profile, uint32_t direction, int16_t intent);
// The stage kind the profile's class, spaces and tags allow for the
// direction; colorSpace is the device space in effect.
StatusCode IccCheckProfileClass(IccProfile* profile, ColorDataType colorSpace, uint32_t direction,
                                IccStageKind* kind);
// Adaptation from the first stage's connection space to the second's when
// both profiles carry differing 'chad' tags.
void IccAdaptNeighbourStages(IccMatchStage* first, IccMatchStage* second);

// Evaluation.

// One colour of bytesPerSample 1 or 2; in and out may be the same buffer.
StatusCode IccApplyMatch(const void* in, void* out, IccMatch* match, int bytesPerSample);
// count pixels; src advances by inChannels + srcExtra samples, dst by
// outChannels + dstExtra. 6021 / 6022 when a pixel has fewer channels than
// the chain's source / destination space.
StatusCode IccApplyMatchPixels(IccMatch* match, void* reserved, const void* src, void* dst, int32_t count,
                               int inChannels, int outChannels, int srcExtra, int dstExtra, int bytesPerSample);
// Ten doubles in sourceSpace units to ten doubles in destSpace units.
StatusCode IccApplyMatchToValues(IccMatch* match, const double* values, double* out);
// A colour in its own space to ten doubles in destType; nothing for a null
// match or out.
StatusCode IccApplyMatchToColor(IccMatch* match, const ColorValue& color, ColorDataType destType, double* out);
// Curve-split sampling: the chain without the first stage's input part and
// the last stage's output part; the first stage's input part alone; the last
// stage's output part alone.
StatusCode IccApplyMatchGridPart(const void* in, void* out, IccMatch* match, int bytesPerSample);
StatusCode IccApplyMatchInputPart(const void* in, void* out, IccMatch* match, int inBytes, int outBytes);
StatusCode IccApplyMatchOutputPart(const void* in, void* out, IccMatch* match, int inBytes, int outBytes);
// A linked chain's stage sides worked out once, for sampling it at many
// colours (a precalculated transform's table). It reads the match, which
// must stay linked as it was while the plan is used.
struct IccMatchStagePlan {
    IccStageFlags parts;
    ColorDataType inSide, outSide;
    ColorDataType connection;  // the profile's connection space
    int16_t inChannels, outChannels;
    bool inColorimetric, outColorimetric;
};
// A first stage's input part or a last stage's output part that needs no
// stage arithmetic but one curve per channel, or none: sampling it for a
// precalculated table's curves takes a short path.
struct IccSimplePart {
    int16_t inChannels, outChannels;  // of the spaces the words come in and leave in; 0: not such a part
    bool labOut;                      // they leave as Lab (bytes are words / 257)
    bool scaled;                      // each word goes to [0, 1], through its curve and back, truncated
    const IccCurveSet* curves;        // null: identities
};
struct IccMatchPlan {
    const IccMatch* match;
    IccMatchStagePlan stages[kIccMaxStages];  // the whole chain, or its grid part when split
    IccMatchStagePlan inputPart, outputPart;  // the first stage's input part, the last's output part
    IccSimplePart simpleInput, simpleOutput;
};
void IccPlanMatch(const IccMatch* match, int split, IccMatchPlan* plan);
// IccApplyMatch (IccApplyMatchGridPart for a split plan), IccApplyMatchInputPart
// and IccApplyMatchOutputPart on a plan, with the same results.
StatusCode IccApplyPlannedMatch(const void* in, void* out, const IccMatchPlan* plan, int bytesPerSample);
// IccApplyPlannedMatch on count colours of 2-byte samples, each stride words
// (at least kIccStageChannels) after the one before, in and out; the words
// of a colour beyond its space's channels are neither read nor written. The
// chain runs stage by stage over many colours at once, with the same results;
// the status is the first failing colour's.
StatusCode IccApplyPlannedMatchRun(const IccMatchPlan* plan, const uint16_t* in, uint16_t* out, int count,
                                   int stride);
// IccApplyPlannedInputPart (outputPart 0) or IccApplyPlannedOutputPart on
// count colours, colour k holding first + k in every channel as a sample of
// inBytes; the results go stride samples of outBytes apart, and only the
// samples of the space they leave in are written.
StatusCode IccApplyPlannedPartToRamp(const IccMatchPlan* plan, int outputPart, uint32_t first, int count,
                                     int inBytes, int outBytes, void* out, int stride);
StatusCode IccApplyPlannedInputPart(const void* in, void* out, const IccMatchPlan* plan, int inBytes, int outBytes);
StatusCode IccApplyPlannedOutputPart(const void* in, void* out, const IccMatchPlan* plan, int inBytes, int outBytes);
void IccExpandSamples(const void* in, uint16_t* words, ColorDataType space, int bytesPerSample);
void IccShrinkSamples(const uint16_t* words, void* out, ColorDataType space, int bytesPerSample);

// Keeps the black of CMYK input at or above a threshold through a chain.
struct IccPreserveBlackRecord {
    uint32_t threshold;  // 0..65535 active, anything else switches it off
    ColorDataType sourceSpace;
    uint16_t savedWords[kIccStageChannels];
};
void IccPreserveBlackCallback(int16_t stageIndex, int16_t stageCount, ColorDataType space, uint16_t* words,
                              void* record);

// Black point and primaries. XYZ here is on the scale where the D50 white
// is (96.42, 100, 82.49).

// Printer and scanner profiles; every other class gives (0, 0, 0).
StatusCode IccGetProfileBlackPoint(IccProfile* profile, double* out);
StatusCode IccPrinterBlackPoint(IccProfile* profile, double* out);
StatusCode IccScannerBlackPoint(IccProfile* profile, double* out);
// Black 0 to blackPoint (white kept), and back; value and out in the
// colorimetric space.
StatusCode IccAddBlackPoint(ColorDataType space, const double* value, double* out, const double* blackPoint);
StatusCode IccRemoveBlackPoint(ColorDataType space, const double* value, double* out, const double* blackPoint);
void IccAddBlackPointToWords(ColorDataType space, const uint16_t* words, uint16_t* outWords,
                             const double* blackPoint);
void IccRemoveBlackPointFromWords(ColorDataType space, const uint16_t* words, uint16_t* outWords,
                                  const double* blackPoint);
// Scales the three primaries (each component clamped to 0..200) so that
// they sum to white; 20003, nothing changed, when a component sums to 0.
StatusCode NormalisePrimaries(const double* white, double* red, double* green, double* blue);
