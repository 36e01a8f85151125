// The plain colour view: grid geometry, display colours, selection and
// painting of a colour document's patches.
#include "ui/Displays/ColorDialogs.h"

#include "colordata/Colorants/ColorantMix.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorConvertTables.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "foundation/Resources/Languages.h"
#include "foundation/Files/PathTail.h"
#include "foundation/Text/StrUtils.h"
#include "foundation/System/SysUtils.h"
#include "icc/Engine/IccMatch.h"
#include "icc/Engine/IccPrecalc.h"
#include "ui/Windows/DisplayProfile.h"
#include "ui/Windows/Gfx.h"
#include "ui/Dialogs/GuiSettings.h"
#include "ui/Controls/PlateControl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The process-wide display transform and the status of its set-up.
IccMatch* g_sharedMatch = nullptr;
// Built from g_sharedMatch when a TViewColorDlg first needs it, and freed together with it.
IccPrecalc* g_sharedPrecalc = nullptr;
// Set before the first attempt, so a failed set-up is remembered as well and not repeated for each
// dialog; ResetSharedDisplayTransform clears it.
bool g_sharedTried = false;
StatusCode g_sharedStatus = kStatusOk;

// The chart whose row 13 is a double-height strip.
bool IsDoubleHeightLayout(int32_t count, int32_t width, int32_t height)
{
    // A grid of 24 x 15 has 360 cells, more than either count, so a full chart of the same shape
    // is not taken for this one.
    return (count == 264 || count == 288) && width == 24 && height == 15;
}

// Spaces whose documents are shown through the predicted mix of their inks.
bool IsMulticolour(ColorDataType space)
{
    // Of the spaces with fewer than five channels only these three count as ink mixes. Spectra are
    // excluded by name below, because their many bands would otherwise pass the channel test.
    if (space == kColor2CLR || space == kColor3CLR || space == kColor4CLR) return true;
    return space != kColorSpkt && ColorGetChannelCount(space) >= 5;
}

int32_t Width(const GfxRect& rect) { return rect.right - rect.left; }
int32_t Height(const GfxRect& rect) { return rect.bottom - rect.top; }

// Takes the edges in the order top, left, bottom, right. They are narrowed to 16 bits, so callers
// must pass coordinates that fit.
GfxRect MakeRect(int32_t top, int32_t left, int32_t bottom, int32_t right)
{
    return GfxRect{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
                   static_cast<int16_t>(right)};
}

} // namespace

TBasicColorDlg::TBasicColorDlg()
{
    SetDialogNumber(kColorDialogTemplate);
    flags_ |= kDlgCloseEnabled | 0x8;
    LaysOutItsItems();
    // With D50 as the starting white, ColorToRGB does no white scaling until SetViewingParameters
    // sets another one.
    std::copy(WhitePointTable[kWhiteD50], WhitePointTable[kWhiteD50] + 3, white_);
}

TBasicColorDlg::~TBasicColorDlg()
{
    if (IsOpen()) {
        // The object is already being destroyed, so closing the window must not delete it again.
        flags_ &= ~kDlgDeleteWhenClosed;
        TDialog::Close();
    }
    if (document_ != nullptr) document_->Release();
    document_ = nullptr;
    // A match borrowed from the shared transform belongs to the globals and may serve other
    // dialogs; only one handed over through SetOwnDisplayMatch is freed here.
    if (ownsDisplayMatch_ != 0) IccFreeMatch(displayMatch_);
    displayMatch_ = nullptr;
    DataSetFree(inkLabs_);
    delete plate_;
}

// ---- display transform -----------------------------------------------------

StatusCode TBasicColorDlg::EnsureSharedDisplayMatch()
{
    // Later calls get the outcome of the first one, good or bad, without looking up the display
    // profile again.
    if (g_sharedTried) return g_sharedStatus;
    g_sharedTried = true;
    char name[kDisplayProfileNameSize];
    GetDisplayProfileName(name, -1);
    FileSpec spec;
    StatusCode status = PathSet(&spec, name);
    IccMatch* match = nullptr;
    if (status == kStatusOk) {
        match = IccNewMatch();
        if (match == nullptr) status = kStatusOutOfMemory;
    }
    // The match is linked with Lab, the space to which ColorToRGB brings colorimetric values
    // before it applies a match.
    if (status == kStatusOk) status = IccLinkProfileFiles(match, kColorLab, 0, 1, &spec, nullptr);
    // A match that could not be linked is dropped, so g_sharedMatch is non-null only when
    // g_sharedStatus is kStatusOk.
    if (status != kStatusOk) {
        if (match != nullptr) IccFreeMatch(match);
        match = nullptr;
    }
    g_sharedMatch = match;
    g_sharedStatus = status;
    return status;
}

IccMatch* TBasicColorDlg::SharedDisplayMatch() { return g_sharedMatch; }
IccPrecalc* TViewColorDlg::SharedDisplayPrecalc() { return g_sharedPrecalc; }

