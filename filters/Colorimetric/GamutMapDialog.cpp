// The gamut-mapping filter: the method chooser and its mapping, the target
// gamut and its device values, the parameters handed over at each run, and
// the diagnostic files of a run with device values.
#include "filters/Colorimetric/GamutMapDialog.h"

#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "colorimetry/Spaces/ColorDeltaE.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Files/FileSpec.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/Objects/ComponentManager.h"
#include "foundation/System/LogChannels.h"
#include "gamut/GamutMapping.h"
#include "icc/Engine/IccMatch.h"
#include "icc/Profile/IccProfile.h"
#include "ui/Choosers/LightSourceChooser.h"
#include "ui/Files/FileDialogs.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

namespace {

// Maps the document's colours into a target gamut through a mapping component chosen by name. The
// buttons and dropped files load the gamut and its device values, and a successful load starts a
// run. Prepare hands the sets and parameters to the mapping and creates the result sets,
// TransformColor maps one patch and records its device values and differences, and AfterRun saves
// and frees those sets. The dialog owns the sets while the mapping points at them, so a replaced
// set must be handed over again.
enum : int16_t {
    kItemOk = 1,
    kItemCancel = 2,
    kItemFirstLabel = 5,
    kItemFirstField = 21,
    kItemLastField = 36,
    kItemGamutButton = 37,
    kItemMethod = 38,
    kItemDeviceButton = 40,
    kItemProfileButton = 41,
};

// The file kind of measurement data in the open dialog: text under every
// extension it comes with, and CXF, which the chart's reader takes too.
constexpr int32_t kMeasurementFileKind = 34;
constexpr int32_t kProfileFileKind = 4;
constexpr size_t kMethodNameSize = 256;
constexpr size_t kFieldTextSize = 101;
constexpr uint16_t kAbsoluteColorimetric = 3;

// Per field 21..36: the label, the parameter it sets (none for the filter's
// own "dE limit") and the default.
struct Field {
    // Text of the label item, which may be shorter than the parameter's name.
    const char* label;
    // The name given to SetParameter. The null entry must stay out of kPassOrder.
    const char* parameter;
    double value;
};
// Entry i belongs to label item 5 + i, field 21 + i and parameters_[i]. HueCorrection, at index 4,
// has label 9 and field 25. Moving an entry therefore also changes what the numbers in kPassOrder
// refer to.
constexpr Field kFields[kGamutMapParameters] = {
    {"dE limit", nullptr, 999},
    {"HueCorrectionWidth", "HueCorrectionWidth", 8},
    {"LightnessStrictness", "LightnessStrictness", 0.5},
    {"LightVsColorfRate", "NormalLightnessVsColorfulnessRate", 0.6},
    {"HueCorrection", "HueCorrection", 1},
    {"ColorfOfCorrectionThreshold", "ColorfOflightCorrectionThreshold", 0.25},
    {"MappingTolerance", "MappingTolerance", 1},
    {"ICCProfileVersion", "ICCProfileVersion", 2},
    {"MaxLightnessCorrection", "MaxLightnessCorrection", 40},
    {"ControlHueShifts", "ControlHueShifts", 0},
    {"MinLightnessCorrection", "MinLightnessCorrection", -40},
    {"canChangeAnyColor", "canChangeAnyColor", 1},
    {"MaxHueShift", "MaxHueShift", 20},
    {"MappingMethod", "MappingMethod", 3},
    {"MaxLightnessCorrectionRate", "MaxLightnessCorrectionRate", 0.7},
    {"DoesTheMapping", "DoesTheMapping", 1},
};
// The order in which the fields are handed to the mapping.
constexpr int16_t kPassOrder[kGamutMapParameters - 1] = {23, 25, 27, 29, 31, 33, 35, 22,
                                                          24, 26, 28, 30, 32, 34, 36};

// In the order of the sets array in SaveDiagnostics, which pairs names and sets by index.
const char* const kDiagnosticNames[3] = {"deviceOutput.txt", "deviceDelta.txt", "CIEdelta.txt"};

// Callback for ComponentForEach; names must point to a vector of std::string. The text is copied,
// so the list does not depend on the manager's own strings.
int32_t CollectName(void* names, const char* name, const char*)
{
    static_cast<std::vector<std::string>*>(names)->push_back(name);
    return 0;
}

// Returns a set of exactly count zero patches, which the caller owns, or null if any step fails.
// The patches must exist beforehand because TransformColor sets them by index instead of
// appending.
ColorDataSet* ZeroSet(ColorDataType space, int32_t count)
{
    ColorDataSet* set = DataSetCreate(space, 0, 0);
    if (set == nullptr || DataSetGrow(set, count) != kStatusOk) {
        DataSetFree(set);
        return nullptr;
    }
    const double zero[kColorValueChannels] = {};
    for (int32_t i = 0; i < count; ++i) {
        if (DataSetAddPatch(set, zero) != kStatusOk) {
            DataSetFree(set);
            return nullptr;
        }
    }
    return set;
}

} // namespace

