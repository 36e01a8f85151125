// Writing a measurement-data document in other forms: the export kinds
// (measurement text, CXF, TIFF image, PDF chart), the image of the chart
// grid and the swatch file. Every file goes through a temporary file beside
// the target, so a failed export never harms what was there before.
#include "colordata/Documents/ColorDocument.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "colordata/Documents/AcoSwatches.h"
#include "colordata/MeasurementText/CxfExchange.h"
#include "colordata/Charts/DataSetLayout.h"
#include "colordata/Documents/PdfExport.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Files/AtomicFile.h"
#include "foundation/Numerics/Matrices/NumVector.h"
#include "foundation/Objects/ComponentManager.h"

namespace {

constexpr int32_t kAllExportKinds[4] = {kDocFileMeasurement, kDocFileCxf, kDocFileTiff, kDocFilePdf};

bool ProductOffersImages()
{
    std::string name = DocumentGetProductName();
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    return name.find("VANTARIS") != std::string::npos;
}

struct PdfExportReleaser {
    void operator()(PdfExportInterface* component) const { component->Release(); }
};
using PdfExportPtr = std::unique_ptr<PdfExportInterface, PdfExportReleaser>;

PdfExportPtr CreatePdfExport()
{
    return PdfExportPtr(static_cast<PdfExportInterface*>(ComponentCreate(kPdfExportComponentName)));
}

StatusCode ExportPdf(const FileSpec& path, const ColorDataSet* set)
{
    PdfExportPtr component = CreatePdfExport();
    if (component == nullptr) return kStatusComponentMissing;
    // The component derives the names of further pages from the path and
    // saves each page safely itself.
    return component->Export(path, set);
}

StatusCode ExportCxf(const FileSpec& path, const ColorDataSet* set, const ColorDataSet* second)
{
    if (!path.HoldsPath()) return DataSetExportCxf(&path, set, second);
    AtomicFile file;
    StatusCode status = file.Open(path.Path());
    if (status != kStatusOk) return status;
    FileSpec temporary;
    status = PathSet(&temporary, file.HandOverPath());
    if (status == kStatusOk) status = DataSetExportCxf(&temporary, set, second);
    if (status != kStatusOk) return status;  // the temporary file is removed
    return file.CommitHandedOver();
}

// Paper without ink in a picture's space: white for Lab and the additive
// spaces, no ink (0 in every channel) for inks, grey and densities.
void PaperColor(ColorDataType space, double* values)
{
    std::fill(values, values + kColorValueChannels, 0.0);
    const int channels = std::min<int>(ColorGetChannelCount(space), kColorValueChannels);
    if (space == kColorLab) {
        values[0] = 100.0;
    } else if (space == kColorRGB || space == kColorRGBL) {
        for (int c = 0; c < channels; ++c) values[c] = ColorGetChannelMax(space, int16_t(c));
    } else if (space == kColorHSV) {
        values[2] = ColorGetChannelMax(space, 2);
    } else if (space == kColorHLS) {
        values[1] = ColorGetChannelMax(space, 1);
    }
}

struct DocumentReleaser {
    void operator()(THandleColor* document) const { document->Release(); }
};

} // namespace

StatusCode THandleTC::GetExportKinds(int32_t* count, int32_t* kinds)
{
    if (count == nullptr || (kinds == nullptr && *count > 0)) return kStatusIllegalArgument;
    int32_t limit = 2;
    if (GetColorDataType() != kColorSpkt) limit = CreatePdfExport() != nullptr ? 4 : 3;
    if (!ProductOffersImages() && limit > 2) limit = 2;
    const int32_t offered = *count < limit ? (*count < 0 ? 0 : *count) : limit;
    for (int32_t i = 0; i < offered; ++i) kinds[i] = kAllExportKinds[i];
    *count = offered;
    return kStatusOk;
}

