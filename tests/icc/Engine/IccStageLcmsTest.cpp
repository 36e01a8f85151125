// The engine's stages against LittleCMS 2 on real profiles: every TRC and
// kTRC curve, matrix/TRC and gray stages against LittleCMS transforms, and
// every LUT tag of the reference profiles against LittleCMS's pipeline of
// the same tag where the CLUT is hit at its nodes. Between nodes the methods
// differ on purpose (n-linear here, tetrahedral there); that difference is
// measured on the FOGRA39 printer profile and bounded.
#include "tests/icc/IccLcmsCompare.h"
#include "tests/icc/IccPackagedProfiles.h"
#include "tests/icc/IccStageTestSupport.h"

#include "foundation/Numerics/Matrices/NumMatrix.h"
#include "icc/Engine/IccStageConstants.h"

#include <gtest/gtest.h>

#if VANTARIS_HAVE_LCMS2
#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <random>
#include <string>

namespace {

// One step of a 16-bit word scaled to [0, 1], about 0.0000153. The curve checks allow a difference
// of this size.
constexpr double kStep = 1.0 / 65535.0;

void SilenceLcms()
{
    // The two-argument-free form of this call sets the handler of LittleCMS's default context,
    // which is process-wide. A failure still shows, through the null handles that the callers
    // test.
    cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {});
}

// Owns a LittleCMS transform. ASSERT macros return from the middle of a function, so the release
// has to sit in a destructor. Copying is deleted because two owners would delete the same handle
// twice. A null handle is allowed, since cmsCreateTransform answers null on failure and the
// callers check for that.
struct Transform {
    explicit Transform(cmsHTRANSFORM t) : handle(t) {}
    ~Transform()
    {
        if (handle != nullptr) cmsDeleteTransform(handle);
    }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
    cmsHTRANSFORM handle;
};

// Owns a pipeline in the same way. It must be given a duplicate from cmsPipelineDup: the pipeline
// that cmsReadTag returns belongs to the open profile, and freeing that one here would leave the
// profile with a dangling pointer.
struct Pipeline {
    explicit Pipeline(cmsPipeline* p) : handle(p) {}
    ~Pipeline()
    {
        if (handle != nullptr) cmsPipelineFree(handle);
    }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;
    cmsPipeline* handle;
};

// Spells a signature with its high byte first, for test messages: 0x41324230 gives 'A', '2', 'B',
// '0'. The shift counter has to be signed, because the loop ends when it falls from 0 to -8.
std::string Name(IccSignature signature)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) text += char(signature >> shift);
    return text;
}

// The profiles of the packages the engine is checked on.
std::vector<std::string> CheckedProfiles()
{
    std::vector<std::string> all;
    for (const char* package : {"icc-profiles-free", "colord-data", "libgs-common", "argyll-ref"})
        for (const std::string& path : PackagedProfiles(package)) all.push_back(path);
    return all;
}

// A curve set of one TRC tag as the stage reads it.
struct TrcCurve {
    TrcCurve(IccProfile* profile, IccSignature signature)
    {
        // The status is set to a file format error before the read, so a tag without data reports
        // a failure instead of an uninitialised status. The set is already zeroed by its member
        // initialiser when this body runs, which gives the destructor something defined to free
        // even if no read took place.
        const auto* data = static_cast<const uint8_t*>(IccGetTag(profile, signature));
        set.active = 1;
        status = kStatusFileFormat;
        if (data != nullptr) status = IccReadCurveSet(data, IccGetTagSize(profile, signature), 1, &set);
    }
    ~TrcCurve() { IccFreeCurveSet(&set); }
    IccCurveSet set{};
    StatusCode status;
};

// Tells whether the inverse of a curve can be tested by a round trip. Equal neighbours fit both
// directions, so 0, 5, 5, 9 passes as rising, while 0, 9, 5 breaks both flags and fails.
bool Monotone(const IccCurveSet& set)
{
    // Parametric curves are accepted without looking at samples; the walk below applies to sampled
    // curves.
    if (set.paramKind[0] != 0) return true;
    const double* s = set.values;
    bool up = true, down = true;
    for (uint32_t k = 1; k < set.counts[0]; ++k) {
        up = up && s[k] >= s[k - 1];
        down = down && s[k] <= s[k - 1];
    }
    return up || down;
}

// One TRC against LittleCMS's reading of the same tag, and inverse then forward.
void ExpectSameCurve(const std::string& what, IccProfile* ours, cmsHPROFILE theirs, IccSignature signature,
                     int* checked)
{
    SCOPED_TRACE(what + " " + Name(signature));
    TrcCurve curve(ours, signature);
    // A failed ASSERT leaves this function but not the calling test, which goes on to its next
    // curve. Such a curve is not added to the count at the end.
    ASSERT_EQ(curve.status, kStatusOk);
    // The curve stays the property of the profile handle, so it is not freed here and is valid
    // only while that profile is open.
    const auto* lcms = static_cast<const cmsToneCurve*>(cmsReadTag(theirs, cmsTagSignature(signature)));
    ASSERT_NE(lcms, nullptr);
    double worst = 0.0;
    // LittleCMS evaluates sampled curves on 16-bit inputs: compare on those.
    for (int i = 0; i <= 4096; ++i) {
        // Moves the sample to the nearest 16-bit value: i = 1 gives 15.9998, which becomes 16 /
        // 65535. Without this the 16-bit lookup in LittleCMS would see a slightly different x than
        // the engine, and steep curves would show that as an error.
        const double x = std::round(i / 4096.0 * 65535.0) / 65535.0;
        // LittleCMS evaluates parametric curves in floating point and may answer beyond [0, 1], so
        // its value is limited to the range of a device word before comparing.
        const double expected = std::clamp(double(cmsEvalToneCurveFloat(lcms, float(x))), 0.0, 1.0);
        worst = std::max(worst, std::fabs(IccEvalTrc(x, &curve.set) - expected));
    }
    EXPECT_LE(worst, kStep);
    // A curve that both rises and falls reaches some values at several x, so it has no single
    // inverse and only its forward values are checked.
    if (Monotone(curve.set)) {
        for (int i = 0; i <= 1000; ++i) {
            const double x = i / 1000.0;
            const double y = IccEvalTrc(x, &curve.set);
            // The round trip is judged on y, not on x. Where the curve is flat many x share one y,
            // and the inverse may rightly answer another x than the one it started from.
            const double back = IccEvalTrc(IccEvalInverseTrc(y, &curve.set), &curve.set);
            ASSERT_NEAR(back, y, kStep) << x;
        }
    }
    ++*checked;
}