// Forgets the shared transform together with the remembered attempt, so the next
// EnsureSharedDisplayMatch asks for the display profile's name again. The precalc goes first, as
// it was built from the match.
void TBasicColorDlg::ResetSharedDisplayTransform()
{
    if (g_sharedPrecalc != nullptr) IccFreePrecalc(g_sharedPrecalc);
    if (g_sharedMatch != nullptr) IccFreeMatch(g_sharedMatch);
    g_sharedPrecalc = nullptr;
    g_sharedMatch = nullptr;
    g_sharedTried = false;
    g_sharedStatus = kStatusOk;
}

// A match the dialog already has, its own or borrowed, is kept. Otherwise the shared one is
// borrowed and ownsDisplayMatch_ stays 0, which keeps the destructor from freeing it.
StatusCode TBasicColorDlg::GetDisplayTransform()
{
    if (displayMatch_ != nullptr) return kStatusOk;
    const StatusCode status = EnsureSharedDisplayMatch();
    if (status == kStatusOk) displayMatch_ = g_sharedMatch;
    return status;
}

// Takes ownership of the match. The former one is freed only if it was owned and is not the same
// pointer, so setting the same match twice is harmless. Null leaves the dialog without a match,
// and the next GetDisplayTransform borrows the shared one again.
void TBasicColorDlg::SetOwnDisplayMatch(IccMatch* match)
{
    if (ownsDisplayMatch_ != 0 && displayMatch_ != match) IccFreeMatch(displayMatch_);
    displayMatch_ = match;
    ownsDisplayMatch_ = match != nullptr ? 1 : 0;
}

// Adds the shared precalc to what the base method sets up. The first dialog that gets here builds
// it, later ones reuse it; without a shared match there is nothing to build from and the base
// status is returned.
StatusCode TViewColorDlg::GetDisplayTransform()
{
    const StatusCode status = TBasicColorDlg::GetDisplayTransform();
    if (displayPrecalc_ != nullptr || g_sharedMatch == nullptr) return status;
    if (g_sharedPrecalc == nullptr) {
        uint32_t flags = IccSetPrecalcFlag(0, 2, 0);
        flags = IccSetPrecalcFlag(flags, 3, 6);
        IccPrecalc* precalc = nullptr;
        const StatusCode built = IccNewPrecalc(g_sharedMatch, flags, &precalc);
        // Nothing is stored on failure, so unlike the match the precalc is tried again at the next
        // call.
        if (built != kStatusOk) return built;
        g_sharedPrecalc = precalc;
    }
    displayPrecalc_ = g_sharedPrecalc;
    return status;
}

// ---- colours ---------------------------------------------------------------

StatusCode TBasicColorDlg::ColorToRGB(ColorDataType space, const double* values, uint8_t* rgb)
{
    // The colour passes up to three stages: colorimetric values go to Lab relative to D50, the
    // display match is applied if it starts from the space reached, and what is not yet RGB is
    // converted directly. The values must hold kColorValueChannels numbers even for a space with
    // fewer channels, as that many are copied; rgb needs room for three bytes and is written only
    // on success.
    if (values == nullptr || rgb == nullptr) return kStatusIllegalArgument;
    ColorValue colour{};
    std::copy(values, values + kColorValueChannels, colour.values);
    double* v = colour.values;
    StatusCode status = kStatusOk;
    if (ColorIsColorimetric(space)) {
        // v is the colour's own values, so converting a space to itself changes nothing.
        if (space != kColorLab) status = ColorConvert(space, colour, kColorLab, v);
        // A document already relative to D50 needs no scaling (the usual case).
        const double* d50 = WhitePointTable[kWhiteD50];
        const bool scale = white_[0] != d50[0] || white_[1] != d50[1] || white_[2] != d50[2];
        // Scales from the viewing white to D50 in place, so that a colour equal to white_ comes
        // out as the white of D50.
        if (status == kStatusOk && scale) status = ColorScaleWhiteIn(kColorLab, v, white_, d50, v);
        if (status != kStatusOk) return status;
        space = kColorLab;
    }
    // A colour in another space than the match's source, such as device values with a match from
    // Lab, skips this stage and is left to ColorConvert below.
    if (displayMatch_ != nullptr && IccGetMatchSourceSpace(displayMatch_) == space) {
        uint16_t words[kColorValueChannels] = {};
        IccEncodeWords(space, v, words);
        status = IccApplyMatch(words, words, displayMatch_, 2);
        if (status != kStatusOk) return status;
        space = IccGetMatchDestSpace(displayMatch_);
        // Clears the source values first, so that channels the decoding does not write cannot keep
        // numbers of the former space.
        std::fill(v, v + kColorValueChannels, 0.0);
        status = ColorDecode16Scaled(space, words, v);
        if (status != kStatusOk) return status;
    }
    if (space != kColorRGB) status = ColorConvert(space, colour, kColorRGB, v);
    if (status != kStatusOk) return status;
    // Encoded into a buffer of full channel size, because the caller's rgb may have room for only
    // three bytes.
    uint8_t bytes[kColorValueChannels] = {};
    status = ColorEncode8(kColorRGB, v, bytes);
    if (status != kStatusOk) return status;
    std::copy(bytes, bytes + 3, rgb);
    return kStatusOk;
}

