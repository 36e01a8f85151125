// Searching destination device values for a target Lab value: Newton steps
// through a finite-difference inverse Jacobian of the destination's Lab
// response, one 16-bit evaluation per step and no allocation.
#include "icc/LinkOpt/LinkOpt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Finds the device values whose colour through the destination transform comes closest to a target
// Lab. LinkOptSearchCmyk and LinkOptSearchRgb repeat one cycle: evaluate the current values,
// measure the error, remember the best, and step by the error times an inverse Jacobian, which is
// either the context's default or measured anew on each pass. The CMYK search also keeps the split
// between K and the other colorants by moving along context->grey, while the RGB search hands its
// best values to RefineRgb. Both shrink context->stepScale when a step overshoots, and that value
// lives on in the context after the call. LinkOptPrepare must have filled the context first.
double Clamp255(double v) { return std::clamp(v, 0.0, 255.0); }

// The searches keep device values in arrays of four, so the count is held to 1 to 4.
int Channels(const LinkOptContext* context) { return std::clamp<int>(context->outputs, 1, 4); }

void CopyMatrix(const double from[3][3], double to[3][3]) { std::memcpy(to, from, 9 * sizeof(double)); }

// The Newton step of a Lab difference through a matrix.
void Step(const double matrix[3][3], const double* delta, double scale, double* out)
{
    // The Lab component is the first index and the channel the second, because the Jacobian has
    // one row per channel. No minus sign is needed although delta is reached minus target:
    // LinkOptInverseJacobian probes downward, so its slopes already carry the opposite sign.
    for (int c = 0; c < 3; ++c)
        out[c] = scale * (matrix[0][c] * delta[0] + matrix[1][c] * delta[1] + matrix[2][c] * delta[2]);
}

// An RGB search ends at its Lab tolerance, but where a whole device unit
// changes the colour by less than that (a channel close to off on a dark
// face of a display) it may end several units from the values that meet
// the target. So the best values found are refined: Newton steps through
// the inverse Jacobian at those values, until no step would move a channel
// by a quarter unit. A step is kept only when it lowers the error; one that
// does not is tried again at half the length.
constexpr double kDeviceTolerance = 0.25;
// Accepted and rejected tries both count towards this limit.
constexpr int kRefinements = 8;

// best, bestDelta and bestError describe one and the same point and are changed together. lWeight
// must be the weight the search ended with. A failed transform leaves the last accepted point in
// them, which the caller still stores.
StatusCode RefineRgb(LinkOptContext* context, const double* target, double lWeight, double* best,
                     double* bestDelta, double* bestError)
{
    double scale = 1.0;
    double inverse[3][3];
    bool matrixHolds = false;
    for (int r = 0; r < kRefinements && *bestError > 0; ++r) {
        if (!matrixHolds) {
            // A singular or flat Jacobian is not an error here: inverse then holds the context's
            // default matrix and the refinement goes on with it.
            const StatusCode status = LinkOptInverseJacobian(best, inverse, context, 0);
            if (status == kLinkOptTransformFailed) return status;
            matrixHolds = true;
        }
        double change[3], candidate[4] = {0, 0, 0, 0};
        Step(inverse, bestDelta, scale, change);
        double moved = 0;
        for (int j = 0; j < 3; ++j) {
            candidate[j] = Clamp255(best[j] + change[j]);
            moved = std::max(moved, std::fabs(candidate[j] - best[j]));
        }
        // The movement is taken after clamping, so a channel pinned at 0 or 255 counts as still.
        // If a move of 1 unit keeps being rejected, 0.5 and 0.25 are tried and 0.125 ends the
        // loop.
        if (moved < kDeviceTolerance) break;
        double lab[3];
        if (LinkOptDestinationLab(context, candidate, lab) != kStatusOk) return kLinkOptTransformFailed;
        double delta[3];
        for (int k = 0; k < 3; ++k) delta[k] = lab[k] - target[k];
        const double error = delta[1] * delta[1] + delta[2] * delta[2] + delta[0] * delta[0] * lWeight;
        if (error < *bestError) {
            *bestError = error;
            std::copy(candidate, candidate + 3, best);
            std::copy(delta, delta + 3, bestDelta);
            scale = 1.0;
            // After a long step the slopes there may differ; after a short
            // one the same matrix serves.
            matrixHolds = moved < 1;
        } else {
            scale *= 0.5;
        }
    }
    return kStatusOk;
}

}  // namespace

