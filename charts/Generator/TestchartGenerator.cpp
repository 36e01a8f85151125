// The generator's settings, the page geometry and the update that builds the
// painter, stitcher and canvases of the current page.
#include "charts/Generator/TestchartGenerator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "charts/Canvases/CanvasUnits.h"
#include "charts/Canvases/DcsPaintCanvas.h"
#include "charts/Canvases/ImageWriterPaintCanvas.h"
#include "charts/Canvases/PdfPaintCanvas.h"
#include "charts/Painters/InstrumentPainters.h"
#include "colorimetry/Spaces/ColorTags.h"

namespace {

// Code that fills this template must pass two ints, two doubles, a string and an int in this
// order; a reworded caption has to keep these conversions and their order.
constexpr const char* kGeneratorCaption =
    "Testchartseite %d von %d, Größe: %.3lg x %.3lg %s, gesamte Felderanzahl: %d";

// Entry i is the colour space of lists_[i]. The constructor initialises the lists by this index
// and SetColorSpace finds them by it, so the table needs an entry for each element of lists_.
const ColorDataType kFixedListTypes[10] = {
    kColorRGB,
    kColorCMYK,
    ColorMakeTag('H', 'e', 'x', 'a'),
    ColorMakeTag('C', '*', 'R', ' '),
    ColorMakeTag('C', '*', 'G', ' '),
    ColorMakeTag('C', '*', 'B', ' '),
    ColorMakeTag('C', '*', 'R', 'B'),
    ColorMakeTag('C', '*', 'R', 'G'),
    ColorMakeTag('C', '*', 'G', 'B'),
    ColorMakeTag('C', '*', 'R', '*'),
};
// Index of the last entry above, which SetColorSpace falls back on; it has to move when the table
// is reordered.
constexpr int kCmykRgbList = 9;

struct SpaceName {
    ColorDataType type;
    const char* shortName;
    const char* longName;  // null: the long Hexachrome name
};
const SpaceName kSpaceNames[] = {
    {kColorRGB, "RGB", "RGB"},
    {kColorCMYK, "CMYK", "CMYK"},
    {ColorMakeTag('H', 'e', 'x', 'a'), "Hexa", nullptr},
    {ColorMakeTag('C', '*', 'R', ' '), "CMYKR", "CMYKRed"},
    {ColorMakeTag('C', '*', 'G', ' '), "CMYKG", "CMYKGreen"},
    {ColorMakeTag('C', '*', 'B', ' '), "CMYKB", "CMYKBlue"},
    {ColorMakeTag('C', '*', 'R', 'B'), "CMYKRB", "CMYKRedBlue"},
    {ColorMakeTag('C', '*', 'R', 'G'), "CMYKRG", "CMYKRedGreen"},
    {ColorMakeTag('C', '*', 'G', 'B'), "CMYKGB", "CMYKGreenBlue"},
    {ColorMakeTag('C', '*', 'R', '*'), "CMYKRGB", "CMYKRedGreenBlue"},
};

// Copies at most length - 1 bytes and ends them with a null, so a longer text is cut: "Traverso"
// in a buffer of 5 becomes "Trav". A null or zero-length buffer is left alone.
void CopyCut(const std::string& text, char* buffer, size_t length)
{
    if (buffer == nullptr || length == 0) return;
    const size_t n = std::min(text.size(), length - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// One maker for the whole process: setting it affects every generator from its next rebuild, and
// null brings back the built-in painters.
TTCPainterMaker gPainterMaker = nullptr;

} // namespace

void TTestchartGeneratorOOAPI::SetPainterMaker(TTCPainterMaker maker)
{
    gPainterMaker = maker;
}

std::unique_ptr<TTCPainter> TTestchartGeneratorOOAPI::MakePainter() const
{
    // An installed maker replaces the whole selection below. It receives only the instrument
    // number, not the Lumivis or Stripola parameters.
    if (gPainterMaker != nullptr) return gPainterMaker(instrument_);
    switch (instrument_) {
    case kTCInstrumentGeneric:
        return std::make_unique<TGenericTCPainter>();
    case kTCInstrumentTraverso:
        return std::make_unique<TTraversoTCPainter>();
    case kTCInstrumentLumivis:
        return std::make_unique<TLumivisTCPainter>(lumivisParameter_);
    case kTCInstrumentDtp41_51:
        return std::make_unique<TDtp41_51TCPainter>();
    default:
        // Any other number is the Stripola strip reader.
        return std::make_unique<TStripolaTCPainter>(stripolaParameters_[0], stripolaParameters_[1]);
    }
}

TTestchartGeneratorOOAPI::TTestchartGeneratorOOAPI()
{
    char name[64];
    std::snprintf(name, sizeof name, "PANTONE%s Hexachrome%s", "®", "®");
    hexachromeName_ = name;
    // Gives chart_ an empty patch list from the start, since Update and GenerateAllPages
    // dereference it without a check.
    SetPatches(nullptr, "");
    captionTemplate_ = kGeneratorCaption;
    // Derives the margins and the printable area from the default page settings, so that both are
    // set before the first Update.
    RunPageGeometry();
    for (size_t i = 0; i < lists_.size(); ++i) lists_[i].InitForColorDataType(kFixedListTypes[i]);
    // List k serves k + 1 channels, the counterpart of the index channels - 1 in SetColorSpace.
    for (int k = 1; k < kTCMaxNColorChannels; ++k) nColorLists_[k].InitForColorDataType(ColorNColorTag(k + 1));
    current_ = &lists_[1];
    SetColorSpace(kColorCMYK);
}

TTestchartGeneratorOOAPI::~TTestchartGeneratorOOAPI() = default;

// Selects the colour list that names the space and spreads the ink limit. An N-colour tag goes by
// its channel count, so six channels use nColorLists_[5]; a count out of range is refused and the
// former selection stays. Other types are looked up in the fixed table.
StatusCode TTestchartGeneratorOOAPI::SetColorSpace(ColorDataType type)
{
    if (ColorIsNColorTag(type)) {
        const int channels = ColorGetChannelCount(type);
        if (channels < 1 || channels > kTCMaxNColorChannels) return kStatusIllegalColorType;
        current_ = &nColorLists_[channels - 1];
        nColorType_ = type;
        return kStatusOk;
    }
    // The fallback is set first and replaced by a match, so an unlisted type is no error: it works
    // with this list while colorSpaceType_ keeps the type as given.
    current_ = &lists_[kCmykRgbList];
    for (size_t i = 0; i < lists_.size(); ++i)
        if (kFixedListTypes[i] == type) current_ = &lists_[i];
    colorSpaceType_ = type;
    return kStatusOk;
}

// The type comes from the current list and not from colorSpaceType_, so after a fallback the name
// is that of the list in use. N-colour spaces read like "6-Color" in both forms; a type in no row
// gives an empty name.
void TTestchartGeneratorOOAPI::GetColorSpaceName(char* buffer, size_t length, bool shortForm) const
{
    const ColorDataType type = current_->GetColorDataType();
    std::string name;
    if (ColorIsNColorTag(type)) {
        name = std::to_string(ColorGetChannelCount(type)) + "-Color";
    } else {
        for (const SpaceName& row : kSpaceNames) {
            if (row.type != type) continue;
            name = shortForm ? row.shortName : (row.longName != nullptr ? row.longName : hexachromeName_.c_str());
        }
    }
    CopyCut(name, buffer, length);
}

// Any number not listed becomes TIFF, so the stored format is one that MakeOutputCanvas has a
// canvas for.
void TTestchartGeneratorOOAPI::SetOutputFormat(int32_t fileType)
{
    switch (fileType) {
    case kTCFormatScitexCT:
    case kTCFormatPng:
    case kTCFormatBmp:
    case kTCFormatPdf:
    case kTCFormatEpsDcs:
        outputFormat_ = fileType;
        break;
    default:
        outputFormat_ = kTCFormatTiff;
        break;
    }
    dirty_ = true;
}

void TTestchartGeneratorOOAPI::SetInstrument(int32_t number)
{
    instrument_ = number;
    dirty_ = true;
}

void TTestchartGeneratorOOAPI::GetInstrumentName(char* buffer, size_t length) const
{
    static const char* const kNames[] = {"Generic", "Stripola", "Traverso", "Lumivis", "Dtp41_51"};
    // The names are indexed by instrument number, so their order must follow the constants. A
    // number outside the range takes entry 0 and never reads past the array.
    const bool named = instrument_ >= kTCInstrumentStripola && instrument_ <= kTCInstrumentDtp41_51;
    CopyCut(kNames[named ? instrument_ : 0], buffer, length);
}

void TTestchartGeneratorOOAPI::SetPatchSizePercent(int32_t percent)
{
    // Stored as given; Update limits it to 0 to 100 when it hands it to the painter.
    percent_ = percent;
    dirty_ = true;
}

// Replaces the chart; the set may be null, as in the constructor. A null title keeps the present
// title. A given one is cut to kTCNameLength and clears the generated long name, which the next
// Update builds anew.
StatusCode TTestchartGeneratorOOAPI::SetPatches(const ColorDataSet* set, const char* title)
{
    chart_ = std::make_unique<TTCPatchList>(set, nullptr);
    if (title != nullptr) {
        title_.assign(title, strnlen(title, kTCNameLength));
        longName_.clear();
    }
    dirty_ = true;
    return kStatusOk;
}

void TTestchartGeneratorOOAPI::SetPageSettings(const TTCPageSettings& settings)
{
    page_ = settings;
    // Also marks the generator dirty, by way of SetPrintableArea.
    RunPageGeometry();
}

void TTestchartGeneratorOOAPI::SetPrintableArea(double width, double height)
{
    // The cap is applied before the rounding, so the stored side is the rounded form of a size
    // already within the limit.
    printableWidth_ = CanvasFloorTo005Cm(std::min(width, kTCMaxPrintableSide));
    printableHeight_ = CanvasFloorTo005Cm(std::min(height, kTCMaxPrintableSide));
    dirty_ = true;
}

// Works out margins and printable area from the page settings without changing them, so a margin
// that is cut on small paper returns in full on larger paper.
void TTestchartGeneratorOOAPI::RunPageGeometry()
{
    double paperWidth = page_.customWidth;
    double paperHeight = page_.customHeight;
    if (page_.usePaperTable)
        CanvasGetPaperSize(page_.paperKey, page_.orientation, &paperWidth, &paperHeight, true, nullptr, 0);
    const double halfHeight = paperHeight / 2.0;
    const double halfWidth = paperWidth / 2.0;
    // Order: top, left, bottom, right. Each margin may take at most half the paper, so opposite
    // ones cannot overlap: on paper 20 high, a top of 15 becomes 10, and with a bottom of 3 a
    // height of 7 remains. The inner max keeps the upper bound from falling below 0, which
    // std::clamp requires.
    effective_ = {std::clamp(page_.top, 0.0, std::max(halfHeight, 0.0)),
                  std::clamp(page_.left, 0.0, std::max(halfWidth, 0.0)),
                  std::clamp(page_.bottom, 0.0, std::max(halfHeight, 0.0)),
                  std::clamp(page_.right, 0.0, std::max(halfWidth, 0.0))};
    const double width = std::max(paperWidth - effective_[1] - effective_[3], 0.0);
    const double height = std::max(paperHeight - effective_[0] - effective_[2], 0.0);
    SetPrintableArea(width, height);
}

// Builds the canvas for the chosen format. output_ takes it only after its setup succeeded; as
// Update has emptied output_ before, a failure leaves it null and no half-prepared canvas.
StatusCode TTestchartGeneratorOOAPI::MakeOutputCanvas(double width, double height, const TTCPatchList& painting)
{
    if (outputFormat_ == kTCFormatPdf) {
        auto canvas = std::make_unique<TPdfPaintCanvas>();
        const std::string& title = useTitle_ ? title_ : longName_;
        const StatusCode status = canvas->Setup(width, height, &painting, title.c_str(), pdfCompression_);
        if (status == kStatusOk) output_ = std::move(canvas);
        return status;
    }
    if (outputFormat_ == kTCFormatEpsDcs) {
        auto canvas = std::make_unique<TDcsPaintCanvas>();
        const StatusCode status = canvas->SetupWithPreview(width, height, rasterResolution_, rasterResolution_,
                                                           &painting, dcsPreview_ ? 1 : 0);
        if (status == kStatusOk) output_ = std::move(canvas);
        return status;
    }
    // The raster formats differ only in the class created; they share one setup through the base
    // class, with one resolution for both directions.
    std::unique_ptr<TImageWriterPaintCanvas> canvas;
    switch (outputFormat_) {
    case kTCFormatTiff:
        canvas = std::make_unique<TTiffPaintCanvas>();
        break;
    case kTCFormatScitexCT:
        canvas = std::make_unique<TScitexCTPaintCanvas>();
        break;
    case kTCFormatPng:
        canvas = std::make_unique<TPngPaintCanvas>();
        break;
    case kTCFormatBmp:
        canvas = std::make_unique<TBmpPaintCanvas>();
        break;
    default:
        canvas = std::make_unique<TTiffPaintCanvas>();
        break;
    }
    const StatusCode status = canvas->Setup(width, height, rasterResolution_, rasterResolution_, &painting);
    if (status == kStatusOk) output_ = std::move(canvas);
    return status;
}

// Rebuilds everything that depends on the settings, in order of dependence: geometry, painter,
// stitcher, page sizes, canvases, names. Without a change it returns at once. The early returns
// leave dirty_ set, so the next call starts over.
StatusCode TTestchartGeneratorOOAPI::Update()
{
    if (!dirty_) return kStatusOk;
    try {
        RunPageGeometry();
        // The stitcher was given a bare pointer to the painter, so it has to go before the painter
        // is replaced.
        stitcher_.reset();
        painter_ = MakePainter();
        if (painter_ == nullptr) return kStatusNotDefined;
        painter_->SetCaptionTemplate(captionTemplate_.c_str());

        // The painter works on a copy, and chart_ stays as it was set for the next layout.
        TTCPatchList painting(*chart_);
        // A painter that could not lay the patches out leaves nothing to paint.
        StatusCode status = painter_->Setup(static_cast<int16_t>(std::clamp(percent_, 0, 100)), printableWidth_,
                                            printableHeight_, *chart_, &painting);
        if (status != kStatusOk) return status;
        double limits[kColorValueChannels] = {};
        // The ink limit goes into the copy before any canvas is set up with it.
        current_->DistributeInkLimit(limits);
        painting.SetFullInkRow(limits);

        stitcher_ = std::make_unique<TTCStripStitcher>(printableWidth_, printableHeight_, painter_.get());
        // The layout may have fewer pages than before: page index 5 of a chart that now has 3
        // pages becomes 2. With no pages the inner max gives 0, which keeps the bounds in order.
        currentPage_ = std::clamp(currentPage_, 0, std::max(stitcher_->GetPageCount() - 1, 0));
        const double contentWidth = stitcher_->GetPageWidth(currentPage_);
        const double contentHeight = stitcher_->GetPageHeight(currentPage_);

        preview_ = std::make_unique<TRGBDataPaintCanvas>();
        // Added up from the margins and the rounded printable area, not taken from the page
        // settings, so that the parts match the whole handed to the preview.
        const double paperWidth = effective_[1] + printableWidth_ + effective_[3];
        const double paperHeight = effective_[0] + printableHeight_ + effective_[2];
        status = preview_->SetupFitted(paperWidth, paperHeight, effective_[0], effective_[1], effective_[2],
                                       effective_[3], contentWidth, contentHeight, previewOptions_[0],
                                       previewOptions_[1], &painting);

        // The output canvas of an earlier page never survives an update. A new one is made only on
        // request through rebuild_, as GenerateAllPages does for each page; an update for the
        // preview alone leaves output_ null.
        output_.reset();
        if (rebuild_) {
            const StatusCode made = MakeOutputCanvas(contentWidth, contentHeight, painting);
            // A failing output canvas takes precedence; otherwise the preview's status is the one
            // returned.
            if (made != kStatusOk) status = made;
        }
        pageCount_ = stitcher_->GetPageCount();

        char spaceLong[1024];
        char spaceShort[1024];
        char instrument[64];
        GetColorSpaceName(spaceLong, sizeof spaceLong, false);
        GetColorSpaceName(spaceShort, sizeof spaceShort, true);
        GetInstrumentName(instrument, sizeof instrument);
        // Room for the longest case: a space name of up to 1023 bytes, an instrument name of up to
        // 63 and the two numbers.
        char name[2200];
        // Three tiles with 928 patches in CMYK for the Stripola give "3P_TC928-CMYK_Stripola". The
        // short name below differs only in the form of the space name.
        std::snprintf(name, sizeof name, "%dP_TC%d-%s_%s", int{painter_->GetTileCount()}, int{chart_->GetCount()},
                      spaceLong, instrument);
        longName_.assign(name, strnlen(name, kTCNameLength));
        std::snprintf(name, sizeof name, "%dP_TC%d-%s_%s", int{painter_->GetTileCount()}, int{chart_->GetCount()},
                      spaceShort, instrument);
        shortName_.assign(name, strnlen(name, kTCNameLength));
        // Has to follow the naming above, because without useTitle_ the patch lists of both
        // canvases carry the new long name.
        const std::string& listName = useTitle_ ? title_ : longName_;
        if (output_ != nullptr && output_->GetPatchList() != nullptr) output_->GetPatchList()->SetName(listName.c_str());
        if (preview_->GetPatchList() != nullptr) preview_->GetPatchList()->SetName(listName.c_str());

        dirty_ = false;
        // The request for an output canvas holds for one update only, so it must be set again for
        // each page.
        rebuild_ = false;
        return status;
    } catch (const std::bad_alloc&) {
        // An allocation that fails midway leaves dirty_ set, and the next call rebuilds from the
        // beginning.
        return kStatusOutOfMemory;
    }
}