bool DocumentExportWritesCopy(int32_t kind)
{
    return kind == kDocFileTiff || kind == kDocFilePdf || kind == kDocFileCxf;
}

StatusCode THandleTC::ExportAs(int32_t kind, const FileSpec* path)
{
    FileSpec target;
    if (path != nullptr) {
        target = *path;
    } else {
        target = path_;
        const int32_t offered = ProductOffersImages() ? 3 : 2;
        int32_t chosenKind = kind;
        const StatusCode status = DocumentRunFileDialog(&target, nullptr, offered, kAllExportKinds, &chosenKind, 1);
        if (status != kStatusOk) return status;
        kind = chosenKind;
    }
    // Measurement text holds all of the document: written, the document lives
    // in that file. The other forms hold only part of it (8-bit colours per
    // patch, no names, no spectra; a PDF is not read back at all), so they
    // are copies: the document keeps its file, its Revert target and its
    // changed mark whether the copy is written or not.
    if (!DocumentExportWritesCopy(kind)) return SaveAs(&target);
    // Nothing is deleted on failure: every writer below leaves the target as
    // it was unless it succeeds.
    switch (kind) {
    case kDocFileTiff: return ExportImage(&target);
    case kDocFilePdf: return ExportPdf(target, set_);
    default: return ExportCxf(target, set_, second_);
    }
}

StatusCode THandleTC::ExportImage(const FileSpec* path)
{
    if (path == nullptr || set_ == nullptr) return kStatusIllegalArgument;
    const ColorDataType space = set_->colorSpace;
    const bool colorimetric = ColorIsColorimetric(space) != 0;
    const ColorDataType pictureSpace = colorimetric ? kColorLab : space;
    // One pixel for every place of the chart's grid, so that a layout of its
    // own (the 928-patch chart) is whole as well; for plain rows that is the
    // row count wide and the row length high.
    const int32_t width = GetWidth();
    const int32_t height = GetHeight();

    std::unique_ptr<THandleColor, DocumentReleaser> picture(new THandlePict);
    StatusCode status = picture->Create(width, height, 0, pictureSpace);
    if (status != kStatusOk) return status;
    if (const DocumentImageOps* ops = DocumentGetImageOps()) ops->setResolution(picture->GetImage(), 72.0, 1);

    // A place without a patch (the rest of a short last row) stays paper.
    ColorValue paper{};
    paper.type = pictureSpace;
    PaperColor(pictureSpace, paper.values);
    for (int32_t y = 0; y < height && status == kStatusOk; ++y) {
        for (int32_t x = 0; x < width && status == kStatusOk; ++x) {
            int32_t index = -1;
            status = DataSetIndexAtPosition(set_, {int16_t(x), int16_t(y)}, &index);
            ColorValue colour = paper;
            if (status == kStatusOk && index >= 0) status = DataSetGetColor(set_, index, colour.values);
            if (status == kStatusOk && index >= 0 && colorimetric && space != kColorLab) {
                double lab[kColorValueChannels] = {};
                status = ColorConvertCIE(space, colour.values, kColorLab, lab);
                for (int c = 0; c < 3; ++c) colour.values[c] = lab[c];
            }
            // A pixel has no code for a NaN or an infinity (the encoder
            // would make it 0): no picture is written.
            if (status == kStatusOk && !NumVecAllFinite(kColorValueChannels, colour.values))
                status = kStatusIllegalArgument;
            if (status == kStatusOk) status = picture->SetColor(picture->IndexFromPosition(x, y), colour);
        }
    }
    if (status != kStatusOk) return status;
    return picture->SaveAs(path);
}

StatusCode THandleTC::WriteSwatchFile()
{
    if (set_ == nullptr) return kStatusCancelled;
    AtomicFile file;
    StatusCode status = file.Open(path_.Path());
    if (status != kStatusOk) return status;
    status = WriteAcoSwatches(file.Stream(), set_);
    if (status != kStatusOk) return status;
    return file.Commit();
}
