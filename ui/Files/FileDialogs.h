// Choosing a file to open or save: the filter list built from file-type
// codes, one dialog wrapper that keeps the process's current folder and
// reports the chosen folder and type, and the remembered file choices with
// commit and revert, optionally stored in the preferences.
#pragma once
#include "foundation/Files/AtomicFile.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/System/StatusCode.h"
#include "ui/Windows/UiTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The size of the filter list a dialog builds; a longer list leaves the
// dialog without filter.
inline constexpr size_t kFileFilterListSize = 1024;
// At most this many offered types in a save-as choice.
inline constexpr int32_t kSaveAsMaxTypes = 50;

// One filter entry of a type into the buffer (at least 256 bytes): the
// display name, its NUL, the patterns (separated by ';') and their NUL.
// 0; the file-type table's status for a code it does not know; 20003 for a
// null buffer.
StatusCode UiBuildFileFilter(char* buffer, int32_t code);
// The entries of the types one after the other, ended by an extra NUL; a type
// without entry is left out. 20003 for missing arguments or when the list and
// its final NUL do not fit size bytes.
StatusCode UiBuildFileFilterList(int32_t count, const int32_t* codes, char* buffer, size_t size);

// What the file dialog is asked: filters in the form "display text (patterns
// separated by blanks)", the first one chosen.
struct UiFileDialogRequest {
    std::string title;
    std::vector<std::string> filters;
    std::string folder;        // the initial folder, ending in '/' ("" for none)
    std::string fileName;      // the initial file name ("" for none)
    std::string defaultSuffix; // without dot ("" for none)
    bool save = false;         // save: overwrite prompt; open: the file must exist
    UiWindow owner = nullptr;
};

struct UiFileDialogAnswer {
    std::string path;          // the chosen file
    int32_t filterIndex = 0;   // of the chosen filter, from 0
};

// Runs the file dialog; false when cancelled.
using UiFileDialogHook = bool (*)(const UiFileDialogRequest& request, UiFileDialogAnswer* answer);
// Answers the previous hook; null restores the Qt dialog.
UiFileDialogHook UiSetFileDialogHook(UiFileDialogHook hook);

// The file dialog. path (1024 bytes, may be null) gives the initial name and
// receives the chosen path; folder (1024 bytes, may be null or empty) the
// initial folder and receives the chosen file's folder with its trailing '/';
// outType (may be null) the code of the chosen filter's type (-1 when outside
// the list). 20002 when cancelled, nothing changed; 20215 for a chosen path
// beyond 1023 characters; 20003 for a negative count or missing codes.
StatusCode UiFileDialog(char* path, const char* title, int32_t count, const int32_t* codes, int32_t* outType,
                        UiWindow owner, bool save, char* folder);
// The dialog for one type and all files (-1).
StatusCode UiGetOpenFileName(char* path, int32_t code, UiWindow owner, const char* title, char* folder);
StatusCode UiGetOpenFileNameWithTitle(char* path, const char* title, int32_t code, UiWindow owner, char* folder);
StatusCode UiGetSaveFileName(char* path, const char* title, int32_t code, UiWindow owner, char* folder);
// The open dialog, then the chosen file opened for reading; the path buffer
// takes the chosen path only when the file opened (else the open status).
// 20003 without file output.
StatusCode UiOpenFileForReading(FILE** outFile, char* path, int32_t code, UiWindow owner, char* folder);
// The save dialog, then a save of the chosen file begun: the caller writes to
// file->Stream() and commits only when its writer succeeded, so that a failed
// writer leaves no new or partial file and an old file unchanged. The path
// buffer takes the chosen path only when the save began (else AtomicFile's
// open status). 20003 without file.
StatusCode UiCreateFileForWriting(AtomicFile* file, char* path, const char* title, int32_t code, UiWindow owner,
                                  char* folder);

// A remembered file choice: the current choice, the one before it (saved)
// and the one being chosen (working), each a path and a folder.
class TSelectFileBase {
public:
    TSelectFileBase() = default;
    virtual ~TSelectFileBase() = default;

    // A non-zero status returns the working choice to the current one; 0
    // makes the current choice the saved one and the working one current,
    // and stores it in the preferences when a key and list are set. Answers
    // the status.
    virtual StatusCode Commit(StatusCode status);
    virtual StatusCode Choose();
    virtual void Revert();

    void SetPath(const char* path);
    void SetTitle(const char* title);
    // Null or empty: the process's current folder.
    void SetFolder(const char* folder);
    void SetPrefs(const char* key, PropertyList* list);
    void LoadPrefs();
    void SavePrefs();
    void Setup(const char* path, const char* title, UiWindow owner, const char* folder, const char* key,
               PropertyList* list);
    const char* GetPath() const { return currentPath_.c_str(); }
    void CopyPath(char* buffer) const;
    const char* GetFileName() const;
    const char* GetFolder() const { return currentFolder_.c_str(); }
    const char* GetWorkingPath() const { return workingPath_.c_str(); }
    const char* GetSavedPath() const { return savedPath_.c_str(); }

protected:
    std::string currentPath_, savedPath_, workingPath_;
    std::string title_;
    UiWindow owner_ = nullptr;
    std::string currentFolder_, savedFolder_, workingFolder_;
    std::string prefsKey_;
    PropertyList* prefs_ = nullptr; // not owned
};

// A choice of one file type for opening or saving.
class TSelectDstSrcFileDialog : public TSelectFileBase {
public:
    void Setup(const char* path, const char* title, int32_t filterIndex, int32_t type, UiWindow owner,
               const char* folder, const char* key, PropertyList* list);
    void SetFilterIndex(int32_t index) { filterIndex_ = index; }
    StatusCode ChooseOpenFile(UiWindow owner);
    StatusCode ChooseSaveFile(UiWindow owner);
    StatusCode ChooseSaveFileAs(const char* name);
    StatusCode ChooseAndCreateFile(AtomicFile* file);

protected:
    int32_t fileType_ = -1;
    int32_t filterIndex_ = 0;
};

// A save choice among several offered types that remembers the chosen type.
class TSelectSaveAsDialog : public TSelectFileBase {
public:
    StatusCode Commit(StatusCode status) override;
    StatusCode Choose() override;
    void Revert() override;

    // As Choose, but a name whose extension is one of the first type's keeps
    // it: the file that the name names, written in the type the dialog opens
    // with.
    StatusCode ChooseKeepingExtension();
    // As Choose, but the name is proposed as it is, whatever its extension,
    // and one without an extension gets none: the name of the file the
    // caller's content lives in, to be written over.
    StatusCode ChooseKeepingName();

    void Setup(const char* path, const char* title, int32_t count, const int32_t* types, int32_t defaultType,
               UiWindow owner, const char* folder, const char* key, PropertyList* list);
    // Keeps at most 50 codes, each once; the default becomes current when
    // forced or when the working type is not among them.
    void SetTypeList(int32_t count, const int32_t* types, int32_t defaultType, bool force);
    int32_t GetType() const { return currentType_; }

protected:
    // What a dialog does with the extension of the name it proposes: the
    // chosen type's in its place, kept when it is the first type's, or the
    // name kept as it is.
    enum class NameRule { TypeExtension, OwnExtension, AsItIs };
    StatusCode Run(NameRule rule);

    std::vector<int32_t> types_;
    int32_t currentType_ = -1, savedType_ = -1, workingType_ = -1;
};
