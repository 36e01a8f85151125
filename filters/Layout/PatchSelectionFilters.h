// Filters that compare each patch of a chart with reference colours: "Find
// Region..." selects (or keeps only) the patches inside a region around a
// colour, "Select Patches..." replaces each patch by the nearest patch of a
// measured list (or by the parallel patch of a second list), and "Delete
// Near Patches..." zeroes each patch within a distance band of any colour of
// another document.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "filters/GenericFilterDialog.h"
#include "foundation/Files/PathLimits.h"

#include <cstdint>

inline constexpr int16_t kFindRegionDialog = 317;
inline constexpr int16_t kPatchSelectorDialog = 876;
// The preference list of "Find Region..." and its two texts.
inline constexpr const char* kFindRegionPrefs = "FindRegionPI";
inline constexpr const char* kFindRegionReferenceKey = "Reference";
inline constexpr const char* kFindRegionRangeKey = "Range";

class TCSearchPI : public TCGenericFilterDialog {
public:
    TCSearchPI();

    // The grid's initialisation, then both fields from the preferences.
    StatusCode OnInitDialog() override;
    // Keeps both fields' texts in the preferences.
    StatusCode Close() override;
    // The reference (one number per channel) and the range: a half width per
    // channel, else one radius. The field reader's status when either fails.
    StatusCode Prepare(FilterIORecord* record) override;
    // The colour stays; the window's mark of the patch says inside or not.
    StatusCode TransformColor(double* values) override;
    // With "Remove outside patches" a document of the inside patches only.
    StatusCode CreateDestination(FilterIORecord* record) override;
    StatusCode Run(FilterIORecord* record) override;
    // The two check boxes toggle and re-run.
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    StatusCode WriteParameters() override { return WriteEnableOnly(); }

    // Whether a colour of the source type lies inside (after inversion).
    bool Inside(const double* values) const;

private:
    double reference_[kColorValueChannels] = {};
    double halfWidths_[kColorValueChannels] = {};
    double radius_ = 0;
    int32_t perChannel_ = 0;
    int16_t channels_ = 0;
    int32_t removeOutside_ = 0;
    int32_t invert_ = 0;
};

class TCSubsetPI : public TFilterDialog {
public:
    TCSubsetPI();
    ~TCSubsetPI() override;

    StatusCode OnInitDialog() override;
    StatusCode Close() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    // A file dropped on the source button becomes the source, on the
    // destination button the destination.
    StatusCode HandleDroppedFile(TKelEvent* event, const char* path) override;

    // Loads the list the patches are looked up in; 20719 when a destination
    // list of another patch count is loaded.
    virtual StatusCode SetSource(const char* path);
    // Loads the list the replacements are taken from; 20719 when its patch
    // count differs from the source list's.
    virtual StatusCode SetDestination(const char* path);
    virtual void UpdateItems();

    StatusCode CreateDestination(FilterIORecord* record) override;
    StatusCode Run(FilterIORecord* record) override;

    const ColorDataSet* GetSourceSet() const { return sourceSet_; }
    const ColorDataSet* GetDestinationSet() const { return destinationSet_; }

private:
    ColorDataSet* sourceSet_ = nullptr;
    ColorDataSet* destinationSet_ = nullptr;
    char sourcePath_[kPathBufferSize] = "";
    char destinationPath_[kPathBufferSize] = "";
};

class TDeleteNearPatchesPI : public TCGenericFilterDialog {
public:
    TDeleteNearPatchesPI();
    ~TDeleteNearPatchesPI() override;

    // Asks for the reference document first; without one the filter closes
    // at once and its run answers 20002.
    StatusCode OnInitDialog() override;
    StatusCode Apply() override;
    StatusCode Close() override;
    // Zeroes the colour when some reference colour lies within min..max.
    StatusCode TransformColor(double* values) override;

    THandleColor* GetReference() const { return reference_; }

private:
    THandleColor* reference_ = nullptr;
    // The reference is the filter's own document: a patch is not near itself.
    bool referenceIsSource_ = false;
};

TFilterDialog* NewFindRegionFilter(int32_t command, intptr_t argument);
TFilterDialog* NewPatchSelectorFilter(int32_t command, intptr_t argument);
TFilterDialog* NewDeleteNearPatchesFilter(int32_t command, intptr_t argument);
