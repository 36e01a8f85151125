// What the instrument painters share: the paper colour, reflowing a set into
// strips, the strip chart with calibration strip and codes, and the chart
// definition text of the strip block.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "charts/Painters/InstrumentPainters.h"
#include "filters/Charts/ChartDefinitionText.h"
#include "colordata/Colorants/ColorantList.h"
#include "colordata/Colorants/ColorantMix.h"
#include "foundation/Numerics/Arithmetic/NumCheckedInt.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"

namespace {

using SetHolder = PainterSetHolder;

// Two patches this far apart (CIE 1976) are told apart by the strip reader.
constexpr double kCodeClearance = 60.0;

// The Lab of a solid: the ink's full tone when the set has ink Labs, else the
// colour with the channel at its maximum and the others at their minimum.
void SolidLab(ColorDataType type, const ColorDataSet* inkLabs, int16_t channel, double* lab)
{
    std::fill(lab, lab + kColorValueChannels, 0.0);
    // A measured or stored ink Lab wins; if it cannot be read, the solid is converted from device
    // values below.
    if (inkLabs != nullptr && DataSetGetColor(inkLabs, channel, lab) == kStatusOk) return;
    ColorValue colour = {};
    colour.type = type;
    const int16_t channels = std::min<int16_t>(ColorGetChannelCount(type), kColorValueChannels);
    for (int16_t c = 0; c < channels; ++c) colour.values[c] = ColorGetChannelMin(type, c);
    colour.values[channel] = ColorGetChannelMax(type, channel);
    ColorConvert(type, colour, kColorLab, lab);
}

double LabDistance(const double* a, const double* b)
{
    return ColorDistanceIn(kColorLab, a, b, kColorLab);
}

// Exchanges both the channel values and the patch records, so that a name stays with its colour.
// Both value sets are read before either is written.
void SwapPatches(ColorDataSet* set, int32_t a, int32_t b)
{
    const int16_t channels = set->channelCount;
    // At least one element, so that data() has storage behind it even for a set without channels.
    std::vector<double> va(size_t(std::max<int16_t>(channels, 1))), vb(va.size());
    DataSetGetValues(set, a, va.data());
    DataSetGetValues(set, b, vb.data());
    DataSetSetValues(set, a, vb.data());
    DataSetSetValues(set, b, va.data());
    std::swap(set->patches[a], set->patches[b]);
}

} // namespace

void PaperValuesForType(ColorDataType type, double* values)
{
    const int16_t channels = ColorGetChannelCount(type);
    for (int16_t c = 0; c < channels; ++c) values[c] = type == kColorRGB ? 255.0 : ColorGetChannelMin(type, c);
}

bool DataSetIsNColor(const ColorDataSet* set)
{
    // Null is accepted and answers false, which lets PaintTile of the strip painters ask before
    // any arrangement exists.
    return set != nullptr && ColorIsNColorTag(DataSetGetColorSpace(set)) != 0;
}

ColorDataSet* ReflowIntoRows(const ColorDataSet* set, int32_t a, int32_t b, bool pad)
{
    if (set == nullptr) return nullptr;
    const int32_t count = DataSetGetCount(set);
    // Multiplied in 64 bits, so that a large a times b reaches the limit test below instead of
    // overflowing. Without padding the count alone decides the size.
    const int64_t total = pad ? int64_t{a} * b : count;
    if (total < 0 || total > kDataSetMaxPatches) return nullptr;
    const ColorDataType type = DataSetGetColorSpace(set);
    SetHolder result(DataSetCreate(type, static_cast<int32_t>(total), std::max(b, 1)));
    if (result == nullptr) return nullptr;
    const size_t channels = size_t(std::max<int16_t>(set->channelCount, 1));
    std::vector<double> values(channels, 0.0);
    // Sized for at least kColorValueChannels values, because PaperValuesForType writes as many as
    // the type has, which need not be the set's own channel count.
    std::vector<double> paper(std::max<size_t>(channels, kColorValueChannels), 0.0);
    PaperValuesForType(type, paper.data());
    // With padding, a times b is the exact size: places beyond the source become paper, and source
    // patches beyond it are left out.
    for (int32_t i = 0; i < total; ++i) {
        if (i < count) {
            DataSetGetValues(set, i, values.data());
            DataSetSetValues(result.get(), i, values.data());
            if (set->patches[i].name != nullptr &&
                DataSetSetPatchName(result.get(), i, set->patches[i].name) != kStatusOk)
                return nullptr;
        } else {
            DataSetSetValues(result.get(), i, paper.data());
        }
    }
    // Only running out of memory discards the result; other statuses of the attribute copy are
    // accepted.
    if (DataSetCopyAttributes(set, result.get()) == kStatusOutOfMemory) return nullptr;
    return result.release();
}

