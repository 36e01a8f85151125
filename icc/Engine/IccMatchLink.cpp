// Building and freeing engine chains: which stage each profile of a list
// gives and in which direction, the stage initialisation with its class
// check, and the chromatic adaptation between profiles that meet at the
// connection space.
#include "colorimetry/Adaptation/ChromaticAdaptation.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Numerics/Arithmetic/NumFixedPoint.h"
#include "foundation/Numerics/Matrices/NumMatrix.h"
#include "icc/Engine/IccMatch.h"
#include "icc/Engine/IccStageRead.h"
#include "icc/Profile/IccHeaderCheck.h"
#include "icc/Profile/IccTagTypes.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Turns a list of ICC profiles into a chain of stages held in an IccMatch. Linking walks the list
// while tracking the current colour space: each profile is run forward (direction 0, device to
// connection space) or inverse (direction 1), and a profile in the middle is usually run both
// ways. Each stage is then initialised by class, neighbours meeting at the connection space get an
// adaptation matrix, and a requested Lab or XYZ end gets a conversion stage. The
// callerOwnsProfiles flag decides whether freeing the match also closes the profiles.
constexpr double kD50[3] = {96.42, 100.0, 82.49};
constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The array reference accepts only a four-character literal plus its terminator. The status of the
// lookup is dropped, so a lookup that fails without setting exists counts as an absent tag.
bool HasTag(IccProfile* profile, const char (&name)[5])
{
    bool exists = false;
    IccTagExists(profile, IccSig(name), &exists);
    return exists;
}

bool HasMatrixTrcTags(IccProfile* profile)
{
    return HasTag(profile, "rXYZ") && HasTag(profile, "gXYZ") && HasTag(profile, "bXYZ") &&
           HasTag(profile, "rTRC") && HasTag(profile, "gTRC") && HasTag(profile, "bTRC");
}

bool IsConnectionSpace(IccSignature pcs)
{
    return pcs == kColorXYZ || pcs == kColorLab;
}

// Gray, or a three-channel input or display profile; missing is the
// class's tag status.
StatusCode CheckGrayOrRgb(IccProfile* profile, ColorDataType space, uint32_t direction, StatusCode missing,
                          IccStageKind* kind)
{
    // Gray is settled by kTRC alone, without a look at the tables. For the other spaces a table
    // for the wanted direction wins over the matrix and curves, which are only the fallback.
    if (space == kColorGray) {
        if (!HasTag(profile, "kTRC")) return missing;
        *kind = direction == 0 ? kIccStageGrayForward : kIccStageGrayInverse;
        return kStatusOk;
    }
    if (HasTag(profile, direction == 0 ? "A2B0" : "B2A0")) {
        *kind = kIccStageLut;
        return kStatusOk;
    }
    if (!HasMatrixTrcTags(profile)) return missing;
    *kind = direction == 0 ? kIccStageMatrixTrcForward : kIccStageMatrixTrcInverse;
    return kStatusOk;
}

// The null profile marks the stage as belonging to no profile: freeing closes nothing for it, and
// the adaptation pass skips pairs that contain it.
void SetConversionStage(IccMatchStage* stage, ColorDataType from, ColorDataType to)
{
    stage->profile = nullptr;
    stage->kind = kIccStagePcsConversion;
    stage->data.pcsConversion.fromSpace = from;
    stage->data.pcsConversion.toSpace = to;
}

// Frees every stage's tables; closes the profiles the match owns, each once.
void FreeStages(IccMatch* match)
{
    // Walks all slots rather than stageCount, so it also works on a chain whose building stopped
    // halfway.
    for (int s = 0; s < kIccMaxStages; ++s) {
        IccMatchStage& stage = match->stages[s];
        IccFreeStageData(&stage);
        IccProfile* profile = stage.profile;
        // Cleared even when the caller owns the profile, so a second call cannot close it again.
        // The search below looks only at later slots, which still hold their pointers: a profile
        // in stages 1 and 2 is passed over at 1 and closed at 2.
        stage.profile = nullptr;
        if (profile == nullptr || match->callerOwnsProfiles) continue;
        bool seen = false;
        for (int t = s + 1; t < kIccMaxStages; ++t) seen = seen || match->stages[t].profile == profile;
        if (!seen) IccFreeProfile(profile); // the last stage using it closes it
    }
    match->stageCount = 0;
}