TEST(IccStageLcms, EveryPackagedTrcEvaluatesAsLittleCms)
{
    SilenceLcms();
    int checked = 0;
    for (const std::string& path : CheckedProfiles()) {
        const std::vector<uint8_t> file = ReadBytes(path);
        OpenedProfile opened(file);
        const LcmsProfile theirs = LcmsOpen(file);
        // A file that either library declines to open is passed over, since there is nothing to
        // compare. The count after the loops keeps the test from passing when no curve was
        // compared at all.
        if (opened.status != kStatusOk || theirs == nullptr) continue;
        for (const char* name : {"rTRC", "gTRC", "bTRC", "kTRC"}) {
            // IccSig takes a reference to an array of five chars, but the loop variable is a plain
            // pointer. The cast restores the array type, so a name in this list must have exactly
            // four characters before its terminator.
            const IccSignature signature = IccSig(*reinterpret_cast<const char(*)[5]>(name));
            IccSignature type = 0;
            if (IccGetTagType(opened.profile, signature, &type) != kStatusOk) continue;
            if (type != IccSig("curv") && type != IccSig("para")) continue;
            ExpectSameCurve(path, opened.profile, theirs.get(), signature, &checked);
        }
    }
    EXPECT_GT(checked, 0);
    std::cout << "[ info ] TRC curves checked against LittleCMS: " << checked << "\n";
}

// Gray profiles that LittleCMS writes with the curves real profiles rarely
// hold: parametric types 1, 2 and 4 (LittleCMS types 2, 3, 5) and falling curves.
TEST(IccStageLcms, LittleCmsWrittenCurvesEvaluateAsLittleCms)
{
    SilenceLcms();
    // Holds a builder and not a finished curve, because the curve is freed after each profile and
    // has to be made anew for the second version.
    struct Case {
        std::string name;
        std::function<cmsToneCurve*()> build;
    };
    const double type2[] = {2.2, 0.9, 0.1};
    // At x = 1 this gives (1.1 - 0.1)^1.8 + 0.05 = 1.05, so the top of the curve lies beyond 1 and
    // the limiting to [0, 1] is tested too. Below x = 0.1 / 1.1, about 0.091, the curve stays at
    // 0.05.
    const double type3[] = {1.8, 1.1, -0.1, 0.05};
    // The order is g, a, b, c, d, e, f. The break is at d = 0.04045; above it e = 0.01 is added to
    // the power, below it f = 0.02 to the line. At x = 1 the result is about 1.01, again over the
    // top of the range.
    const double type5[] = {2.4, 0.947867, 0.052133, 0.077399, 0.04045, 0.01, 0.02};
    const double type1[] = {1.0 / 2.2};
    // The divisor 1023 below is the table size less one, so the entries run from 65535 at k = 0
    // down to 0 at the last one. Changing the size means changing the divisor with it.
    std::vector<cmsUInt16Number> falling(1024);
    for (size_t k = 0; k < falling.size(); ++k)
        falling[k] = cmsUInt16Number(std::lround(65535 * std::pow(1.0 - k / 1023.0, 1.8)));
    const Case cases[] = {
        {"para type 1", [&] { return cmsBuildParametricToneCurve(nullptr, 2, type2); }},
        {"para type 2", [&] { return cmsBuildParametricToneCurve(nullptr, 3, type3); }},
        {"para type 4", [&] { return cmsBuildParametricToneCurve(nullptr, 5, type5); }},
        {"para type 0", [&] { return cmsBuildParametricToneCurve(nullptr, 1, type1); }},
        {"falling table", [&] { return cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(falling.size()), falling.data()); }},
    };
    int checked = 0;
    for (const Case& c : cases) {
        // The 'para' type came with version 4 of the ICC format, so a version 2 profile carries
        // the same curve as 'curv'. Running both versions covers both ways of storing it.
        for (double version : {2.4, 4.3}) {
            SCOPED_TRACE(c.name + " v" + std::to_string(version));
            cmsToneCurve* curve = c.build();
            ASSERT_NE(curve, nullptr);
            cmsHPROFILE gray = cmsCreateGrayProfile(cmsD50_xyY(), curve);
            // The profile keeps its own copy of the curve, so the original can be released before
            // the profile is checked and saved.
            cmsFreeToneCurve(curve);
            ASSERT_NE(gray, nullptr);
            cmsSetProfileVersion(gray, version);
            // Both sides read the saved bytes, so LittleCMS too is judged on what the tag holds
            // after encoding and not on the exact curve it was built from.
            const std::vector<uint8_t> file = LcmsSave(gray);
            cmsCloseProfile(gray);
            OpenedProfile opened(file);
            ASSERT_EQ(opened.status, kStatusOk);
            const LcmsProfile theirs = LcmsOpen(file);
            ExpectSameCurve(c.name, opened.profile, theirs.get(), IccSig("kTRC"), &checked);
        }
    }
}

// A copy of a profile without LUT tags, so that LittleCMS takes its matrix or
// gray curve as the engine's stage does.
LcmsProfile WithoutLuts(const std::vector<uint8_t>& file)
{
    LcmsProfile handle = LcmsOpen(file);
    if (handle == nullptr) return handle;
    for (const char* name : {"A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2", "D2B0", "D2B1", "D2B2", "D2B3",
                             "B2D0", "B2D1", "B2D2", "B2D3"}) {
        const IccSignature signature = IccSig(*reinterpret_cast<const char(*)[5]>(name));
        // Writing a null pointer removes the tag in LittleCMS. This touches only the opened
        // handle; the bytes in file stay as they are, and the engine opens those with their LUT
        // tags still present.
        if (cmsIsTag(handle.get(), cmsTagSignature(signature))) cmsWriteTag(handle.get(), cmsTagSignature(signature), nullptr);
    }
    return handle;
}

