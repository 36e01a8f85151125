/*
 * Changes a chart document in place, putting a frame of solid patches around it or taking one off.
 * Both directions clone the document first, empty and resize the original through Recreate, then
 * copy patches back from the clone with a shift of one cell. The ring colours are kept as CMYK and
 * converted to the type of each of the document's two sets before they are written. A step that
 * fails after the resize ends the work there, and the document is not restored from the clone.
 */
#include "filters/Charts/CalibrationBorder.h"

#include "colordata/DataSet/DataSet.h"
#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Spaces/ColorConvert.h"

#include <memory>
#include <vector>

namespace {

// Percent of C, M, Y and K. The row number is the k of CalibrationColor and SetRingPatch, so the
// row order is the colour sequence along the ring.
constexpr double kCalibrationCmyk[kCalibrationColorCount][4] = {
    {100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 100, 0}, {0, 0, 0, 100}, {30, 30, 30, 30},
};

// Lets a unique_ptr give the clone back through Release on each return path. The deleter is not
// called for a null pointer, so a clone that could not be made needs no extra test.
struct DocumentRelease {
    void operator()(THandleColor* document) const { document->Release(); }
};
using DocumentPtr = std::unique_ptr<THandleColor, DocumentRelease>;

// Re-creates the document empty at the new size: the main set and, when the
// clone had one, the second set, both in their old types, and the header
// attributes (they describe the chart, not its size).
StatusCode Recreate(THandleTC* document, const THandleTC* clone, int32_t width, int32_t height)
{
    // Removing the ring from a chart two patches wide gives 2 - 2 = 0 and is refused here, before
    // Create changes the document.
    if (width <= 0 || height <= 0) return kStatusIllegalArgument;
    // Multiplied in 64 bits: 70000 x 70000 is 4.9 billion, more than int32_t holds. The casts
    // below come after the count has passed its check.
    const int64_t count = int64_t(width) * height;
    if (const StatusCode status = DataSetCheckPatchCount(count); status != kStatusOk) return status;
    StatusCode status =
        document->Create(width, height, static_cast<int32_t>(count), clone->GetColorDataType());
    if (status != kStatusOk) return status;
    // The second set keeps its own colour space, which may differ from the main type, so it is
    // created from the clone's second set.
    if (const ColorDataSet* second = clone->GetSecondDataSet()) {
        ColorDataSet* made = DataSetCreate(DataSetGetColorSpace(second), static_cast<int32_t>(count), height);
        if (made == nullptr) return kStatusOutOfMemory;
        status = document->SetSecondDataSet(made);
        if (status != kStatusOk) return status;
    }
    // A missing main set on either side skips the attributes without an error; the status is still
    // kStatusOk then.
    if (clone->GetDataSet() != nullptr && document->GetDataSet() != nullptr)
        status = DataSetCopyAttributes(clone->GetDataSet(), document->GetDataSet());
    return status;
}

// Both sets of the patch at (x, y) take the same colour.
StatusCode SetRingPatch(THandleTC* document, int32_t x, int32_t y, int32_t k, const double (*colours)[kColorValueChannels],
                        const double (*secondColours)[kColorValueChannels])
{
    // k must not be negative here, because the plain remainder below would index before the array.
    // The callers pass a column or row number, so k = 7 takes colour 2, yellow.
    const int32_t index = document->IndexFromPosition(x, y);
    const ColorDataType type = document->GetColorDataType();
    ColorValue value{};
    for (int c = 0; c < kColorValueChannels; ++c) value.values[c] = colours[k % kCalibrationColorCount][c];
    value.type = type;
    return document->SetColorPair(index, value, secondColours[k % kCalibrationColorCount]);
}

} // namespace

StatusCode CalibrationColor(int32_t k, ColorDataType type, double* out)
{
    ColorValue cmyk{};
    // The remainder of a negative number is negative in C++, so 5 is added and the remainder taken
    // again. For k = -1 this gives -1, then 4, the grey; for k = 7 it gives 2, then 7, then 2,
    // yellow.
    const double* source = kCalibrationCmyk[((k % kCalibrationColorCount) + kCalibrationColorCount) % kCalibrationColorCount];
    for (int c = 0; c < 4; ++c) cmyk.values[c] = source[c];
    cmyk.type = kColorCMYK;
    // Clears all ten channels first, so those the conversion does not write hold 0 and not the
    // caller's old values.
    for (int c = 0; c < kColorValueChannels; ++c) out[c] = 0;
    return ColorConvert(kColorCMYK, cmyk, type, out);
}

