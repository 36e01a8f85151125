// The preview page: the paper fitted into a box of pixels, the content at the
// resolution that fit gives, and the chart's colours as RGB.
#include "charts/Canvases/BitmapPaintCanvas.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "charts/Canvases/CanvasUnits.h"
#include "colordata/Colorants/ColorantMix.h"
#include "colordata/DataSet/DataSetUtilities.h"

namespace {

// Fits a sheet of paper into a pixel box and sets the canvas up for it, with patch colours turned
// into RGB. SetupFitted derives one scale from box and paper, stores the pixel geometry in fit_
// and passes the content's size and resolution to Setup. A list whose set is not RGB is copied,
// and the copy is refilled through DataSetToRGB. SetHolder owns the temporary sets, so early
// returns free them too.
struct SetFreer {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using SetHolder = std::unique_ptr<ColorDataSet, SetFreer>;

// Cuts off the fraction: 12.75 cm at scale 10 gives 127. NaN and infinity become 0, and the clamp
// keeps the cast within int32_t, outside which it is undefined.
int32_t Scaled(double cm, double scale)
{
    const double v = std::trunc(cm * scale);
    return std::isfinite(v) ? static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0)) : 0;
}

} // namespace

StatusCode TRGBDataPaintCanvas::SetupFitted(double paperWidth, double paperHeight, double top, double left,
                                            double bottom, double right, double contentWidth, double contentHeight,
                                            int32_t boxWidth, int32_t boxHeight, const TTCPatchList* list)
{
    double scale = 0.0;
    // Pixels per centimetre, the smaller ratio so that both sides fit: 20 x 30 cm in 400 x 300
    // pixels gives min(20, 10) = 10. An empty box or paper leaves 0.
    if (boxWidth > 0 && boxHeight > 0 && paperWidth > 0.0 && paperHeight > 0.0)
        scale = std::min(boxWidth / paperWidth, boxHeight / paperHeight);
    Fit& f = fit_;
    f.boxWidth = boxWidth;
    f.boxHeight = boxHeight;
    f.paperWidth = Scaled(paperWidth, scale);
    f.paperHeight = Scaled(paperHeight, scale);
    f.top = Scaled(top, scale);
    f.left = Scaled(left, scale);
    f.bottom = Scaled(bottom, scale);
    f.right = Scaled(right, scale);
    f.innerWidth = f.paperWidth - f.right - f.left;
    f.innerHeight = f.paperHeight - f.bottom - f.top;
    f.contentWidth = Scaled(contentWidth, scale);
    f.contentHeight = Scaled(contentHeight, scale);
    // The far side takes the odd pixel, so offset, paper and rest add up to the box: 401 wide with
    // paper of 200 gives 100 on the left, 101 on the right.
    f.topOffset = static_cast<int32_t>(std::floor((boxHeight - f.paperHeight) / 2.0));
    f.leftOffset = static_cast<int32_t>(std::floor((boxWidth - f.paperWidth) / 2.0));
    f.bottomRest = boxHeight - f.topOffset - f.paperHeight;
    f.rightRest = boxWidth - f.leftOffset - f.paperWidth;

    // An empty chart or box has no resolution (rather than 0 / 0).
    const double inches = CanvasCmToInch(contentWidth);
    const double resolution = f.contentWidth > 0 && inches > 0.0 ? f.contentWidth / inches : 0.0;

    std::unique_ptr<TTCPatchList> copy;
    if (list != nullptr) {
        // Refilling works on a copy, so the caller's list keeps its own colours.
        copy = std::make_unique<TTCPatchList>(*list);
        if (list->GetDataSet() != nullptr && DataSetGetColorSpace(list->GetDataSet()) != kColorRGB) {
            SetHolder rgb(DataSetToRGB(list->GetDataSet()));
            copy->SetFromDataSet(rgb.get());
        }
    }
    return Setup(contentWidth, contentHeight, resolution, resolution, copy.get());
}

// The caller owns the result and frees it with DataSetFree; a colour that cannot be read or
// converted gives null instead of a partly filled set.
ColorDataSet* DataSetToRGB(const ColorDataSet* set)
{
    if (set == nullptr) return nullptr;
    const int32_t count = DataSetGetCount(set);
    SetHolder rgb(DataSetCreate(kColorRGB, count, DataSetGetRowLength(set)));
    if (rgb == nullptr) return nullptr;
    SetHolder inks(DataSetGetInkLabs(set));
    const ColorDataType space = DataSetGetColorSpace(set);
    for (int32_t i = 0; i < count; ++i) {
        ColorValue colour = {};
        colour.type = space;
        if (DataSetGetColor(set, i, colour.values) != kStatusOk) return nullptr;
        double out[kColorValueChannels] = {};
        // With ink values the colour is predicted as XYZ first; without them it is converted
        // directly from the set's space.
        if (inks != nullptr) {
            ColorValue xyz = {};
            if (PredictColorantMix(space, colour, kColorXYZ, &xyz, inks.get()) != kStatusOk) return nullptr;
            xyz.type = kColorXYZ;
            if (ColorConvert(kColorXYZ, xyz, kColorRGB, out) != kStatusOk) return nullptr;
            for (int c = 0; c < 3; ++c) out[c] = std::clamp(out[c], 0.0, 255.0);
        } else if (ColorConvert(space, colour, kColorRGB, out) != kStatusOk) {
            return nullptr;
        }
        DataSetSetColor(rgb.get(), i, out);
    }
    return rgb.release();
}