bool HasTags(IccProfile* profile, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        // Starts as false and the status of the call is ignored, so a lookup that fails without
        // setting the flag counts as a missing tag.
        bool exists = false;
        IccTagExists(profile, IccSig(*reinterpret_cast<const char(*)[5]>(name)), &exists);
        if (!exists) return false;
    }
    return true;
}

// Totals over the profiles of one kind. Differences are kept in steps of an output word, not in
// XYZ or Lab units. A profile whose comparison ends in a failed ASSERT is not counted.
struct KernelStats {
    int profiles = 0;
    double worstForward = 0, worstInverse = 0;
};

void CompareMatrixTrc(const std::string& path, IccProfile* ours, cmsHPROFILE theirs, KernelStats* stats)
{
    SCOPED_TRACE(path);
    StageHolder forward, inverse;
    forward.stage.kind = kIccStageMatrixTrcForward;
    inverse.stage.kind = kIccStageMatrixTrcInverse;
    ASSERT_EQ(IccInitMatrixTrcStage(&forward.stage.data.matrixTrc, ours, 0, 1), kStatusOk);
    // Unlike the forward stage, the inverse is not required to initialise. When it does not, the
    // status makes the loop below leave out the way back while the forward values are still
    // compared.
    const StatusCode inverseStatus = IccInitMatrixTrcStage(&inverse.stage.data.matrixTrc, ours, 1, 1);
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    // cmsFLAGS_NOOPTIMIZE keeps LittleCMS from replacing the curves and matrix by a precomputed
    // shortcut, whose own rounding would otherwise be measured along with the engine's.
    Transform toXyz(cmsCreateTransform(theirs, TYPE_RGB_16, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                       cmsFLAGS_NOOPTIMIZE));
    Transform fromXyz(cmsCreateTransform(xyz, TYPE_XYZ_DBL, theirs, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_NOOPTIMIZE));
    // Created transforms do not need their profiles any more, so the XYZ profile can be closed
    // before they are used.
    cmsCloseProfile(xyz);
    ASSERT_NE(toXyz.handle, nullptr);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> word(0, 65535);
    for (int trial = 0; trial < 300; ++trial) {
        uint16_t rgb[kIccStageChannels] = {uint16_t(word(random)), uint16_t(word(random)), uint16_t(word(random))};
        // The first two trials are fixed: trial 0 is black with 0 in all three channels, trial 1
        // is white with 65535. The random trials would be unlikely to hit these ends of the
        // curves.
        if (trial < 2) rgb[0] = rgb[1] = rgb[2] = uint16_t(trial * 65535);
        uint16_t words[kIccStageChannels];
        ASSERT_EQ(IccEvalMatrixTrcForward(&forward.stage.data.matrixTrc, rgb, words, kIccPartsAll, true), kStatusOk);
        cmsCIEXYZ expected;
        cmsDoTransform(toXyz.handle, rgb, &expected, 1);
        const double theirsXyz[3] = {expected.X, expected.Y, expected.Z};
        for (int i = 0; i < 3; ++i) {
            if (theirsXyz[i] >= 1.99) continue; // beyond the word scale
            // An XYZ value of 1.0 is the word 32767.5, so 65535 stands for 2.0. Dividing by this
            // scale and multiplying the difference by it again gives the error in word steps.
            const double difference = std::fabs(words[i] / 32767.5 - theirsXyz[i]) * 32767.5;
            stats->worstForward = std::max(stats->worstForward, difference);
            EXPECT_LE(difference, 3.0) << i;
        }
        // Back from XYZ words: LittleCMS's device words for the same XYZ.
        if (inverseStatus != kStatusOk || fromXyz.handle == nullptr) continue;
        uint16_t back[kIccStageChannels];
        ASSERT_EQ(IccEvalMatrixTrcInverse(&inverse.stage.data.matrixTrc, words, back, kIccPartsAll, true), kStatusOk);
        // LittleCMS receives the engine's rounded words turned back into XYZ, not its own
        // unrounded result. Both inversions so start from the same colour, and the forward error
        // does not enter the inverse one.
        const cmsCIEXYZ input = {words[0] * kIccInverseXyzWord, words[1] * kIccInverseXyzWord,
                                 words[2] * kIccInverseXyzWord};
        uint16_t device[3];
        cmsDoTransform(fromXyz.handle, &input, device, 1);
        // Inverse curves are steep where the curves are flat, and LittleCMS
        // inverts sampled curves through a table of its own: the two device
        // colours are compared where they land, in XYZ.
        cmsCIEXYZ oursLanded, theirsLanded;
        cmsDoTransform(toXyz.handle, back, &oursLanded, 1);
        cmsDoTransform(toXyz.handle, device, &theirsLanded, 1);
        auto apart = [](const cmsCIEXYZ& a, const cmsCIEXYZ& b) {
            return std::max({std::fabs(a.X - b.X), std::fabs(a.Y - b.Y), std::fabs(a.Z - b.Z)}) * 32767.5;
        };
        const double difference = apart(oursLanded, theirsLanded);
        // Where a curve is steep one device step moves XYZ by several steps.
        double deviceStep = 0;
        for (int i = 0; i < 3; ++i) {
            uint16_t next[3] = {back[0], back[1], back[2]};
            // Steps down at the top of the range, as 65535 + 1 would wrap to 0 and measure the
            // whole curve instead of one step.
            next[i] = uint16_t(next[i] < 65535 ? next[i] + 1 : next[i] - 1);
            cmsCIEXYZ moved;
            cmsDoTransform(toXyz.handle, next, &moved, 1);
            deviceStep = std::max(deviceStep, apart(moved, oursLanded));
        }
        stats->worstInverse = std::max(stats->worstInverse, difference);
        // LittleCMS inverts sampled curves through a resampled table: a few
        // steps more on the logarithmic curves of the Cineon profiles.
        EXPECT_LE(difference, 6.0 + 2.0 * deviceStep) << "rgb " << rgb[0] << " " << rgb[1] << " " << rgb[2];
    }
    ++stats->profiles;
}