// Finds the display colour by one of three ways: spectra go through XYZ, ink mixes through the
// predicted XYZ, and other values straight to ColorToRGB. The result is black without a document,
// and stays black when the values cannot be read or converted.
StatusCode TBasicColorDlg::GetPatchRGB(int32_t index, uint8_t* rgb)
{
    if (rgb == nullptr) return kStatusIllegalArgument;
    rgb[0] = rgb[1] = rgb[2] = 0;
    if (document_ == nullptr) return kStatusOk;
    double values[kSpectrumBands] = {};
    StatusCode status = kStatusOk;
    if (space_ == kColorSpkt) {
        Spectrum spectrum{};
        status = document_->GetSpectrum(index, spectrum.data());
        if (status != kStatusOk) return status;
        double xyz[kColorValueChannels] = {};
        // An emission carries its own light, so it is integrated with the observer alone; other
        // spectra go through the adaptation that PrepareSpectralDisplay has set up.
        if (DataSetIsEmission(document_->GetDataSet()) != 0)
            status = SpectrumToXYZAbsolute(&spectrum, observer_, xyz);
        else
            status = adaptation_.ApplyToSpectrum(&spectrum, xyz);
        if (status != kStatusOk) return status;
        return ColorToRGB(kColorXYZ, xyz, rgb);
    }
    status = document_->GetColor(index, values);
    if (status != kStatusOk) return status;
    // inkLabs_ is non-null only for the multicolour spaces chosen in UpdateFromDocument, so it
    // serves as the switch for the prediction. The mix is predicted directly in XYZ.
    if (inkLabs_ != nullptr) {
        ColorValue percentages{};
        std::copy(values, values + kColorValueChannels, percentages.values);
        percentages.type = space_;
        ColorValue xyz{};
        status = PredictColorantMix(space_, percentages, kColorXYZ, &xyz, inkLabs_);
        if (status != kStatusOk) return status;
        return ColorToRGB(kColorXYZ, xyz.values, rgb);
    }
    return ColorToRGB(space_, values, rgb);
}

// Pads the name to at least five characters so that short names line up: "A1" becomes "A1" and
// three spaces, while a longer name stays whole as far as size allows. The text is emptied first
// and so is valid on failure too.
StatusCode TBasicColorDlg::GetPatchName(int32_t index, char* text, size_t size)
{
    if (text == nullptr || size == 0) return kStatusIllegalArgument;
    text[0] = '\0';
    if (document_ == nullptr) return kStatusCancelled;
    char name[256] = {};
    const StatusCode status = document_->GetPatchName(index, name, sizeof name);
    if (status != kStatusOk) return status;
    std::snprintf(text, size, "%-5s", name);
    return kStatusOk;
}

// Writes the padded name and appends the numbers. If reading or converting the values fails, the
// name alone remains in the text. GetPatchName refuses a missing document, so document_ can be
// used without a check after it.
StatusCode TBasicColorDlg::GetPatchValueText(int32_t index, char* text, size_t size)
{
    StatusCode status = GetPatchName(index, text, size);
    if (status != kStatusOk) return status;
    double values[kSpectrumBands] = {};
    int32_t channels = 3;
    const char* format = "%6.1f";
    // A spectrum is shown as the three Lab numbers computed from it, not as its bands, which is
    // why channels stays 3 on this path.
    if (space_ == kColorSpkt) {
        Spectrum spectrum{};
        status = document_->GetSpectrum(index, spectrum.data());
        double xyz[3] = {};
        if (status == kStatusOk) {
            if (DataSetIsEmission(document_->GetDataSet()) != 0)
                status = SpectrumToXYZAbsolute(&spectrum, observer_, xyz);
            else
                status = SpectrumToXYZ(&spectrum, illuminant_, observer_, xyz);
        }
        if (status == kStatusOk) adaptation_.Apply(xyz, xyz);
        if (status == kStatusOk) status = ColorConvertCIE(kColorXYZ, xyz, kColorLab, values);
    } else {
        status = document_->GetColor(index, values);
        channels = ColorGetChannelCount(space_);
        if (space_ == kColorDens) format = "%5.2f";
    }
    if (status != kStatusOk) return status;
    // Every number stands apart, from the name and from the next one, also
    // where it fills its width (a negative density, a value written in
    // exponent form); numbers that their width keeps apart look as ever.
    char numbers[kDlgTextLimit] = {};
    status = StrFormatRealsApart(channels, values, format, numbers, sizeof numbers);
    if (status != kStatusOk) return status;
    const size_t used = std::strlen(text);
    // A space is put in only where name and number would meet: "Patch" followed by "-100.0"
    // becomes "Patch -100.0", while "A1" already ends in padding and gets none.
    const bool touching = used > 0 && text[used - 1] != ' ' && numbers[0] != '\0' && numbers[0] != ' ';
    std::snprintf(text + used, size - used, "%s%s", touching ? " " : "", numbers);
    return kStatusOk;
}