TCGamutMapDialog::TCGamutMapDialog()
{
    SetDialogNumber(kGamutMapDialog);
    SetItemRange(kItemFirstField, kItemLastField);
    // The defaults go into the grid's parameters, with the table's index as the parameter's index.
    for (int32_t i = 0; i < kGamutMapParameters; ++i) parameters_[i] = kFields[i].value;
}

TCGamutMapDialog::~TCGamutMapDialog()
{
    // The mapping goes first, as it may still point at the sets freed after it.
    if (mapping_ != nullptr) mapping_->Release();
    DataSetFree(gamut_);
    DataSetFree(deviceData_);
    FreeDiagnostics();
    if (transform_ != nullptr) IccFreeMatch(transform_);
    if (profile_ != nullptr) IccFreeProfile(profile_);
}

StatusCode TCGamutMapDialog::OnInitDialog()
{
    const StatusCode status = TCGenericFilterDialog::OnInitDialog();
    // A dialog with another number gets only the grid's initialisation, since the labels and the
    // method chooser belong to this layout.
    if (status != kStatusOk || dialogNumber_ != kGamutMapDialog) return status;
    // Must come before the listing below, which can offer only methods already registered.
    GamutMappingRegisterAll();
    AcceptFiles(true);
    for (int32_t i = 0; i < kGamutMapParameters; ++i)
        SetItemText(static_cast<int16_t>(kItemFirstLabel + i), kFields[i].label);
    methodChooser_.Attach(this, kItemMethod);
    methodChooser_.FitDropDown();
    // The methods in the manager's order, the newest registration first; the
    // newest method is the one offered.
    std::vector<std::string> names;
    ComponentForEach(kGamutMappingCategory, CollectName, &names);
    for (const std::string& name : names) methodChooser_.AddItem(name.c_str());
    // Entries count from 1. The selection has to be made before CreateMapping, which creates the
    // component by the selected text.
    methodChooser_.SetSelection(1);
    CreateMapping();
    return kStatusOk;
}

StatusCode TCGamutMapDialog::ChooseFile(int32_t kind, std::string* path)
{
    char chosen[kPathBufferSize] = "";
    const StatusCode status = UiGetOpenFileName(chosen, kind, GetWindow(), nullptr, nullptr);
    // path is written only on success, so a cancelled dialog changes nothing for the caller.
    if (status == kStatusOk) *path = chosen;
    return status;
}