void CompareGray(const std::string& path, IccProfile* ours, cmsHPROFILE theirs, KernelStats* stats)
{
    SCOPED_TRACE(path);
    // The connection space decides the profile LittleCMS converts to, the output format and the
    // scale of the comparison, so these choices must stay in agreement below.
    const bool lab = IccGetPCS(ours) == kColorLab;
    StageHolder forward;
    forward.stage.kind = kIccStageGrayForward;
    ASSERT_EQ(IccInitGrayStage(&forward.stage.data.gray, ours, 0, 1), kStatusOk);
    cmsHPROFILE pcs = lab ? cmsCreateLab4Profile(nullptr) : cmsCreateXYZProfile();
    Transform transform(cmsCreateTransform(theirs, TYPE_GRAY_16, pcs, lab ? TYPE_Lab_DBL : TYPE_XYZ_DBL,
                                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE));
    cmsCloseProfile(pcs);
    ASSERT_NE(transform.handle, nullptr);
    // 65535 is 255 * 257, so this stride visits 256 evenly spaced values and lands on both 0 and
    // 65535.
    for (int g = 0; g <= 65535; g += 257) {
        uint16_t words[kIccStageChannels] = {uint16_t(g)};
        ASSERT_EQ(IccEvalGrayForward(&forward.stage.data.gray, words, words, kIccPartsAll, true), kStatusOk);
        // The engine's gray is ink-like: its device value g is LittleCMS's 65535 - g.
        const uint16_t device = uint16_t(65535 - g);
        double expected[3];
        cmsDoTransform(transform.handle, &device, expected, 1);
        // One channel is enough for a neutral colour: L* for Lab, where the word 65535 is 100, and
        // Y for XYZ, which is the second word.
        const double ours0 = lab ? words[0] / 655.35 : words[1] * kIccInverseXyzWord;
        const double theirs0 = lab ? expected[0] : expected[1];
        // Back to word steps, so one limit serves both spaces. Three steps are about 0.0046 in L*,
        // or about 0.00009 in Y.
        const double difference = std::fabs(ours0 - theirs0) * (lab ? 655.35 : 32767.5);
        stats->worstForward = std::max(stats->worstForward, difference);
        EXPECT_LE(difference, 3.0) << g;
    }
    ++stats->profiles;
}

TEST(IccStageLcms, MatrixTrcAndGrayKernelsAgreeWithLittleCmsTransforms)
{
    SilenceLcms();
    KernelStats matrix, gray;
    for (const std::string& path : CheckedProfiles()) {
        const std::vector<uint8_t> file = ReadBytes(path);
        OpenedProfile opened(file);
        if (opened.status != kStatusOk) continue;
        const IccSignature deviceClass = IccGetDeviceClass(opened.profile);
        // Device links, abstract and named-colour profiles do not describe a device through a
        // matrix or a gray curve, so they are left out before their colour space is looked at.
        if (deviceClass == IccSig("link") || deviceClass == IccSig("abst") || deviceClass == IccSig("nmcl")) continue;
        const LcmsProfile theirs = WithoutLuts(file);
        if (theirs == nullptr) continue;
        const IccSignature space = IccGetColorSpace(opened.profile);
        // The trailing blank is part of the signature. The six tags are required together because
        // the stage needs three columns and three curves; an RGB profile that has only LUT tags is
        // passed over here.
        if (space == IccSig("RGB ") && HasTags(opened.profile, {"rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"}))
            CompareMatrixTrc(path, opened.profile, theirs.get(), &matrix);
        else if (space == IccSig("GRAY") && HasTags(opened.profile, {"kTRC"}))
            CompareGray(path, opened.profile, theirs.get(), &gray);
    }
    EXPECT_GT(matrix.profiles, 0);
    EXPECT_GT(gray.profiles, 0);
    std::cout << "[ info ] matrix/TRC profiles " << matrix.profiles << ", worst forward " << matrix.worstForward
              << " XYZ steps, worst inverse " << matrix.worstInverse << " XYZ steps; gray profiles "
              << gray.profiles << ", worst " << gray.worstForward << " steps\n";
}

// ---- LUT stages -----------------------------------------------------------

// A LUT stage read for one tag of a profile.
struct TagStage {
    TagStage(IccProfile* profile, IccSignature tag)
    {
        // Shifting out the last byte compares just "A2B", whatever the digit. The digit then picks
        // the intent: "B2A1" gives direction 1 and intent 1. The tag must end in 0, 1 or 2,
        // because the digit indexes a table of three entries.
        const bool forwardTag = (tag >> 8) == (IccSig("A2B0") >> 8);
        const int digit = int(tag & 0xFF) - '0';
        holder.stage.profile = profile;
        holder.stage.kind = kIccStageLut;
        holder.stage.direction = forwardTag ? 0 : 1;
        const int16_t intents[] = {0, 1, 2};
        status = IccInitLutStage(&holder.stage.data.lut, profile, holder.stage.direction, intents[digit]);
    }
    StageHolder holder;
    StatusCode status;
};

