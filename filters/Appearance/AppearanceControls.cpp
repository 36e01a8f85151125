// The choosers of the appearance dialogs and the usability checks.
#include "filters/Appearance/AppearanceControls.h"

#include "colorimetry/Spaces/ColorConvertTables.h"
#include "colorimetry/Spaces/ColorPlausible.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "ui/Controls/Controls.h"

#include <cmath>

namespace {

// Fills choosers from fixed text lists, turns their entries back into whites and medium codes, and
// checks whites and viewing conditions before a model divides by them. Entries count from 1 and
// tables from 0, so the order of the texts ties the filling functions to the reading ones. Nothing
// is kept between calls.
void Fill(TChooser& chooser, const char* const* texts, int32_t count, int32_t selection)
{
    chooser.Clear();
    for (int32_t i = 0; i < count; ++i) chooser.AddItem(texts[i]);
    chooser.SetSelection(selection);
}

} // namespace

void AppearanceFillWhiteChooser(TChooser& chooser, int32_t selection)
{
    // The order must follow the rows of WhitePointTable, since AppearanceChosenWhite takes the
    // entry less 1 as its row: entry 2, "D65", reads row 1.
    static const char* const kTexts[] = {"D50", "D65", "A", "C", "Ideal"};
    Fill(chooser, kTexts, 5, selection);
}

void AppearanceFillMediumChooser(TChooser& chooser)
{
    static const char* const kTexts[] = {"Reflective", "Emissive", "Transmissive"};
    Fill(chooser, kTexts, 3, 1);
}

void AppearanceFillSurroundChooser(TChooser& chooser)
{
    static const char* const kTexts[] = {"Bright", "Medium", "Dark"};
    Fill(chooser, kTexts, 3, 1);
}

StatusCode AppearanceChosenWhite(int32_t entry, double* white)
{
    if (entry < 1 || entry > kWhitePointCount) return kStatusCancelled;
    for (int c = 0; c < 3; ++c) white[c] = WhitePointTable[entry - 1][c];
    return kStatusOk;
}

int32_t AppearanceMediumOfEntry(int32_t entry)
{
    switch (entry) {
    case 2:
        return kMediumEmissive;
    case 3:
        return kMediumTransmissive;
    default:
        return kMediumReflective;
    }
}

StatusCode AppearanceCheckWhite(const double* white)
{
    return ColorCheckPlausibleWhite(ColorWhiteSubject(), kColorXYZ, white);
}

StatusCode AppearanceCheckConditions(const ViewingConditions& conditions)
{
    // The white goes first, so its own status wins over the plain kStatusIllegalArgument given for
    // the luminance and background.
    const StatusCode status = AppearanceCheckWhite(conditions.white);
    if (status != kStatusOk) return status;
    return std::isfinite(conditions.LA) && conditions.LA > 0 && std::isfinite(conditions.Yb) && conditions.Yb > 0
               ? StatusCode{kStatusOk}
               : StatusCode{kStatusIllegalArgument};
}