StatusCode TCGamutMapDialog::ItemHit(TKelEvent* event, int16_t item)
{
    std::string path;
    StatusCode status = kStatusOk;
    switch (item) {
    case kItemGamutButton:
        status = ChooseFile(kMeasurementFileKind, &path);
        if (status == kStatusOk) status = LoadGamut(path.c_str());
        break;
    case kItemMethod:
        status = CreateMapping();
        break;
    case kItemDeviceButton:
        status = ChooseFile(kMeasurementFileKind, &path);
        if (status == kStatusOk) status = LoadGamutDeviceData(path.c_str());
        break;
    case kItemProfileButton:
        // The whole path: a bare file name would be looked for in the
        // program's folder and a profile chosen elsewhere silently ignored.
        status = ChooseFile(kProfileFileKind, &path);
        // Only the path is kept, and no run follows. PassParameters hands it to the mapping at the
        // next run.
        if (status == kStatusOk) referenceProfile_ = path;
        return status;
    default:
        return TCGenericFilterDialog::ItemHit(event, item);
    }
    // A cancelled file dialog or a failed load returns its own status and starts no run.
    return status == kStatusOk ? Apply() : status;
}

StatusCode TCGamutMapDialog::HandleDroppedFile(TKelEvent*, const char* path)
{
    // A dropped file is always taken as the target gamut, never as its device values.
    const StatusCode status = LoadGamut(path);
    return status == kStatusOk ? Apply() : status;
}

StatusCode TCGamutMapDialog::Close()
{
    // Ends the file dropping that OnInitDialog switched on.
    AcceptFiles(false);
    return TCGenericFilterDialog::Close();
}

StatusCode TCGamutMapDialog::CreateMapping()
{
    char name[kMethodNameSize] = "";
    // Without a readable selection the previous mapping stays in use.
    const StatusCode status = methodChooser_.GetSelectedText(name, sizeof name);
    if (status != kStatusOk) return status;
    if (mapping_ != nullptr) mapping_->Release();
    // Nothing is carried over from the old mapping. Prepare hands over the gamut, the parameters
    // and the device values before each run, so the new one gets them there.
    mapping_ = static_cast<TGamutMapping*>(ComponentCreate(name));
    return kStatusOk;
}

StatusCode TCGamutMapDialog::LoadGamut(const char* path)
{
    // Loaded aside: a file that does not load leaves the set the mapping
    // still points at.
    ColorDataSet* loaded = nullptr;
    const StatusCode status = DataSetLoadAnyFile(path, kColorLab, false, false, &loaded);
    if (status != kStatusOk) {
        DataSetFree(loaded);
        return status;
    }
    // From here until SetGamut the mapping points at a freed set, so no use of the mapping may
    // come between these steps.
    DataSetFree(gamut_);
    gamut_ = loaded;
    if (mapping_ != nullptr) mapping_->SetGamut(gamut_);
    return kStatusOk;
}

StatusCode TCGamutMapDialog::LoadGamutDeviceData(const char* path)
{
    ColorDataSet* loaded = nullptr;
    // Loaded aside like the gamut, so a file that fails to load keeps the device values in use.
    const StatusCode status = DataSetLoadDeviceFile(path, 0, false, false, &loaded);
    if (status != kStatusOk) {
        DataSetFree(loaded);
        return status;
    }
    DataSetFree(deviceData_);
    deviceData_ = loaded;
    if (mapping_ != nullptr) mapping_->SetGamutDeviceData(deviceData_);
    return kStatusOk;
}

StatusCode TCGamutMapDialog::LoadProfile(const char* path)
{
    if (profile_ != nullptr) IccFreeProfile(profile_);
    profile_ = nullptr;
    FileSpec file;
    const StatusCode status = PathSet(&file, path);
    return status != kStatusOk ? status : IccOpenProfile(&profile_, &file);
}

StatusCode TCGamutMapDialog::BuildColorTransform()
{
    if (transform_ != nullptr) IccFreeMatch(transform_);
    transform_ = IccNewMatch();
    if (transform_ == nullptr) return kStatusOutOfMemory;
    const uint16_t intents[1] = {kAbsoluteColorimetric};
    IccProfile* const profiles[1] = {profile_};
    const StatusCode status = IccLinkProfiles(transform_, 0, 0, 1, profiles, intents);
    // A match that could not be linked is dropped, so transform_ is null after any failure and
    // never half built.
    if (status != kStatusOk) {
        IccFreeMatch(transform_);
        transform_ = nullptr;
    }
    return status;
}