// x in [0, 1] with curve i of the set at t, by bisection; false when the
// curve does not reach t.
bool InvertMember(const IccCurveSet& set, int i, double t, double* x)
{
    const double f0 = IccEvalCurveSetMember(&set, i, 0.0), f1 = IccEvalCurveSetMember(&set, i, 1.0);
    // The direction is taken from the two end values, so the bisection relies on a curve that does
    // not turn in between. A constant curve counts as rising.
    const bool rising = f1 >= f0;
    double lo = 0.0, hi = 1.0;
    for (int step = 0; step < 60; ++step) {
        const double mid = 0.5 * (lo + hi);
        // One test serves both directions. On a falling curve with f(mid) = 0.3 and t = 0.6 the
        // comparison is true but rising is false, so hi moves to mid, towards the smaller x where
        // the curve is higher.
        if ((IccEvalCurveSetMember(&set, i, mid) < t) == rising) lo = mid;
        else hi = mid;
    }
    *x = 0.5 * (lo + hi);
    // The bisection ends somewhere even when t is out of reach. For a curve from 0.1 to 0.9 and t
    // = 1 it closes in on x = 1 with an error of 0.1, and this check turns that into false.
    return std::fabs(IccEvalCurveSetMember(&set, i, *x) - t) < 1e-7;
}

bool InvertCurves(const IccCurveSet& set, int n, double* v)
{
    // An inactive set passes values through unchanged, so there is nothing to undo. On a false
    // answer below, v may be partly overwritten and is no longer usable.
    if (!set.active) return true;
    for (int i = 0; i < n; ++i)
        if (!InvertMember(set, i, v[i], &v[i])) return false;
    return true;
}

// v = M^-1 (v - offsets), false when outside [0, 1].
bool InvertMatrix(const IccLutData& d, double* v)
{
    double m[9], inv[9], u[3];
    std::copy(d.matrix, d.matrix + 9, m);
    if (NumMatInvert3(m, inv) != kStatusOk) return false;
    // Tags of the legacy kind have a matrix without offsets, so none are subtracted for them. The
    // result goes to u because the product below writes v while it reads its operand.
    for (int i = 0; i < 3; ++i) u[i] = v[i] - (d.legacy ? 0.0 : d.matrix[9 + i]);
    NumMatMulVec(3, inv, u, v);
    for (int i = 0; i < 3; ++i)
        if (v[i] < 0.0 || v[i] > 1.0) return false;
    return true;
}

// The stage input (in the tag's encoding) whose part before the CLUT lands
// on the CLUT input t.
bool InputForClut(const IccLutData& d, const double* t, double* x)
{
    std::copy(t, t + d.inputs, x);
    // The steps before the CLUT are undone last first. Legacy tags apply the matrix and then the
    // input curves, so the curves are inverted first and the matrix after them.
    if (d.legacy) {
        if (!InvertCurves(d.inputCurves, d.inputs, x)) return false;
        return !d.matrixActive || InvertMatrix(d, x);
    }
    // In the forward direction the input curves lead straight into the CLUT; the matrix comes
    // after it and plays no part here. In the other direction the order is input curves, matrix,
    // middle curves, CLUT, and the lines below walk it backwards.
    if (d.forward) return InvertCurves(d.inputCurves, d.inputs, x);
    if (!InvertCurves(d.middleCurves, d.inputs, x)) return false;
    if (d.matrixActive && !InvertMatrix(d, x)) return false;
    return InvertCurves(d.inputCurves, d.inputs, x);
}

// Totals over the compared tags. worstBeyondSlack holds the error less the move of one input step,
// without taking off the two fixed steps, so it is to be read against 2.
struct LutStats {
    int tags = 0, nodes = 0, refused = 0;
    double worst = 0, worstBeyondSlack = 0;
};

// The stage's input words for a tag-encoded input.
void StageWords(const TagStage& stage, const double* x, uint16_t* words)
{
    const IccLutData& d = stage.holder.stage.data.lut;
    ColorDataType inSpace, outSpace;
    IccGetStageSpaces(&stage.holder.stage, kIccPartsAll, &inSpace, &outSpace);
    const double scale = d.legacy && d.sixteenBitCurves && inSpace == kColorLab ? kIccLegacyLabFactor : 65535.0;
    // Values are capped before the cast, since converting a double beyond the range of uint16_t is
    // undefined. Channels past the inputs of the tag are set to 0.
    for (int i = 0; i < kIccStageChannels; ++i) words[i] = i < d.inputs ? uint16_t(std::min(65535.0, std::round(x[i] * scale))) : 0;
}

// The largest change of an output word when one input word moves by one.
double OutputMoveOfOneInputStep(TagStage& stage, const double* x)
{
    const int inputs = stage.holder.stage.data.lut.inputs, outputs = stage.holder.stage.data.lut.outputs;
    uint16_t base[kIccStageChannels], at[kIccStageChannels];
    StageWords(stage, x, base);
    std::copy(base, base + kIccStageChannels, at);
    // Evaluates in place, so base has to keep the untouched input words: each neighbour below is
    // made from base and not from the result.
    IccEvalLutStage(&stage.holder.stage, at, at, kIccPartsAll, true);
    double move = 0;
    for (int j = 0; j < inputs; ++j) {
        uint16_t near[kIccStageChannels];
        std::copy(base, base + kIccStageChannels, near);
        near[j] = uint16_t(near[j] < 65535 ? near[j] + 1 : near[j] - 1);
        IccEvalLutStage(&stage.holder.stage, near, near, kIccPartsAll, true);
        for (int o = 0; o < outputs; ++o) move = std::max(move, std::fabs(double(near[o]) - at[o]));
    }
    return move;
}

