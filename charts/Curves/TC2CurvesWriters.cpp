/*
 * Writes the tone curves of a chart to a stream that the caller has opened and will close. The
 * text table needs no fitted curves: it interpolates a measured colour for each ramp and tone and
 * adds up the distances between neighbours. The other two writers first fit a CurveSet from both
 * data sets, then sample its inverse into PostScript arrays or save it through a property list.
 * Output may already be in the stream when a writer fails, so the returned status decides whether
 * it is worth keeping.
 */
#include "charts/Curves/TC2CurvesWriters.h"

#include "colordata/Curves/CurveSet.h"
#include "colordata/Curves/CurveSetFit.h"
#include "colordata/Models/DataSetInterpolate.h"
#include "colorimetry/Spaces/ColorFormulas.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Spaces/ToneRampColor.h"
#include "foundation/PropertyLists/PropertyList.h"

#include <cmath>
#include <memory>

namespace {

// The ramp whose 0 % patch is the bare paper.
constexpr int16_t kPaperRamp = 3;
// The rows and the step belong together: the last row is 5 * 20 = tone 100.
constexpr int32_t kToneRows = 21;
constexpr double kToneStep = 5.0;
constexpr int32_t kTransferSteps = 256;
constexpr int32_t kTransferValuesPerLine = 16;
// Steps at or beyond this size have no int to be written as.
constexpr double kIntLimit = 2147483648.0;

// The measured colour of a ramp's device colour at a tone.
StatusCode MeasuredRampColor(ColorDataSet* device, ColorDataSet* cie, int16_t ramp, double tone, double* measured)
{
    // The tone first becomes a colour in the device's own space; its measured counterpart is then
    // interpolated from the patches of the two sets.
    double color[kColorValueChannels] = {};
    const StatusCode status = TC2CurvesRampColor(tone, device->colorSpace, color, ramp);
    if (status != kStatusOk) return status;
    return DataSetInterpolateBasic(device, cie, color, measured);
}

} // namespace

StatusCode TC2CurvesWriteText(FILE* file, ColorDataSet* device, ColorDataSet* cie)
{
    if (file == nullptr || device == nullptr || cie == nullptr) return kStatusIllegalArgument;
    // The names must stand in the order of the ramp index k, because each row prints its sums in
    // that order.
    std::fputs("\r%%\tCyan\tMagenta\tYellow\tBlack\tCMY\tCMYK\tRed\tGreen\tBlue\r", file);
    double paper[kColorValueChannels] = {};
    StatusCode status = MeasuredRampColor(device, cie, kPaperRamp, 0.0, paper);
    if (status != kStatusOk) return status;
    double previous[kToneRampCount][kColorValueChannels];
    // Each sum is the length of the path and not the straight distance from paper. If a ramp moves
    // 3 units up to tone 5 and 4 more up to tone 10, the row for 10 shows 7, even where the path
    // bends.
    double sums[kToneRampCount] = {};
    for (auto& colour : previous) std::copy(paper, paper + kColorValueChannels, colour);
    for (int32_t s = 0; s < kToneRows; ++s) {
        const double tone = kToneStep * s;
        std::fprintf(file, "%f\t", tone);
        for (int16_t k = 0; k < kToneRampCount; ++k) {
            double measured[kColorValueChannels] = {};
            status = MeasuredRampColor(device, cie, k, tone, measured);
            if (status != kStatusOk) return status;
            // The first row is the paper itself: its distances start no path.
            if (s > 0) sums[k] += ColorDistance(measured, previous[k]);
            std::fprintf(file, "%f\t", sums[k]);
            // The next row measures from this colour, so each distance spans one tone step only.
            std::copy(measured, measured + kColorValueChannels, previous[k]);
        }
        std::fputs("\r", file);
    }
    return kStatusOk;
}

StatusCode TC2CurvesWritePostScript(FILE* file, ColorDataSet* device, ColorDataSet* cie)
{
    if (file == nullptr) return kStatusIllegalArgument;
    auto curves = std::make_unique<CurveSet>();
    StatusCode status = CurvesFitFromDataSets(device, cie, curves.get());
    if (status != kStatusOk) return status;
    const ColorDataType space = device->colorSpace;
    const int16_t channels = ColorGetChannelCount(space);
    std::fputs("userdict begin\n", file);
    for (int16_t i = 0; i < channels; ++i) {
        std::fprintf(file, "/KelCurve%d [\n", i);
        const double low = ColorGetChannelMin(space, i);
        const double high = ColorGetChannelMax(space, i);
        // The status outlives the channel: after a failure the later channels write their array
        // frames without values, and the fragment keeps its structure.
        for (int32_t d = 0; d <= kTransferSteps && status == kStatusOk; ++d) {
            double y = 0;
            status = CurvesEvaluateInverse(curves.get(), space, i, low + d * (high - low) / kTransferSteps, &y);
            if (status != kStatusOk) break;
            // A curve fitted through colours beyond what its arithmetic
            // carries can answer a NaN: no step of the array stands for it,
            // so it ends the values as a failing evaluation does.
            const double step = (y - low) / (high - low) * kTransferSteps;
            // The test is negated because a comparison with NaN is false, so NaN ends here
            // together with infinities. What passes fits an int, which the cast below requires.
            if (!(std::fabs(step) < kIntLimit)) {
                status = kStatusIllegalArgument;
                break;
            }
            // The cast cuts towards zero: for a channel of 0 to 100, an inverse value of 33 gives
            // 84.48 and is written as 84.
            const int value = static_cast<int>(step);
            std::fprintf(file, "%d%c", value, d % kTransferValuesPerLine == 0 ? '\n' : ' ');
        }
        std::fputs("] def\n", file);
    }
    // An input of 0.5 reads element 128, and an input of 1 reads element 256. That is why the
    // arrays need 257 values and not 256.
    std::fputs("/KelDoCurve {256 mul cvi get 256 div} bind def\n", file);
    std::fputs("end\n", file);
    // Leaves one procedure per channel on the operand stack, in channel order, for
    // setcolortransfer. In each, exch puts the array below the input value, as get expects. The
    // names still resolve after "end", because userdict stays on the dictionary stack.
    for (int16_t i = 0; i < channels; ++i) std::fprintf(file, "{KelCurve%d exch KelDoCurve} bind\n", i);
    std::fputs("setcolortransfer\n", file);
    return status;
}

StatusCode TC2CurvesWriteLinearization(FILE* file, ColorDataSet* device, ColorDataSet* cie)
{
    if (file == nullptr) return kStatusIllegalArgument;
    auto curves = std::make_unique<CurveSet>();
    StatusCode status = CurvesFitFromDataSets(device, cie, curves.get());
    if (status != kStatusOk) return status;
    PropertyList* list = PListCreate();
    if (list == nullptr) return kStatusOutOfMemory;
    status = CurvesSaveToList(curves.get(), list);
    // The list is complete before the first byte goes out, so a failing save leaves the stream
    // untouched.
    if (status == kStatusOk) status = PListWriteToStream(list, file);
    // Reached after a failed save or write as well, so the list is released on each path that
    // created it.
    PListFree(list, true);
    return status;
}
