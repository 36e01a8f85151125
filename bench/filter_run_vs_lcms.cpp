// The default run loop of a filter without a window: an LTDefaultColorTrafo
// from Lab to XYZ applied patch by patch (one get, transform and set per
// patch) to 30000 measured patches and to a 4-megapixel Lab picture, beside
// LittleCMS 2's cmsDoTransform (TYPE_Lab_DBL to TYPE_XYZ_DBL) on the same
// colours. Items per second are colours per second.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <memory>
#include <random>
#include <vector>

#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/LT/LTColorTrafos.h"
#include "filters/FilterDialog.h"
#include "foundation/System/PlatformServices.h"
#include "imageio/ImageDocumentServices.h"

namespace {

constexpr int32_t kPatches = 30000;
constexpr int32_t kPictureSide = 2048; // 4 megapixels

// The progress display needs a desktop; a clock that stands still keeps it
// shut, as for any run shorter than a second.
class StillClock : public PlatformServices {
public:
    uint64_t TickCount() override { return 0; }
};

class LabToXYZFilter : public TFilterDialog {
public:
    LabToXYZFilter()
    {
        trafo_.SetSrcSpace(kColorLab);
        trafo_.SetDstSpace(kColorXYZ);
    }
    LTColorTrafo* GetTrafo() override { return &trafo_; }

private:
    LTDefaultColorTrafo trafo_;
};

struct DocumentRelease {
    void operator()(THandleColor* document) const { document->Release(); }
};
using DocumentPtr = std::unique_ptr<THandleColor, DocumentRelease>;

// Random Lab colours in every patch (pixel) of a document.
THandleColor* FillRandomLab(THandleColor* document)
{
    std::mt19937 engine(29);
    std::uniform_real_distribution<double> lightness(0, 100), chroma(-100, 100);
    for (int32_t i = 0; i < document->GetCount(); ++i) {
        ColorValue value{};
        value.values[0] = lightness(engine);
        value.values[1] = chroma(engine);
        value.values[2] = chroma(engine);
        document->SetColor(i, value);
    }
    return document;
}

THandleColor* MakePatches()
{
    auto* document = new THandleTC;
    document->Create(0, 100, kPatches, kColorLab);
    return FillRandomLab(document);
}

THandleColor* MakePicture()
{
    ImageInstallDocumentImageOps();
    auto* picture = new THandlePict;
    picture->Create(kPictureSide, kPictureSide, 0, kColorRGB);
    picture->SetColorDataType(kColorLab);
    return FillRandomLab(picture);
}

THandleColor* Patches()
{
    static DocumentPtr document(MakePatches());
    return document.get();
}

THandleColor* Picture()
{
    static DocumentPtr picture(MakePicture());
    return picture.get();
}

// The colours of a document as the filter reads them, for LittleCMS.
std::vector<double> ColoursOf(THandleColor* document)
{
    std::vector<double> colours(static_cast<size_t>(document->GetCount()) * 3);
    for (int32_t i = 0; i < document->GetCount(); ++i) {
        double values[kColorValueChannels];
        document->GetColor(i, values);
        for (int c = 0; c < 3; ++c) colours[static_cast<size_t>(i) * 3 + c] = values[c];
    }
    return colours;
}

void RunFilter(benchmark::State& state, THandleColor* source)
{
    StillClock clock;
    PlatformInstall(&clock);
    auto* filter = new LabToXYZFilter;
    for (auto _ : state) {
        FilterIORecord record{source, nullptr};
        StatusCode status = filter->Prepare(&record);
        if (status == kStatusOk) status = filter->CreateDestination(&record);
        if (status == kStatusOk) status = filter->Run(&record);
        if (status != kStatusOk) state.SkipWithError("the filter run failed");
        if (record.destination != nullptr) record.destination->Release();
    }
    state.SetItemsProcessed(state.iterations() * source->GetCount());
    filter->Release();
    PlatformInstall(nullptr);
}

void RunLcms(benchmark::State& state, THandleColor* source)
{
    const std::vector<double> colours = ColoursOf(source);
    std::vector<double> out(colours.size());
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(lab, TYPE_Lab_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    for (auto _ : state) {
        cmsDoTransform(transform, colours.data(), out.data(), static_cast<cmsUInt32Number>(source->GetCount()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * source->GetCount());
    cmsDeleteTransform(transform);
    cmsCloseProfile(lab);
    cmsCloseProfile(xyz);
}

void BM_FilterRun_Patches(benchmark::State& state) { RunFilter(state, Patches()); }
void BM_Lcms_Patches(benchmark::State& state) { RunLcms(state, Patches()); }
void BM_FilterRun_Picture(benchmark::State& state) { RunFilter(state, Picture()); }
void BM_Lcms_Picture(benchmark::State& state) { RunLcms(state, Picture()); }

} // namespace

BENCHMARK(BM_FilterRun_Patches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lcms_Patches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterRun_Picture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lcms_Picture)->Unit(benchmark::kMillisecond);