// The stage on tag-encoded input x against LittleCMS's pipeline; answers the
// largest output difference in steps of 1/65535, or -1 when skipped.
double CompareStageAt(TagStage& stage, cmsPipeline* pipeline, const double* x, std::vector<double>* oursOut = nullptr,
                      std::vector<double>* theirsOut = nullptr)
{
    const IccLutData& d = stage.holder.stage.data.lut;
    ColorDataType inSpace, outSpace;
    IccGetStageSpaces(&stage.holder.stage, kIccPartsAll, &inSpace, &outSpace);
    // 'mft2' keeps Lab in the legacy encoding; 'mft1' in the engine word's proportions.
    const bool legacyLab = d.legacy && d.sixteenBitCurves;
    const bool legacyLabIn = legacyLab && inSpace == kColorLab, legacyLabOut = legacyLab && outSpace == kColorLab;
    const double inScale = legacyLabIn ? kIccLegacyLabFactor : 65535.0;
    uint16_t words[kIccStageChannels];
    float in[kIccStageChannels], out[kIccStageChannels];
    StageWords(stage, x, words);
    for (int i = 0; i < d.inputs; ++i) {
        // A word that StageWords had to cap at 65535 no longer stands for x, so the point is
        // reported as skipped and not as a difference.
        if (std::round(x[i] * inScale) > 65535.0) return -1;
        in[i] = float(words[i] / inScale); // what the stage sees
    }
    // A failed evaluation answers a huge difference, which breaks the callers' limits. Answering
    // -1 would let it pass as a skipped point.
    if (IccEvalLutStage(&stage.holder.stage, words, words, kIccPartsAll, true) != kStatusOk) return 1e9;
    cmsPipelineEvalFloat(in, out, pipeline);
    double worst = 0;
    for (int o = 0; o < d.outputs; ++o) {
        double ours = words[o] / 65535.0;
        if (legacyLabOut) {
            if (out[o] >= kIccLegacyLabClamp) return -1; // clamped on purpose
            ours = words[o] / kIccLegacyLabFactor;
        }
        worst = std::max(worst, std::fabs(ours - out[o]) * 65535.0);
        if (oursOut) oursOut->push_back(ours);
        if (theirsOut) theirsOut->push_back(out[o]);
    }
    return worst;
}

void CompareLutAtNodes(const std::string& what, IccProfile* ours, cmsHPROFILE theirs, IccSignature tag, LutStats* stats)
{
    SCOPED_TRACE(what + " " + Name(tag));
    TagStage stage(ours, tag);
    ASSERT_EQ(stage.status, kStatusOk);
    const auto* read = static_cast<const cmsPipeline*>(cmsReadTag(theirs, cmsTagSignature(tag)));
    ASSERT_NE(read, nullptr);
    // Works on a duplicate, because the pipeline read from the tag is owned by the profile and the
    // wrapper frees what it is given.
    Pipeline pipeline(cmsPipelineDup(read));
    const IccLutData& d = stage.holder.stage.data.lut;
    ASSERT_EQ(int(cmsPipelineInputChannels(pipeline.handle)), d.inputs);
    ASSERT_EQ(int(cmsPipelineOutputChannels(pipeline.handle)), d.outputs);
    ASSERT_EQ(d.clutPresent, 1u);
    // Seeding with the tag makes the chosen nodes repeatable, so a node number in a failure
    // message leads to the same node in the next run.
    std::mt19937 random(tag);
    int compared = 0;
    for (int trial = 0; trial < 1500; ++trial) {
        double t[kIccStageChannels], x[kIccStageChannels];
        for (int j = 0; j < d.inputs; ++j) {
            const int g = d.gridPoints[j];
            // Trial 0 takes the first node on each axis and trial 1 the last, so two opposite
            // corners of the grid are tried before the random ones. With 9 grid points node 4
            // becomes t = 4 / 8 = 0.5; the division needs at least two points per axis.
            const int node = trial < 2 ? trial * (g - 1) : std::uniform_int_distribution<int>(0, g - 1)(random);
            t[j] = node / double(g - 1);
        }
        // Some nodes cannot be reached, for instance when the curves before the CLUT do not cover
        // its whole range. They are left out, and the check on compared after the loop makes sure
        // enough nodes remain.
        if (!InputForClut(d, t, x)) continue;
        const double worst = CompareStageAt(stage, pipeline.handle, x);
        if (worst < 0) continue;
        ++compared;
        stats->worst = std::max(stats->worst, worst);
        // Two steps, beyond what one input step moves the output: neither
        // input lands exactly on the node (the stage takes words, LittleCMS
        // rounds its CLUT input to 16 bits), and just off a node the two
        // interpolations part.
        const double move = OutputMoveOfOneInputStep(stage, x);
        // If moving one input word by one changes an output by 5 steps, 7 steps are allowed. A
        // fixed limit would either fail on steep tables or be too loose on flat ones.
        const double slack = 2.0 + move;
        stats->worstBeyondSlack = std::max(stats->worstBeyondSlack, worst - move);
        ASSERT_LE(worst, slack + 1e-3) << "node " << trial;
    }
    EXPECT_GT(compared, 100);
    stats->nodes += compared;
    ++stats->tags;
}

void CompareEveryLut(const std::string& what, const std::vector<uint8_t>& file, LutStats* stats)
{
    OpenedProfile opened(file);
    ASSERT_EQ(opened.status, kStatusOk) << what;
    const LcmsProfile theirs = LcmsOpen(file);
    ASSERT_NE(theirs, nullptr) << what;
    for (const char* name : {"A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2"}) {
        const IccSignature tag = IccSig(*reinterpret_cast<const char(*)[5]>(name));
        bool exists = false;
        IccTagExists(opened.profile, tag, &exists);
        if (!exists) continue;
        if (IccGetDeviceClass(opened.profile) == IccSig("nmcl")) {
            // colord's named-colour profiles map Lab to one index channel
            // without a CLUT: not the channels of their spaces, so refused.
            TagStage stage(opened.profile, tag);
            EXPECT_EQ(stage.status, kStatusFileFormat) << what;
            ++stats->refused;
            continue;
        }
        CompareLutAtNodes(what, opened.profile, theirs.get(), tag, stats);
    }
}

