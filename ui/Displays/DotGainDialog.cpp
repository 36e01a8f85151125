/*
 * Turns a printer profile into dot-gain curves, one for each channel, and shows them in the graph
 * window. A dropped file and a typed path both end in HandleDroppedFile, which stores the path in
 * profile_ and shows its file name. Calc first takes over a typed path, then samples the tone
 * curves into registered TCurveObject entries. A later run finds those entries again by the name
 * built from file and channel.
 */
#include "ui/Displays/DotGainDialog.h"

#include "colorimetry/Separation/SepSettings.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "icc/Profile/DotGain.h"
#include "ui/Displays/CurveObject.h"
#include "ui/Displays/GraphicDialog.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int16_t kItemFileName = 2;
constexpr int16_t kItemCalc = 3;
constexpr int32_t kCurvePoints = 100;

// Returns a pointer into the given path, so the result lives only as long as that path. A path
// without a separator comes back whole.
const char* FileNameOf(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

} // namespace

TDotGainDialog::TDotGainDialog()
{
    SetDialogNumber(kDotGainDialog);
    AddFlags(kDlgCloseEnabled);
}

void TDotGainDialog::ShowFileName() { SetItemText(kItemFileName, FileNameOf(profile_.Path())); }

StatusCode TDotGainDialog::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    ShowFileName();
    AcceptFiles(true);
    return status;
}

StatusCode TDotGainDialog::HandleDroppedFile(TKelEvent*, const char* path)
{
    if (path == nullptr) return kStatusIllegalArgument;
    // The path is built in a local first, so a rejected one leaves the former profile and the
    // shown name as they were.
    FileSpec dropped;
    const StatusCode status = PathSet(&dropped, path);
    if (status != kStatusOk) return status;
    profile_ = dropped;
    ShowFileName();
    return kStatusOk;
}

StatusCode TDotGainDialog::ItemHit(TKelEvent* event, int16_t item)
{
    if (item == kItemCalc) return Calc();
    return TDialog::ItemHit(event, item);
}

StatusCode TDotGainDialog::TakeTypedPath()
{
    char typed[kPathBufferSize + 1] = {};
    GetItemText(kItemFileName, typed, sizeof typed);
    // The field shows the profile's file name; anything else was typed and
    // names the profile as a dropped file would.
    if (std::strcmp(typed, FileNameOf(profile_.Path())) == 0 || typed[0] == '\0') return kStatusOk;
    return HandleDroppedFile(nullptr, typed);
}

StatusCode TDotGainDialog::Calc()
{
    const StatusCode taken = TakeTypedPath();
    if (taken != kStatusOk) return taken;
    auto curve = std::make_unique<GradationCurve>();
    const StatusCode status = CalcToneCurvesFromProfileFile(&profile_, kToneDotGain, curve.get());
    if (status != kStatusOk) return status;
    const char* fileName = FileNameOf(profile_.Path());
    const int32_t channels = ColorGetChannelCount(curve->colorSpace);
    TCurveObject* any = nullptr;
    for (int32_t c = 0; c < channels; ++c) {
        char channelBuffer[kColorChannelNameSize] = {};
        const char* channel = ColorGetChannelName(curve->colorSpace, int16_t(c), channelBuffer);
        char name[1200];
        std::snprintf(name, sizeof name, "Dot Gain %s (%s)", fileName, channel != nullptr ? channel : "");
        // The same profile again replaces the points of its curves.
        TCurveObject* object = TCurveObject::FindByName(name);
        if (object == nullptr) object = new (std::nothrow) TCurveObject;
        if (object == nullptr) return kStatusOutOfMemory;
        object->SetName(name);
        const SepChannelColor colour = GetChannelColor(curve->colorSpace, c);
        const GfxColor rgb{colour.red, colour.green, colour.blue};
        // This also puts the curve on colour index 0, so GetColor answers the channel colour
        // instead of an indexed one.
        object->SetRGBColor(&rgb);
        object->SetCount(kCurvePoints);
        for (int32_t k = 0; k < kCurvePoints; ++k) {
            // Dividing by 99 makes the 100 samples include both ends: k = 0 gives 0 and k = 99
            // gives 100.
            const double x = k * 100.0 / (kCurvePoints - 1);
            object->SetPoint(k, x, curve->Evaluate(x, c));
        }
        object->Register();
        any = object;
    }
    if (any != nullptr) any->RedrawAllPlots();
    TGraphicDialog* graph = TGraphicDialog::GetInstance();
    if (graph == nullptr) return kStatusOutOfMemory;
    // SetRange also stops the plot from following its curves, so later redraws keep 0 to 100
    // instead of fitting the points.
    graph->SetRange(0, 100, 0, 100);
    graph->Show();
    return kStatusOk;
}
