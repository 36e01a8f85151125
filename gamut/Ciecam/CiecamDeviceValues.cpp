// Device values that print a mapped colour. The local fit of the neighbours'
// device values (the start) mixes patches of very different inking when their
// colours lie close together (a dark grey between full black and a
// three-colour black), and such a mix prints far from the colour. The search
// moves the values until the measured data, read forward from device values
// to colour, print the colour. A four-ink device prints most colours with a
// range of black; there the black follows one rule, rising from none at the
// target's white to full at its black with the colour's lightness, as far as
// the colour allows, so that neighbouring colours get neighbouring values.
//
// The data are read forward through a grid over the device space whose nodes
// are interpolated from the data when first needed: smooth, and cheap enough
// to search from several starts. The grid's answer is then polished against
// the data themselves, and what the data print is what is reported.
#include <algorithm>
#include <cmath>
#include <functional>

#include "colordata/Models/DataSetInterpolate.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Numerics/Matrices/NumMatrix.h"
#include "gamut/Ciecam/CiecamMapping.h"

namespace {

constexpr int kMaxChannels = kColorValueChannels;
// Devices of up to four channels are read through the grid; nodes per
// channel by channel count.
constexpr int kGridNodes[5] = {0, 65, 33, 17, 9};
constexpr int kSearchRounds = 24;
constexpr int kPolishRounds = 2;
// Halvings of a step before a search gives up: a polishing step that the
// data do not take at once is not worth many readings of them.
constexpr int kSearchHalvings = 6;
constexpr int kPolishHalvings = 1;
// Colour error (CIELAB) below which a search ends: on the grid, and against
// the data themselves, whose every reading costs as much as the rest of a
// colour's mapping.
constexpr double kPrintedError = 0.02;
constexpr double kPolishedError = 0.1;
constexpr double kSmallestStep = 1e-6;
// Step of the difference quotients, a fraction of each channel's range:
// wide enough to look past the small steps of a local fit.
constexpr double kProbe = 0.02;
// Weight of the distance from the inking rule against the colour error: a
// black 0.3 of its range off the rule costs as much as 0.6 of colour error,
// so the rule gives way wherever the colour needs it, and decides where it
// does not.
constexpr double kRuleWeight = 2.0;
// Channels of a device of more than three inks other than CMYK keep near the
// start, which decides their share the way the fit does.
constexpr double kStartWeight = 0.5;

using Printer = std::function<StatusCode(const double*, double*)>;

struct Problem {
    int n;
    double target[3];
    double reference[kMaxChannels];
    double weight[kMaxChannels];
    // Channels the step leaves where they are.
    bool fixed[kMaxChannels];
};

double ColourError(const Problem& p, const double* colour)
{
    double e = 0.0;
    for (int i = 0; i < 3; ++i) e += (colour[i] - p.target[i]) * (colour[i] - p.target[i]);
    return e;
}

double Cost(const Problem& p, const double* x, const double* colour)
{
    double cost = ColourError(p, colour);
    for (int c = 0; c < p.n; ++c) cost += p.weight[c] * p.weight[c] * (x[c] - p.reference[c]) * (x[c] - p.reference[c]);
    return cost;
}

// Difference quotients of the colour a model prints at x; known is that
// colour when the caller has it already (else null).
StatusCode Jacobian(const Printer& print, int n, const double* x, const double* known,
                    double (*jacobian)[kMaxChannels])
{
    double colour[3];
    StatusCode status = kStatusOk;
    if (known != nullptr)
        std::copy(known, known + 3, colour);
    else
        status = print(x, colour);
    if (status != kStatusOk) return status;
    for (int c = 0; c < n; ++c) {
        double probe[kMaxChannels];
        std::copy(x, x + n, probe);
        const double h = x[c] + kProbe <= 1.0 ? kProbe : -kProbe;
        probe[c] += h;
        double moved[3];
        status = print(probe, moved);
        if (status != kStatusOk) return status;
        for (int i = 0; i < 3; ++i) jacobian[i][c] = (moved[i] - colour[i]) / h;
    }
    return kStatusOk;
}

// The Gauss-Newton step of the linearised problem. A channel at a bound that
// the cost would push beyond it is held there, as is one the step would take
// out of 0..1; false when the system is singular.
bool Step(const Problem& p, const double* x, const double* colour, const double (*jacobian)[kMaxChannels],
          double* step)
{
    bool held[kMaxChannels] = {};
    double bound[kMaxChannels] = {};
    for (int c = 0; c < p.n; ++c) {
        double gradient = p.weight[c] * p.weight[c] * (x[c] - p.reference[c]);
        for (int i = 0; i < 3; ++i) gradient += jacobian[i][c] * (colour[i] - p.target[i]);
        if (p.fixed[c] || (x[c] <= 0.0 && gradient > 0.0) || (x[c] >= 1.0 && gradient < 0.0)) {
            held[c] = true;
            bound[c] = p.fixed[c] ? x[c] : (x[c] <= 0.0 ? 0.0 : 1.0);
        }
    }
    for (int pass = 0; pass <= p.n; ++pass) {
        int index[kMaxChannels];
        int m = 0;
        for (int c = 0; c < p.n; ++c) {
            step[c] = held[c] ? bound[c] - x[c] : 0.0;
            if (!held[c]) index[m++] = c;
        }
        if (m == 0) return true;
        // Residual with the held channels moved to their bounds.
        double residual[3];
        for (int i = 0; i < 3; ++i) {
            residual[i] = colour[i] - p.target[i];
            for (int c = 0; c < p.n; ++c)
                if (held[c]) residual[i] += jacobian[i][c] * step[c];
        }
        double normal[kMaxChannels * kMaxChannels] = {};
        double right[kMaxChannels] = {};
        for (int a = 0; a < m; ++a) {
            const int ca = index[a];
            for (int b = 0; b < m; ++b) {
                const int cb = index[b];
                for (int i = 0; i < 3; ++i) normal[a * m + b] += jacobian[i][ca] * jacobian[i][cb];
            }
            normal[a * m + a] += p.weight[ca] * p.weight[ca] + 1e-9;
            for (int i = 0; i < 3; ++i) right[a] -= jacobian[i][ca] * residual[i];
            right[a] -= p.weight[ca] * p.weight[ca] * (x[ca] - p.reference[ca]);
        }
        double inverse[kMaxChannels * kMaxChannels];
        if (NumMatInvert(m, normal, inverse) != kStatusOk) return false;
        for (int a = 0; a < m; ++a) {
            double d = 0.0;
            for (int b = 0; b < m; ++b) d += inverse[a * m + b] * right[b];
            if (!std::isfinite(d)) return false;
            step[index[a]] = d;
        }
        bool moved = false;
        for (int a = 0; a < m; ++a) {
            const int c = index[a];
            const double next = x[c] + step[c];
            if (next < 0.0 || next > 1.0) {
                held[c] = true;
                bound[c] = next < 0.0 ? 0.0 : 1.0;
                moved = true;
            }
        }
        if (!moved) return true;
    }
    return true;
}

// Gauss-Newton from x with a halving line search on the cost, the colour
// printed by print and its slopes taken from slopes (from print itself when
// null); x and colour (what x prints) are updated in place, the final cost
// returned in *cost.
StatusCode Search(const Printer& print, const Printer* slopes, const Problem& p, int rounds, int halvings,
                  double enough, double* x, double* colour, double* cost)
{
    StatusCode status = print(x, colour);
    if (status != kStatusOk) return status;
    *cost = Cost(p, x, colour);
    for (int round = 0; round < rounds && *cost > enough * enough; ++round) {
        double jacobian[3][kMaxChannels] = {};
        status = slopes != nullptr ? Jacobian(*slopes, p.n, x, nullptr, jacobian)
                                   : Jacobian(print, p.n, x, colour, jacobian);
        if (status != kStatusOk) return status;
        double step[kMaxChannels] = {};
        if (!Step(p, x, colour, jacobian, step)) break;
        bool accepted = false;
        double length = 0.0;
        double scale = 1.0;
        for (int halving = 0; halving <= halvings && !accepted; ++halving, scale /= 2) {
            double next[kMaxChannels];
            length = 0.0;
            for (int c = 0; c < p.n; ++c) {
                next[c] = std::clamp(x[c] + scale * step[c], 0.0, 1.0);
                length = std::max(length, std::fabs(next[c] - x[c]));
            }
            if (length < kSmallestStep) break;
            double nextColour[3];
            status = print(next, nextColour);
            if (status != kStatusOk) return status;
            const double nextCost = Cost(p, next, nextColour);
            if (nextCost < *cost) {
                accepted = true;
                *cost = nextCost;
                std::copy(next, next + p.n, x);
                std::copy(nextColour, nextColour + 3, colour);
            }
        }
        if (!accepted) break;
    }
    return kStatusOk;
}

}  // namespace