// Lab values in these searches run from 0 to 255 in steps of 1/256, for lightness as well: word
// 65535 becomes 65280 / 256 = 255, and 32768 becomes 127.5.
double LinkOptLabFromWord(uint16_t word) { return std::round(word * 65280.0 / 65535.0) / 256.0; }

// The factor amounts to 257, so 255 gives 65535 and 128 gives 32896. The clamp comes before the
// cast because a double outside the word's range has no defined conversion.
uint16_t LinkOptLabWordFromL(double l)
{
    return uint16_t(std::clamp(std::trunc(l * 256.0 * 65535.0 / 65280.0), 0.0, 65535.0));
}

// Half a word is taken off before truncating, so 128 gives 32895 here where LinkOptLabWordFromL
// gives 32896.
uint16_t LinkOptLabWordFromAb(double x)
{
    return uint16_t(std::clamp(std::trunc(x * 256.0 * 65535.0 / 65280.0 - 0.5), 0.0, 65535.0));
}

// One buffer serves as input and output, so it must hold kLinkOptWords words whatever the channel
// count. Unused channels go in as 0, and clamping first keeps 255 * 257 = 65535 as the largest
// word.
StatusCode LinkOptTransformWords(IccMatch* match, int channels, const double* device, uint16_t* words)
{
    if (match == nullptr) return kLinkOptTransformFailed;
    std::fill(words, words + kLinkOptWords, uint16_t(0));
    for (int i = 0; i < std::min(channels, kLinkOptWords); ++i)
        words[i] = uint16_t(std::trunc(Clamp255(device[i]) * 257.0));
    if (IccApplyMatch(words, words, match, 2) != kStatusOk) return kLinkOptTransformFailed;
    return kStatusOk;
}

StatusCode LinkOptTransformLab(IccMatch* match, int channels, const double* device, double* lab)
{
    uint16_t words[kLinkOptWords];
    if (LinkOptTransformWords(match, channels, device, words) != kStatusOk) return kLinkOptTransformFailed;
    for (int i = 0; i < 3; ++i) lab[i] = LinkOptLabFromWord(words[i]);
    return kStatusOk;
}

StatusCode LinkOptDestinationLab(LinkOptContext* context, const double* device, double* lab)
{
    return LinkOptTransformLab(context->destToLab, context->outputs, device, lab);
}

// Divides the cofactors by the determinant. Only an exact zero counts as singular, so a nearly
// singular matrix yields very large entries. The result is built aside, which lets inverse be the
// same array as m, and a singular m leaves inverse untouched.
StatusCode LinkOptInvert3x3(const double m[3][3], double inverse[3][3])
{
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    if (det == 0.0) return kLinkOptSingular;
    double r[3][3];
    r[0][0] = c00 / det;
    r[1][0] = c01 / det;
    r[2][0] = c02 / det;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    CopyMatrix(r, inverse);
    return kStatusOk;
}

