// The gamut display that takes dropped ICC profiles: each RGB, CMY or CMYK
// profile adds the ring of its fully saturated colours (blue, cyan, green,
// yellow, red, magenta and back) as seen through the profile at absolute
// colorimetric intent, with the profile's media white as the mark.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "foundation/Files/FileSpec.h"
#include "ui/Displays/GamutDisplay.h"

#include <string>

// The ring has this many patches.
inline constexpr int32_t kGamutRingPatches = 31;

// The RGB colour (0..255) of ring patch k: piecewise linear in t = 6k/31.
void GamutRingRGB(int32_t k, double* rgb);

// The ring of a profile as a new 'Lab ' set, its label and its media white
// (XYZ x 100; hasWhite false without a 'wtpt' tag). 20003 without a file,
// 20704 for a profile of another colour space, 21002 for memory; the
// profile's and the match's statuses pass through.
StatusCode IccGamutRing(const FileSpec* profile, ColorDataSet** outRing, std::string* outLabel, double* outWhite,
                        bool* outHasWhite);

class TICCGamutDisplay : public TGamutDisplay {
public:
    StatusCode OnInitDialog() override;
    // The profile's ring joins the display under the next drop number.
    StatusCode HandleDroppedFile(TKelEvent* event, const char* path) override;
};
