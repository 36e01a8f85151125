// The light-source and observer choosers.
#include "ui/Choosers/LightSourceChooser.h"

#include "colordata/MeasurementText/CxfExchange.h"
#include "colordata/Charts/DataSetLayout.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "foundation/Files/DirScan.h"
#include "foundation/Files/FileSpec.h"
#include "foundation/Files/PathTail.h"
#include "foundation/Resources/Languages.h"
#include "foundation/Files/Shortcuts.h"
#include "foundation/Settings/ScriptStore.h"
#include "foundation/System/SysUtils.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Windows/MainObj.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace {

// The choosers offer light sources and observers and turn the selected item into a spectrum or
// observer. For lights, entries_ mirrors the combo box, entry i being item i + 1, and each light's
// entry holds a patch number in store_, where the spectra are kept. FitDropDown builds the list
// from the built-ins and the light-source folders; data sets and opened files add to it later.
// AddLightSource changes only store_ and entries_, so its callers must follow with AppendItems to
// keep the box in step. A file that brought new lights gets a shortcut in a user folder, where the
// next FitDropDown finds it.
struct BuiltInIlluminant {
    const char* name;
    const Spectrum* spectrum;
};

// The order here is the order in the box, so D50 is item 1, the one selected by default.
const BuiltInIlluminant kBuiltIns[kBuiltInIlluminantCount] = {
    {"D50", &kIlluminantD50},
    {"D65", &kIlluminantD65},
    {"C (6774K)", &kIlluminantC},
    {"Cool White Fluorescent F2 (CWF)", &kIlluminantF2},
    {"Narrow Band Fluorescent F11 (TL84)", &kIlluminantF11},
    {"Fluorescent F7 (6500K)", &kIlluminantF7},
    {"Fluorescent F8 (5000K)", &kIlluminantF8},
    {"Incandescent Illuminant A (2856K)", &kIlluminantA},
};

// Light-source files use the open dialog's type of measurement text and CXF.
constexpr int32_t kLightSourceFileType = 34;
// Spectra agree within this much per sample.
constexpr double kSpectrumTolerance = 0.0001;

// stat follows links, so a link to a folder counts as a folder too.
bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A light-source file: measurement text, its spectra read as emission
// whatever its header says (a light source chosen as illumination is one),
// else CXF. The text reader's status stands when neither reads it.
StatusCode ReadLightSourceFile(const char* path, ColorDataSet** outSet)
{
    *outSet = nullptr;
    FileSpec spec;
    StatusCode status = PathSet(&spec, path);
    if (status != kStatusOk) return status;
    status = DataSetLoadEmissionFile(&spec, outSet);
    // Success without a set is not enough; the CXF reader then gets its turn.
    if (status == kStatusOk && *outSet != nullptr) return kStatusOk;
    ColorDataSet* cxf = nullptr;
    if (DataSetImportCxfFile(&spec, kColorSpkt, &cxf) == kStatusOk && cxf != nullptr) {
        *outSet = cxf;
        // The set now belongs to the caller, who releases it with DataSetFree.
        return kStatusOk;
    }
    if (status != kStatusOk) return status;
    // Reached when the text reader reported success but gave no set and the file is not CXF
    // either.
    return kStatusFileFormat;
}

// The name a light is listed by: its patch's own name; else, for a light of
// a file, the file's name without its extension (and the patch's place where
// the file holds several), since the places of one file after another
// ("A1", "A1 - 1" ...) tell no light from another; else the place.
std::string LightName(const ColorDataSet* set, int32_t index, const char* path)
{
    char label[256];
    DataSetGetPatchLabel(set, index, label, sizeof label);
    if (path == nullptr || (set->patches[index].name != nullptr && set->patches[index].name[0] != '\0'))
        return label;
    std::string name = PathGetFileName(path);
    // Only the last extension goes, and a leading dot stays: "lamp.v2.txt" becomes "lamp.v2",
    // while ".lamp" is kept.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    if (name.empty()) return label;
    // For a file lamp.txt with several unnamed patches this gives names such as "lamp A1".
    return set->patchCount > 1 ? name + " " + label : name;
}