// matrix is given the default first and replaced only after a full measurement and inversion, so
// it is usable after every return. K is held at 0 while the slopes are measured, whatever point
// contains.
StatusCode LinkOptInverseJacobian(const double* point, double matrix[3][3], LinkOptContext* context,
                                  int keepDefaultForK)
{
    double defaults[3][3];
    CopyMatrix(context->defaultInverse, defaults);
    CopyMatrix(defaults, matrix);
    if (keepDefaultForK != 0 && point[3] > 0) return kStatusOk;

    constexpr double kStep = 5.0;
    double base[4] = {0, 0, 0, 0};
    // Keeping the base between 15 and 240 leaves room below it for probes at distances 5, 10 and
    // 15.
    for (int i = 0; i < 3; ++i) base[i] = std::clamp(point[i], 3 * kStep, 255 - 3 * kStep);
    double baseLab[3], lab[3];
    if (LinkOptDestinationLab(context, base, baseLab) != kStatusOk) return kLinkOptTransformFailed;

    double jacobian[3][3] = {};
    double probe[4] = {base[0], base[1], base[2], base[3]};
    for (int i = 0; i < 3; ++i) {
        double d = kStep;
        probe[i] -= d;
        bool settled = false;
        for (int tries = 0; tries < 20 && !settled; ++tries) {
            if (LinkOptDestinationLab(context, probe, lab) != kStatusOk) return kLinkOptTransformFailed;
            for (int k = 0; k < 3; ++k) jacobian[i][k] = (lab[k] - baseLab[k]) / d;
            probe[i] += d;
            const double* row = jacobian[i];
            // A channel counts as flat when two Lab components barely react and the third changes
            // by less than 1.5 per device unit. The row (0.8, 0, 0) is therefore flat too, and is
            // probed again from further away.
            auto tiny = [&](int k) { return std::fabs(row[k]) < 0.001; };
            auto small = [&](int k) { return std::fabs(row[k]) < 1.5; };
            const bool degenerate = (tiny(0) && tiny(1) && small(2)) || (tiny(0) && tiny(2) && small(1)) ||
                                    (tiny(1) && tiny(2) && small(0));
            if (!degenerate) {
                settled = true;
                continue;
            }
            d += kStep;
            probe[i] = std::max(probe[i] - d, 0.0);
            // After distances 5, 10, 15 and 20 have all been flat, the caller gets the default
            // matrix with kStatusOk, or, with keepDefaultForK set, the last row measured stands.
            if (d > 21) {
                if (keepDefaultForK == 0) return kStatusOk;
                break;
            }
        }
    }
    double inverse[3][3];
    if (LinkOptInvert3x3(jacobian, inverse) != kStatusOk) return kLinkOptSingular;
    CopyMatrix(inverse, matrix);
    return kStatusOk;
}

