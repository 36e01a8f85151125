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

// The leading decimal digits of a text as a number, at most the 32-bit
// maximum; 0 when the text does not start with a digit.
int32_t FilterSettingsParseCount(const char* text);
