// TCTrafoDlg: converts each colour through a pair of measured lists with the
// same patches, a source list (say a chart's Lab values) and a destination
// list (the device values or spectra that produced them). The colour is
// located among the source list's patches and the destination values are
// interpolated, optionally after mapping the colour into the source list's
// gamut.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "colordata/Models/DataSetInterpolate.h"
#include "filters/FilterDialog.h"
#include "ui/Controls/Controls.h"

#include <cstdint>

struct DataSetTrafo;
class TGamutMapping;

inline constexpr int16_t kTransformationDialog = 322;

class TCTrafoDlg : public TFilterDialog {
public:
    TCTrafoDlg();
    ~TCTrafoDlg() override;

    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    // A file dropped on field 12 loads the source list, on field 13 the
    // destination list; anywhere else it is ignored.
    StatusCode HandleDroppedFile(TKelEvent* event, const char* path) override;
    StatusCode Close() override;

    StatusCode Prepare(FilterIORecord* record) override;
    StatusCode CreateDestination(FilterIORecord* record) override;
    StatusCode TransformColor(double* values) override;
    StatusCode Run(FilterIORecord* record) override;
    StatusCode AfterRun(FilterIORecord* record) override;

    // Replace a list with the file's data set (any file kind the program
    // reads); on success the filter applies. The reader's status otherwise.
    virtual StatusCode LoadSource(const char* path);
    virtual StatusCode LoadDestination(const char* path);
    virtual void UpdateControls();

    const ColorDataSet* GetSourceList() const { return source_; }
    const ColorDataSet* GetDestinationList() const { return destination_; }
    // The strategy runs use (FindPatches2 until the user picks another).
    DataSetNeighbourFunction GetChosenSelector() const { return chosenSelector_; }
    bool HasGamutMapping() const { return mapping_ != nullptr; }
    void SetGamutMappingOn(bool on) { gamutMappingOn_ = on ? 1 : 0; }

private:
    StatusCode LoadList(const char* path, ColorDataSet** list, int16_t field);
    StatusCode ChooseAndLoad(bool source);
    // The patch selector is process-wide: a run installs ours and every run,
    // failed or not, gives the previous one back.
    void InstallSelector();
    void RestoreSelector();

    ColorDataSet* source_ = nullptr;
    ColorDataSet* destination_ = nullptr;
    DataSetTrafo* trafo_ = nullptr;
    TGamutMapping* mapping_ = nullptr;
    DataSetNeighbourFunction savedSelector_ = nullptr;
    bool selectorInstalled_ = false;
    DataSetNeighbourFunction chosenSelector_;
    TChooser patchChooser_;
    TChooser interpolationChooser_;
    int32_t gamutMappingOn_ = 0;
};

// Constructor for the filter registry.
TFilterDialog* NewTransformationFilter(int32_t command, intptr_t argument);