// Returns false for a missing profile as well as for an absent, damaged or short tag; the matrix
// is written only on success.
bool ReadChad(IccProfile* profile, double* matrix)
{
    if (profile == nullptr || IccCheckEngineTag(profile, IccSig("chad")) != kStatusOk) return false;
    // Eight bytes of tag header and nine four-byte fixed-point numbers: 8 + 9 * 4 = 44. A shorter
    // tag is refused, since the loop reads up to the last byte.
    uint8_t bytes[44];
    uint32_t length = sizeof bytes;
    if (IccReadTag(profile, IccSig("chad"), &length, bytes) != kStatusOk || length < sizeof bytes) return false;
    for (int i = 0; i < 9; ++i) matrix[i] = NumFixed16ToDouble(IccLoadU32(bytes + 8 + 4 * i));
    return true;
}

} // namespace

// Value initialisation zeroes the callbacks, counts and profile pointers that the other functions
// test. Returns null when memory runs out; otherwise the caller releases the match with
// IccFreeMatch.
IccMatch* IccNewMatch()
{
    auto* match = new (std::nothrow) IccMatch{};
    if (match == nullptr) return nullptr;
    for (IccMatchStage& stage : match->stages) std::memcpy(stage.mediaWhite, kD50, sizeof kD50);
    match->curveSplitMode = 1;
    return match;
}

// The release callback runs first, while the stages still exist, and receives only the user data.
// The match itself is gone afterwards, so the pointer must not be used again.
StatusCode IccFreeMatch(IccMatch* match)
{
    if (match == nullptr) return kStatusNoObject;
    if (match->releaseCallback != nullptr) match->releaseCallback(match->userData);
    FreeStages(match);
    delete match;
    return kStatusOk;
}

// Decides whether a profile has the tags its class needs and which kind of stage it gives. The
// kind is meaningful only with kStatusOk, because it may already be written when a later test
// fails.
StatusCode IccCheckProfileClass(IccProfile* profile, ColorDataType space, uint32_t direction, IccStageKind* kind)
{
    const IccSignature deviceClass = IccGetDeviceClass(profile);
    // A device link is settled before the connection space and white point tests, since its second
    // space may be a device space. It needs only its A2B0 table.
    if (deviceClass == IccSig("link")) {
        if (!HasTag(profile, "A2B0")) return StatusCode(kStatusProfileScnrTagNotFound + 5);
        *kind = kIccStageLut;
        return kStatusOk;
    }
    // The class's place in the runs of status codes: a display profile has offset 1, so its
    // missing-tag code is kStatusProfileScnrTagNotFound + 1. The order of those codes must
    // therefore match this switch.
    int offset;
    switch (deviceClass) {
    case IccSig("scnr"): offset = 0; break;
    case IccSig("mntr"): offset = 1; break;
    case IccSig("prtr"): offset = 2; break;
    case IccSig("spac"): offset = 3; break;
    case IccSig("abst"): offset = 4; break;
    default: return kStatusProfileClassUnsupported;
    }
    const StatusCode missing = StatusCode(kStatusProfileScnrTagNotFound + offset);
    if (!IsConnectionSpace(IccGetPCS(profile))) return StatusCode(kStatusProfileScnrPcsInvalid + offset);
    if (!HasTag(profile, "wtpt")) return missing;
    *kind = kIccStageLut;
    switch (offset) {
    case 0:
        if (space == kColorGray || space == kColorRGB || space == IccSig("3CLR"))
            return CheckGrayOrRgb(profile, space, direction, missing, kind);
        // CMYK input is the one remaining case. It works only from device to connection space, so
        // direction 1 is refused even when the table is there.
        if (space != kColorCMYK) return kStatusProfileScnrDevCsInvalid;
        if (!HasTag(profile, "A2B0")) return missing;
        return direction == 0 ? StatusCode(kStatusOk) : StatusCode(kStatusMatchWrongDirection);
    case 1:
        if (space == kColorGray || space == kColorRGB) return CheckGrayOrRgb(profile, space, direction, missing, kind);
        return kStatusProfileMntrDevCsInvalid;
    case 2:
        if (space == kColorGray) return CheckGrayOrRgb(profile, space, direction, missing, kind);
        // Going forward, A2B1 alone is enough. Otherwise one table each way is needed, with index
        // 0 or 1: A2B0 with B2A1 passes, A2B0 alone does not.
        if (direction == 0 && HasTag(profile, "A2B1")) return kStatusOk;
        if ((HasTag(profile, "A2B0") || HasTag(profile, "A2B1")) && (HasTag(profile, "B2A0") || HasTag(profile, "B2A1")))
            return kStatusOk;
        return missing;
    case 3: return HasTag(profile, "A2B0") && HasTag(profile, "B2A0") ? StatusCode(kStatusOk) : missing;
    default:
        if (!ColorIsColorimetric(space)) return kStatusProfileAbstDevCsInvalid;
        return HasTag(profile, "A2B0") ? StatusCode(kStatusOk) : missing;
    }
}