StatusCode PainterPatchLab(const ColorDataSet* set, const ColorDataSet* inkLabs, int32_t index, double* lab)
{
    // Cleared first, so a patch that cannot be read leaves a Lab of zeros.
    std::fill(lab, lab + kColorValueChannels, 0.0);
    ColorValue colour = {};
    StatusCode status = DataSetGetColorValue(set, index, &colour);
    if (status != kStatusOk) return status;
    if (inkLabs != nullptr && DataSetIsNColor(set)) {
        ColorValue out = {};
        // The prediction goes into a separate value and is copied only on success, so a failed one
        // leaves the zeros in place.
        status = PredictColorantMix(colour.type, colour, kColorLab, &out, inkLabs);
        if (status == kStatusOk) std::copy(out.values, out.values + kColorValueChannels, lab);
        return status;
    }
    return ColorConvert(colour.type, colour, kColorLab, lab);
}

// Column 0 of the result is the calibration strip and each further column c is a numbered strip:
// two code patches on top, the q data patches, and a third code patch at the bottom. Data patches
// may change places first, so the order can differ from the source.
ColorDataSet* ArrangeCorrelationChart(const ColorDataSet* set)
{
    if (set == nullptr) return nullptr;
    // The swaps below work on this clone, since the caller's set must stay as it is.
    SetHolder work(DataSetClone(set));
    if (work == nullptr) return nullptr;
    const ColorDataType type = DataSetGetColorSpace(set);
    const int32_t f = std::max<int32_t>(DataSetGetRowLength(set), 1);
    const int32_t q = DataSetGetRowCount(set);
    const bool nColor = DataSetIsNColor(set);
    SetHolder inks(nColor ? DataSetGetInkLabs(set) : nullptr);

    double paper[kColorValueChannels] = {};
    PaperValuesForType(type, paper);
    double full[kColorValueChannels] = {};
    {
        TColorantList colorants;
        colorants.InitFromDataSet(set);
        // full receives the channel values used for the full-ink patches of the calibration strip.
        colorants.DistributeInkLimit(full);
    }

    // Held to the size of the fixed arrays below.
    const int16_t channels = std::min<int16_t>(ColorGetChannelCount(type), kColorValueChannels);
    double solids[kColorValueChannels][kColorValueChannels] = {};
    double solidLabs[kColorValueChannels][kColorValueChannels] = {};
    for (int16_t i = 0; i < channels; ++i) {
        solids[i][i] = ColorGetChannelMax(type, i);
        SolidLab(type, inks.get(), i, solidLabs[i]);
    }
    // The two solids farthest apart code the strip numbers.
    int16_t codeA = 0, codeB = channels > 1 ? 1 : 0;
    // Starts from the pair 0 and 1; with a single channel both codes stay at channel 0.
    double farthest = channels > 1 ? LabDistance(solidLabs[0], solidLabs[1]) : 0.0;
    for (int16_t i = 0; i < channels; ++i) {
        for (int16_t j = 0; j < i; ++j) {
            const double d = LabDistance(solidLabs[i], solidLabs[j]);
            // The strict comparison keeps the earlier pair when two are equally far apart.
            if (d > farthest) farthest = d, codeA = i, codeB = j;
        }
    }
    const double* a = solids[codeA];
    const double* b = solids[codeB];
    const double* labA = solidLabs[codeA];
    const double* labB = solidLabs[codeB];

    // Keep the data patches of the last row, which border the last code
    // patch, clearly apart from both code colours.
    if (q >= 1) {
        // Index of the first patch in the last data row: 5 rows of 4 give 16. Only patches before
        // it may be traded in.
        const int32_t lastRow = (q - 1) * f;
        const int32_t count = DataSetGetCount(work.get());
        int32_t search = 0;
        // A patch whose Lab cannot be computed counts as not clear, so it is not chosen as a
        // replacement.
        auto clear = [&](int32_t index) {
            double lab[kColorValueChannels];
            if (PainterPatchLab(work.get(), inks.get(), index, lab) != kStatusOk) return false;
            return LabDistance(lab, labA) >= kCodeClearance && LabDistance(lab, labB) >= kCodeClearance;
        };
        for (int32_t k = lastRow; k < count; ++k) {
            if (clear(k)) continue;
            while (search < lastRow && !clear(search)) ++search;
            // No replacement is left, so the patch keeps its place.
            if (search >= lastRow) continue;
            SwapPatches(work.get(), k, search);
            // This place now holds the patch just traded out. Stepping past it keeps search moving
            // forward, so earlier places are not tested again.
            ++search;
        }
    }

    // One extra column for the calibration strip.
    const int32_t length = f + 1;
    SetHolder result(DataSetCreate(type, length * (q + 3), length));
    if (result == nullptr) return nullptr;
    if (DataSetSetAttribute(result.get(), kCorrColorantsKey, "2") != kStatusOk) return nullptr;
    auto put = [&](int32_t r, int32_t c, const double* values) {
        DataSetSetColor(result.get(), r * length + c, values);
    };
    for (int32_t r = 0; r < q + 3; ++r) {
        const double* v = paper;
        // Later tests win over this one. For q = 5 column 0 reads full, paper, a, b, paper, paper,
        // full, full; for q = 1 rows 2 and 3 are also q + 1 and q + 2 and end up as a and b.
        if (r == 0 || r == q + 1 || r == q + 2) v = full;
        if (r == 2) v = a;
        if (r == 3) v = b;
        put(r, 0, v);
    }
    double values[kColorValueChannels];
    for (int32_t c = 1; c <= f; ++c) {
        // The three code rows spell c - 1 in binary, a for 0 and b for 1, lowest digit in row 0.
        // Strip 6 has 5 = 101, so b in row 0, a in row 1 and b in the bottom row; the codes repeat
        // after 8 strips.
        put(0, c, (c - 1) % 2 == 0 ? a : b);
        put(1, c, ((c - 1) / 2) % 2 == 0 ? a : b);
        put(q + 2, c, ((c - 1) / 4) % 2 == 0 ? a : b);
        for (int32_t r = 2; r <= q + 1; ++r) {
            // Undoes the two code rows and the calibration column: with f = 4, row 3 and column 2
            // take patch 5.
            const int32_t index = (r - 2) * f + (c - 1);
            // Cleared each time, so a place past the last patch does not repeat the colour before
            // it.
            std::fill(values, values + kColorValueChannels, 0.0);
            if (index < DataSetGetCount(work.get())) DataSetGetColor(work.get(), index, values);
            put(r, c, values);
        }
    }
    if (DataSetCopyAttributes(work.get(), result.get()) == kStatusOutOfMemory) return nullptr;
    return result.release();
}