// The channel count must match because the values are written straight into a Spectrum of
// kSpectrumBands samples. A null set gives false.
bool PatchSpectrum(const ColorDataSet* set, int32_t index, Spectrum* out)
{
    return set != nullptr && set->channelCount == kSpectrumBands &&
           DataSetGetValues(set, index, out->data()) == kStatusOk;
}

} // namespace

// An empty result means there is no user folder. It is passed on as it is, since appending to it
// would name a path at the root.
std::string UiUserDataFolder()
{
    const std::string data = SysGetUserFolder("XDG_DATA_HOME", ".local/share");
    if (data.empty()) return data;
    return data + "/Kelo/" + SysGetProductName();
}

// Empty stays empty here as well, so callers can test for it.
std::string UiUserDataSubfolder(const char* name)
{
    const std::string user = UiUserDataFolder();
    return user.empty() ? user : user + "/" + name;
}

void UiUseScriptFolders(TScriptStore* store, const char* name)
{
    // The shipped folder is named relative to the current folder, which is
    // the program's; it is only read.
    store->SetFolder(UiUserDataSubfolder(name).c_str(), name);
    store->Scan();
}

// ---- TIlluminationChooser ----------------------------------------------------

TIlluminationChooser::TIlluminationChooser(bool withFileDialog)
{
    // Without the dialog fileDialog_ stays null, and with it the "Open..." item is left out and
    // OpenFile refuses.
    if (withFileDialog) {
        fileDialog_ = std::make_unique<TSelectDstSrcFileDialog>();
        fileDialog_->Setup(nullptr, LangGetString(903006), 0, kLightSourceFileType, nullptr, nullptr,
                           "TIlluminationChooserChart", UiMainPrefs());
    }
}

// The chooser owns store_; the entries refer to it by patch number and own no spectra.
TIlluminationChooser::~TIlluminationChooser() { DataSetFree(store_); }

// Entries from count_ on are kept in their default state. That is why raising count_ alone is
// enough to make a separator.
void TIlluminationChooser::ClearEntries()
{
    for (int32_t i = 0; i < count_; ++i) entries_[i] = TNamePatch{};
    count_ = 0;
    openEntry_ = -1;
}

// Patch numbers of the old store mean nothing in the new one, so the entries have to be cleared
// along with it.
StatusCode TIlluminationChooser::NewStore()
{
    DataSetFree(store_);
    store_ = DataSetCreate(kColorSpkt, 0, 0);
    return store_ != nullptr ? kStatusOk : kStatusOutOfMemory;
}

// The "Open..." entry is known by its index alone and carries no name; a separator shows as an
// empty text.
const char* TIlluminationChooser::ItemTextOf(int32_t index) const
{
    if (index == openEntry_) return LangGetString(14613);
    const TNamePatch& entry = entries_[index];
    return entry.name.has_value() ? entry.name->c_str() : "";
}

// from must be the first entry not yet in the box. With an earlier or later one, item numbers and
// entries would no longer match.
void TIlluminationChooser::AppendItems(int32_t from)
{
    for (int32_t index = from; index < count_; ++index) AddItem(ItemTextOf(index));
}

// Separators and "Open..." have no patch and give false, so searches pass over them.
bool TIlluminationChooser::EntrySpectrum(int32_t index, Spectrum* spectrum) const
{
    return index >= 0 && index < count_ && entries_[index].patch >= 0 &&
           PatchSpectrum(store_, entries_[index].patch, spectrum);
}

// The comparison is exact, including case; -1 means not found.
int32_t TIlluminationChooser::FindByName(const std::string& name) const
{
    for (int32_t index = 0; index < count_; ++index)
        if (entries_[index].patch >= 0 && entries_[index].name == name) return index;
    return -1;
}

