// TFilterSettings: the small dialog that shows and stores the user preference
// "MinColors4FilterLink" of the filter link.
#pragma once
#include "ui/Dialogs/Dialog.h"

#include <cstdint>

inline constexpr int16_t kFilterSettingsDialog = 852;
inline constexpr char kMinColorsForFilterLinkKey[] = "MinColors4FilterLink";
inline constexpr int32_t kMinColorsForFilterLinkDefault = 10000;

class TFilterSettings : public TDialog {
public:
    TFilterSettings();
    StatusCode OnInitDialog() override;
    // OK stores the entry and closes; Cancel closes with 20002.
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
};

// The count typed into the field, as the dialogs' one reader reads a number
// (StrReadTypedReal): the nearest whole number, limited to 0 and the 32-bit
// maximum; false, count untouched, for a text that is no number.
bool FilterSettingsParseCount(const char* text, int32_t* count);
