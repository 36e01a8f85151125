// Real spectra for the spectral filter tests: Argyll .sp files (the CIE test
// colour samples of colord, a measured lamp and a D50 simulator of argyll-ref)
// read at 10 nm from 380 to 730 nm, the band values taken as they stand, and
// spectral documents made of them.
#pragma once
#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace spectral_test {

inline constexpr char kTestColours[] = "/usr/share/colord/ref/CIE-TCS.sp";
inline constexpr char kLamp[] = "/usr/share/color/argyll/ref/example121.sp";
inline constexpr char kD50Simulator[] = "/usr/share/color/argyll/ref/D50_0.5.sp";

// Every row of the file as 36 bands; empty when the file is missing or lacks
// one of the bands. Values are read as they stand (no normalisation).
inline std::vector<Spectrum> ReadArgyllSpectra(const char* path)
{
    std::ifstream file(path);
    if (!file) return {};
    std::stringstream text;
    text << file.rdbuf();
    std::istringstream in(text.str());
    std::string token;
    while (in >> token && token != "BEGIN_DATA_FORMAT") {
    }
    std::vector<int> bandOfField;
    while (in >> token && token != "END_DATA_FORMAT") {
        int band = -1;
        if (token.rfind("SPEC_", 0) == 0) {
            int nm = 0;
            std::from_chars(token.data() + 5, token.data() + token.size(), nm);
            if (nm >= 380 && nm <= 730 && nm % 10 == 0) band = (nm - 380) / 10;
        }
        bandOfField.push_back(band);
    }
    while (in >> token && token != "BEGIN_DATA") {
    }
    std::vector<Spectrum> rows;
    Spectrum row{};
    std::vector<bool> seen(kSpectrumBands, false);
    size_t field = 0;
    while (in >> token && token != "END_DATA") {
        const int band = bandOfField.at(field);
        if (band >= 0) {
            std::from_chars(token.data(), token.data() + token.size(), row[size_t(band)]);
            seen[size_t(band)] = true;
        }
        if (++field == bandOfField.size()) {
            for (bool s : seen)
                if (!s) return {};
            rows.push_back(row);
            field = 0;
        }
    }
    return rows;
}

// The same value in every band.
inline Spectrum Flat(double value)
{
    Spectrum s;
    s.fill(value);
    return s;
}

// The spectra as the program's spectral measurement text, patches named
// S1, S2 and so on; emission spectra (light sources) are marked as such.
inline std::string MeasurementText(const std::vector<Spectrum>& spectra, bool emission = false)
{
    std::string text = "CGATS.17\n";
    if (emission) text += "ILLUMINATION_NAME\t\"Emission\"\n";
    text += "BEGIN_DATA_FORMAT\nSampleID SAMPLE_NAME";
    for (int i = 0; i < kSpectrumBands; ++i) text += " SPECTRAL_NM_" + std::to_string(380 + 10 * i);
    text += "\nEND_DATA_FORMAT\nNUMBER_OF_SETS " + std::to_string(spectra.size()) + "\nBEGIN_DATA\n";
    for (size_t k = 0; k < spectra.size(); ++k) {
        text += std::to_string(k + 1) + " S" + std::to_string(k + 1);
        for (double v : spectra[k]) {
            char number[32];
            std::snprintf(number, sizeof number, " %.6f", v);
            text += number;
        }
        text += "\n";
    }
    return text + "END_DATA\n";
}

// A spectral document of the spectra, one row.
inline THandleTC* SpectralDocument(const std::vector<Spectrum>& spectra)
{
    auto* document = new THandleTC;
    EXPECT_EQ(document->Create(0, int32_t(spectra.size()), int32_t(spectra.size()), kColorSpkt), kStatusOk);
    for (size_t i = 0; i < spectra.size(); ++i) {
        EXPECT_EQ(document->SetSpectrum(int32_t(i), spectra[i].data()), kStatusOk);
        document->SetPatchName(int32_t(i), ("S" + std::to_string(i + 1)).c_str());
    }
    document->SetModified(0);
    return document;
}

// A document of one colour per patch in the space.
inline THandleTC* ColourDocument(ColorDataType space, const std::vector<std::vector<double>>& colours)
{
    auto* document = new THandleTC;
    EXPECT_EQ(document->Create(0, int32_t(colours.size()), int32_t(colours.size()), space), kStatusOk);
    for (size_t i = 0; i < colours.size(); ++i) {
        ColorValue value{};
        value.type = space;
        for (size_t k = 0; k < colours[i].size(); ++k) value.values[k] = colours[i][k];
        EXPECT_EQ(document->SetColor(int32_t(i), value), kStatusOk);
    }
    document->SetModified(0);
    return document;
}

inline Spectrum SpectrumOf(THandleColor* document, int32_t index)
{
    Spectrum values{};
    EXPECT_EQ(document->GetSpectrum(index, values.data()), kStatusOk);
    return values;
}

// The per-user data folder (where chosen light sources are remembered) in a
// scratch folder for the object's lifetime.
class ScopedDataHome {
public:
    ScopedDataHome()
    {
        if (const char* old = std::getenv("XDG_DATA_HOME")) previous_ = old;
        setenv("XDG_DATA_HOME", folder_.Path().c_str(), 1);
    }
    ~ScopedDataHome()
    {
        if (previous_.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", previous_.c_str(), 1);
    }

private:
    TempFolder folder_;
    std::string previous_;
};

} // namespace spectral_test