// Only non-emission spectra with a known illuminant are adapted; in every other case an adaptation
// left from an earlier document is reset. It reads space_, so it has to run after
// UpdateFromDocument has set that.
StatusCode TBasicColorDlg::PrepareSpectralDisplay()
{
    if (document_ != nullptr && space_ == kColorSpkt && DataSetIsEmission(document_->GetDataSet()) == 0 &&
        illuminant_ != nullptr) {
        adaptation_.SetObserver(observer_);
        adaptation_.SetIlluminant(*illuminant_);
    } else {
        adaptation_.Reset();
    }
    return kStatusOk;
}

// Null selects D50. The white is copied, so the caller's array need not live on. The result is
// that of UpdateFromDocument, hence kStatusCancelled when there are no patches, although the white
// is stored.
StatusCode TBasicColorDlg::SetViewingParameters(const double* white)
{
    const double* from = white != nullptr ? white : WhitePointTable[kWhiteD50];
    std::copy(from, from + 3, white_);
    return UpdateFromDocument();
}

// ---- geometry --------------------------------------------------------------

StatusCode TBasicColorDlg::ComputeGridRect(const GfxRect* area, GfxRect* out)
{
    if (area == nullptr || out == nullptr) return kStatusIllegalArgument;
    const int32_t w = Width(*area), h = Height(*area);
    // An area without extent gives an empty rectangle at its top left corner, which also keeps the
    // divisions below from dividing by zero.
    if (w <= 0 || h <= 0) {
        *out = MakeRect(area->top, area->left, area->top, area->left);
        return kStatusOk;
    }
    // A document without cells has no aspect to keep.
    if (document_ == nullptr || keepAspect_ == 0 || width_ <= 0 || height_ <= 0) {
        *out = *area;
        return kStatusOk;
    }
    // The products of cells and pixels are formed in 64 bits, as those of a large picture could
    // exceed 32.
    const int64_t cellsW = width_, cellsH = height_;
    int32_t gw = 0, gh = 0;
    bool centreH = centreHorizontally_ != 0, centreV = centreVertically_ != 0;
    // Shrinks by a whole divisor and does not enlarge. 250 x 120 cells in an area of 100 x 100
    // give d = max(3, 2) = 3 and a grid of 83 x 40; 50 x 50 cells give d = 1 and keep their size.
    // Such a grid is centred whatever the centring settings say.
    if (integerZoom_ != 0) {
        const int64_t d = std::max(cellsW / w + 1, cellsH / h + 1);
        gw = static_cast<int32_t>(cellsW / d);
        gh = static_cast<int32_t>(cellsH / d);
        centreH = centreV = true;
    } else if (h * cellsW < cellsH * w) {
        // The height is the limit here: 24 x 15 cells in 300 x 150 pixels give 240 x 150. In 200 x
        // 150 pixels the other branch uses the full width and gives 200 x 125.
        gw = static_cast<int32_t>(h * cellsW / cellsH);
        gh = h;
    } else {
        gw = w;
        gh = static_cast<int32_t>(cellsH * w / cellsW);
    }
    const int32_t left = area->left + (centreH ? (w - gw) / 2 : 0);
    const int32_t top = area->top + (centreV ? (h - gh) / 2 : 0);
    *out = MakeRect(top, left, top + gh, left + gw);
    return kStatusOk;
}

// Fits the grid into the item's rectangle. CellRect, CellAtPoint and PaintPatches work from
// gridRect_, so this must run again whenever the cells or gridItemRect_ change.
StatusCode TBasicColorDlg::LayoutGrid() { return ComputeGridRect(&gridItemRect_, &gridRect_); }

// Computes both edges of a cell as fractions of the whole grid, so neighbours share an edge and
// rounding leaves neither gap nor overlap. With 24 columns on 100 pixels column 0 spans 0 to 4 and
// column 5 spans 20 to 25, one pixel wider.
StatusCode TBasicColorDlg::CellRect(int32_t column, int32_t row, GfxRect* out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    if (width_ <= 0 || height_ <= 0) return kStatusIllegalArgument;
    const int64_t gw = Width(gridRect_), gh = Height(gridRect_);
    const int32_t left = gridRect_.left + static_cast<int32_t>(column * gw / width_);
    const int32_t right = gridRect_.left + static_cast<int32_t>((column + 1) * gw / width_);
    const int32_t top = gridRect_.top + static_cast<int32_t>(row * gh / height_);
    int32_t bottom = gridRect_.top + static_cast<int32_t>((row + 1) * gh / height_);
    // The strip ends where row 14 would: with 15 rows on 150 pixels it spans 130 to 150 instead of
    // 130 to 140.
    if (doubleHeightRow_ != 0 && row == 13) bottom = gridRect_.top + static_cast<int32_t>(15 * gh / height_);
    *out = MakeRect(top, left, bottom, right);
    return kStatusOk;
}