// Fills one stage for one profile in a given direction. A nonzero stage->colorSpace set beforehand
// replaces the header's device space in the class check, which is how the linking loop passes its
// override.
StatusCode IccInitStage(IccMatchStage* stage, IccProfile* profile, uint32_t direction, int16_t intent)
{
    if (stage == nullptr || profile == nullptr) return kStatusIllegalArgument;
    std::memcpy(stage->mediaWhite, kD50, sizeof kD50);
    // A white or an adaptation matrix that is there but cannot be read is a
    // damaged profile, not one without them: D50 or no adaptation would
    // convert every colour wrongly without a word.
    if (HasTag(profile, "wtpt")) {
        double white[3];
        if (StatusCode status = IccReadXYZTag(IccSig("wtpt"), white, profile); status != kStatusOk) return status;
        // The tag stores white with Y near 1, while the stage uses the scale of kD50: 0.9642
        // becomes 96.42.
        for (int i = 0; i < 3; ++i) stage->mediaWhite[i] = white[i] * 100.0;
    }
    if (HasTag(profile, "chad")) {
        if (StatusCode status = IccCheckEngineTag(profile, IccSig("chad")); status != kStatusOk) return status;
    }
    stage->profile = profile;
    stage->direction = direction;
    stage->intent = intent;
    // Only intent 4 uses the black point, so failing to read it stops the stage for that intent
    // alone.
    if (intent == 4) {
        if (StatusCode status = IccGetProfileBlackPoint(profile, stage->blackPoint); status != kStatusOk)
            return status;
    }
    const ColorDataType space = stage->colorSpace != 0 ? stage->colorSpace : IccGetColorSpace(profile);
    IccStageKind kind{};
    if (StatusCode status = IccCheckProfileClass(profile, space, direction, &kind); status != kStatusOk)
        return status;
    stage->kind = kind;
    switch (kind) {
    case kIccStageMatrixTrcForward:
    case kIccStageMatrixTrcInverse: return IccInitMatrixTrcStage(&stage->data.matrixTrc, profile, direction, intent);
    case kIccStageGrayForward:
    case kIccStageGrayInverse: return IccInitGrayStage(&stage->data.gray, profile, direction, intent);
    case kIccStageLut: return IccInitLutStage(&stage->data.lut, profile, direction, intent);
    default: return kStatusMatchInitFailed;
    }
}