void CiecamDeviceGrid::Reset()
{
    deviceSet = nullptr;
    patchCount = 0;
    channels = 0;
    nodes = 0;
    values.clear();
    known.clear();
}

StatusCode TCIECAMGamutMapping::PrintThroughData(ColorDataSet* deviceSet, const double* device, double* lab)
{
    double out[kColorValueChannels] = {};
    const StatusCode status = DataSetInterpolate(deviceSet, gamutCopyLab, device, out, nullptr, nullptr);
    if (status != kStatusOk) return status;
    if (!std::isfinite(out[0]) || !std::isfinite(out[1]) || !std::isfinite(out[2])) return kStatusIllegalArgument;
    std::copy(out, out + 3, lab);
    return kStatusOk;
}

StatusCode TCIECAMGamutMapping::PrintThroughGrid(ColorDataSet* deviceSet, const double* x, double* lab)
{
    CiecamDeviceGrid& g = deviceGrid;
    const ColorDataType space = DataSetGetColorSpace(deviceSet);
    const int n = ColorGetChannelCount(space);
    if (g.deviceSet != deviceSet || g.patchCount != DataSetGetCount(deviceSet) || g.channels != n) {
        g.Reset();
        g.deviceSet = deviceSet;
        g.patchCount = DataSetGetCount(deviceSet);
        g.channels = n;
        g.nodes = kGridNodes[n];
        size_t total = 1;
        for (int c = 0; c < n; ++c) total *= size_t(g.nodes);
        g.values.assign(total * 3, 0.0);
        g.known.assign(total, 0);
    }
    int base[4] = {};
    double fraction[4] = {};
    for (int c = 0; c < n; ++c)
        if (!std::isfinite(x[c])) return kStatusIllegalArgument;
    for (int c = 0; c < n; ++c) {
        const double u = std::clamp(x[c], 0.0, 1.0) * (g.nodes - 1);
        base[c] = std::min(int(u), g.nodes - 2);
        fraction[c] = u - base[c];
    }
    std::fill(lab, lab + 3, 0.0);
    for (int corner = 0; corner < (1 << n); ++corner) {
        double w = 1.0;
        size_t index = 0;
        size_t stride = 1;
        for (int c = 0; c < n; ++c) {
            const int bit = (corner >> c) & 1;
            w *= bit ? fraction[c] : 1.0 - fraction[c];
            index += size_t(base[c] + bit) * stride;
            stride *= size_t(g.nodes);
        }
        if (w == 0.0) continue;
        if (!g.known[index]) {
            // The node's device values, in the set's space.
            double device[kColorValueChannels] = {};
            for (int c = 0; c < n; ++c) {
                const int node = base[c] + ((corner >> c) & 1);
                const double lo = ColorGetChannelMin(space, int16_t(c));
                device[c] = lo + (ColorGetChannelMax(space, int16_t(c)) - lo) * node / (g.nodes - 1);
            }
            const StatusCode status = PrintThroughData(deviceSet, device, &g.values[index * 3]);
            if (status != kStatusOk) return status;
            g.known[index] = 1;
        }
        for (int i = 0; i < 3; ++i) lab[i] += w * g.values[index * 3 + i];
    }
    return kStatusOk;
}