StatusCode TBasicColorDlg::CellAtPoint(GfxPoint point, int32_t* column, int32_t* row)
{
    if (column == nullptr || row == nullptr) return kStatusIllegalArgument;
    if (document_ == nullptr) return kStatusCancelled;
    const int32_t h = GfxPointH(point), v = GfxPointV(point);
    // The right and bottom edges lie outside the grid, in line with the rectangles CellRect makes.
    if (h < gridRect_.left || h >= gridRect_.right || v < gridRect_.top || v >= gridRect_.bottom)
        return kStatusCancelled;
    // A grid one pixel wide or high has a single column or row under it.
    const int64_t gw1 = Width(gridRect_) - 1, gh1 = Height(gridRect_) - 1;
    // Dividing by the width less one makes the last pixel yield one column too many, which the
    // clamp takes back: with 24 columns on 240 pixels, pixel 239 gives 24 and becomes 23.
    const int64_t c = gw1 > 0 ? (h - gridRect_.left) * static_cast<int64_t>(width_) / gw1 : 0;
    const int64_t r = gh1 > 0 ? (v - gridRect_.top) * static_cast<int64_t>(height_) / gh1 : 0;
    *column = static_cast<int32_t>(std::clamp<int64_t>(c, 0, std::max(0, width_ - 1)));
    *row = static_cast<int32_t>(std::clamp<int64_t>(r, 0, std::max(0, height_ - 1)));
    return kStatusOk;
}

// The document decides which cell a patch occupies. The index is not compared with count_ here;
// DrawPatch, InvalidatePatch and InvalidateHighlight do that before they ask.
StatusCode TBasicColorDlg::GetPatchRect(int32_t index, GfxRect* out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    if (document_ == nullptr) return kStatusCancelled;
    const LayoutPosition position = document_->PositionFromIndex(index);
    return CellRect(position.x, position.y, out);
}

// Returns -1 for a point outside the grid and also for a cell without a patch, as in a last row
// that is not full. A successful CellAtPoint implies that there is a document.
int32_t TBasicColorDlg::PatchAtPoint(GfxPoint point)
{
    int32_t column = 0, row = 0;
    if (CellAtPoint(point, &column, &row) != kStatusOk) return -1;
    const int32_t index = document_->IndexFromPosition(column, row);
    return index >= 0 && index < count_ ? index : -1;
}

// ---- selection and drawing -------------------------------------------------

StatusCode TBasicColorDlg::GetPatchRectAndRGB(int32_t index, GfxRect* rect, uint8_t* rgb)
{
    const StatusCode status = GetPatchRect(index, rect);
    return status != kStatusOk ? status : GetPatchRGB(index, rgb);
}

// Draws the frame directly into the window. Switching it off draws the frame in the patch's own
// colour, which makes it vanish into the patch.
StatusCode TBasicColorDlg::HighlightPatch(int32_t index, bool on)
{
    if (!IsOpen()) return kStatusOk;
    GfxRect rect{};
    uint8_t rgb[3] = {};
    const StatusCode status = GetPatchRectAndRGB(index, &rect, rgb);
    if (status != kStatusOk) return status;
    GfxColor frame{rgb[0], rgb[1], rgb[2]};
    if (on) {
        // Chooses the contrast by the sum of the components, with the limit near half of 765: 100,
        // 100, 100 sums to 300 and gets a white frame, 200, 200, 200 sums to 600 and gets a black
        // one.
        const int sum = rgb[0] + rgb[1] + rgb[2];
        frame = sum < 384 ? GfxColor{255, 255, 255} : GfxColor{0, 0, 0};
    }
    SelectPort();
    GfxColor saved{};
    GfxGetForeColor(&saved);
    GfxSetForeColor(&frame);
    GfxFrameRect(&rect);
    GfxSetForeColor(&saved);
    return kStatusOk;
}

// The highlight here covers just the patch. Invalidation asks this method apart from GetPatchRect,
// so the two areas may differ.
StatusCode TBasicColorDlg::GetHighlightRect(int32_t index, GfxRect* out) { return GetPatchRect(index, out); }

// Ignores an index out of range, so SelectPatch can pass the -1 of an empty selection.
void TBasicColorDlg::InvalidateHighlight(int32_t index)
{
    GfxRect highlight{};
    if (IsOpen() && index >= 0 && index < count_ && GetHighlightRect(index, &highlight) == kStatusOk)
        InvalidateRect(&highlight);
}

// An index out of range clears the selection. kStatusCancelled means that nothing changed, because
// there is no document or the patch was already selected. A document with an image gets no repaint
// on selection, only a new read-out.
StatusCode TBasicColorDlg::SelectPatch(int32_t index)
{
    if (document_ == nullptr || index == selection_) return kStatusCancelled;
    const bool valid = index >= 0 && index < count_;
    const int32_t previous = selection_;
    selection_ = valid ? index : -1;
    if (document_->GetImage() == nullptr) {
        // The whole of the old highlight and of the new one is painted anew,
        // also where it reaches beyond its patch: nothing of the old stays,
        // and the new one shows whole.
        for (const int32_t patch : {previous, index}) {
            InvalidatePatch(patch);
            InvalidateHighlight(patch);
        }
    }
    if (valueItem_ != 0) {
        const GfxColor black{0, 0, 0};
        SetItemTextColor(valueItem_, &black);
        // Still needed after InvalidatePatch, which refreshes the read-out only for a valid patch:
        // this call empties it for a cleared selection and fills it for a picture.
        ShowSelectionValues();
    }
    return kStatusOk;
}