// Sets the matrix that carries connection space values of the first stage over to the second. Only
// the first stage receives it; the second is reset to identity. If a 'chad' is absent or a step
// fails, both stay unadapted and no error is reported.
void IccAdaptNeighbourStages(IccMatchStage* first, IccMatchStage* second)
{
    first->adapt = second->adapt = 0;
    std::memcpy(first->adaptMatrix, kIdentity, sizeof kIdentity);
    std::memcpy(second->adaptMatrix, kIdentity, sizeof kIdentity);
    double ca[9], cb[9];
    if (!ReadChad(first->profile, ca) || !ReadChad(second->profile, cb)) return;
    double ab[9], ba[9];
    NumMatMultiply(3, ca, cb, ab);
    NumMatMultiply(3, cb, ca, ba);
    bool differ = false;
    // Compares the two products, not the matrices themselves. Equal matrices, or an identity on
    // one side, give the same product in both orders, so nothing is adapted.
    for (int i = 0; i < 9; ++i) differ = differ || std::fabs(ab[i] - ba[i]) > 0.001;
    if (!differ) return;
    double caInverse[9], cbInverse[9];
    if (NumMatInvert3(ca, caInverse) != kStatusOk || NumMatInvert3(cb, cbInverse) != kStatusOk) return;
    double whiteA[3], whiteB[3];
    // Undoing each 'chad' on D50 gives the white that profile had before adaptation, on the 0 to
    // 100 scale.
    NumMatMulVec(3, caInverse, kD50, whiteA);
    NumMatMulVec(3, cbInverse, kD50, whiteB);
    ChromaticAdaptation adaptation;
    double m[9];
    if (adaptation.SetAdaptation(kAdaptationCAT02, whiteA, whiteB, 1.0) != kStatusOk ||
        adaptation.GetMatrix(m) != kStatusOk)
        return;
    // 'chad' carries the profile's own white to D50 on column vectors: back
    // to the first profile's white, across to the second's, then to D50.
    double t[9];
    NumMatMultiply(3, m, caInverse, t);
    // The product reads right to left: caInverse, then m, then cb. D50 goes to whiteA, on to
    // whiteB and back to D50, so the connection space white stays in place.
    NumMatMultiply(3, cb, t, first->adaptMatrix);
    first->adapt = 1;
}

