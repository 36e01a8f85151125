// Preparing the CIECAM02 gamut mapping (hull, corners, hue tables, splines)
// on FOGRA39L's 1617 colours with their CMYK values (icc-profiles-free) and on
// a 9 x 9 x 9 sRGB cube made with LittleCMS from sRGB.icc, beside Qhull's
// Delaunay triangulation ("d Qt Qbb Qz") of the same points in 'Jab2', which
// is what most of the preparation costs. Times in ms.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <memory>
#include <vector>

#include "bench/QhullDelaunayPeer.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "gamut/Ciecam/CiecamMapping.h"

namespace {

// Times two jobs on the same colour points: a complete gamut mapping preparation and a plain
// Delaunay triangulation. A colour source is built once, on first use, and holds the Lab patches,
// the matching device values and a flat list of Jab2 coordinates. The mapping takes the two sets,
// the triangulation only the coordinates. When a source cannot be read, the benchmarks report an
// error instead of a time.
struct Gamut {
    ColorDataSet* colors = nullptr;
    ColorDataSet* device = nullptr;
    std::vector<double> jab;
};

// Appends three doubles per patch, so patch i starts at jab[3 * i].
void CollectJab(Gamut& g)
{
    for (int32_t i = 0; i < DataSetGetCount(g.colors); ++i) {
        ColorValue c{};
        DataSetGetColorValue(g.colors, i, &c);
        ColorValueConvert(&c, kColorJab2);
        g.jab.insert(g.jab.end(), c.values, c.values + 3);
    }
}

const Gamut& Fogra39()
{
    static const Gamut gamut = [] {
        Gamut g;
        const char* path = "/usr/share/color/icc/FOGRA39L.ti3";
        // On failure device stays null and jab stays empty, which is what the two benchmark bodies
        // test.
        if (DataSetLoadAnyFile(path, kColorLab, false, false, &g.colors) != kStatusOk) return g;
        DataSetLoadDeviceFile(path, kColorCMYK, false, false, &g.device);
        CollectJab(g);
        return g;
    }();
    return gamut;
}

const Gamut& Srgb9()
{
    static const Gamut gamut = [] {
        Gamut g;
        cmsHPROFILE rgb = cmsOpenProfileFromFile("/usr/share/color/icc/colord/sRGB.icc", "r");
        if (rgb == nullptr) return g;
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        cmsHTRANSFORM t = cmsCreateTransform(rgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        // A LittleCMS transform no longer needs its profiles once it is created, so they can be
        // closed here.
        cmsCloseProfile(rgb);
        cmsCloseProfile(lab);
        g.colors = CiecamEmptySet(kColorLab, 729);
        g.device = CiecamEmptySet(kColorRGB, 729);
        for (int i = 0; i < 729; ++i) {
            // Reads i as three base-9 digits, blue changing fastest: i = 100 has the digits 1, 2,
            // 1 and gives 0.125, 0.25, 0.125, and i = 728 gives 1, 1, 1.
            const double in[3] = {(i / 81) / 8.0, (i / 9 % 9) / 8.0, (i % 9) / 8.0};
            double out[kColorValueChannels] = {};
            double device[kColorValueChannels] = {in[0] * 255, in[1] * 255, in[2] * 255};
            cmsDoTransform(t, in, out, 1);
            // Both sets grow in the same pass, so equal indices keep meaning the same patch.
            DataSetAddPatch(g.colors, out);
            DataSetAddPatch(g.device, device);
        }
        cmsDeleteTransform(t);
        CollectJab(g);
        return g;
    }();
    return gamut;
}

void PrepareOurs(benchmark::State& state, const Gamut& g)
{
    if (g.colors == nullptr || g.device == nullptr) return state.SkipWithError("no data");
    for (auto _ : state) {
        // Each pass prepares a new mapping object, so creating and releasing it are part of the
        // measured time.
        std::unique_ptr<TGamutMapping, void (*)(TGamutMapping*)> m(GamutMappingCreate("CIECAM02 GamutMapping"),
                                                                   [](TGamutMapping* p) { p->Release(); });
        m->SetGamut(g.colors);
        m->SetGamutDeviceData(g.device);
        if (m->Prepare() != kStatusOk) return state.SkipWithError("prepare failed");
    }
}

void DelaunayQhull(benchmark::State& state, const Gamut& g)
{
    if (g.jab.empty()) return state.SkipWithError("no data");
    for (auto _ : state) {
        QhullDelaunay qhull(g.jab);
        if (!qhull.ok()) return state.SkipWithError("qhull failed");
        benchmark::DoNotOptimize(qhull.Simplices());
    }
}

// The source is built while the argument is evaluated, before the timed loop starts, so loading is
// not measured.
void BM_CiecamPrepare_Fogra39(benchmark::State& state) { PrepareOurs(state, Fogra39()); }
void BM_QhullDelaunay_Fogra39(benchmark::State& state) { DelaunayQhull(state, Fogra39()); }
void BM_CiecamPrepare_Srgb9(benchmark::State& state) { PrepareOurs(state, Srgb9()); }
void BM_QhullDelaunay_Srgb9(benchmark::State& state) { DelaunayQhull(state, Srgb9()); }

}  // namespace

BENCHMARK(BM_CiecamPrepare_Fogra39)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QhullDelaunay_Fogra39)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CiecamPrepare_Srgb9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QhullDelaunay_Srgb9)->Unit(benchmark::kMillisecond);
