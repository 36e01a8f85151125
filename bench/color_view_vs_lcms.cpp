// The colour views' display colours: repainting a 25000-patch Lab document
// from the RGB cache and through the shared Lab-to-display match, and
// rendering a 4-megapixel Lab picture through the shared precalculated table
// into a display bitmap, beside LittleCMS 2 converting the same colours
// (TYPE_Lab_DBL) and pixels (TYPE_Lab_8) to RGB bytes for the same display
// profile (colord's sRGB.icc) at its header intent; and the colour dependency
// view plotting two 4-megapixel pictures against each other pixel by pixel.
// Items per second are patches, or pixels, per second. The per-colour
// conversion alone (Lab doubles to display RGB bytes, colour by colour
// through the shared match as the views convert a patch) is measured beside
// the same LittleCMS call.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "colordata/Documents/ColorDocument.h"
#include "filters/Tools/ColorDepDialog.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Settings/SettingsStore.h"
#include "imageio/ImageBuffer.h"
#include "imageio/ImageDocumentServices.h"
#include "ui/Windows/Bitmaps.h"
#include "ui/Displays/ColorDialogs.h"

namespace {

constexpr int32_t kPatches = 25000;
constexpr int32_t kPictureSide = 2048; // 4 megapixels
const char kDisplayProfile[] = "/usr/share/color/icc/colord/sRGB.icc";

// One offscreen application for the run, with the display profile named in
// a settings home of its own. It is never destroyed: at exit Qt's own
// globals may already be gone, and its destructor then crashes.
void EnsureApplication()
{
    static QApplication* application = nullptr;
    if (application != nullptr) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string home = std::filesystem::temp_directory_path() / ("vantaris-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    PropertyList* list = PListCreate();
    PListSetString(list, "Monitor Profile", kDisplayProfile);
    RegSavePList(list, RegKey{kRegCurrentUser, "Software\\Kelo\\Common"}, nullptr);
    PListFree(list, true);
    static int argc = 1;
    static char name[] = "color_view_vs_lcms";
    static char* argv[] = {name, nullptr};
    application = new QApplication(argc, argv);
    ImageInstallDocumentImageOps();
}

std::vector<cmsCIELab> RandomLab(size_t count)
{
    std::mt19937 engine(31);
    std::uniform_real_distribution<double> lightness(0, 100), chroma(-80, 80);
    std::vector<cmsCIELab> colours(count);
    for (cmsCIELab& c : colours) c = cmsCIELab{lightness(engine), chroma(engine), chroma(engine)};
    return colours;
}

THandleColor* LabDocument()
{
    auto* document = new THandleTC();
    document->Create(0, 250, kPatches, kColorLab);
    const std::vector<cmsCIELab> colours = RandomLab(kPatches);
    for (int32_t i = 0; i < kPatches; ++i) {
        ColorValue value{};
        value.values[0] = colours[size_t(i)].L;
        value.values[1] = colours[size_t(i)].a;
        value.values[2] = colours[size_t(i)].b;
        document->SetColor(i, value);
    }
    return document;
}

// The view opened on a fresh 25000-patch document.
template <class View>
void Repaint(benchmark::State& state)
{
    EnsureApplication();
    View view;
    view.SetDocument(LabDocument());
    if (view.Create(0, nullptr, 0) != kStatusOk || view.GetDisplayMatch() == nullptr) {
        state.SkipWithError("no colour view with a display match");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(view.PaintPatches());
    state.SetItemsProcessed(state.iterations() * kPatches);
    view.Close();
}

void BM_RepaintFromRGBCache(benchmark::State& state) { Repaint<TViewColorDlg>(state); }
void BM_RepaintThroughSharedMatch(benchmark::State& state) { Repaint<TBasicColorDlg>(state); }

// Every colour of the document through the view's own conversion, without
// painting: what a repaint spends on colour.
void BM_LabToDisplayThroughSharedMatch(benchmark::State& state)
{
    EnsureApplication();
    TBasicColorDlg view;
    view.SetDocument(LabDocument());
    if (view.Create(0, nullptr, 0) != kStatusOk || view.GetDisplayMatch() == nullptr) {
        state.SkipWithError("no colour view with a display match");
        return;
    }
    const std::vector<cmsCIELab> colours = RandomLab(kPatches);
    std::vector<uint8_t> rgb(3 * size_t(kPatches));
    for (auto _ : state) {
        for (size_t i = 0; i < colours.size(); ++i) {
            const double lab[kColorValueChannels] = {colours[i].L, colours[i].a, colours[i].b};
            if (view.ColorToRGB(kColorLab, lab, &rgb[3 * i]) != kStatusOk) {
                state.SkipWithError("conversion failed");
                break;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPatches);
    view.Close();
}

cmsHTRANSFORM LcmsLabToDisplay(cmsUInt32Number input)
{
    cmsHPROFILE display = cmsOpenProfileFromFile(kDisplayProfile, "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM transform =
        cmsCreateTransform(lab, input, display, TYPE_RGB_8, cmsGetHeaderRenderingIntent(display), 0);
    cmsCloseProfile(display);
    cmsCloseProfile(lab);
    return transform;
}

void BM_LcmsPatchesToDisplay(benchmark::State& state)
{
    const std::vector<cmsCIELab> colours = RandomLab(kPatches);
    std::vector<uint8_t> rgb(3 * size_t(kPatches));
    cmsHTRANSFORM transform = LcmsLabToDisplay(TYPE_Lab_DBL);
    for (auto _ : state) {
        cmsDoTransform(transform, colours.data(), rgb.data(), kPatches);
        benchmark::ClobberMemory();
    }
    cmsDeleteTransform(transform);
    state.SetItemsProcessed(state.iterations() * kPatches);
}

std::vector<uint8_t> RandomLabPixels()
{
    std::mt19937 engine(37);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<uint8_t> pixels(3 * size_t(kPictureSide) * kPictureSide);
    for (uint8_t& b : pixels) b = uint8_t(byte(engine));
    return pixels;
}

void BM_PictureThroughSharedPrecalc(benchmark::State& state)
{
    EnsureApplication();
    TViewColorDlg view;
    if (view.GetDisplayTransform() != kStatusOk || view.GetDisplayPrecalc() == nullptr) {
        state.SkipWithError("no shared display table");
        return;
    }
    ImageBuffer* image = nullptr;
    ImageBufferAllocate(&image, kPictureSide, kPictureSide, 0, kColorLab, 8);
    std::unique_ptr<ImageBuffer, ImageBufferDeleter> owner(image);
    const std::vector<uint8_t> pixels = RandomLabPixels();
    std::copy(pixels.begin(), pixels.end(), static_cast<uint8_t*>(ImageBufferLock(image)));
    ImageBufferUnlock(image);
    for (auto _ : state) {
        UiBitmap bitmap = nullptr;
        if (ImageBufferRenderBitmap(image, view.GetDisplayPrecalc(), nullptr, &bitmap) != kStatusOk) {
            state.SkipWithError("rendering failed");
            break;
        }
        BitmapDelete(bitmap);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kPictureSide) * kPictureSide);
}

void BM_LcmsPictureToDisplay(benchmark::State& state)
{
    const std::vector<uint8_t> pixels = RandomLabPixels();
    std::vector<uint8_t> rgb(pixels.size());
    cmsHTRANSFORM transform = LcmsLabToDisplay(TYPE_Lab_8);
    for (auto _ : state) {
        cmsDoTransform(transform, pixels.data(), rgb.data(), cmsUInt32Number(kPictureSide) * kPictureSide);
        benchmark::ClobberMemory();
    }
    cmsDeleteTransform(transform);
    state.SetItemsProcessed(state.iterations() * int64_t(kPictureSide) * kPictureSide);
}

// The colour dependency view plotting one channel of a 4-megapixel picture
// against one of another, pixel by pixel, beside the render above.
THandlePict* RandomPicture(unsigned seed)
{
    auto* picture = new THandlePict;
    if (picture->Create(kPictureSide, kPictureSide, 0, kColorRGB) != kStatusOk) return picture;
    std::mt19937 engine(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    auto* pixels = static_cast<uint8_t*>(ImageBufferLock(picture->GetImage()));
    for (size_t i = 0; i < 3 * size_t(kPictureSide) * kPictureSide; ++i) pixels[i] = uint8_t(byte(engine));
    ImageBufferUnlock(picture->GetImage());
    return picture;
}

void BM_ColorDependencyTwoPictures(benchmark::State& state)
{
    EnsureApplication();
    TBasicColorDlg first, second;
    first.SetDocument(RandomPicture(41));
    second.SetDocument(RandomPicture(43));
    TColorDepDialog view;
    if (first.Create(kDlgHidden, nullptr, 0) != kStatusOk || second.Create(kDlgHidden, nullptr, 0) != kStatusOk ||
        view.Create(kDlgHidden, nullptr, 0) != kStatusOk || view.GetXData() == nullptr ||
        view.GetXData()->GetImage() == nullptr || view.GetYData() == nullptr) {
        state.SkipWithError("no two pictures to plot");
        return;
    }
    for (auto _ : state) view.Draw();
    state.SetItemsProcessed(state.iterations() * int64_t(kPictureSide) * kPictureSide);
    view.Close();
    first.Close();
    second.Close();
}

} // namespace

BENCHMARK(BM_RepaintFromRGBCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintThroughSharedMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LcmsPatchesToDisplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabToDisplayThroughSharedMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureThroughSharedPrecalc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LcmsPictureToDisplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorDependencyTwoPictures)->Unit(benchmark::kMillisecond);
