// Fuzz target for transforms read from stored settings: arbitrary
// property-list text becomes a transform through the class registry, which
// is then checked, written back and applied to a few vectors, colours and
// pixels (formulas included) without a crash, leak or hang. The profiles an
// ICC transform names are taken from a fixture folder by their file name, so
// that the input never reaches files outside it.
#include <cstddef>
#include <cstdint>

#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/Files/PathTail.h"
#include "icc/Transforms/LTICCProfileTrafo.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include "colorimetry/LT/LTTrafo.h"
#include "colorimetry/LT/LTTrafoRegistry.h"
#include "foundation/PropertyLists/PropertyList.h"

namespace {

std::string g_fixture;

// A private folder holding copies of a few installed profiles, removed at exit.
const std::string& FixtureFolder()
{
    if (!g_fixture.empty()) return g_fixture;
    std::string pattern = (std::filesystem::temp_directory_path() / "vantaris-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    std::error_code ignored;
    for (const char* name : {"sRGB.icc", "ghostscript/default_cmyk.icc", "ghostscript/ps_cmyk.icc"}) {
        const std::filesystem::path from = std::filesystem::path("/usr/share/color/icc") / name;
        std::filesystem::copy_file(from, std::filesystem::path(pattern) / from.filename(), ignored);
    }
    g_fixture = pattern + "/";
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_fixture, ignored);
    });
    return g_fixture;
}

// Every profile path of the tree becomes its file name inside the fixture.
void ConfineProfiles(PropertyList* tree)
{
    for (const char* key : {"Profile0", "Profile1", "Profile2"}) {
        const char* path = PListGetString(tree, key, nullptr);
        if (path == nullptr) continue;
        const std::string name = PathGetFileName(path);
        PListSetString(tree, key, (FixtureFolder() + (name == ".." ? std::string() : name)).c_str());
    }
}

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
    static const bool registered = (RegisterTrafoClasses(), RegisterICCProfileTrafo(), true);
    (void)registered;
    if (size > UINT32_MAX) return 0;
    PropertyList* tree = PListCreate();
    if (tree == nullptr) return 0;
    PListReadFromMemory(tree, data, static_cast<uint32_t>(size));
    ConfineProfiles(tree);
    if (LTTrafo* trafo = CreateTrafoFromTree(tree)) {
        Exercise(trafo);
        trafo->Release();
    }
    PListFree(tree, true);
    return 0;
}
