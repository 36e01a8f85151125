// The choosers of a colorimetric computation's light source and observer:
// TIlluminationChooser lists the built-in illuminants, the spectra of the
// light-source files in the light-source folders and those the user opens
// (read as emission spectra, whatever the file's header says);
// TObserverAngleChooser offers the 2 and 10 degree observers.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/Files/PathLimits.h"
#include "ui/Controls/Controls.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TScriptStore;
class TSelectDstSrcFileDialog;

// A chooser holds at most this many entries.
inline constexpr int32_t kLightSourceEntryLimit = 100;
// The number of the built-in illuminants, which open every list.
inline constexpr int32_t kBuiltInIlluminantCount = 8;

// The light-source folders below the program folder and below the per-user
// data folder, in search order.
inline constexpr const char* kLightSourceFolders[] = {
    "Measurement Files/Light Sources", "Messdaten/Lichtquellen", "Donnees de mesure/Sources Lumineuses",
    "Datos de medida/Fuentes de Luz", "Dati misurati/Fonti di Luce",
};
// The per-user data folder: $XDG_DATA_HOME/Kelo/<product> (~/.local/share when
// XDG_DATA_HOME is not an absolute path, the home being SysGetHomeFolder);
// empty without a home folder. Everything the program writes for the user
// goes below it, never into the program's folder.
std::string UiUserDataFolder();
// A folder of that name in the per-user data folder; empty without one.
std::string UiUserDataSubfolder(const char* name);
// Points a script store at the folder of that name in the per-user data
// folder (where its scripts are written; without a home folder nowhere) and
// at the program's shipped folder of that name, and lists them.
void UiUseScriptFolders(TScriptStore* store, const char* name);

class TIlluminationChooser : public TChooser {
public:
    // One list entry: its patch in the store (-1 for a separator or the
    // "Open..." entry) and its name (none for a separator).
    struct TNamePatch {
        int32_t patch = -1;
        std::optional<std::string> name;
    };

    // With withFileDialog the list offers "Open..." for light-source files.
    explicit TIlluminationChooser(bool withFileDialog = false);
    ~TIlluminationChooser() override;

    // Fills the list: built-ins, "Open...", then the folders' light sources.
    StatusCode FitDropDown() override;

    // 20003 when no entry is selected, 20002 for a separator or "Open...".
    virtual StatusCode GetSelectedSpectrumAndName(Spectrum* spectrum, char* name, size_t size);
    virtual StatusCode GetSelectedSpectrum(Spectrum* spectrum);
    virtual StatusCode GetSelectedName(char* name, size_t size);
    // The first entry whose spectrum equals within 0.0001 per sample.
    virtual StatusCode SelectBySpectrum(const Spectrum* spectrum);
    virtual StatusCode SelectByName(const char* name);
    // The light source that the set's "ILLUMINATION_NAME" names.
    virtual StatusCode SelectFromDataSet(const ColorDataSet* set);
    // Adds an entry or finds an equal one; its 1-based number. 20719 at 100
    // entries.
    virtual StatusCode AddLightSource(const char* name, const Spectrum* spectrum, int32_t* outNumber);
    // Every patch of a spectral set as a light source, appended to the list.
    virtual StatusCode AddFromDataSet(const ColorDataSet* set, bool* outAdded);
    // Reads a light-source file (measurement text read as emission, else CXF)
    // and adds its spectra; a file that added entries is remembered in the
    // folder. 20704 for a file without spectra.
    virtual StatusCode AddFromFile(const char* path);
    // The list becomes the one entry "Emission" with the equal-energy spectrum.
    virtual StatusCode ResetToEmission();
    virtual bool IsOpenEntrySelected();
    // The file dialog, then AddFromFile of the chosen file.
    virtual StatusCode OpenFile(UiWindow owner);
    // A shortcut to the file in the per-user light-source folder.
    virtual StatusCode StoreLightSourceFile(const char* path);
    // Adds the light sources of every file of a folder.
    virtual StatusCode LoadFolder(const char* folder);

    int32_t EntryCount() const { return count_; }
    const TNamePatch& Entry(int32_t index) const { return entries_[index]; }
    TSelectDstSrcFileDialog* FileDialog() const { return fileDialog_.get(); }

private:
    // The patches of a spectral set as light sources (AddFromDataSet), named
    // after the file at path (null for none) where they have no names.
    StatusCode AddLights(const ColorDataSet* set, const char* path, bool* outAdded);
    void ClearEntries();
    StatusCode NewStore();
    // Appends chooser items for the entries that have none yet.
    void AppendItems(int32_t from);
    const char* ItemTextOf(int32_t index) const;
    // The spectrum of an entry with a patch.
    bool EntrySpectrum(int32_t index, Spectrum* spectrum) const;
    int32_t FindByName(const std::string& name) const;

    ColorDataSet* store_ = nullptr;
    int32_t count_ = 0;
    TNamePatch entries_[kLightSourceEntryLimit];
    int32_t openEntry_ = -1;
    std::unique_ptr<TSelectDstSrcFileDialog> fileDialog_;
};

// The observer of a computation: item 1 the 2 degree observer, item 2 the 10
// degree observer.
class TObserverAngleChooser : public TChooser {
public:
    // Adds the two items and selects item 1.
    StatusCode FitDropDown() override;

    virtual const SpectralObserver* GetObserver();
    // Item 2 for the 10 degree observer's tables, item 1 for any other; 20003
    // for null.
    virtual StatusCode SelectObserver(const SpectralObserver* observer);
    // Item 2 for "10", item 1 for any other text; 20003 for null.
    StatusCode SelectByText(const char* text) override;
    // SelectByText with the set's "OBSERVER_ANGLE"; nothing when it is missing.
    virtual StatusCode SelectFromDataSet(const ColorDataSet* set);
    // "10" for item 2, else "2".
    virtual const char* GetText();
};