// Entries are completed and sorted first and put into the box in one go at the end, so item
// numbers are settled when the box is filled.
StatusCode TIlluminationChooser::FitDropDown()
{
    TChooser::FitDropDown();
    ClearEntries();
    StatusCode status = NewStore();
    for (int32_t i = 0; status == kStatusOk && i < kBuiltInIlluminantCount; ++i)
        status = AddLightSource(kBuiltIns[i].name, kBuiltIns[i].spectrum, nullptr);
    if (status != kStatusOk) {
        ClearEntries();
        return status;
    }
    ++count_;  // the separator after the built-ins
    if (fileDialog_ != nullptr) {
        // With eight built-ins the separator is entry 8, "Open..." entry 9, the next separator
        // entry 10, and lights from folders start at 11.
        openEntry_ = count_++;
        ++count_;  // and the one after "Open..."
    }
    const int32_t firstFromFolders = count_;
    char programFolder[kPathBufferSize];
    // The program's folder comes first, then the user's. A folder that cannot be determined is an
    // empty string and is skipped.
    const std::string roots[] = {
        SysGetExeFolder(programFolder, sizeof programFolder) == kStatusOk ? programFolder : "",
        UiUserDataFolder(),
    };
    for (const std::string& root : roots) {
        if (root.empty()) continue;
        for (const char* name : kLightSourceFolders) {
            // A missing folder is no error here; a failure means that a light could not be added.
            status = LoadFolder((root + "/" + name).c_str());
            if (status != kStatusOk) {
                // No room for a light source: the chooser shows nothing.
                ClearEntries();
                Clear();
                return status;
            }
        }
    }
    if (count_ > firstFromFolders) {
        // Only the lights from folders are sorted. Each entry moves with its patch number, so
        // store_ keeps its order, and equal names stay in the order they were found.
        std::stable_sort(entries_ + firstFromFolders, entries_ + count_, [](const TNamePatch& a, const TNamePatch& b) {
            return a.name.value_or(std::string()) < b.name.value_or(std::string());
        });
    } else {
        // No folder gave a light, so the last separator has nothing to divide and goes.
        entries_[--count_] = TNamePatch{};
    }
    AppendItems(0);
    SetSelection(1);
    return kStatusOk;
}

// Both outputs are optional, which lets the two getters below share this method.
StatusCode TIlluminationChooser::GetSelectedSpectrumAndName(Spectrum* spectrum, char* name, size_t size)
{
    const int32_t selection = GetSelection();
    if (selection < 1 || selection > kLightSourceEntryLimit || selection > count_) return kStatusIllegalArgument;
    const TNamePatch& entry = entries_[selection - 1];
    // A separator or "Open..." is a valid item but no light, hence a different status from a
    // selection out of range.
    if (entry.patch < 0) return kStatusCancelled;
    if (spectrum != nullptr && !PatchSpectrum(store_, entry.patch, spectrum)) return kStatusIllegalArgument;
    if (name != nullptr && size > 0) DataSetGetPatchLabel(store_, entry.patch, name, size);
    return kStatusOk;
}

StatusCode TIlluminationChooser::GetSelectedSpectrum(Spectrum* spectrum)
{
    // Null has to be refused here, because the shared method takes it as "not wanted" and would
    // report success.
    if (spectrum == nullptr) return kStatusIllegalArgument;
    return GetSelectedSpectrumAndName(spectrum, nullptr, 0);
}

StatusCode TIlluminationChooser::GetSelectedName(char* name, size_t size)
{
    if (name == nullptr || size == 0) return kStatusIllegalArgument;
    return GetSelectedSpectrumAndName(nullptr, name, size);
}

// The first entry within the tolerance wins, whatever its name.
StatusCode TIlluminationChooser::SelectBySpectrum(const Spectrum* spectrum)
{
    if (spectrum == nullptr) return kStatusIllegalArgument;
    Spectrum entry{};
    for (int32_t index = 0; index < count_; ++index) {
        if (EntrySpectrum(index, &entry) && SpectrumEquals(&entry, spectrum, kSpectrumTolerance)) {
            return SetSelection(index + 1);
        }
    }
    return kStatusCancelled;
}

