// Fuzz target for transforms read from stored settings: arbitrary
// property-list text becomes a transform through the class registry, which
// is then checked, written back and applied to a few vectors, colours and
// pixels (formulas included) without a crash, leak or hang.
#include <cstddef>
#include <cstdint>

#include "colorimetry/Spaces/ColorTypes.h"
#include "colorimetry/LT/LTTrafo.h"
#include "colorimetry/LT/LTTrafoRegistry.h"
#include "foundation/PropertyLists/PropertyList.h"

namespace {

void Exercise(LTTrafo* trafo)
{
    uint32_t output = 0;
    trafo->IsReady();
    for (uint32_t d : {0u, 1u, 3u, 4u, 36u}) trafo->Check(d, &output);

    PropertyList* written = PListCreate();
    if (written != nullptr) {
        WriteTrafoToTree(trafo, written);
        PListFree(written, true);
    }

    const double inputs[][4] = {{50, 20, -30, 0}, {0, 0, 0, 0}, {100, -128, 127, 100}, {1e300, -1e-300, 3, 4}};
    for (const auto& input : inputs) {
        for (uint32_t n : {1u, 3u, 4u}) {
            LTVector vector;
            vector.Set(n, input);
            trafo->Apply(vector);
        }
    }
    if (LTColorTrafo* colourTrafo = dynamic_cast<LTColorTrafo*>(trafo)) {
        for (ColorDataType code : {kColorLab, kColorXYZ, kColorCMYK, kColorRGB, kColorSpkt, ColorDataType(5)}) {
            LTColor colour;
            colour.SetColorSpace(code);
            colour.Fill(25.0);
            LTColor out;
            colourTrafo->ApplyColor(colour, out);
            colourTrafo->GetDstSpaceFor(code);
        }
        // Pixels: room for the widest pixel of any code on either side.
        uint8_t bytes[2 * 36] = {10, 200, 30, 40, 50, 60};
        uint8_t bytesOut[2 * 36];
        uint16_t words[2 * 36] = {1000, 60000, 3000, 4000, 5000, 6000};
        uint16_t wordsOut[2 * 36];
        for (ColorDataType code : {kColorLab, kColorCMYK, kColorRGB}) {
            colourTrafo->ApplyBytes(code, 2, bytes, bytesOut);
            colourTrafo->ApplyWords(code, 2, words, wordsOut);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterTrafoClasses(), true);
    (void)registered;
    if (size > UINT32_MAX) return 0;
    PropertyList* tree = PListCreate();
    if (tree == nullptr) return 0;
    PListReadFromMemory(tree, data, static_cast<uint32_t>(size));
    if (LTTrafo* trafo = CreateTrafoFromTree(tree)) {
        Exercise(trafo);
        trafo->Release();
    }
    PListFree(tree, true);
    return 0;
}