// Needs a mapping; Prepare checks for one before calling. The first parameter the mapping refuses
// ends the handover with its status.
StatusCode TCGamutMapDialog::PassParameters()
{
    StatusCode status = mapping_->SetGamut(gamut_);
    // Field 21, the "dE limit", is left out because the mapping has no such parameter. Less 21,
    // the field number indexes both tables: field 23 gives index 2, so LightnessStrictness is
    // passed, by default as "0.5".
    for (const int16_t item : kPassOrder) {
        if (status != kStatusOk) return status;
        // The fields as the dialog's one reader took them (ReadParameters),
        // in the shortest text that reads back as the same number.
        char text[kFieldTextSize] = "";
        // to_chars writes no terminator, so one byte is held back for it. It also ignores the
        // locale: 0.25 becomes "0.25" even where the decimal sign is a comma.
        const std::to_chars_result written =
            std::to_chars(text, text + sizeof text - 1, parameters_[item - kItemFirstField]);
        *written.ptr = '\0';
        status = mapping_->SetParameter(kFields[item - kItemFirstField].parameter, text);
    }
    if (status == kStatusOk) status = mapping_->SetParameter("ReferenceGamut", referenceProfile_.c_str());
    return status;
}

void TCGamutMapDialog::FreeDiagnostics()
{
    // The pointers are cleared as well as freed, because a non-null deviceOutput_ is what tells
    // TransformColor and AfterRun that there are results to record or save.
    for (ColorDataSet** set : {&deviceOutput_, &deviceDelta_, &cieDelta_}) {
        DataSetFree(*set);
        *set = nullptr;
    }
}

StatusCode TCGamutMapDialog::Prepare(FilterIORecord* record)
{
    if (mapping_ == nullptr) return kStatusCancelled;
    StatusCode status = TCGenericFilterDialog::Prepare(record);
    if (status != kStatusOk) return status;
    // TransformColor only adds to this count, so each run has to start it at zero.
    overLimit_ = 0;
    // The status is held back instead of returned at once, so that a refusal caused by an absent
    // gamut still reaches the tests below and becomes the more helpful message.
    const StatusCode passed = PassParameters();
    mapping_->SetGamutDeviceData(deviceData_);
    // Sets still there from an earlier run are dropped before new ones take their pointers.
    FreeDiagnostics();
    if (deviceData_ != nullptr) {
        // One patch per document patch, in the space of the gamut's device values. The three sets
        // exist together or not at all, which lets the other methods test deviceOutput_ alone.
        deviceOutput_ = ZeroSet(DataSetGetColorSpace(deviceData_), count_);
        // The two difference sets are plain Lab sets that carry the difference in L and zero in a
        // and b.
        deviceDelta_ = ZeroSet(kColorLab, count_);
        cieDelta_ = ZeroSet(kColorLab, count_);
        if (deviceOutput_ == nullptr || deviceDelta_ == nullptr || cieDelta_ == nullptr) {
            FreeDiagnostics();
            return kStatusOutOfMemory;
        }
        mapping_->SetColorTransform(transform_);
    }
    // The mapping prepares itself only after the gamut, parameters and device values are in place,
    // and not at all if the handover failed.
    const StatusCode prepared = passed != kStatusOk ? passed : mapping_->Prepare();
    // A mapping answers 20003 when a set it needs is missing: the user is
    // told which one to choose.
    if (prepared == kStatusIllegalArgument) {
        // The gamut is asked for first when both sets are absent. If neither test applies, the
        // mapping's 20003 is returned as it is.
        if (gamut_ == nullptr) return kStatusGamutTargetMissing;
        if (deviceData_ == nullptr && mapping_->ProvidesDeviceValues()) return kStatusGamutDeviceValuesMissing;
    }
    return prepared;
}