TEST(IccStageLcms, EveryLutTagAgreesWithLittleCmsAtTheNodes)
{
    SilenceLcms();
    // Every packaged profile's LUT tags (among them default_cmyk.icc and
    // ps_cmyk.icc, ITULab.icc, LCMSLABI.ICM, lab.icc and lab2lab.icm).
    LutStats stats;
    for (const std::string& path : CheckedProfiles()) {
        const std::vector<uint8_t> file = ReadBytes(path);
        OpenedProfile opened(file);
        if (opened.status != kStatusOk) continue;
        CompareEveryLut(path, file, &stats);
    }
    // Checked before the FOGRA39 profile is added, so this minimum has to be met by the packaged
    // profiles alone, and it still counts when the test is skipped just below.
    EXPECT_GE(stats.tags + stats.refused, 30);
    const std::vector<uint8_t> fogra = Fogra39();
    if (fogra.empty()) GTEST_SKIP() << "no FOGRA39 profile: ArgyllCMS's colprof is not installed";
    CompareEveryLut("FOGRA39", fogra, &stats);
    const std::vector<uint8_t> rewritten = Version4Rewrite(fogra);
    ASSERT_FALSE(rewritten.empty());
    {
        OpenedProfile opened(rewritten);
        IccSignature type = 0;
        ASSERT_EQ(IccGetTagType(opened.profile, IccSig("A2B0"), &type), kStatusOk);
        // Makes sure the rewrite really changed the tag types. If it had kept the legacy types,
        // the second comparison would repeat the first and leave the newer layout untested on this
        // profile.
        EXPECT_EQ(type, IccSig("mAB "));
        ASSERT_EQ(IccGetTagType(opened.profile, IccSig("B2A0"), &type), kStatusOk);
        EXPECT_EQ(type, IccSig("mBA "));
    }
    CompareEveryLut("FOGRA39 version 4", rewritten, &stats);
    std::cout << "[ info ] LUT tags " << stats.tags << " (and " << stats.refused << " refused), nodes compared " << stats.nodes << ", worst "
              << stats.worst << " steps of 1/65535, worst beyond the move of one input step " << stats.worstBeyondSlack
              << "\n";
}

// Lab of a tag-encoded Lab value: version 2 in legacy tags, version 4 otherwise.
cmsCIELab TagLab(const std::vector<double>& v, size_t at, bool legacy)
{
    // In the legacy encoding L* = 100 is 65280, not 65535. The value 65280 / 65535 times this
    // factor is 1 and gives 100, and a word of 32768 gives 128 - 128 = 0 for a*. Using the wrong
    // encoding would shift both colours and distort the colour difference.
    const double full = legacy ? 65535.0 / 65280.0 : 1.0;
    return {v[at] * 100.0 * full, v[at + 1] * 255.0 * full - 128.0, v[at + 2] * 255.0 * full - 128.0};
}

TEST(IccStageLcms, BetweenNodesFogra39DiffersAsExpected)
{
    SilenceLcms();
    const std::vector<uint8_t> fogra = Fogra39();
    if (fogra.empty()) GTEST_SKIP() << "no FOGRA39 profile: ArgyllCMS's colprof is not installed";
    OpenedProfile opened(fogra);
    ASSERT_EQ(opened.status, kStatusOk);
    const LcmsProfile theirs = LcmsOpen(fogra);
    TagStage stage(opened.profile, IccSig("A2B1"));
    ASSERT_EQ(stage.status, kStatusOk);
    Pipeline pipeline(cmsPipelineDup(static_cast<const cmsPipeline*>(cmsReadTag(theirs.get(), cmsSigAToB1Tag))));
    std::mt19937 random(39);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double sum = 0, worst = 0;
    const int count = 20000;
    for (int trial = 0; trial < count; ++trial) {
        double x[4] = {unit(random), unit(random), unit(random), unit(random)};
        std::vector<double> ours, lcms;
        // Skipped points are not tolerated here: an answer of -1 ends the test, so the mean below
        // is taken over the full count.
        ASSERT_GE(CompareStageAt(stage, pipeline.handle, x, &ours, &lcms), 0.0);
        const bool legacy = stage.holder.stage.data.lut.legacy != 0;
        const cmsCIELab a = TagLab(ours, 0, legacy), b = TagLab(lcms, 0, legacy);
        // Differences are measured as colour differences and not in word steps, because the two
        // interpolations are expected to disagree between nodes and the limits concern how far
        // apart the colours are.
        const double de = cmsCIE2000DeltaE(&a, &b, 1, 1, 1);
        sum += de;
        worst = std::max(worst, de);
    }
    std::cout << "[ info ] FOGRA39 A2B1 between nodes, n-linear against tetrahedral: mean " << sum / count
              << ", max " << worst << " dE2000\n";
    EXPECT_LT(sum / count, 0.25);
    EXPECT_LT(worst, 1.5);
}

// ---- LittleCMS-built 'mAB '/'mBA ' pipelines --------------------------------

// Per-channel curves of different kinds.
cmsStage* Curves(cmsUInt32Number n, int seed)
{
    std::vector<cmsToneCurve*> curves;
    for (cmsUInt32Number i = 0; i < n; ++i) {
        // The exponents cycle through 0.7, 1.1 and 1.5, while even sums give a parametric curve
        // and odd ones a table. With seed 0 the channels are 0.7 parametric, 1.1 table, 1.5
        // parametric; with seed 1 they are 1.1 table, 1.5 parametric, 0.7 table. Swapped channels
        // or curve sets therefore show up as differences.
        const double gamma = 0.7 + 0.4 * ((i + seed) % 3);
        if ((i + seed) % 2 == 0) {
            curves.push_back(cmsBuildGamma(nullptr, gamma));
        } else {
            std::vector<cmsUInt16Number> table(300);
            for (size_t k = 0; k < table.size(); ++k)
                table[k] = cmsUInt16Number(std::lround(65535 * std::pow(k / 299.0, gamma)));
            curves.push_back(cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(table.size()), table.data()));
        }
    }
    cmsStage* stage = cmsStageAllocToneCurves(nullptr, n, curves.data());
    // The stage has made its own copies of the curves, so the originals are released here.
    for (cmsToneCurve* c : curves) cmsFreeToneCurve(c);
    return stage;
}

