// Small DCS files of the program's own layout for tests of the writer and
// of whatever reads them back: a CMYK chart and a six-colour chart with
// named inks, each with and without the TIFF preview.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "charts/Canvases/DcsPaintCanvas.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colordata/DataSetTestSupport.h"
#include "foundation/PropertyLists/PropertyList.h"

namespace dcs_test {

struct KeyListFreer {
    void operator()(PropertyList* list) const { PListFree(list, true); }
};

// One colorant's key text: its ink name and full-tone Lab (and, when given,
// its measured ink spectrum as a bracketed list), as the multicolour keys of
// a data set carry it.
inline std::string InkKeyText(const char* name, double l, double a, double b, const char* inkSample = nullptr)
{
    std::unique_ptr<PropertyList, KeyListFreer> keys(PListCreate());
    PListSetString(keys.get(), "InkName", name);
    char lab[128];
    std::snprintf(lab, sizeof lab, "%.4f %.4f %.4f", l, a, b);
    PListSetString(keys.get(), "LabFullToneColor", lab);
    if (inkSample != nullptr) PListSetString(keys.get(), "InkSample", inkSample);
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    PListWriteToStream(keys.get(), stream);
    std::fclose(stream);
    std::string text(buffer, size);
    std::free(buffer);
    // Line breaks between the keys become blanks; inside quoted texts they
    // stay, as the reader gives them back.
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char& c = text[i];
        if (c == '"' && (i == 0 || text[i - 1] != '\\')) quoted = !quoted;
        if (c == '"') c = '\'';
        if (!quoted && (c == '\r' || c == '\n' || c == '\t')) c = ' ';
    }
    return text;
}

struct Ink {
    const char* name;
    double lab[3];
};
// The six inks of the n-colour fixtures: CMYK plus orange and green.
inline const Ink kSixInks[6] = {{"Cyan", {55, -37, -50}},   {"Magenta", {48, 74, -3}}, {"Yellow", {89, -5, 93}},
                                {"Black", {16, 0, 0}},       {"Orange", {66, 50, 70}},  {"Green", {55, -65, 20}}};

// A six-colour set of n patches (fill(i, values) gives patch i's inks in
// percent) whose channels carry the names and Labs of the inks.
template <class Fill>
DataSetPtr NamedInkSet(int32_t n, const Ink (&inks)[6], Fill fill)
{
    DataSetPtr set = MakeSet(ColorNColorTag(6), n, 0);
    for (int32_t i = 0; set != nullptr && i < n; ++i) {
        double values[kColorValueChannels] = {};
        fill(i, values);
        DataSetSetColor(set.get(), i, values);
    }
    DataSetSetAttribute(set.get(), "KELMCOPTIONS", "");
    for (int c = 0; c < 6; ++c) {
        char key[32];
        std::snprintf(key, sizeof key, "KELMCCHANNEL%.2d", c + 1);
        DataSetSetAttribute(set.get(), key, InkKeyText(inks[c].name, inks[c].lab[0], inks[c].lab[1], inks[c].lab[2]).c_str());
    }
    return set;
}

// Writes one DCS page of the set: a row of patches 0.5 cm wide, 1 cm high,
// each patch its own row of the list, the rest paper. The canvas's status.
inline StatusCode WriteDcsPatchRow(const ColorDataSet* set, double dpi, bool preview, const std::string& path)
{
    const TTCPatchList list(set, "Sample");
    const int32_t n = list.GetCount();
    TDcsPaintCanvas canvas;
    StatusCode status = canvas.SetupWithPreview(0.5 * n + 1.0, 2.0, dpi, dpi, &list, preview ? 1 : 0);
    if (status == kStatusOk) status = canvas.AllocPage();
    if (status == kStatusOk) status = canvas.ClearPage();
    for (int32_t i = 0; i < n && status == kStatusOk; ++i)
        status = canvas.FillRect(0.5 + 0.5 * i, 0.5, 0.5, 1.0, static_cast<uint16_t>(i), 0);
    if (status == kStatusOk) status = canvas.WriteDocument(path.c_str());
    return status;
}

struct SampleDcsFiles {
    std::string cmyk, cmykPreview, six, sixPreview;
};

// Writes Cmyk.eps, CmykPreview.eps, Six.eps and SixPreview.eps into the
// folder (ending without a slash): 8 CMYK patches and 9 six-colour patches
// at 50.8 dpi (one patch 10 x 20 pixels). Paths are empty for files that
// failed.
inline SampleDcsFiles WriteSampleDcsFiles(const std::string& folder)
{
    DataSetPtr cmyk = MakeSet(kColorCMYK, 8, 0);
    for (int32_t i = 0; i < 8; ++i) {
        double v[kColorValueChannels] = {};
        v[i % 4] = 100.0 - 10.0 * i;
        v[(i + 1) % 4] = 5.0 * i;
        DataSetSetColor(cmyk.get(), i, v);
    }
    DataSetPtr six = NamedInkSet(9, kSixInks, [](int32_t i, double* v) {
        v[i % 6] = 100.0 - 7.0 * i;
        v[(i + 2) % 6] = 3.0 * i;
    });
    SampleDcsFiles files;
    const auto write = [&](const ColorDataSet* set, bool preview, const char* name) {
        const std::string path = folder + "/" + name;
        return WriteDcsPatchRow(set, 50.8, preview, path) == kStatusOk ? path : std::string();
    };
    files.cmyk = write(cmyk.get(), false, "Cmyk.eps");
    files.cmykPreview = write(cmyk.get(), true, "CmykPreview.eps");
    files.six = write(six.get(), false, "Six.eps");
    files.sixPreview = write(six.get(), true, "SixPreview.eps");
    return files;
}

} // namespace dcs_test