StatusCode TCGamutMapDialog::TransformColor(double* values)
{
    if (mapping_ == nullptr) return kStatusIllegalArgument;
    // Only colorimetric sources are mapped; a device space such as RGB ends here with an error.
    if (!ColorIsColorimetric(sourceType_)) return kStatusColorIllegalArgument;
    ColorValue input{{}, sourceType_};
    std::copy(values, values + kColorValueChannels, input.values);
    ColorValue lab{};
    StatusCode status = ColorValueConvertTo(&input, kColorLab, &lab);
    if (status != kStatusOk) return status;
    // Starts as the unmapped colour, so a mapping that fails without writing a result leaves the
    // patch's own Lab value.
    ColorValue mapped = lab;
    if (mapping_->ProvidesDeviceValues()) {
        double device[kColorValueChannels] = {};
        double difference = 0.0;
        ColorValue copy{};
        status = mapping_->MapColorToDevice(&lab, &mapped, &difference, deviceData_, device, &copy);
        // There are no sets when no device values were loaded, and a patch index beyond their size
        // is mapped but not recorded.
        if (deviceOutput_ != nullptr && currentIndex_ < DataSetGetCount(deviceOutput_)) {
            DataSetSetColor(deviceOutput_, currentIndex_, device);
            // Limited to the range of L, where it is stored: a difference of 130 is saved as 100.
            const double deviceChange[kColorValueChannels] = {std::clamp(mapping_->lastDeviceDelta, 0.0, 100.0)};
            const double colourChange[kColorValueChannels] = {std::clamp(mapping_->lastColorDelta, 0.0, 100.0)};
            DataSetSetColor(deviceDelta_, currentIndex_, deviceChange);
            DataSetSetColor(cieDelta_, currentIndex_, colourChange);
        }
    } else {
        status = mapping_->MapColor(&lab, &mapped, nullptr);
    }
    // The limit is only compared: the mapped colour is the result either way.
    if (ColorDeltaE(kDeltaE1976, kColorLab, lab.values, mapped.values) > parameters_[0]) ++overLimit_;
    ColorValue result{};
    const StatusCode converted = ColorValueConvertTo(&mapped, destinationType_, &result);
    // values keeps its input if this conversion fails. The returned status is that of the mapping.
    if (converted == kStatusOk) std::copy(result.values, result.values + kColorValueChannels, values);
    return status;
}

std::string TCGamutMapDialog::DiagnosticFolder()
{
    const std::string user = UiUserDataFolder();
    // An empty user folder is passed on as empty. Appending to it would give "/OpenSpecial", a
    // folder at the root of the file system.
    return user.empty() ? std::string() : user + "/OpenSpecial";
}

void TCGamutMapDialog::SaveDiagnostics()
{
    const std::string folder = DiagnosticFolder();
    std::error_code error;
    // create_directories returns false for a folder that already exists, so its result says
    // nothing about failure. The comma expression discards it and tests the error code instead.
    if (folder.empty() || (std::filesystem::create_directories(folder, error), error)) {
        LogPrintf(0, "Gamut Mapping: no folder for the diagnostic files (%s)", folder.c_str());
        return;
    }
    const ColorDataSet* sets[3] = {deviceOutput_, deviceDelta_, cieDelta_};
    for (int i = 0; i < 3; ++i) {
        const std::string path = folder + "/" + kDiagnosticNames[i];
        const StatusCode status = DataSetSaveFile(sets[i], nullptr, path.c_str());
        // A file that cannot be saved is logged, and the remaining ones are still tried.
        if (status != kStatusOk) LogPrintf(0, "Gamut Mapping: %s not saved (%d)", path.c_str(), static_cast<int>(status));
    }
}

StatusCode TCGamutMapDialog::AfterRun(FilterIORecord* record)
{
    TCGenericFilterDialog::AfterRun(record);
    // Saving has to come before FreeDiagnostics. Its failures are only logged and do not affect
    // the run's status.
    if (deviceOutput_ != nullptr) SaveDiagnostics();
    FreeDiagnostics();
    return kStatusOk;
}

// Gives null instead of throwing when there is no memory for the dialog. Neither argument is used.
TFilterDialog* NewGamutMapDialog(int32_t, intptr_t) { return new (std::nothrow) TCGamutMapDialog; }