StatusCode TCIECAMGamutMapping::SearchDeviceValues(const double* lab, ColorDataSet* deviceSet, double* device,
                                                   double* printed)
{
    // A colour that is not finite has no device values.
    if (!std::isfinite(lab[0]) || !std::isfinite(lab[1]) || !std::isfinite(lab[2])) return kStatusIllegalArgument;
    const ColorDataType space = DataSetGetColorSpace(deviceSet);
    Problem p{};
    p.n = std::min<int>(ColorGetChannelCount(space), kMaxChannels);
    std::copy(lab, lab + 3, p.target);
    double lo[kMaxChannels] = {};
    double span[kMaxChannels] = {};
    double start[kMaxChannels] = {};
    for (int c = 0; c < p.n; ++c) {
        lo[c] = ColorGetChannelMin(space, int16_t(c));
        span[c] = ColorGetChannelMax(space, int16_t(c)) - lo[c];
        if (!(span[c] > 0.0)) span[c] = 1.0;
        // A fit that gave no number starts from the middle of the range.
        start[c] = std::isfinite(device[c]) ? std::clamp((device[c] - lo[c]) / span[c], 0.0, 1.0) : 0.5;
        p.reference[c] = start[c];
    }
    const bool fourInks = space == kColorCMYK;
    if (fourInks) {
        const double white = lightPoint.values[0];
        const double black = darkPoint.values[0];
        p.reference[3] = white - black > 1e-6 ? std::clamp((white - lab[0]) / (white - black), 0.0, 1.0) : 1.0;
        p.weight[3] = kRuleWeight;
    } else if (p.n > 3) {
        std::fill(p.weight, p.weight + p.n, kStartWeight);
    }
    const Printer direct = [&](const double* x, double* colour) {
        double values[kColorValueChannels] = {};
        for (int c = 0; c < p.n; ++c) values[c] = lo[c] + x[c] * span[c];
        return PrintThroughData(deviceSet, values, colour);
    };
    const bool gridded = p.n >= 1 && p.n <= 4;
    const Printer grid = [&](const double* x, double* colour) { return PrintThroughGrid(deviceSet, x, colour); };

    double x[kMaxChannels];
    std::copy(start, start + p.n, x);
    double colour[3];
    double cost = 0.0;
    StatusCode status = kStatusOk;
    if (gridded) {
        // From the fit's values, and for four inks also with the black of the
        // rule and with the rule's black alone: the cheapest result wins.
        double best = HUGE_VAL;
        const int starts = fourInks ? 3 : 1;
        for (int s = 0; s < starts; ++s) {
            double trial[kMaxChannels];
            std::copy(start, start + p.n, trial);
            if (s >= 1) trial[3] = p.reference[3];
            if (s == 2) std::fill(trial, trial + 3, 0.0);
            double trialColour[3];
            double trialCost = 0.0;
            status = Search(grid, nullptr, p, kSearchRounds, kSearchHalvings, kPrintedError, trial, trialColour,
                            &trialCost);
            if (status != kStatusOk) return status;
            if (trialCost < best) {
                best = trialCost;
                std::copy(trial, trial + p.n, x);
            }
        }
        // Polished against the data themselves, the black kept.
        Problem polish = p;
        std::fill(polish.weight, polish.weight + polish.n, 0.0);
        if (fourInks) polish.fixed[3] = true;
        status = Search(direct, &grid, polish, kPolishRounds, kPolishHalvings, kPolishedError, x, colour, &cost);
    } else {
        status = Search(direct, nullptr, p, kSearchRounds, kSearchHalvings, kPrintedError, x, colour, &cost);
    }
    if (status != kStatusOk) return status;
    for (int c = 0; c < p.n; ++c) device[c] = lo[c] + x[c] * span[c];
    if (printed != nullptr) std::copy(colour, colour + 3, printed);
    return kStatusOk;
}
