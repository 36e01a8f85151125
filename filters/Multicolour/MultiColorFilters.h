// The filters that judge multicolour device data with simple print models
// built from the colours of the solid colorants: the Lab prediction of each
// device value, its sensitivity to one percent more or less of each colorant,
// and how smoothly device values follow a measured reference chart.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "filters/FilterReference.h"
#include "filters/GenericFilterDialog.h"
#include "filters/Multicolour/MultiColorPredictor.h"

#include <cstdint>

inline constexpr int16_t kMultiColorDialog = 841;
inline constexpr int32_t kMultiColorFields = 10;
// The colorant fields' user preference, shared by the prediction and the
// sensitivity check.
inline constexpr char kMCMultiColorKey[] = "MCMultiColor%d";

// The colorant fields (items 6 to 15) of dialog 841 and their preferences.
class TMultiColorFieldsPI : public TCGenericFilterDialog {
public:
    // The window takes the title as it opens.
    explicit TMultiColorFieldsPI(const char* title);

    StatusCode OnInitDialog() override;
    StatusCode ReadParameters() override;
    StatusCode WriteParameters() override;

protected:
    const char* title_;
    // Field i's text, stored under its preference key.
    void TakeFieldText(int32_t field, char* text, int32_t size);
    // Writes up to maxRows patches of the set into the fields, each with the
    // format per value, then applies.
    StatusCode FillFields(const ColorDataSet* set, int32_t maxRows, int32_t valuesPerRow, const char* format);
    // The channel count of the source space when it fits the fields, else 0.
    int32_t ColorantCount() const;
};

class TMultiColor2CIEPI : public TMultiColorFieldsPI {
public:
    TMultiColor2CIEPI();
    ~TMultiColor2CIEPI() override;

    // Reads the file as spectra, failing that as Lab, into the fields.
    StatusCode HandleDroppedFile(TKelEvent* event, const char* path) override;
    StatusCode Prepare(FilterIORecord* record) override;
    StatusCode TransformColor(double* values) override;
    StatusCode AfterRun(FilterIORecord* record) override;

    const MultiColorPredictor* GetPredictor() const { return predictor_; }

private:
    MultiColorPredictor* predictor_ = nullptr;
};

class TCheckSensitivityPI : public TMultiColorFieldsPI {
public:
    TCheckSensitivityPI();
    ~TCheckSensitivityPI() override;

    StatusCode HandleDroppedFile(TKelEvent* event, const char* path) override;
    StatusCode Prepare(FilterIORecord* record) override;
    // Ten times the summed squared Lab steps of one percent less of each
    // colorant above 1 %.
    StatusCode TransformColor(double* values) override;
    StatusCode AfterRun(FilterIORecord* record) override;

    const ColorDataSet* GetColorants() const { return colorants_; }

private:
    ColorDataSet* colorants_ = nullptr;
};

class TCheckSmoothnessPI : public TReferenceChartFilter {
public:
    // The reference is a Lab chart.
    TCheckSmoothnessPI();

    // Needs a source of as many patches as the reference (20719 otherwise).
    StatusCode Prepare(FilterIORecord* record) override;
    StatusCode Run(FilterIORecord* record) override;
};

// Constructors for the filter registry.
TFilterDialog* NewMultiColor2CIEFilter(int32_t command, intptr_t argument);
TFilterDialog* NewCheckSensitivityFilter(int32_t command, intptr_t argument);
TFilterDialog* NewCheckSmoothnessFilter(int32_t command, intptr_t argument);