// Positions handed over are centres, not corners. The small allowance in u matters for lengths
// such as 1.15, which times 100 comes out just below 115 and would be cut to 114.
std::string StripolaChartDefinition(const StripolaGeometry& g, const char* lastValidPatch)
{
    // Lengths in tenths of a millimetre, cut to whole numbers; a length that
    // is a whole number of them must not lose one to binary rounding.
    auto u = [](double cm) { return static_cast<int32_t>(cm * 100.0 + (cm >= 0 ? 1e-6 : -1e-6)); };
    const double barX = g.sideMargin + g.blockWidth / 2.0;
    ChartDefinitionValues v;
    v.chartSize[0] = u(g.tileWidth);
    v.chartSize[1] = u(g.tileHeight);
    v.smallBarPos[0] = u(barX);
    // The bar is 0.5 cm high, so a centre 0.25 below the leader makes it start right at the
    // leader's end. The patches begin at 0.65, leaving 0.15 between.
    v.smallBarPos[1] = u(g.topLeader + 0.25);
    v.smallBarSize[0] = u(g.blockWidth - 1.0);
    v.smallBarSize[1] = 50;
    v.largeBarPos[0] = u(barX);
    // Patches end at 0.65 plus their total height; this bar, 0.7 high and centred at 1.15, starts
    // at 0.8 and so keeps the same 0.15 distance.
    v.largeBarPos[1] = u(g.rows * g.patchHeight + g.topLeader + 1.15);
    v.largeBarSize[0] = u(g.blockWidth - 1.0);
    v.largeBarSize[1] = 70;
    // At most nine characters remain.
    v.lastValidPatch = PainterCut(lastValidPatch, 10);
    v.patchArray[0] = g.columns;
    v.patchArray[1] = g.rows;
    v.firstPatchPos[0] = u(g.sideMargin + g.patchWidth / 2.0);
    v.firstPatchPos[1] = u(g.topLeader + 0.65 + g.patchHeight / 2.0);
    // Centre of the last column: a margin of 0.4 and 10 patches 0.8 wide give 8.0, written as 800,
    // against 80 for the first.
    v.lastPatchPos[0] = u(g.sideMargin + g.columns * g.patchWidth - g.patchWidth / 2.0);
    v.lastPatchPos[1] = u(g.topLeader + 0.65 + g.rows * g.patchHeight - g.patchHeight / 2.0);
    v.patchSize[0] = u(g.patchWidth);
    v.patchSize[1] = u(g.patchHeight);
    return ChartDefinitionText(v, true);
}

std::string PainterCut(const char* text, size_t length)
{
    // Without the test for 0, length - 1 would wrap round to the largest size_t and nothing would
    // be cut.
    if (text == nullptr || length == 0) return {};
    return std::string(text, strnlen(text, length - 1));
}

// The small addition rescues quotients such as 0.3 / 0.1, which is slightly below 3 in binary and
// would floor to 2. Results outside 16 bits are held at its limits.
int16_t PainterFloorCount(double value)
{
    // A count of no number (0/0 from a patch and gap that cancel) is none.
    return NumClampedInt<int16_t>(std::floor(value + 1e-9), INT16_MIN, INT16_MAX).value_or(0);
}
