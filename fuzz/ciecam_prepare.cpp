// Fuzz target for the gamut mappings' preparation: gamut sets come from
// measurement files, so a few hundred 'Lab ' points (duplicates, coplanar
// grids, a single point, huge or not-finite values) with optional 'CMYK'
// values are prepared by every mapping that can be created, and the tables
// of the CIECAM classes read at arbitrary hues. A preparation that answers 0
// must leave no NaN in a table. Then colours (the points themselves,
// shifted, and extremes) are mapped, with and without device values, and
// precompressed: a finite colour mapped with status 0 after a preparation
// that answered 0 must come out finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzPointInput.h"
#include "gamut/Ciecam/CiecamMapping.h"

namespace {

constexpr int kMaxPoints = 300;

bool Finite(const double* row)
{
    for (int k = 0; k < kHueTableEntries; ++k)
        if (!std::isfinite(row[k])) return false;
    return true;
}

bool FiniteColour(const ColorValue& c)
{
    return std::isfinite(c.values[0]) && std::isfinite(c.values[1]) && std::isfinite(c.values[2]);
}

void MapColours(TGamutMapping* m, const ColorDataSet* lab, ColorDataSet* cmyk, bool prepared)
{
    std::vector<ColorValue> colours;
    for (int32_t i = 0; i < DataSetGetCount(lab) && i < 8; ++i) {
        ColorValue c{};
        DataSetGetColorValue(lab, i, &c);
        colours.push_back(c);
        c.values[1] = c.values[1] * 3 + 20;
        colours.push_back(c);
    }
    colours.push_back(ColorValue{{NAN, 0, 0}, kColorLab});
    colours.push_back(ColorValue{{1e9, -1e9, 1e9}, kColorLab});
    colours.push_back(ColorValue{{0, 0, 0}, kColorLab});
    colours.push_back(ColorValue{{50, 0, 0}, kColorJMh2});
    for (const ColorValue& in : colours) {
        ColorValue out{}, copy{}, pre{};
        double difference = 0;
        double device[kColorValueChannels] = {};
        StatusCode status = m->MapColor(&in, &out, &copy);
        if (prepared && status == kStatusOk && FiniteColour(in) && std::fabs(in.values[1]) < 1e6 &&
            !FiniteColour(out))
            std::abort();
        m->MapColorToDevice(&in, &out, &difference, cmyk, device, &copy);
        ColorValue input = in;
        m->PrecompressColor(&input, &pre);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const uint8_t* end = data + size;
    const uint8_t flags = *data++;
    const uint8_t scale = *data++;
    const bool withDevice = flags & 1;
    ColorDataSet* lab = CiecamEmptySet(kColorLab, kMaxPoints);
    ColorDataSet* cmyk = withDevice ? CiecamEmptySet(kColorCMYK, kMaxPoints) : nullptr;
    std::vector<double> hues;
    while (data < end && DataSetGetCount(lab) < kMaxPoints) {
        double v[kColorValueChannels] = {};
        // Grid steps scaled to the Lab range, so that real gamut shapes occur.
        v[0] = 50 + NextCoordinate(data, end) * (1 + scale % 13);
        v[1] = NextCoordinate(data, end) * (1 + scale % 31);
        v[2] = NextCoordinate(data, end) * (1 + scale % 31);
        DataSetAddPatch(lab, v);
        hues.push_back(v[1] * 37);
        if (cmyk != nullptr) {
            double d[kColorValueChannels] = {};
            for (int j = 0; j < 4; ++j) d[j] = (NextCoordinate(data, end) + 4) * 12.5;
            DataSetAddPatch(cmyk, d);
        }
    }
    hues.insert(hues.end(), {NAN, 1e9, -1e9, INFINITY, -0.0, 359.99999});
    for (const char* name : {"DefaultGamutMapping", "NewGamutMapping L0.3", "Kelo Classic CIECAM02 mapping",
                             "CIECAM02 GamutMapping", "Combined GamutMapping", "Min DeltaE Mapping"}) {
        TGamutMapping* m = GamutMappingCreate(name);
        if (m == nullptr) continue;
        m->SetGamut(lab);
        if (cmyk != nullptr) m->SetGamutDeviceData(cmyk);
        if (flags & 2) m->SetParameter("AlwaysUseMulticolorGamutMapping", "1");
        if (flags & 4) m->SetParameter("MaxLightnessCorrectionRate", "0");
        const StatusCode status = m->Prepare();
        if (auto* ciecam = dynamic_cast<TCIECAMGamutMapping*>(m)) {
            for (const HueTable* t : {&ciecam->gamutTable, &ciecam->referenceCornerTable,
                                      &ciecam->cornerCandidateTable, &ciecam->greyCornerTable, &ciecam->targetTable}) {
                if (status == kStatusOk && (!Finite(t->base) || !Finite(t->lightness) || !Finite(t->colourfulness)))
                    std::abort();
                for (const double h : hues) {
                    t->Lightness(h);
                    t->Colourfulness(h);
                    t->BaseValue(h);
                }
            }
            for (const double h : hues) ciecam->InverseHue(h);
        }
        MapColours(m, lab, cmyk, status == kStatusOk);
        m->Release();
    }
    DataSetFree(lab);
    DataSetFree(cmyk);
    return 0;
}
