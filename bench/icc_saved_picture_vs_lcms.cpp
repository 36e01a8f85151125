// A saved ICC transform on a picture beside the ICC Profile Conversion's own
// conversion of it and beside LittleCMS 2 (the engine of its tificc) on the
// same bytes: a 4000 x 4000 8-bit Lab picture of smooth gradients from
// Ghostscript's Lab profile to sRGB.icc, relative colorimetric, in each
// engine (own with quality 1 and 0, LittleCMS's, the plug-in). Both of ours
// go through the program's doors on a picture window: "Dialog" is the ICC
// Profile Conversion command with its dialog answered OK, "Saved" the saved
// transform as a script's "filter" applies it; each is undone after it ran,
// outside the time. "SavedOneColourAtATime" is how a saved transform
// converted a picture before (LTApplyToImage: each pixel through the
// transform object), run once. The rate is megapixels per second; ours
// shares a large picture out among the cores the run may use, so the ratio
// lines compare wall times, or processor times when taskset gives the run
// one core.
#include <benchmark/benchmark.h>

#include "bench/BenchProgram.h"
#include "bench/SideBySide.h"

#include "colorimetry/LT/LTTrafoRegistry.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "icc/Transforms/IccConversionSettings.h"
#include "icc/Transforms/LTICCProfileTrafo.h"
#include "imageio/ImageBuffer.h"
#include "imageio/LTImage.h"
#include "ui/Windows/MainObj.h"
#include "ui/Windows/NonInteractive.h"

#include <lcms2.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

bench_program::Program* g_program = nullptr;

constexpr const char* kLabProfile = "/usr/share/color/icc/ghostscript/lab.icc";
constexpr const char* kSrgb = "/usr/share/color/icc/sRGB.icc";
constexpr int32_t kSide = 4000;

struct BufferFree {
    void operator()(ImageBuffer* buffer) const { ImageBufferFree(buffer); }
};
using BufferPtr = std::unique_ptr<ImageBuffer, BufferFree>;

// Smooth gradients, as a photograph has them: L down the picture, a and b
// across it in waves, with a little grain.
ImageBuffer* LabPicture()
{
    static BufferPtr picture = [] {
        ImageBuffer* buffer = nullptr;
        if (ImageBufferAllocate(&buffer, kSide, kSide, 0, kColorLab, 8) != kStatusOk) return BufferPtr();
        auto* bytes = static_cast<uint8_t*>(ImageBufferLock(buffer));
        uint32_t grain = 12345;
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                grain = grain * 1664525u + 1013904223u;
                const int noise = int(grain >> 30) - 1;
                uint8_t* pixel = bytes + (size_t(y) * kSide + size_t(x)) * 3;
                pixel[0] = uint8_t(std::clamp(20 + 215 * y / kSide + noise, 0, 255));
                pixel[1] = uint8_t(std::clamp(128 + int(60 * std::sin(x / 310.0 + y / 900.0)) + noise, 0, 255));
                pixel[2] = uint8_t(std::clamp(128 + int(70 * std::cos(y / 410.0 - x / 700.0)) + noise, 0, 255));
            }
        }
        ImageBufferUnlock(buffer);
        return BufferPtr(buffer);
    }();
    return picture.get();
}

// Engine variants: 0 own quality 1, 1 own quality 0, 2 LittleCMS's, 3 plug-in.
const char* const kVariantNames[] = {"own_q1", "own_q0", "lcms_engine", "plugin"};

IccConversionSettings PictureSettings(int variant)
{
    IccConversionSettings settings{};
    IccInitConversionSettings(&settings, 0, 0);
    PathSet(&settings.profiles[0], kLabProfile);
    PathSet(&settings.profiles[2], kSrgb);
    settings.valid[0] = settings.valid[2] = 1;
    settings.intents[0] = 1;
    settings.engine = variant == 2 ? 3 : variant == 3 ? 6 : 1;
    settings.quality = variant == 1 ? 0 : 1;
    IccSettingsTakeProfileSpaces(&settings);
    return settings;
}

struct TrafoRelease {
    void operator()(LTTrafo* trafo) const { trafo->Release(); }
};