// The point's array is both input and output: 0 to 2 target, 3 to 6 start, 7 to 9 Lab reached, 10
// to 13 result, 15 tolerance, 16 chroma, and 19 set to 1 when the start already matches exactly.
// Entry 14 is the best error so far and is not reset here, so a pass must beat the caller's value
// before it replaces the start as best.
StatusCode LinkOptSearchCmyk(LinkOptSearchPoint* point, LinkOptContext* context, int recompute)
{
    double* p = point->v;
    const int outs = Channels(context);
    const double* G = context->grey;
    p[19] = 0;
    const bool kOnlyStart = p[3] < 10 && p[4] < 10 && p[5] < 10 && p[6] > 0;
    double target[3] = {p[0], p[1], p[2]};
    double cur[4] = {0, 0, 0, 0}, best[4] = {0, 0, 0, 0};
    for (int j = 0; j < outs; ++j) best[j] = cur[j] = p[3 + j];
    for (int k = 0; k < 3; ++k) p[7 + k] = target[k];
    double previousError = 1000000.0, previousDelta[3] = {0, 0, 0};
    double overshoot[4] = {-255, -255, -255, -255};

    int m = 0;
    for (int j = 1; j < 3; ++j)
        if (cur[j] < cur[m]) m = j;
    // This is the share of the smallest colorant against K, which later steps try to keep. With C
    // 120, M 100, Y 110 and K 50 it is 100 / 150, about 0.67.
    const double s = cur[m] + cur[3] > 0 ? cur[m] / (cur[m] + cur[3]) : 1.0;
    // Share-keeping divides by this; where it vanishes no correction is made.
    const double shareDenominator = s * G[3] - (1 - s) * G[m];
    const double chroma = p[16];
    // Grey exchange fades out with chroma: full weight at 0, 0.75 at 15 and none from 60 up.
    const double nw = chroma <= 60 ? 1 - chroma / 60 : 0;
    double M[3][3];
    CopyMatrix(context->defaultInverse, M);

    const double lBlack = context->destBlackL;
    const double chromaLimit = context->intent != 0 ? 181 : 45;
    bool dark = false;
    // The target is darker than the destination's full ink, so its lightness is lifted just above
    // that black, by chroma * 4 / 18 up to 4; chroma 9 adds 2. Above the chroma limit the
    // lightness stays and the result is only marked dark.
    if (lBlack > target[0]) {
        const double raise = chroma < 18 ? chroma * 4 / 18 : 4;
        if (cur[0] < 10 && cur[1] < 10 && cur[2] < 10 && cur[3] > 128) {
            target[0] = lBlack + raise;
        } else if (chroma < chromaLimit) {
            target[0] = lBlack + raise;
            dark = chroma < 4;
        } else {
            dark = true;
        }
    }
    p[0] = target[0];

    const double tolerance = p[15];
    int restarts = 0;
    double lastError = 0;
    for (int n = 0; n < context->iterationLimit; ++n) {
        if (recompute != 0) {
            const StatusCode status = LinkOptInverseJacobian(cur, M, context, kOnlyStart ? 1 : 0);
            if (status == kLinkOptTransformFailed) return status;
        }
        double movement = 0;
        for (int j = 0; j < outs; ++j) movement += std::fabs(overshoot[j] - cur[j]);
        // After a step without overshoot the overshoot array is all zero, so movement is then the
        // sum of the device values and falls below 1 only near bare paper. If the best error is
        // still above 6, the search starts again from mid-grey, at most twice.
        if (movement < 1 && restarts < 2 && p[14] > 6) {
            ++restarts;
            cur[0] = cur[1] = cur[2] = 128;
            cur[3] = 0;
            // Mid-grey is split by the starting share. With s at 0.5, grey {40, 40, 40, -50} and
            // full weight, t is 64 / -45, and CMY 128 with K 0 becomes about 71 of each.
            const double t = shareDenominator != 0 ? (1 - s) * 128 * nw / shareDenominator : 0.0;
            for (int j = 0; j < 4; ++j) cur[j] += t * G[j];
            context->stepScale = 1.0;
            n = 2;
        }
        if (movement < tolerance && restarts >= 2 && std::fabs(lBlack - target[0]) < 25) target[0] += 4;

        double lab[3];
        if (LinkOptDestinationLab(context, cur, lab) != kStatusOk) {
            for (int j = 0; j < outs; ++j) p[10 + j] = cur[j];
            return kLinkOptTransformFailed;
        }
        for (int k = 0; k < 3; ++k) p[7 + k] = lab[k];
        double delta[3];
        double dot = 0;
        for (int k = 0; k < 3; ++k) {
            delta[k] = lab[k] - target[k];
            dot += delta[k] * previousDelta[k];
            previousDelta[k] = delta[k];
        }
        const double chromatic = delta[1] * delta[1] + delta[2] * delta[2];
        double error = chromatic;
        // Below lightness 60, a near match in a and b with lightness within 4 is judged on colour
        // alone. With tolerance 1, a chromatic error of 0.5 and a lightness miss of 3 count as
        // 0.5, which ends the search, instead of 9.5.
        if (!(0.7 * tolerance > chromatic && std::fabs(delta[0]) < 4 && target[0] < 60)) error += delta[0] * delta[0];
        lastError = error;
        if (error == 0 && n == 0) p[19] = 1;
        // A negative dot product means the Lab difference has turned round since the last pass, so
        // the step went past the target.
        if (error > previousError || dot < 0) context->stepScale *= context->stepDamping;
        if (error < p[14]) {
            p[14] = error;
            std::copy(cur, cur + 4, best);
        }
        if (error <= tolerance) break;
        previousError = error;

        double change[4] = {0, 0, 0, 0};
        Step(M, delta, context->stepScale, change);
        // g is solved so that the change itself splits between the smallest colorant and K as s to
        // 1 - s. With s 0.5, grey {40, 40, 40, -50} and a change of 9 in that colorant, g is 4.5 /
        // -45 = -0.1, which leaves 5 there and puts 5 into K.
        const double g = shareDenominator != 0 ? ((1 - s) * change[m] - s * change[3]) / shareDenominator : 0.0;
        for (int j = 0; j < 4; ++j) change[j] += g * G[j];

        double candidate[4];
        for (int j = 0; j < 4; ++j) candidate[j] = Clamp255(cur[j]) + change[j];
        // Overshoot past either end; K counts three times in the comparison.
        auto measure = [&](const double* values, double* over) {
            bool any = false;
            for (int j = 0; j < outs; ++j) {
                over[j] = values[j] < 0 ? values[j] : values[j] > 255 ? values[j] - 255 : 0.0;
                any = any || over[j] != 0;
            }
            if (outs > 3) over[3] *= 3;
            return any;
        };
        auto norm = [&](const double* over) {
            double sum = 0;
            for (int j = 0; j < outs; ++j) sum += over[j] * over[j];
            return std::sqrt(sum);
        };
        double weighted[4] = {0, 0, 0, 0};
        if (!measure(candidate, weighted)) {
            std::copy(candidate, candidate + 4, cur);
            std::fill(overshoot, overshoot + 4, 0.0);
        } else {
            int worst = 0;
            for (int j = 1; j < outs; ++j)
                if (std::fabs(weighted[j]) > std::fabs(weighted[worst])) worst = j;
            const double firstNorm = norm(weighted);
            // The triple weight of K is taken out again, since t needs the real excess. With C at
            // 265 and grey[0] at 40, t is -0.25: C returns to 255 and K gains 12.5, before the
            // weights scale this down.
            const double unweighted = worst == 3 ? weighted[3] / 3 : weighted[worst];
            const double t = G[worst] != 0 ? -unweighted / G[worst] * nw : 0.0;
            const double factor = p[17] * p[18];
            for (int j = 0; j < 4; ++j) cur[j] = candidate[j] + factor * t * G[j];
            double second[4] = {0, 0, 0, 0};
            if (measure(cur, second)) {
                const double secondNorm = norm(second);
                // If the exchange pushes values out of range again, it is shortened by the two
                // overshoots: 10 before and 30 after keep a quarter of it.
                const double share = firstNorm / (firstNorm + secondNorm);
                for (int j = 0; j < 4; ++j) cur[j] = candidate[j] + factor * share * t * G[j];
                std::copy(second, second + 4, overshoot);
            } else {
                std::copy(weighted, weighted + 4, overshoot);
            }
        }
        // Black beyond full is carried into the three colorants.
        if (cur[3] > 255)
            for (int j = 0; j < 3; ++j) cur[j] += cur[3] - 255;
    }

    for (double& v : cur) v = Clamp255(v);
    const double kBlend = chroma <= 20 ? 1 - chroma / 20 : 0;
    const bool nearKOnly = p[6] > 240 && p[3] < 20 && p[4] < 20 && p[5] < 20;
    double result[4];
    if (dark && context->outputs >= 4 && nearKOnly) {
        std::copy(best, best + 4, result);
        const double high = std::max({result[0], result[1], result[2]});
        // A black that began as K alone but still misses its target loses the grey part of its
        // colorants: 60, 45, 42 becomes 18, 3, 0.
        if (lastError > 8 && high > 40) {
            const double low = std::min({result[0], result[1], result[2]});
            for (int j = 0; j < 3; ++j) result[j] -= low;
        }
    } else {
        for (int j = 0; j < 4; ++j) {
            result[j] = Clamp255(best[j]);
            // Dark, nearly neutral targets are drawn towards full ink in every channel. At chroma
            // 5 the blend is 0.75, so 100 becomes 191.25 + 25 = 216.25.
            if (dark) result[j] = kBlend * 255 + (1 - kBlend) * result[j];
        }
    }
    for (int j = 0; j < outs; ++j) p[10 + j] = result[j];
    return kStatusOk;
}

