// Fuzz target for separation settings files: arbitrary bytes are read as a
// property list, the record takes its "Separation" list, the values are set
// again (which runs the ink-limit analysis) and the grey axis is separated as
// the separation dialog's preview and black-curve editor do. Nothing may
// crash, leak or hang, and no separated ink may be non-finite.
#include "colordata/Curves/GradationCurve.h"
#include "colorimetry/Separation/SepSettings.h"
#include "filters/Separation/SeparationDialog.h"
#include "foundation/PropertyLists/PropertyList.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16)) return 0;
    static const bool installed = (GradationInstallBlackCurveOps(), true);
    (void)installed;
    PropertyList* list = PListCreate();
    if (list == nullptr) return 0;
    PListReadFromMemory(list, data, uint32_t(size));
    SepSettings* settings = SepNewSettings();
    if (settings != nullptr && SepReadSettings(settings, list) == kStatusOk) {
        SeparationValues values;
        values.Read(settings);
        values.Store(settings);
        for (int n = 0; n <= 32; ++n) {
            const double grey = 3.125 * n;
            double inks[4];
            SepSeparateColor(settings, grey, grey, grey, inks);
            for (double ink : inks) Check(std::isfinite(ink));
        }
        auto curve = std::make_unique<GradationCurve>();
        if (TSeparationDialog::BuildSeparationCurve(settings, curve.get()))
            for (int c = 0; c < 4; ++c)
                for (int x = 0; x <= 100; x += 5) Check(std::isfinite(curve->Evaluate(x, c)));
    }
    SepFreeSettings(settings);
    PListFree(list, true);
    return 0;
}
