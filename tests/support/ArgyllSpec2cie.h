// ArgyllCMS's spec2cie as a peer of the spectral integration: spectra and
// an illuminant written as Argyll files, the XYZ it computes read back.
// Tests that use it skip when spec2cie is not installed.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// Fixed notation with a decimal point: Argyll reads "100" as an integer.
inline std::string Number(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

inline double ParseNumber(const std::string& text)
{
    double value = NAN;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

inline bool HaveSpec2cie()
{
    return std::system("command -v spec2cie >/dev/null 2>&1") == 0;
}

inline std::string SpectralKeywords()
{
    return "KEYWORD \"SPECTRAL_BANDS\"\nSPECTRAL_BANDS \"36\"\nKEYWORD \"SPECTRAL_START_NM\"\n"
           "SPECTRAL_START_NM \"380.0\"\nKEYWORD \"SPECTRAL_END_NM\"\nSPECTRAL_END_NM \"730.0\"\n"
           "KEYWORD \"SPECTRAL_NORM\"\nSPECTRAL_NORM \"100.0\"\n\n";
}

inline std::string SpectralFields()
{
    std::string fields;
    for (int i = 0; i < kSpectrumBands; ++i) fields += " SPEC_" + std::to_string(380 + 10 * i);
    return fields;
}

// An illuminant as an Argyll .sp file.
inline std::string IlluminantFile(const Spectrum& illuminant)
{
    std::string text = "SPECT\n\nDESCRIPTOR \"illuminant\"\nORIGINATOR \"test\"\nCREATED \"today\"\n" +
                       SpectralKeywords() + "NUMBER_OF_FIELDS 36\nBEGIN_DATA_FORMAT\n" + SpectralFields().substr(1) +
                       "\nEND_DATA_FORMAT\n\nNUMBER_OF_SETS 1\nBEGIN_DATA\n";
    for (double v : illuminant) text += Number(v) + " ";
    return text + "\nEND_DATA\n";
}

// Reflectances (in percent) as a .ti3 file; spec2cie needs a device space.
inline std::string MeasurementFile(const std::vector<Spectrum>& spectra)
{
    std::string text = "CTI3\n\nDESCRIPTOR \"spectra\"\nORIGINATOR \"test\"\nCREATED \"today\"\n"
                       "DEVICE_CLASS \"OUTPUT\"\nCOLOR_REP \"RGB_XYZ\"\n" +
                       SpectralKeywords() + "NUMBER_OF_FIELDS 40\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B" +
                       SpectralFields() + "\nEND_DATA_FORMAT\n\nNUMBER_OF_SETS " + std::to_string(spectra.size()) +
                       "\nBEGIN_DATA\n";
    for (size_t k = 0; k < spectra.size(); ++k) {
        text += std::to_string(k + 1) + " 0.0 0.0 0.0";
        for (double v : spectra[k]) text += " " + Number(100.0 * v);
        text += "\n";
    }
    return text + "END_DATA\n";
}

// The XYZ columns of a .ti3 file written by spec2cie.
inline std::vector<std::array<double, 3>> ReadXYZ(const std::string& text)
{
    std::istringstream in(text);
    std::string token;
    while (in >> token && token != "BEGIN_DATA_FORMAT") {
    }
    std::vector<std::string> fields;
    while (in >> token && token != "END_DATA_FORMAT") fields.push_back(token);
    const size_t x = std::find(fields.begin(), fields.end(), "XYZ_X") - fields.begin();
    while (in >> token && token != "BEGIN_DATA") {
    }
    std::vector<std::array<double, 3>> rows;
    std::vector<std::string> cells;
    while (in >> token && token != "END_DATA") {
        cells.push_back(token);
        if (cells.size() == fields.size()) {
            rows.push_back({ParseNumber(cells.at(x)), ParseNumber(cells.at(x + 1)), ParseNumber(cells.at(x + 2))});
            cells.clear();
        }
    }
    return rows;
}

// XYZ of the spectra by spec2cie with an illuminant (an Argyll name, or our
// spectrum written as a file when the name is empty) and an observer name.
inline std::vector<std::array<double, 3>> Spec2cie(const std::vector<Spectrum>& spectra, const Spectrum& illuminant,
                                            const std::string& argyllIlluminant, const std::string& observer)
{
    TempFolder folder;
    const std::string in = folder.Write("in.ti3", MeasurementFile(spectra));
    const std::string light =
        argyllIlluminant.empty() ? folder.Write("light.sp", IlluminantFile(illuminant)) : argyllIlluminant;
    const std::string out = folder.File("out.ti3");
    const std::string command = "spec2cie -n -i '" + light + "' -o " + observer + " '" + in + "' '" + out +
                                "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadXYZ(folder.Read("out.ti3"));
}