namespace {

// The linking loop; stages [0, k) are initialised on return.
StatusCode BuildStages(IccMatch* match, ColorDataType sourceOverride, ColorDataType destOverride, int count,
                       IccProfile* const* profiles, const uint16_t* intents, int* built, ColorDataType* last)
{
    // k counts stages and i is the next profile to take. b is the intent belonging to the profile
    // in hand, c the one given to the stage; they differ while a profile is being entered from the
    // connection space.
    int k = 0, i = 0, skip = 0;
    ColorDataType current = 0;
    IccProfile* profile = nullptr;
    ColorDataType profileSpace = 0;
    uint16_t b = intents != nullptr ? intents[0] : kIccHeaderIntent;
    uint16_t c = b;
    if (ColorIsColorimetric(sourceOverride)) {
        SetConversionStage(&match->stages[0], sourceOverride, kColorLab);
        match->sourceSpace = sourceOverride;
        current = kColorLab;
        k = 1;
    }
    StatusCode status = kStatusOk;
    // The last stage took its profile from the connection space to its device
    // side. A profile whose device values are Lab or XYZ (ITU-encoded Lab, a
    // colour-space profile) must then be taken back from those values, as a
    // device profile is: they are not the connection space, whatever their
    // space is called.
    bool onDeviceSide = false;
    for (;;) {
        // A new profile is taken only at the connection space or after a device link. RGB, CMYK
        // and RGB profiles thus give four stages: first forward, second inverse, second forward,
        // third inverse.
        if (i < count && (profile == nullptr || (ColorIsColorimetric(current) && !onDeviceSide))) {
            profile = profiles[i];
            if (profile == nullptr) {
                status = kStatusIllegalArgument;
                break;
            }
            profileSpace = IccGetColorSpace(profile);
            // A Lab or XYZ source ahead of a device profile adds a link in front: intents[0] then
            // covers entering the first profile and intents[1] leaving it. The index stays within
            // count because the last profile reads no new intent.
            if (i == 0 && ColorIsColorimetric(sourceOverride) && !ColorIsColorimetric(profileSpace)) skip = 1;
            if (intents != nullptr && i + 1 < count) b = intents[i + skip];
            if (b == kIccHeaderIntent) b = IccGetRenderingIntent(profile);
            if (i == 0 || i == count - 1) {
                // The override applies to this chain only: the profile's header stays as it is.
                const ColorDataType e = k == 0 ? sourceOverride : destOverride;
                if (e != 0 && !ColorIsColorimetric(e) && !ColorIsColorimetric(profileSpace)) profileSpace = e;
            }
            ++i;
        }
        if (profile == nullptr) {
            // A device link ended the list, yet the destination asks for a
            // connection space it cannot reach.
            status = kStatusMatchWrongDirection;
            break;
        }
        const IccSignature deviceClass = IccGetDeviceClass(profile);
        const ColorDataType cs = profileSpace;
        const ColorDataType pcs = IccGetPCS(profile);
        if (ColorGetChannelCount(cs) > kIccStageChannels || ColorGetChannelCount(pcs) > kIccStageChannels) {
            status = kStatusIllegalColorType;
            break;
        }
        if (current == 0) current = cs;
        if (match->sourceSpace == 0) match->sourceSpace = current;
        uint32_t direction;
        ColorDataType next;
        if (onDeviceSide) {
            direction = 0;
            next = pcs;
        } else if (ColorIsColorimetric(current)) {
            // i was already advanced, so i <= 1 means the first profile of the list. A
            // colour-space profile found later is entered inverse, from the connection space.
            const bool forward = deviceClass == IccSig("abst") ||
                                 (deviceClass == IccSig("spac") && i <= 1 && ColorIsColorimetric(cs));
            direction = forward ? 0 : 1;
            next = forward ? pcs : cs;
        } else if (current == cs) {
            direction = 0;
            next = pcs;
        } else {
            status = kStatusMatchWrongDirection;
            break;
        }
        // An inverse stage keeps the intent of the forward stage before it, so both halves of a
        // link agree. With intents {1, 0} and two device profiles, both stages use 1.
        if (direction == 0 || c == kIccHeaderIntent) c = b;
        // Tested before the slot is taken, so k never indexes past the stage array.
        if (k == kIccMaxStages) {
            status = kStatusMatchInitFailed;
            break;
        }
        IccMatchStage& stage = match->stages[k++];
        stage.colorSpace = cs;
        status = IccInitStage(&stage, profile, direction, int16_t(c));
        if (status != kStatusOk) break;
        onDeviceSide = direction == 1;
        // The output of a device link is no connection space, so the link cannot be run back.
        // Dropping it makes the next round take the next profile, whose device space must equal
        // that output.
        if (!ColorIsColorimetric(pcs)) profile = nullptr;
        if (i >= count) {
            if (destOverride == 0) {
                current = next;
                break;
            }
            if (destOverride != next && !ColorIsColorimetric(destOverride)) {
                status = kStatusIllegalColorType;
                break;
            }
            // Both ends colorimetric means the chain is done, and the caller adds the conversion.
            // If a device space was reached but Lab or XYZ is wanted, another round runs the last
            // profile forward, as for a proof.
            if (ColorIsColorimetric(next) == ColorIsColorimetric(destOverride)) {
                current = next;
                break;
            }
        }
        current = next;
    }
    *built = k;
    *last = current;
    return status;
}

} // namespace

