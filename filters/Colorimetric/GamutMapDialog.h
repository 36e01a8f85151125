// TCGamutMapDialog: maps every colour of a colour document into a target gamut
// with a gamut mapping chosen by name. The target gamut is a measurement file,
// optionally with the device values that produced it; sixteen numbers tune the
// mapping and reach it only when the filter runs. With device values the run
// also leaves three diagnostic measurement files in the user's data folder:
// the device values of every mapped colour and the sizes of the device and
// colour changes the mapping made.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "filters/GenericFilterDialog.h"
#include "ui/Controls/Controls.h"

#include <cstdint>
#include <string>

class TGamutMapping;
struct IccMatch;
struct IccProfile;

inline constexpr int16_t kGamutMapDialog = 313;
inline constexpr int32_t kGamutMapParameters = 16;
// A run that lacks a set the chosen mapping cannot do without: the target
// gamut, or the device values of the target gamut that a mapping to device
// values needs (a reference profile does not stand in for them).
inline constexpr StatusCode kStatusGamutTargetMissing = 2003;
inline constexpr StatusCode kStatusGamutDeviceValuesMissing = 2004;

class TCGamutMapDialog : public TCGenericFilterDialog {
public:
    // Dialog 313, fields 21 to 36 with their defaults, no sets, no mapping.
    TCGamutMapDialog();
    ~TCGamutMapDialog() override;

    // Registers the mapping names, fills the method chooser in the order the
    // names were registered, selects the first and makes its mapping.
    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    // A dropped file loads the target gamut; on success the filter applies.
    StatusCode HandleDroppedFile(TKelEvent* event, const char* path) override;
    StatusCode Close() override;

    // 20002 without a mapping; else the gamut, the parameters, the device
    // values and the mapping's preparation.
    StatusCode Prepare(FilterIORecord* record) override;
    StatusCode TransformColor(double* values) override;
    // Saves and frees the diagnostic sets; always 0.
    StatusCode AfterRun(FilterIORecord* record) override;

    // The chooser's method as a fresh mapping (none for an unknown name).
    virtual StatusCode CreateMapping();
    // Each replaces its set only when the file loads; the loader's status.
    virtual StatusCode LoadGamut(const char* path);
    virtual StatusCode LoadGamutDeviceData(const char* path);
    virtual StatusCode LoadProfile(const char* path);
    // A colour transform through the loaded profile (absolute colorimetric).
    virtual StatusCode BuildColorTransform();

    TGamutMapping* GetMapping() const { return mapping_; }
    const ColorDataSet* GetGamut() const { return gamut_; }
    const ColorDataSet* GetGamutDeviceData() const { return deviceData_; }
    const std::string& GetReferenceProfileName() const { return referenceProfile_; }
    TChooser& MethodChooser() { return methodChooser_; }
    // Colours of the last run whose change exceeded the "dE limit".
    int32_t GetColoursOverLimit() const { return overLimit_; }
    // The folder the diagnostic files go to.
    static std::string DiagnosticFolder();

private:
    StatusCode ChooseFile(int32_t kind, std::string* path);
    StatusCode PassParameters();
    void FreeDiagnostics();
    void SaveDiagnostics();

    TChooser methodChooser_;
    ColorDataSet* gamut_ = nullptr;
    ColorDataSet* deviceData_ = nullptr;
    ColorDataSet* deviceOutput_ = nullptr;
    ColorDataSet* deviceDelta_ = nullptr;
    ColorDataSet* cieDelta_ = nullptr;
    TGamutMapping* mapping_ = nullptr;
    IccMatch* transform_ = nullptr;
    IccProfile* profile_ = nullptr;
    std::string referenceProfile_;
    int32_t overLimit_ = 0;
};

// Constructor for the filter registry.
TFilterDialog* NewGamutMapDialog(int32_t command, intptr_t argument);