StatusCode TIlluminationChooser::SelectByName(const char* name)
{
    if (name == nullptr) return kStatusIllegalArgument;
    const int32_t index = FindByName(name);
    if (index < 0) return kStatusCancelled;
    return SetSelection(index + 1);
}

StatusCode TIlluminationChooser::SelectFromDataSet(const ColorDataSet* set)
{
    const char* name = DataSetGetAttribute(set, "ILLUMINATION_NAME", nullptr);
    // A set that names no illumination leaves the selection as it is.
    if (name == nullptr || name[0] == '\0') return kStatusOk;
    // Emission replaces the whole list with a single entry.
    if (std::strcmp(name, "Emission") == 0) return ResetToEmission();
    Spectrum spectrum{};
    if (DataSetFindInSubsets(set, name, spectrum.data(), kSpectrumBands) != 0) {
        const int32_t before = count_;
        const StatusCode status = AddLightSource(name, &spectrum, nullptr);
        if (status != kStatusOk) return status;
        // When the light was already listed, count_ has not moved and nothing is appended.
        AppendItems(before);
        // The name would not do: the light may have been listed as "name - 1" because another
        // spectrum holds the name.
        return SelectBySpectrum(&spectrum);
    }
    // Without a spectrum in the set, the name has to be in the list already; otherwise the result
    // is kStatusCancelled.
    return SelectByName(name);
}

// Adding a light already listed under a tried name succeeds and gives that entry's item number.
StatusCode TIlluminationChooser::AddLightSource(const char* name, const Spectrum* spectrum, int32_t* outNumber)
{
    if (name == nullptr || spectrum == nullptr) return kStatusIllegalArgument;
    // Checked before the search, so a full list refuses even a light it already holds.
    if (count_ >= kLightSourceEntryLimit) return kStatusChartPatchCount;
    // The name, or "name - 1", "name - 2" ... until a free name or an entry
    // of that name with the same spectrum turns up.
    std::string candidate = name;
    // If "Lamp" is listed with another spectrum and "Lamp - 1" is free, the light becomes "Lamp -
    // 1". The search ends because the list is finite and each round tries a new name.
    for (int32_t suffix = 1;; ++suffix) {
        const int32_t index = FindByName(candidate);
        if (index < 0) break;
        Spectrum existing{};
        if (EntrySpectrum(index, &existing) && SpectrumEquals(&existing, spectrum, kSpectrumTolerance)) {
            if (outNumber != nullptr) *outNumber = index + 1;
            return kStatusOk;
        }
        // Built from the original name, so the suffixes do not pile up.
        candidate = std::string(name) + " - " + std::to_string(suffix);
    }
    if (store_ == nullptr && NewStore() != kStatusOk) return kStatusOutOfMemory;
    StatusCode status = DataSetGrow(store_, 1);
    if (status == kStatusOk) status = DataSetAddPatchValues(store_, spectrum->data());
    if (status != kStatusOk) return status;
    // The values were appended, so the new patch is the last one.
    const int32_t patch = DataSetGetCount(store_) - 1;
    status = DataSetSetPatchName(store_, patch, candidate.c_str());
    if (status != kStatusOk) {
        // The patch is taken back so that store_ holds no light without an entry.
        DataSetRemovePatch(store_, patch);
        return status;
    }
    entries_[count_].patch = patch;
    entries_[count_].name = candidate;
    ++count_;
    // count_ is already raised, so it equals the new entry's item number.
    if (outNumber != nullptr) *outNumber = count_;
    return kStatusOk;
}

StatusCode TIlluminationChooser::AddFromDataSet(const ColorDataSet* set, bool* outAdded)
{
    return AddLights(set, nullptr, outAdded);
}