// The saved transform as the program writes it.
std::string SavedText(int variant)
{
    const IccConversionSettings settings = PictureSettings(variant);
    PropertyList* tree = PListCreate();
    PListSetString(tree, "Type", kLTICCProfileTrafoName);
    IccWriteConversionSettings(&settings, tree);
    char path[] = "/tmp/vantaris-bench-saved-XXXXXX";
    const int descriptor = mkstemp(path);
    std::string saved;
    if (descriptor >= 0 && PListWriteToFile(tree, path) == kStatusOk) {
        std::ifstream in(path, std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (descriptor >= 0) {
        close(descriptor);
        unlink(path);
    }
    PListFree(tree, true);
    return saved;
}

// The object created back by name from it.
std::unique_ptr<LTTrafo, TrafoRelease> SavedTransform(int variant)
{
    const std::string text = SavedText(variant);
    PropertyList* tree = PListCreate();
    PListReadFromMemory(tree, text.c_str(), uint32_t(text.size()));
    std::unique_ptr<LTTrafo, TrafoRelease> trafo(CreateTrafoFromTree(tree));
    PListFree(tree, true);
    return trafo;
}

void Rate(benchmark::State& state)
{
    state.counters["Mpx/s"] =
        benchmark::Counter(double(kSide) * kSide / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// A window on a copy of the picture, in front.
TTestChartDialog* PictureWindow()
{
    auto* document = new THandlePict;
    if (document->Create(kSide, kSide, 0, kColorLab) != kStatusOk) return nullptr;
    document->SetImage(ImageBufferDuplicate(LabPicture()));
    return g_program->OpenInFront(document, "Lab picture");
}

constexpr int16_t kIccConversionCommand = 1127;
constexpr int16_t kSavedFilterCommand = 1449;
constexpr int16_t kUndoCommand = 300;

// The command on the picture's window, undone after each run; the key names
// the side.
void RunOnWindow(benchmark::State& state, const std::string& key, int16_t command, intptr_t argument)
{
    TTestChartDialog* window = PictureWindow();
    if (window == nullptr) {
        state.SkipWithError("no picture window");
        return;
    }
    // The side's time leaves the undo out, as the benchmark's own does.
    double best = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (KelSendCommandTo(window, command, argument) != kStatusOk) {
            state.SkipWithError("conversion failed");
            break;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = best == 0 ? seconds : std::min(best, seconds);
        state.PauseTiming();
        KelSendCommandTo(window, kUndoCommand, 0);
        state.ResumeTiming();
    }
    if (!state.error_occurred() && best > 0) {
        auto [entry, fresh] = side_by_side::BestSeconds().emplace(key, best);
        if (!fresh) entry->second = std::min(entry->second, best);
    }
    Rate(state);
    window->Close();
    KelPurgeObjects();
}

void Dialog(benchmark::State& state)
{
    const int variant = int(state.range(0));
    const IccConversionSettings settings = PictureSettings(variant);
    IccWriteConversionSettings(&settings, PListGetOrAddList(UiMainPrefs(), "SIPDefaults"));
    setenv("VANTARIS_MODAL_ANSWER", "ok", 1);
    const UiRunModalHook previous = UiSetRunModalHook(UiNonInteractiveModalAnswer);
    RunOnWindow(state, std::string("dialog_") + kVariantNames[variant], kIccConversionCommand, 0);
    UiSetRunModalHook(previous);
}

void Saved(benchmark::State& state)
{
    const int variant = int(state.range(0));
    const std::string text = SavedText(variant);
    RunOnWindow(state, std::string("saved_") + kVariantNames[variant], kSavedFilterCommand,
                reinterpret_cast<intptr_t>(text.c_str()));
}

void SavedOneColourAtATime(benchmark::State& state)
{
    const int variant = int(state.range(0));
    const auto trafo = SavedTransform(variant);
    auto* icc = dynamic_cast<LTICCProfileTrafo*>(trafo.get());
    ImageBuffer* picture = LabPicture();
    if (icc == nullptr || icc->IsReady() != 0 || picture == nullptr) {
        state.SkipWithError("profiles not installed");
        return;
    }
    for (auto _ : state) {
        ImageBuffer* out = nullptr;
        ImageBufferAllocate(&out, kSide, kSide, 0, icc->GetDstSpaceFor(kColorLab), 8);
        const LTStatus status = LTApplyToImage(icc, picture, out);
        ImageBufferFree(out);
        if (status != 0) {
            state.SkipWithError("conversion failed");
            break;
        }
    }
    Rate(state);
}

void Lcms(benchmark::State& state)
{
    cmsHPROFILE lab = cmsOpenProfileFromFile(kLabProfile, "r");
    cmsHPROFILE rgb = cmsOpenProfileFromFile(kSrgb, "r");
    ImageBuffer* picture = LabPicture();
    cmsHTRANSFORM transform =
        lab && rgb ? cmsCreateTransform(lab, TYPE_Lab_8, rgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0) : nullptr;
    if (transform == nullptr || picture == nullptr) {
        state.SkipWithError("profiles not installed");
    } else {
        const auto* in = static_cast<const uint8_t*>(ImageBufferLock(picture));
        std::vector<uint8_t> out(size_t(kSide) * kSide * 3);
        side_by_side::SideTimer timer("lcms", side_by_side::ClockForThisRun());
        for (auto _ : state) {
            cmsDoTransform(transform, in, out.data(), cmsUInt32Number(kSide) * kSide);
            benchmark::DoNotOptimize(out.data());
        }
        timer.Stop(state);
        ImageBufferUnlock(picture);
        Rate(state);
    }
    if (transform != nullptr) cmsDeleteTransform(transform);
    if (lab != nullptr) cmsCloseProfile(lab);
    if (rgb != nullptr) cmsCloseProfile(rgb);
}

} // namespace

// Argument: the engine variant (kVariantNames).
BENCHMARK(Lcms)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Dialog)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Saved)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SavedOneColourAtATime)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
const bool kSavedRatios =
    (side_by_side::RegisterComparison("SavedOverDialog_own_q1", "saved_own_q1", "dialog_own_q1", 0.8),
     side_by_side::RegisterComparison("SavedOverDialog_own_q0", "saved_own_q0", "dialog_own_q0", 0.8),
     side_by_side::RegisterComparison("SavedOverDialog_lcms_engine", "saved_lcms_engine", "dialog_lcms_engine", 0.8),
     side_by_side::RegisterComparison("SavedOverDialog_plugin", "saved_plugin", "dialog_plugin", 0.8),
     side_by_side::RegisterComparison("LcmsOverSaved_own_q1", "saved_own_q1", "lcms"),
     side_by_side::RegisterComparison("LcmsOverSaved_own_q0", "saved_own_q0", "lcms"), true);

int main(int argc, char** argv)
{
    return bench_program::RunBenchmarks(argc, argv, "icc_saved_picture_vs_lcms", &g_program);
}
