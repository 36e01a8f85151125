// Measurement texts of spectra for the application's tests: three patches
// at the wavelengths asked for, as a file would hold them.
#pragma once
#include <string>
#include <vector>

inline std::vector<int> Wavelengths(int first, int last, int step)
{
    std::vector<int> wavelengths;
    for (int nm = first; nm <= last; nm += step) wavelengths.push_back(nm);
    return wavelengths;
}

// Colour columns beside spectra: the field names, and the values of a patch
// (numbered from 1).
struct SpectralFileColours {
    const char* fields;
    std::string (*values)(int patch);
};

inline const SpectralFileColours kSpectralFileLab = {
    "LAB_L LAB_A LAB_B", [](int patch) { return std::to_string(20 * patch) + " 1 -1"; }};
inline const SpectralFileColours kSpectralFileXyz = {"XYZ_X XYZ_Y XYZ_Z", [](int patch) {
                                                         return std::to_string(10 * patch) + " " +
                                                                std::to_string(11 * patch) + " " +
                                                                std::to_string(9 * patch);
                                                     }};

// Three patches of spectra in the columns prefix<nm>, each value scaled by
// scale (100 for percent), after the header and beside the colour columns
// given.
inline std::string SpectralFileBeside(const SpectralFileColours* colours, const std::vector<int>& wavelengths,
                                      const char* prefix = "SPEC_", double scale = 1.0, const std::string& header = "")
{
    std::string text = "CGATS.17\r\n" + header + "BEGIN_DATA_FORMAT\r\nSAMPLE_ID";
    if (colours != nullptr) text += " " + std::string(colours->fields);
    for (int nm : wavelengths) text += " " + std::string(prefix) + std::to_string(nm);
    text += "\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n";
    for (int patch = 1; patch <= 3; ++patch) {
        text += "TCS0" + std::to_string(patch);
        if (colours != nullptr) text += " " + colours->values(patch);
        for (int nm : wavelengths) text += " " + std::to_string(scale * (0.1 * patch + nm / 5000.0));
        text += "\r\n";
    }
    return text + "END_DATA\r\n";
}

// The same beside Lab columns when asked.
inline std::string SpectralFile(const std::vector<int>& wavelengths, const char* prefix = "SPEC_", double scale = 1.0,
                                bool withLab = false, const std::string& header = "")
{
    return SpectralFileBeside(withLab ? &kSpectralFileLab : nullptr, wavelengths, prefix, scale, header);
}