// path is null for a set that does not come from a file; its lights are then named by their patch
// labels.
StatusCode TIlluminationChooser::AddLights(const ColorDataSet* set, const char* path, bool* outAdded)
{
    if (outAdded != nullptr) *outAdded = false;
    if (set == nullptr) return kStatusIllegalArgument;
    if (set->colorSpace != kColorSpkt) return kStatusIllegalColorType;
    const int32_t patches = DataSetGetCount(set);
    // Counts the separator and every patch as if all were new, so a set that might not fit is
    // refused before anything changes.
    if (count_ + 1 + patches > kLightSourceEntryLimit) return kStatusChartPatchCount;
    const int32_t separator = count_++;
    int32_t first = 0;
    for (int32_t index = 0; index < patches; ++index) {
        Spectrum spectrum{};
        if (!PatchSpectrum(set, index, &spectrum)) continue;
        const int32_t before = count_;
        int32_t number = 0;
        const StatusCode status = AddLightSource(LightName(set, index, path).c_str(), &spectrum, &number);
        if (status != kStatusOk) {
            // Count() is the number of items in the box and so the first entry missing from it.
            // Lights added before the failure stay and must be shown to keep the numbering.
            AppendItems(Count());
            return status;
        }
        // Only a light that made the list grow counts; one found again does not.
        if (count_ > before && first == 0) first = number;
    }
    if (count_ == separator + 1) {
        // Nothing new: the separator goes again.
        entries_[--count_] = TNamePatch{};
        return SetSelection(1);
    }
    AppendItems(Count());
    if (outAdded != nullptr) *outAdded = true;
    // With ten entries before, the separator becomes item 11 and the first new light item 12,
    // which is selected.
    return SetSelection(first);
}

StatusCode TIlluminationChooser::AddFromFile(const char* path)
{
    if (path == nullptr) return kStatusIllegalArgument;
    ColorDataSet* set = nullptr;
    StatusCode status = ReadLightSourceFile(path, &set);
    bool added = false;
    if (status == kStatusOk) status = AddLights(set, path, &added);
    // The spectra have been copied into store_ by now, so the set can go whether or not adding
    // worked.
    DataSetFree(set);
    // A file whose lights were all listed already gets no shortcut.
    if (status == kStatusOk && added) status = StoreLightSourceFile(path);
    if (status != kStatusOk) SetSelection(1);
    return status;
}

// "Open..." and the separators go too, until FitDropDown builds the full list again.
StatusCode TIlluminationChooser::ResetToEmission()
{
    Clear();
    ClearEntries();
    StatusCode status = NewStore();
    if (status == kStatusOk) status = AddLightSource(LangGetString(4004), &kIlluminantE, nullptr);
    if (status != kStatusOk) return status;
    AppendItems(0);
    return SetSelection(1);
}

// The first test matters when there is no such entry: -1 + 1 is 0, which would match an empty
// selection.
bool TIlluminationChooser::IsOpenEntrySelected() { return openEntry_ >= 0 && GetSelection() == openEntry_ + 1; }

StatusCode TIlluminationChooser::OpenFile(UiWindow owner)
{
    if (fileDialog_ == nullptr) return kStatusIllegalArgument;
    const StatusCode status = fileDialog_->ChooseOpenFile(owner);
    if (status != kStatusOk) {
        // "Open..." itself is no light source.
        SetSelection(1);
        return status;
    }
    return AddFromFile(fileDialog_->GetPath());
}