// Links open profiles that stay the caller's and must outlive the match's use of them. On failure
// the stages are freed and the profiles left open.
StatusCode IccLinkProfiles(IccMatch* match, ColorDataType sourceOverride, ColorDataType destOverride, int count,
                           IccProfile* const* profiles, const uint16_t* intents)
{
    if (match == nullptr || count <= 0 || profiles == nullptr) return kStatusIllegalArgument;
    // A header that names no version, class or space the engine knows is
    // refused before any of its tags is read.
    for (int i = 0; i < count; ++i) {
        IccHeader header{};
        // A null entry or unreadable header is passed over here; a null one is refused by the
        // linking loop when it is reached.
        if (profiles[i] == nullptr || IccGetHeader(profiles[i], &header) != kStatusOk) continue;
        const StatusCode named =
            IccCheckHeaderNames(header.version, header.colorSpace, header.pcs);
        if (named != kStatusOk) return named;
    }
    // Must be set before building, so that freeing a failed chain does not close the caller's
    // profiles.
    match->callerOwnsProfiles = 1;
    match->sourceSpace = 0;
    match->singleProfile = count == 1 ? 1 : 0;
    int k = 0;
    ColorDataType current = 0;
    StatusCode status = BuildStages(match, sourceOverride, destOverride, count, profiles, intents, &k, &current);
    if (status == kStatusOk) {
        // Adaptation joins two profiles where they meet at the connection
        // space: a stage ending there and the profile stage after it.
        for (int s = 0; s + 1 < k; ++s) {
            IccMatchStage& stage = match->stages[s];
            if (stage.profile == nullptr || match->stages[s + 1].profile == nullptr) continue;
            ColorDataType in, out;
            IccGetStageSpaces(&stage, kIccPartsAll, &in, &out);
            // The ascending order matters, because each call also resets the second stage. Going
            // backwards, the call for stages 0 and 1 would wipe the matrix just set on stage 1.
            if (ColorIsColorimetric(out)) IccAdaptNeighbourStages(&stage, &match->stages[s + 1]);
        }
        // Added even when both spaces are equal, so a Lab end always has its conversion stage and
        // needs a free slot.
        if (ColorIsColorimetric(destOverride) && ColorIsColorimetric(current)) {
            if (k == kIccMaxStages) {
                status = kStatusMatchInitFailed;
            } else {
                SetConversionStage(&match->stages[k++], current, destOverride);
                current = destOverride;
            }
        }
    }
    match->destSpace = current;
    match->stageCount = int16_t(k);
    if (status != kStatusOk) FreeStages(match);
    return status;
}

// Opens the files, links them and hands the profiles to the match on success. On failure it closes
// those it opened itself.
StatusCode IccLinkProfileFiles(IccMatch* match, ColorDataType sourceOverride, ColorDataType destOverride,
                               int count, const FileSpec* fileSpecs, const uint16_t* intents)
{
    if (match == nullptr || count <= 0 || fileSpecs == nullptr) return kStatusIllegalArgument;
    std::vector<IccProfile*> profiles;
    try {
        // Reserving up front keeps push_back from allocating, and so from throwing while a freshly
        // opened profile is not yet in the list.
        profiles.reserve(size_t(count));
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    StatusCode status = kStatusOk;
    for (int i = 0; i < count && status == kStatusOk; ++i) {
        IccProfile* profile = nullptr;
        status = IccOpenProfile(&profile, &fileSpecs[i]);
        if (status == kStatusOk) profiles.push_back(profile);
    }
    if (status == kStatusOk)
        status = IccLinkProfiles(match, sourceOverride, destOverride, count, profiles.data(), intents);
    if (status == kStatusOk) {
        // Ownership moves only after success. From here IccFreeMatch closes the profiles, each of
        // which sits in at least one stage.
        match->callerOwnsProfiles = 0;
        return kStatusOk;
    }
    for (IccProfile* profile : profiles) IccFreeProfile(profile);
    return status;
}

// Replaces all three values together. The former release callback is not called, so user data it
// was meant to release remains the caller's concern.
void IccSetMatchCallbacks(IccMatch* match, IccStageCallback stageCallback, IccReleaseCallback releaseCallback,
                          void* userData)
{
    if (match == nullptr) return;
    match->stageCallback = stageCallback;
    match->releaseCallback = releaseCallback;
    match->userData = userData;
}

int IccMatchHasStageCallback(const IccMatch* match)
{
    return match != nullptr && match->stageCallback != nullptr ? 1 : 0;
}

void IccSetCurveSplitMode(IccMatch* match, int16_t mode)
{
    if (match != nullptr) match->curveSplitMode = mode;
}

// Gives 0 without a match, whereas a new match starts at 1.
int16_t IccGetCurveSplitMode(const IccMatch* match)
{
    return match != nullptr ? match->curveSplitMode : 0;
}

ColorDataType IccGetMatchSourceSpace(const IccMatch* match)
{
    return match != nullptr ? match->sourceSpace : 0;
}

// The space the chain really ends in: the requested Lab or XYZ, or else the space reached by the
// last stage.
ColorDataType IccGetMatchDestSpace(const IccMatch* match)
{
    return match != nullptr ? match->destSpace : 0;
}
