// "GUISettings.txt": per-dialog overrides of colours, pictures and item
// geometry read once from the program folder, and the small colour services
// the dialogs share (the brush cache, gamma ramps).
#pragma once
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/System/StatusCode.h"
#include "ui/Windows/UiTypes.h"

#include <cstdint>

class TDialog;

// Creates the settings tree when missing and reads "GUISettings.txt" of the
// program folder into it; a missing file leaves it empty.
StatusCode GuiSettingsLoad();
// The tree (null before GuiSettingsLoad); tests replace it.
PropertyList* GuiSettingsTree();
void GuiSettingsSetTree(PropertyList* tree);
// Frees the tree.
void GuiSettingsFree();
// The root's value of the key parsed as "%d %d %d"; the default when missing
// or when fewer than three numbers are present.
void GuiSettingsGetColor(GfxColor* out, const char* key, const GfxColor* defaultColor);
// A key's string or integer; a non-empty string that names a key of the root
// takes the root's value instead.
const char* GuiSettingsGetString(const PropertyList* list, const char* key, const char* defaultText,
                                 const PropertyList* root);
int32_t GuiSettingsGetInt(const PropertyList* list, const char* key, int32_t defaultValue, const PropertyList* root);
// Parses "r g b"; false (and the colour unchanged) for fewer than three numbers.
bool GuiSettingsParseColor(const char* text, GfxColor* out);
// Applies the dialog's section: background colour and picture, item
// positions and colours.
StatusCode GuiSettingsApply(TDialog* dialog, int32_t dialogNumber);
// Calls back for every item number a key names ("3-5,8"); stops at the first
// token with a number below 1.
void GuiSettingsForEachItem(const char* key, void (*callback)(void* user, int32_t item), void* user);

// The brush cache: at most 100 distinct colours get a brush in a run; false
// when the cache is full of other colours.
bool UiBrushCache(const GfxColor* color);
void UiBrushCacheReset();

// A gamma ramp: n entries per channel, three channels of 16-bit entries.
struct GammaRamp {
    int32_t count = 0;
    uint16_t* entries = nullptr; // 3 * count entries, channel 0 first
};
// The identity ramp (entry i is i x 256) of count entries per channel; null
// when memory is short or the count is outside 0 to 65536.
GammaRamp* GammaRampNew(int32_t count = 256);
void GammaRampFree(GammaRamp* ramp);
// 0 for a null ramp, a channel outside 0 to 2 or an index outside 0 to n - 1.
uint16_t GammaRampGetEntry(const GammaRamp* ramp, int32_t channel, int32_t index);
// Reads the current ramp of the screen with that number into the ramp,
// resampled linearly to its count when the card's size differs; 20005 where
// the desktop does not tell it, 20003 for a null or empty ramp.
StatusCode GammaRampRead(GammaRamp* ramp, int32_t screen);
// Passes three components (0..255) through the ramp.
StatusCode ApplyRgbCurves(double* out, const GammaRamp* ramp, const double* in);