// With nothing validly selected the text stays empty and clears the item. A patch whose values
// cannot be read shows its name alone, so the status is not looked at.
void TBasicColorDlg::ShowSelectionValues()
{
    if (valueItem_ == 0 || !IsOpen()) return;
    char text[kDlgTextLimit] = {};
    if (document_ != nullptr && selection_ >= 0 && selection_ < count_)
        GetPatchValueText(selection_, text, sizeof text);
    SetItemTextIfChanged(valueItem_, text);
}

// Fills the patch and, if it is selected, draws the frame over the fill. It does not select the
// port itself; PaintPatches does so before its loop, and any other caller must as well.
StatusCode TBasicColorDlg::DrawPatch(int32_t index)
{
    if (index < 0 || index >= count_) return kStatusCancelled;
    GfxRect rect{};
    uint8_t rgb[3] = {};
    const StatusCode status = GetPatchRectAndRGB(index, &rect, rgb);
    if (status != kStatusOk) return status;
    GfxColor saved{};
    GfxGetForeColor(&saved);
    const GfxColor fill{rgb[0], rgb[1], rgb[2]};
    GfxSetForeColor(&fill);
    GfxFillRect(&rect);
    GfxSetForeColor(&saved);
    if (index == selection_) return HighlightPatch(index, true);
    return kStatusOk;
}

// A click with Alt held is left alone, and so is one whose point lies over another window. A click
// beside the patches makes PatchAtPoint return -1 and so clears the selection.
StatusCode TBasicColorDlg::SelectPatchAtMouse()
{
    if (SysIsAltKeyDown()) return kStatusOk;
    GfxPoint mouse = 0;
    GfxGetMouse(&mouse);
    if (UiDialogOfWindow(UiWindowFromPoint(mouse)) != this) return kStatusOk;
    const StatusCode status = SelectPatch(PatchAtPoint(GlobalToLocal(mouse)));
    // Clicking the patch already selected changes nothing and is no failure.
    return status == kStatusCancelled ? StatusCode(kStatusOk) : status;
}

// The base class sees the click first. kStatusNotHandled from it is no error, only a sign that the
// click is still free for the selection.
StatusCode TBasicColorDlg::OnMouseDown(TKelEvent* event)
{
    const StatusCode status = TDialog::OnMouseDown(event);
    if (status != kStatusOk && status != kStatusNotHandled) return status;
    return SelectPatchAtMouse();
}

// Fills the whole item rather than gridRect_, since a grid that keeps its aspect may have covered
// another part of the item before. The fill is immediate, and the invalidation brings the patches
// back.
StatusCode TBasicColorDlg::EraseGrid()
{
    if (!IsOpen()) return kStatusOk;
    SelectPort();
    GfxColor saved{};
    GfxGetForeColor(&saved);
    const GfxColor back = GetBackColor();
    GfxSetForeColor(&back);
    GfxFillRect(&gridItemRect_);
    GfxSetForeColor(&saved);
    return InvalidateRect(&gridItemRect_);
}

// Works in a fixed order: the patches are taken out of the clip, the background is filled around
// them, the clip is restored, and only then are the patches and the highlight drawn.
StatusCode TBasicColorDlg::PaintPatches()
{
    if (!IsOpen()) return kStatusOk;
    SelectPort();
    UiClipRegion* saved = GfxSaveClip();
    if (document_ != nullptr) {
        // Keeps the patches from flickering: everything but them is erased.
        if (count_ >= width_ * height_ && doubleHeightRow_ == 0) {
            // When each cell has its patch, the grid is taken out as one rectangle. Otherwise
            // every patch is taken out singly, so that empty cells are still erased.
            GfxClipRect(GfxMakePoint(gridRect_.left, gridRect_.top),
                        GfxMakePoint(gridRect_.right, gridRect_.bottom), 1);
        } else {
            for (int32_t index = 0; index < count_; ++index) {
                GfxRect rect{};
                if (GetPatchRect(index, &rect) == kStatusOk)
                    GfxClipRect(GfxMakePoint(rect.left, rect.top), GfxMakePoint(rect.right, rect.bottom), 1);
            }
        }
    }
    const GfxColor back = GetBackColor();
    if (plateMode_ != 0) {
        GfxColor plateBack{};
        GuiSettingsGetColor(&plateBack, "PlattenBackground", &back);
        const GfxColor white{255, 255, 255};
        PlateDraw(window_, &gridItemRect_, &plateBack, &white, 0, false, false);
        GfxSetForeColor(&plateBack);
    } else {
        GfxSetForeColor(&back);
    }
    GfxFillRect(&gridItemRect_);
    // Must precede the patch loop, since the clip in force until here keeps drawing off the
    // patches.
    GfxRestoreClip(saved);
    StatusCode result = kStatusOk;
    // A patch that fails does not stop the others; the first failure is what the method returns.
    for (int32_t index = 0; index < count_; ++index) {
        const StatusCode status = DrawPatch(index);
        if (result == kStatusOk) result = status;
    }
    // The highlight lies over the patches: one that reaches beyond its patch
    // would otherwise be covered in part by the patches drawn after it.
    if (selection_ >= 0 && selection_ < count_) HighlightPatch(selection_, true);
    const GfxColor black{0, 0, 0};
    GfxSetForeColor(&black);
    return result;
}