// A CLUT of an affine function, where n-linear and tetrahedral interpolation agree.
cmsStage* AffineClut(cmsUInt32Number inputs, cmsUInt32Number outputs)
{
    // The axes have different sizes, so a reader that mixes up the order of the axes does not get
    // the same table. The grid is cut to the first inputs entries by LittleCMS.
    cmsUInt32Number grid[cmsMAXCHANNELS] = {5, 7, 3, 4};
    cmsStage* clut = cmsStageAllocCLut16bitGranular(nullptr, grid, inputs, outputs, nullptr);
    cmsStageSampleCLut16bit(
        clut,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
            const auto outputs = *static_cast<cmsUInt32Number*>(cargo);
            for (cmsUInt32Number o = 0; o < outputs; ++o) {
                // The weights are 0.3, 0.2 and 0.1 in a different order for each output. The
                // largest value is at o = 2, with 0.2 + 0.6 = 0.8, so the clamp below does not
                // act. If it did, the function would bend and the two interpolations would no
                // longer agree.
                double v = 0.1 + 0.05 * o;
                for (int i = 0; i < 3 && in != nullptr; ++i) v += (0.3 - 0.1 * ((i + o) % 3)) * (in[i] / 65535.0);
                out[o] = cmsUInt16Number(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
            }
            return 1;
        },
        &outputs, 0);
    return clut;
}

cmsStage* Matrix()
{
    // Each row plus its offset stays within range for inputs in [0, 1]: the first row reaches 0.95
    // + 0.05 = 1.0, the others 0.95 and 0.92. Nothing is clipped between the matrix and the
    // curves, which keeps clipping rules out of the comparison.
    const double m[9] = {0.8, 0.1, 0.05, 0.05, 0.7, 0.1, 0.1, 0.05, 0.75};
    const double offsets[3] = {0.05, 0.1, 0.02};
    return cmsStageAllocMatrix(nullptr, 3, 3, m, offsets);
}

TEST(IccStageLcms, LittleCmsBuiltLutTagsOfOneToThreeInputs)
{
    SilenceLcms();
    // Indexed by the number of inputs, so the first entry is only a filler for 0.
    const char* spaces[] = {"", "GRAY", "2CLR", "RGB "};
    for (cmsUInt32Number inputs = 1; inputs <= 3; ++inputs) {
        SCOPED_TRACE("inputs " + std::to_string(inputs));
        cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
        cmsSetProfileVersion(h, 4.3);
        cmsSetDeviceClass(h, cmsSigOutputClass);
        cmsSetColorSpace(h, cmsColorSpaceSignature(IccSig(*reinterpret_cast<const char(*)[5]>(spaces[inputs]))));
        cmsSetPCS(h, cmsSigLabData);
        cmsPipeline* aToB = cmsPipelineAlloc(nullptr, inputs, 3);
        // The order must be the one the 'mAB ' type can store: curves, CLUT, curves, matrix,
        // curves. Inserted stages belong to the pipeline and are freed with it.
        cmsPipelineInsertStage(aToB, cmsAT_END, Curves(inputs, 0));
        cmsPipelineInsertStage(aToB, cmsAT_END, AffineClut(inputs, 3));
        cmsPipelineInsertStage(aToB, cmsAT_END, Curves(3, 1));
        cmsPipelineInsertStage(aToB, cmsAT_END, Matrix());
        cmsPipelineInsertStage(aToB, cmsAT_END, Curves(3, 2));
        cmsPipeline* bToA = cmsPipelineAlloc(nullptr, 3, inputs);
        // The 'mBA ' type stores the mirrored order, so the CLUT now comes fourth and takes three
        // inputs. This pipeline is not the inverse of the other one; each direction is compared
        // with LittleCMS on its own.
        cmsPipelineInsertStage(bToA, cmsAT_END, Curves(3, 1));
        cmsPipelineInsertStage(bToA, cmsAT_END, Matrix());
        cmsPipelineInsertStage(bToA, cmsAT_END, Curves(3, 2));
        cmsPipelineInsertStage(bToA, cmsAT_END, AffineClut(3, inputs));
        cmsPipelineInsertStage(bToA, cmsAT_END, Curves(inputs, 0));
        ASSERT_TRUE(cmsWriteTag(h, cmsSigAToB0Tag, aToB));
        ASSERT_TRUE(cmsWriteTag(h, cmsSigBToA0Tag, bToA));
        // Writing a tag stores a copy in the profile, so both pipelines can be freed before the
        // profile is saved.
        cmsPipelineFree(aToB);
        cmsPipelineFree(bToA);
        const std::vector<uint8_t> file = LcmsSave(h);
        cmsCloseProfile(h);
        ASSERT_FALSE(file.empty());

        OpenedProfile opened(file);
        ASSERT_EQ(opened.status, kStatusOk);
        const LcmsProfile theirs = LcmsOpen(file);
        std::mt19937 random(inputs);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (IccSignature tag : {IccSig("A2B0"), IccSig("B2A0")}) {
            SCOPED_TRACE(Name(tag));
            TagStage stage(opened.profile, tag);
            ASSERT_EQ(stage.status, kStatusOk);
            const IccLutData& d = stage.holder.stage.data.lut;
            // Shows that the engine has kept the matrix and the middle curves. A stage that
            // dropped them should be reported as such and not just as a large difference.
            EXPECT_EQ(d.matrixActive, 1u);
            EXPECT_EQ(d.middleCurves.active, 1u);
            Pipeline pipeline(cmsPipelineDup(static_cast<const cmsPipeline*>(cmsReadTag(theirs.get(), cmsTagSignature(tag)))));
            double worst = 0;
            for (int trial = 0; trial < 500; ++trial) {
                // Random points between the nodes can be used here, unlike in the node test,
                // because the CLUT is affine. For tags with fewer inputs the surplus values are
                // not read.
                double x[3] = {unit(random), unit(random), unit(random)};
                // A skipped point answers -1 and leaves the maximum unchanged.
                worst = std::max(worst, CompareStageAt(stage, pipeline.handle, x));
            }
            EXPECT_LE(worst, 3.0);
            std::cout << "[ info ] LittleCMS-built " << Name(tag) << " with " << inputs << " device channels: worst "
                      << worst << " steps\n";
        }
    }
}

} // namespace
#endif
