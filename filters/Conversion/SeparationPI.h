// TSeparationPI: turns a CMY document into CMYK by black generation. The
// filter has no window of its own: applying it opens the separation dialog
// over its settings, modal to the document's window, and OK converts the
// document and ends the filter.
#pragma once
#include "filters/FilterDialog.h"

#include <cstdint>

struct SepSettings;
class TSeparationDialog;

class TSeparationPI : public TFilterDialog {
public:
    // Settings of preset 0.
    TSeparationPI();
    ~TSeparationPI() override;

    // Opens the separation dialog (0 when one is already open). OK runs the
    // filter and closes it (the run's status); any other end closes the
    // filter at once and detaches it from the document, which is left as it
    // was (20002).
    StatusCode Apply() override;
    // The base preparation with CMYK as the destination; a source other than
    // CMY gives 20704.
    StatusCode Prepare(FilterIORecord* record) override;
    // C, M, Y separated into C, M, Y, K (0), each ink limited to 0..100
    // first; 20109 for an ink that is no finite number.
    StatusCode TransformColor(double* values) override;

    SepSettings* Settings() const { return settings_; }
    // The dialog while it is open, else null.
    TSeparationDialog* SettingsDialog() const { return settingsDialog_; }

private:
    SepSettings* settings_ = nullptr;
    TSeparationDialog* settingsDialog_ = nullptr;
};

// Constructor for the filter registry.
TFilterDialog* NewSeparationFilter(int32_t command, intptr_t argument);