// An index out of range counts as done, so a command that names a patch no longer present does no
// harm.
StatusCode TBasicColorDlg::InvalidatePatch(int32_t index)
{
    if (!IsOpen() || index < 0 || index >= count_) return kStatusOk;
    // A patch is invalidated because its values changed (an edit, a
    // measurement, a move): the read-out of the selected one follows them.
    if (index == selection_) ShowSelectionValues();
    GfxRect rect{};
    const StatusCode status = GetPatchRect(index, &rect);
    if (status != kStatusOk) return status;
    return InvalidateRect(&rect);
}

StatusCode TBasicColorDlg::FormatCaption(char* text, size_t size)
{
    if (text == nullptr || size == 0) return kStatusIllegalArgument;
    char tag[8] = {};
    ColorTagToText(space_, tag);
    // A picture's entries are its pixels, not patches of a chart.
    const bool picture = document_ != nullptr && document_->GetImage() != nullptr;
    std::snprintf(text, size, "%s / %ld %s", tag, static_cast<long>(count_),
                  LangGetString(picture ? kTextPixels : kTextPatches));
    return kStatusOk;
}

// ---- document --------------------------------------------------------------

StatusCode TBasicColorDlg::UpdateFromDocument()
{
    if (document_ != nullptr) {
        space_ = document_->GetColorDataType();
        count_ = document_->GetCount();
        width_ = document_->GetWidth();
        height_ = document_->GetHeight();
    } else {
        space_ = 0;
        count_ = width_ = height_ = 0;
    }
    // Derived from the count and the dimensions just read, so it has to follow them.
    doubleHeightRow_ = IsDoubleHeightLayout(count_, width_, height_) ? 1 : 0;
    // The ink colours belong to the former document or its former state. The pointer is cleared
    // because GetPatchRGB would otherwise predict mixes for a space that is not multicolour.
    DataSetFree(inkLabs_);
    inkLabs_ = nullptr;
    if (document_ != nullptr && IsMulticolour(space_)) inkLabs_ = DataSetGetInkLabs(document_->GetDataSet());
    PrepareSpectralDisplay();
    // The grid is laid out for the cells just read, whatever changed them (a
    // new row length, patches added or removed, another document): a grid
    // laid out for the cells of before would keep its old frame.
    if (IsOpen()) LayoutGrid();
    if (nameItem_ != 0 && IsOpen()) {
        char caption[kDlgTextLimit] = {};
        FormatCaption(caption, sizeof caption);
        SetItemText(nameItem_, caption);
    }
    // The read-out shows the selected patch's values as they are now, or
    // nothing when the patch is gone.
    ShowSelectionValues();
    // Without patches the method stops here, after the caption and the read-out have been brought
    // up to date.
    if (count_ <= 0) return kStatusCancelled;
    // The status is ignored on purpose: without a match ColorToRGB still converts directly to RGB.
    GetDisplayTransform();
    if (IsOpen()) InvalidateRect(&gridItemRect_);
    return kStatusOk;
}

// Takes over the caller's reference: none is added here, yet the document is released when another
// replaces it or the dialog is destroyed. Setting the current document again changes nothing. The
// index of the selection is kept across the change.
StatusCode TBasicColorDlg::SetDocument(THandleColor* document)
{
    if (document == document_) return kStatusOk;
    const int32_t newWidth = document != nullptr ? document->GetWidth() : 0;
    const int32_t newHeight = document != nullptr ? document->GetHeight() : 0;
    // Has to come before the new dimensions are taken over. A grid of the same size is simply
    // painted over, which avoids a flash of background.
    if (newWidth != width_ || newHeight != height_) EraseGrid();
    if (document_ != nullptr) document_->Release();
    document_ = document;
    // Lays the grid out for the cells of the document now shown.
    return UpdateFromDocument();
}

THandleColor* TBasicColorDlg::GetDocument() { return document_; }

// The plate control is created once and kept when the mode is switched off, until the destructor
// deletes it. OnInitDialog attaches it, so the mode has to be set before the dialog opens.
StatusCode TBasicColorDlg::SetPlateMode(bool on)
{
    plateMode_ = on ? 1 : 0;
    if (on && plate_ == nullptr) plate_ = new TPlateControl();
    return kStatusOk;
}

TBasicColorDlg* TBasicColorDlg::NewInstance() { return new TBasicColorDlg(); }

// ---- dialog ----------------------------------------------------------------