// Uses the same array layout as LinkOptSearchCmyk, but entry 14 is reset, so errors from earlier
// calls do not count.
StatusCode LinkOptSearchRgb(LinkOptSearchPoint* point, LinkOptContext* context, int recompute)
{
    double* p = point->v;
    p[19] = 0;
    const double target[3] = {p[0], p[1], p[2]};
    double cur[4] = {p[3], p[4], p[5], 0}, best[4] = {p[3], p[4], p[5], 0};
    for (int k = 0; k < 3; ++k) p[7 + k] = target[k];
    double previousError = 1000000.0, previousDelta[3] = {0, 0, 0};
    p[14] = 1000000.0;
    double previous[4] = {-255, -255, -255, 0};
    double M[3][3];
    CopyMatrix(context->defaultInverse, M);
    double lWeight = 1.0;
    const double tolerance = p[15];
    double bestDelta[3] = {0, 0, 0};

    for (int n = 0; n < context->iterationLimit; ++n) {
        if (recompute != 0) {
            if (LinkOptInverseJacobian(cur, M, context, 0) == kLinkOptTransformFailed) return kLinkOptTransformFailed;
            // From the ninth pass on lightness weighs a fifth, so a miss of 3 adds 1.8 instead of
            // 9 and colour decides.
            if (n >= 8) lWeight = 0.2;
        }
        double movement = 0;
        for (int j = 0; j < 3; ++j) movement += std::fabs(previous[j] - cur[j]);
        // previous holds the clamped values last evaluated, so movement is the size of the last
        // step. A step smaller than the tolerance that has not ended the search means it is stuck,
        // and it resumes from mid-grey.
        if (movement < tolerance) cur[0] = cur[1] = cur[2] = 128;
        for (int j = 0; j < 3; ++j) previous[j] = Clamp255(cur[j]);
        double lab[3];
        if (LinkOptDestinationLab(context, previous, lab) != kStatusOk) {
            for (int j = 0; j < 3; ++j) p[10 + j] = cur[j];
            return kLinkOptTransformFailed;
        }
        for (int k = 0; k < 3; ++k) p[7 + k] = lab[k];
        double delta[3], dot = 0;
        for (int k = 0; k < 3; ++k) {
            delta[k] = lab[k] - target[k];
            dot += delta[k] * previousDelta[k];
            previousDelta[k] = delta[k];
        }
        const double error = delta[1] * delta[1] + delta[2] * delta[2] + delta[0] * delta[0] * lWeight;
        if (error == 0 && n == 0) p[19] = 1;
        if (error > previousError || dot < 0) context->stepScale *= context->stepDamping;
        if (error < p[14]) {
            p[14] = error;
            std::copy(cur, cur + 3, best);
            std::copy(delta, delta + 3, bestDelta);
        }
        for (int j = 0; j < 3; ++j) cur[j] = Clamp255(cur[j]);
        if (error <= tolerance) break;
        previousError = error;
        double change[3];
        Step(M, delta, context->stepScale, change);
        for (int j = 0; j < 3; ++j) cur[j] += change[j];
    }
    // The errors were measured on clamped values while best kept the raw ones, so clamping makes
    // best match bestDelta again before it is refined.
    for (int j = 0; j < 3; ++j) best[j] = Clamp255(best[j]);
    const StatusCode status = RefineRgb(context, target, lWeight, best, bestDelta, &p[14]);
    // The values are stored even when the refinement failed. Entries 7 to 9 keep the Lab of the
    // last search pass.
    for (int j = 0; j < 3; ++j) p[10 + j] = best[j];
    return status;
}