StatusCode TIlluminationChooser::StoreLightSourceFile(const char* path)
{
    if (path == nullptr) return kStatusIllegalArgument;
    // Nothing is written into the program folder: the shortcut goes to the
    // first per-user light-source folder that exists, else to the last one.
    const std::string root = UiUserDataFolder();
    if (root.empty()) return kStatusFileNotFound;
    std::string folder;
    for (const char* name : kLightSourceFolders) {
        folder = root + "/" + name;
        // Without a break, folder keeps the last name tried, and that folder is created below.
        if (IsFolder(folder)) break;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // System errors are returned as negative error numbers.
    if (error) return static_cast<StatusCode>(-error.value());
    const char* slash = std::strrchr(path, '/');
    char link[kPathBufferSize];
    const std::string linkPath = folder + "/" + (slash != nullptr ? slash + 1 : path);
    // The >= leaves room for the terminating zero copied below.
    if (linkPath.size() >= sizeof link) return kStatusBufferTooSmall;
    std::memcpy(link, linkPath.c_str(), linkPath.size() + 1);
    return ShortcutCreate(link, path, nullptr, sizeof link);
}

// Subfolders are not entered, and files that cannot be read as a light source are passed over.
// Only a failure to add a light ends the scan early.
StatusCode TIlluminationChooser::LoadFolder(const char* folder)
{
    DirScan* scan = nullptr;
    if (folder == nullptr || DirOpen(folder, &scan) != kStatusOk) return kStatusOk;
    char path[kPathBufferSize];
    StatusCode status = kStatusOk;
    while (status == kStatusOk && DirNext(scan, path, sizeof path) == kStatusOk) {
        // Shortcuts lead to their file; a dangling one is passed over.
        struct stat info {};
        // lstat looks at the link itself, where stat would already show its target.
        if (lstat(path, &info) != 0) continue;
        if (S_ISLNK(info.st_mode) || ShortcutIsLink(path)) {
            // path is overwritten with the target, so an unnamed light takes the name of the real
            // file, not of the shortcut.
            if (ShellLinkResolve(path, path, nullptr, sizeof path) != kStatusOk) continue;
        }
        if (IsFolder(path)) continue;
        ColorDataSet* set = nullptr;
        if (ReadLightSourceFile(path, &set) != kStatusOk) continue;
        const int32_t patches = DataSetGetCount(set);
        // A file that might not fit is left out as a whole; smaller ones after it can still be
        // taken.
        if (count_ + patches <= kLightSourceEntryLimit) {
            for (int32_t index = 0; status == kStatusOk && index < patches; ++index) {
                Spectrum spectrum{};
                if (!PatchSpectrum(set, index, &spectrum)) continue;
                status = AddLightSource(LightName(set, index, path).c_str(), &spectrum, nullptr);
            }
        }
        DataSetFree(set);
    }
    DirClose(scan);
    return status;
}

// ---- TObserverAngleChooser ---------------------------------------------------

StatusCode TObserverAngleChooser::FitDropDown()
{
    TChooser::FitDropDown();
    // The order matters: the methods below take item 1 as 2 degrees and item 2 as 10 degrees.
    AddItem(LangGetString(15519));
    AddItem(LangGetString(15520));
    return SetSelection(1);
}

// Anything but item 2, including no selection, gives the 2 degree observer.
const SpectralObserver* TObserverAngleChooser::GetObserver()
{
    return GetSelection() == 2 ? &kObserver10Degree : &kObserver2Degree;
}

StatusCode TObserverAngleChooser::SelectObserver(const SpectralObserver* observer)
{
    if (observer == nullptr) return kStatusIllegalArgument;
    // All three curves must be those of the 10 degree observer; anything else selects 2 degrees.
    const bool tenDegrees = observer->x == kObserver10Degree.x && observer->y == kObserver10Degree.y &&
                            observer->z == kObserver10Degree.z;
    return SetSelection(tenDegrees ? 2 : 1);
}

// Only the exact text "10" selects 10 degrees; "10.0" would select 2.
StatusCode TObserverAngleChooser::SelectByText(const char* text)
{
    if (text == nullptr) return kStatusIllegalArgument;
    return SetSelection(std::strcmp(text, "10") == 0 ? 2 : 1);
}

StatusCode TObserverAngleChooser::SelectFromDataSet(const ColorDataSet* set)
{
    const char* angle = DataSetGetAttribute(set, "OBSERVER_ANGLE", nullptr);
    // A set without the attribute leaves the selection alone.
    if (angle == nullptr) return kStatusOk;
    return SelectByText(angle);
}

// Gives the texts that SelectByText reads, so a stored angle selects the same item again.
const char* TObserverAngleChooser::GetText() { return GetSelection() == 2 ? "10" : "2"; }