StatusCode TBasicColorDlg::OnInitDialog()
{
    StatusCode status = TDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    if (plateMode_ != 0) {
        const GfxColor white{255, 255, 255};
        SetBackColor(&white);
        // In plate mode the last item of the dialog is the one that carries the plate.
        plateItem_ = static_cast<int16_t>(GetLastItem());
        if (plate_ != nullptr && plateItem_ > 0) plate_->Attach(this, plateItem_);
    }
    if (gridItem_ != 0) dummy_.Attach(this, gridItem_);
    if (valueItem_ != 0) SetItemText(valueItem_, "");
    // The item's rectangle is read before OnResize, which adds the growth of the window to it
    // instead of reading it again.
    GetItemRect(gridItem_, &gridItemRect_);
    gridRect_ = gridItemRect_;
    if (document_ != nullptr) {
        FileSpec path;
        document_->GetPath(&path);
        SetTitle(PathGetFileName(path.Path()));
    }
    OnResize();
    if (dialogNumber_ >= 340 && dialogNumber_ <= 342) {
        LayoutGrid();
        // The status is dropped, so a document without patches does not keep the dialog from
        // opening.
        UpdateFromDocument();
    }
    EraseGrid();
    return kStatusOk;
}

// The patches are painted even if the base class reports a failure, whose status then takes
// precedence. In plate mode the caption and read-out are drawn last, so that the plate's
// background does not cover them.
StatusCode TBasicColorDlg::OnPaint(TKelEvent* event)
{
    const StatusCode status = TDialog::OnPaint(event);
    const StatusCode painted = PaintPatches();
    if (plateMode_ != 0) {
        if (nameItem_ != 0) DrawItemText(nameItem_, true);
        if (valueItem_ != 0) DrawItemText(valueItem_, true);
    }
    return status != kStatusOk ? status : painted;
}

// Erases at the old position first, then moves the lines, resizes the grid item and lays out the
// grid. The base method runs last, because the growth is measured against rememberedRect_, which
// must still hold the former size.
StatusCode TBasicColorDlg::OnResize()
{
    EraseGrid();
    // The growth of the window's inside, as the framework remembers it.
    GfxRect now{};
    GetClientRect(&now);
    const int32_t dw = Width(now) - Width(rememberedRect_);
    const int32_t dh = Height(now) - Height(rememberedRect_);
    // The caption and read-out lines under the grid hang on the bottom edge:
    // they go down as far as the grid grows and take the new width.
    const int16_t gridBottom = gridItemRect_.bottom;
    for (const int16_t item : {nameItem_, valueItem_}) {
        GfxRect line{};
        if (item == 0 || gridItem_ == 0 || GetItemRect(item, &line) != kStatusOk || line.bottom <= line.top ||
            line.top < gridBottom)
            continue;
        MoveItem(item, 2);
        // The read-out is left out here because it is stretched further down, wherever it stands;
        // doing both would widen it twice.
        if (item != valueItem_) StretchItem(item, 1);
    }
    if (gridItem_ != 0 && (dw != 0 || dh != 0)) {
        // Keeps the rectangle from turning inside out when the window shrinks: with left 10, right
        // 200 and a growth of -250, the right edge stops at 10 instead of -50.
        gridItemRect_.right = static_cast<int16_t>(std::max<int32_t>(gridItemRect_.left, gridItemRect_.right + dw));
        gridItemRect_.bottom = static_cast<int16_t>(std::max<int32_t>(gridItemRect_.top, gridItemRect_.bottom + dh));
        SetItemRect(gridItem_, &gridItemRect_);
    }
    // Holding Alt while resizing lets the grid fill the whole item, with cells that lose their
    // aspect; the next resize without it restores the aspect.
    keepAspect_ = SysIsAltKeyDown() ? 0 : 1;
    LayoutGrid();
    if (valueItem_ != 0) StretchItem(valueItem_, 1);
    if (plateMode_ != 0 && plateItem_ > 0) StretchItem(plateItem_, 3);
    return TDialog::OnResize();
}

// The meaning of the parameter depends on the command: a patch index, or a pointer to the three
// numbers of a white. A missing event counts as 0, which selects D50 for kCmdViewingWhite and
// patch 0 for the patch commands.
StatusCode TBasicColorDlg::DoCommand(TKelEvent* event, int32_t commandCode)
{
    const intptr_t parameter = event != nullptr ? event->GetParameter() : 0;
    switch (commandCode) {
    case kCmdColorIgnore: return kStatusOk;
    case kCmdColorRefresh:
    case kCmdColorReload: return UpdateFromDocument();
    case kCmdSelectPatch: return SelectPatch(static_cast<int32_t>(parameter));
    case kCmdInvalidatePatch: return InvalidatePatch(static_cast<int32_t>(parameter));
    case kCmdViewingWhite: return SetViewingParameters(reinterpret_cast<const double*>(parameter));
    default: return TDialog::DoCommand(event, commandCode);
    }
}

// Unlike DoCommand this needs an event, as the command code is read from it.
bool TBasicColorDlg::IsCommandEnabled(TKelEvent* event)
{
    switch (event->GetCommandCode()) {
    case kCmdColorIgnore:
    // Enabled here although DoCommand has no case for it and passes it to the base class.
    case 200:
    case kCmdColorRefresh:
    case kCmdColorReload:
    case kCmdInvalidatePatch:
    case kCmdViewingWhite: return true;
    case kCmdSelectPatch: return document_ != nullptr;
    default: return TDialog::IsCommandEnabled(event);
    }
}