StatusCode AddCalibrationBorder(THandleColor* handle)
{
    // A null handle and a document of another class both give null from the cast and share one
    // status.
    auto* document = dynamic_cast<THandleTC*>(handle);
    if (document == nullptr) return kStatusIllegalArgument;
    // The clone must come before Recreate, which empties the document; from then on the clone is
    // the source of the old patches.
    DocumentPtr cloneHolder(document->Clone());
    auto* clone = dynamic_cast<THandleTC*>(cloneHolder.get());
    if (clone == nullptr) return kStatusOutOfMemory;
    const int32_t w = clone->GetWidth(), h = clone->GetHeight();
    StatusCode status = Recreate(document, clone, w + 2, h + 2);
    if (status != kStatusOk) return status;

    double colours[kCalibrationColorCount][kColorValueChannels] = {};
    double secondColours[kCalibrationColorCount][kColorValueChannels] = {};
    const ColorDataSet* second = document->GetSecondDataSet();
    // The five colours are converted once per set, not once per patch. Without a second set,
    // secondColours stays all zero and is still handed to SetColorPair.
    for (int32_t k = 0; k < kCalibrationColorCount && status == kStatusOk; ++k) {
        status = CalibrationColor(k, document->GetColorDataType(), colours[k]);
        if (status == kStatusOk && second != nullptr)
            status = CalibrationColor(k, DataSetGetColorSpace(second), secondColours[k]);
    }
    if (status != kStatusOk) return status;

    for (int32_t i = 0; i < w; ++i) {
        for (int32_t j = 0; j < h; ++j) {
            const int32_t from = clone->IndexFromPosition(i, j);
            // A place without a patch in the old chart is skipped, so its cell in the framed chart
            // stays as Recreate left it.
            if (from < 0) continue;
            double values[kColorValueChannels] = {}, secondValues[kColorValueChannels] = {};
            status = clone->GetColorPair(from, values, secondValues);
            ColorValue value{};
            for (int c = 0; c < kColorValueChannels; ++c) value.values[c] = values[c];
            value.type = clone->GetColorDataType();
            // The shift by one leaves the outer cells free: old (0, 0) goes to (1, 1) and old (w -
            // 1, h - 1) to (w, h).
            const int32_t to = document->IndexFromPosition(i + 1, j + 1);
            if (status == kStatusOk) status = document->SetColorPair(to, value, secondValues);
            // The ring's patches are new and take the labels of their places.
            if (status == kStatusOk) status = DocumentCarryPatch(clone, from, document, to);
            if (status != kStatusOk) return status;
        }
    }
    // Top and bottom rows, corners included, with the column number as k. A 3 x 2 chart becomes 5
    // x 4, and both rows run cyan, magenta, yellow, black, grey.
    for (int32_t i = 0; i <= w + 1; ++i) {
        status = SetRingPatch(document, i, 0, i, colours, secondColours);
        if (status == kStatusOk) status = SetRingPatch(document, i, h + 1, i, colours, secondColours);
        if (status != kStatusOk) return status;
    }
    // The side columns leave out rows 0 and h + 1, whose corners are already set. In the 5 x 4
    // example, rows 1 and 2 take magenta and yellow on both sides, which makes 10 + 4 = 14 ring
    // patches.
    for (int32_t j = 1; j <= h; ++j) {
        status = SetRingPatch(document, 0, j, j, colours, secondColours);
        if (status == kStatusOk) status = SetRingPatch(document, w + 1, j, j, colours, secondColours);
        if (status != kStatusOk) return status;
    }
    // The ring's patches are no patches of a standard chart.
    return DocumentLeaveChartForm(clone, document);
}

StatusCode RemoveCalibrationBorder(THandleColor* handle)
{
    auto* document = dynamic_cast<THandleTC*>(handle);
    if (document == nullptr) return kStatusIllegalArgument;
    DocumentPtr cloneHolder(document->Clone());
    auto* clone = dynamic_cast<THandleTC*>(cloneHolder.get());
    if (clone == nullptr) return kStatusOutOfMemory;
    // The outermost cells are dropped whatever they hold; nothing here tests that they carry the
    // ring's colours.
    const int32_t w = clone->GetWidth() - 2, h = clone->GetHeight() - 2;
    StatusCode status = Recreate(document, clone, w, h);
    if (status != kStatusOk) return status;
    const ColorDataSet* fromSet = clone->GetDataSet();
    int32_t reached = 0;
    for (int32_t i = 0; i < w; ++i) {
        for (int32_t j = 0; j < h; ++j) {
            // The reverse of the shift in AddCalibrationBorder: framed (1, 1) returns to (0, 0).
            const int32_t from = clone->IndexFromPosition(i + 1, j + 1);
            const int32_t to = document->IndexFromPosition(i, j);
            if (from < 0 || to < 0) continue;
            // Counts the places that receive a patch, so that the last line can tell whether the
            // smaller chart was filled completely.
            ++reached;
            // The value rows as stored (spectra included), then the
            // patch's name and device values.
            std::vector<double> values(size_t(fromSet->channelCount) + kColorValueChannels, 0.0);
            status = DataSetGetValues(fromSet, from, values.data());
            if (status == kStatusOk) status = DataSetSetValues(document->GetDataSet(), to, values.data());
            if (status == kStatusOk) status = DocumentCarryPatch(clone, from, document, to);
            if (status != kStatusOk) return status;
        }
    }
    // Places no patch of the framed chart reaches are no chart patches.
    return reached < document->GetCount() ? DocumentLeaveChartForm(clone, document) : StatusCode{kStatusOk};
}
