// The file dialog wrapper and the remembered file choices.
#include "ui/Files/FileDialogs.h"

#include "foundation/Streams/FileStream.h"
#include "foundation/Files/FileTypes.h"
#include "foundation/Resources/Languages.h"
#include "foundation/System/SysUtils.h"
#include "ui/Windows/UiWindows.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

// The Qt dialog lives in ui/qt/.
bool UiQtFileDialog(const UiFileDialogRequest& request, UiFileDialogAnswer* answer);

namespace {

UiFileDialogHook g_fileDialogHook = nullptr;

struct FilterRow {
    int32_t code;
    int32_t message;
    const char* suffix;   // null: the display name alone
    const char* patterns; // null: all files
};

// Types with a name of their own or several extensions; other codes take the
// extension of the file-type table.
constexpr FilterRow kFilterRows[] = {
    {-1, 1000, "(*.*)", "*.*"},
    {0, 1001, "(*.tif *.tiff)", "*.tif;*.tiff"},
    {1, 1002, "(*.ps *.eps)", "*.ps;*.eps"},
    {24, 1025, "(*.ps *.eps)", "*.ps;*.eps"},
    {2, 1003, "(*.jpg *.jpeg)", "*.jpg;*.jpeg"},
    {3, 1004, nullptr, nullptr},
    {7, 1008, nullptr, nullptr},
    {4, 1005, "(*.icc *.icm)", "*.icc;*.icm"},
    // Measurement text comes under every extension the reader is given it
    // with (it reads by content): listing only *.txt would hide a .ti3.
    {5, 1006, "(*.txt *.text *.ti1 *.ti2 *.ti3 *.it8 *.cgats *.sp)",
     "*.txt;*.text;*.ti1;*.ti2;*.ti3;*.it8;*.cgats;*.sp"},
    {6, 1007, "(*.tif *.tiff *.jpg *.jpeg)", "*.tif;*.tiff;*.jpg;*.jpeg"},
    {25, 1026, "(*.exe *.cmd *.com *.bat)", "*.exe;*.cmd;*.com;*.bat"},
    {29, 1030, "(*.spl)", "*.spl"},
    {31, 1032, "(*.tns)", "*.tns"},
    {33, 1034, "(*.tif *.tiff *.jpg *.jpeg, *.sct, *.png, *.gif, *.bmp)",
     "*.tif;*.tiff;*.jpg;*.jpeg;*.sct;*.png;*.gif;*.bmp"},
    {34, 1035, "(*.txt *.text *.ti1 *.ti2 *.ti3 *.it8 *.cgats *.sp *.cxf)",
     "*.txt;*.text;*.ti1;*.ti2;*.ti3;*.it8;*.cgats;*.sp;*.cxf"},
};

// The display name and patterns of a type; false when it has no entry.
StatusCode FilterEntry(int32_t code, std::string* name, std::string* patterns)
{
    for (const FilterRow& row : kFilterRows) {
        if (row.code != code) {
            continue;
        }
        *name = LangGetString(row.message);
        if (row.suffix != nullptr) {
            *name += ' ';
            *name += row.suffix;
        }
        // Types without extension of their own still get a pattern, so the
        // dialog lists something under them.
        *patterns = row.patterns != nullptr ? row.patterns : "*.*";
        return kStatusOk;
    }
    const char* extension = nullptr;
    StatusCode status = FileTypeGetMacCodes(code, nullptr, nullptr, &extension);
    if (status != kStatusOk) {
        return status;
    }
    *name = std::string(LangGetString(kFileTypeNameBase + code)) + " (*." + extension + ")";
    *patterns = std::string("*.") + extension;
    return kStatusOk;
}

// Qt reads the patterns inside the last parentheses, separated by blanks.
std::string QtFilterText(const std::string& name, const std::string& patterns)
{
    std::string display = name;
    size_t open = display.rfind(" (");
    if (open != std::string::npos && display.back() == ')') {
        display.resize(open);
    }
    std::string list = patterns;
    for (char& c : list) {
        if (c == ';') {
            c = ' ';
        }
    }
    return display + " (" + list + ")";
}

// The folder part of a path with its trailing '/' ("" when it has none).
std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Keeps the process's current folder across a dialog that may change it.
class CurrentFolderKeeper {
public:
    CurrentFolderKeeper()
    {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer) != nullptr) {
            folder_ = buffer;
        }
    }
    ~CurrentFolderKeeper()
    {
        if (!folder_.empty() && chdir(folder_.c_str()) != 0) {
            folder_.clear();
        }
    }
    CurrentFolderKeeper(const CurrentFolderKeeper&) = delete;
    CurrentFolderKeeper& operator=(const CurrentFolderKeeper&) = delete;

private:
    std::string folder_;
};

// The program's own folder, with a trailing separator; empty when unknown.
std::string ProgramFolder()
{
    char exeFolder[kPathBufferSize] = {};
    if (SysGetExeFolder(exeFolder, sizeof exeFolder) != kStatusOk || exeFolder[0] == '\0') return std::string();
    std::string program = exeFolder;
    if (program.back() != '/') program += '/';
    return program;
}

bool IsFolder(const std::string& folder)
{
    std::error_code error;
    return !folder.empty() && std::filesystem::is_directory(folder, error);
}

// The folder last chosen in for each kind of file in this run.
std::map<int32_t, std::string>& LastFolders()
{
    static std::map<int32_t, std::string> folders;
    return folders;
}

std::string LastFolderFor(int32_t kind)
{
    const auto found = LastFolders().find(kind);
    return found != LastFolders().end() ? found->second : std::string();
}

void RememberFolderFor(int32_t kind, const std::string& folder)
{
    if (!folder.empty()) LastFolders()[kind] = folder;
}

// The folder a dialog opens in. The program's folder (the process's current
// one, which also stands for an unknown folder) holds nothing of the user's,
// so neither it nor a folder below it is offered: the folder last used for
// the kind of file stands in, else for profiles the system's profile folder,
// else the home folder.
std::string StartFolder(const std::string& folder, int32_t kind)
{
    const std::string program = ProgramFolder();
    const bool inProgram = !program.empty() && (folder + (folder.empty() || folder.back() == '/' ? "" : "/"))
                                                       .compare(0, program.size(), program) == 0;
    if (!folder.empty() && !inProgram) return folder;
    const std::string last = LastFolderFor(kind);
    if (IsFolder(last) && (program.empty() || last.compare(0, program.size(), program) != 0)) return last;
    if (kind == kFileTypeIccProfile) {
        for (const char* profiles : {"/usr/share/color/icc/", "/usr/local/share/color/icc/"})
            if (IsFolder(profiles)) return profiles;
    }
    const std::string home = SysGetHomeFolder();
    return home.empty() ? home : home + "/";
}

StatusCode SingleTypeDialog(char* path, const char* title, int32_t code, UiWindow owner, bool save, char* folder)
{
    // The type and all files; all files alone once.
    const int32_t codes[2] = {code, -1};
    return UiFileDialog(path, title, code == -1 ? 1 : 2, codes, nullptr, owner, save, folder);
}

// Runs a dialog into a copy of the path, then opens the chosen file; the path
// takes the choice only when the file opened.
template <typename Open>
StatusCode DialogAndOpen(char* path, const char* title, int32_t code, UiWindow owner, char* folder, bool save,
                         Open open)
{
    char chosen[kPathBufferSize] = "";
    if (path != nullptr) {
        std::strncat(chosen, path, kPathMaxLength);
    }
    StatusCode status = SingleTypeDialog(chosen, title, code, owner, save, folder);
    if (status != kStatusOk) {
        return status;
    }
    status = open(chosen);
    if (status == kStatusOk && path != nullptr) {
        std::memcpy(path, chosen, std::strlen(chosen) + 1);
    }
    return status;
}

} // namespace

UiFileDialogHook UiSetFileDialogHook(UiFileDialogHook hook)
{
    UiFileDialogHook previous = g_fileDialogHook;
    g_fileDialogHook = hook;
    return previous;
}

StatusCode UiBuildFileFilter(char* buffer, int32_t code)
{
    if (buffer == nullptr) {
        return kStatusIllegalArgument;
    }
    std::string name, patterns;
    StatusCode status = FilterEntry(code, &name, &patterns);
    if (status != kStatusOk) {
        return status;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    std::memcpy(buffer + name.size() + 1, patterns.c_str(), patterns.size() + 1);
    return kStatusOk;
}

StatusCode UiBuildFileFilterList(int32_t count, const int32_t* codes, char* buffer, size_t size)
{
    if (count < 0 || (count > 0 && codes == nullptr) || buffer == nullptr) {
        return kStatusIllegalArgument;
    }
    std::string list;
    for (int32_t i = 0; i < count; ++i) {
        std::string name, patterns;
        if (FilterEntry(codes[i], &name, &patterns) == kStatusOk) {
            list += name;
            list += '\0';
            list += patterns;
            list += '\0';
        }
    }
    list += '\0';
    if (list.size() > size) {
        return kStatusIllegalArgument;
    }
    std::memcpy(buffer, list.data(), list.size());
    return kStatusOk;
}

namespace {

// UiFileDialog; without suffix the first type's extension is not added to a
// name without one.
StatusCode RunFileDialog(char* path, const char* title, int32_t count, const int32_t* codes, int32_t* outType,
                         UiWindow owner, bool save, char* folder, bool suffix)
{
    if (count < 0 || (count > 0 && codes == nullptr)) {
        return kStatusIllegalArgument;
    }
    UiFileDialogRequest request;
    request.title = title != nullptr ? title : "";
    request.save = save;
    request.owner = owner != nullptr ? owner : UiGetOwnerWindow();
    if (folder != nullptr && folder[0] != '\0') {
        request.folder = std::string(folder, strnlen(folder, kPathMaxLength));
        if (request.folder.back() != '/') {
            request.folder += '/';
        }
    }
    const int32_t kind = count > 0 ? codes[0] : -1;
    request.folder = StartFolder(request.folder, kind);
    if (path != nullptr) {
        std::string given(path, strnlen(path, kPathMaxLength));
        size_t slash = given.rfind('/');
        request.fileName = slash == std::string::npos ? given : given.substr(slash + 1);
    }
    const char* extension = nullptr;
    if (suffix && count > 0 && FileTypeGetMacCodes(codes[0], nullptr, nullptr, &extension) == kStatusOk &&
        extension != nullptr) {
        request.defaultSuffix = extension;
    }

    // The filters, and the type each one stands for: a type without entry
    // takes no place, so the chosen filter always names its own type.
    std::vector<int32_t> filterTypes;
    size_t listSize = 1;
    for (int32_t i = 0; i < count; ++i) {
        std::string name, patterns;
        if (FilterEntry(codes[i], &name, &patterns) == kStatusOk) {
            listSize += name.size() + patterns.size() + 2;
            request.filters.push_back(QtFilterText(name, patterns));
            filterTypes.push_back(codes[i]);
        }
    }
    if (listSize > kFileFilterListSize) {
        request.filters.clear();
        filterTypes.clear();
    }

    UiFileDialogAnswer answer;
    bool accepted;
    {
        CurrentFolderKeeper keeper;
        accepted = g_fileDialogHook != nullptr ? g_fileDialogHook(request, &answer) : UiQtFileDialog(request, &answer);
    }
    if (!accepted || answer.path.empty()) {
        return kStatusCancelled;
    }
    if (answer.path.size() > kPathMaxLength) {
        return kStatusBufferTooSmall;
    }
    if (path != nullptr) {
        std::memcpy(path, answer.path.c_str(), answer.path.size() + 1);
    }
    const std::string chosenFolder = FolderOf(answer.path);
    RememberFolderFor(kind, chosenFolder);
    if (folder != nullptr) std::memcpy(folder, chosenFolder.c_str(), chosenFolder.size() + 1);
    if (outType != nullptr) {
        bool inside = answer.filterIndex >= 0 && static_cast<size_t>(answer.filterIndex) < filterTypes.size();
        *outType = inside ? filterTypes[static_cast<size_t>(answer.filterIndex)] : -1;
    }
    return kStatusOk;
}

} // namespace

StatusCode UiFileDialog(char* path, const char* title, int32_t count, const int32_t* codes, int32_t* outType,
                        UiWindow owner, bool save, char* folder)
{
    return RunFileDialog(path, title, count, codes, outType, owner, save, folder, true);
}

StatusCode UiGetOpenFileName(char* path, int32_t code, UiWindow owner, const char* title, char* folder)
{
    return SingleTypeDialog(path, title, code, owner, false, folder);
}

StatusCode UiGetOpenFileNameWithTitle(char* path, const char* title, int32_t code, UiWindow owner, char* folder)
{
    return SingleTypeDialog(path, title, code, owner, false, folder);
}

StatusCode UiGetSaveFileName(char* path, const char* title, int32_t code, UiWindow owner, char* folder)
{
    return SingleTypeDialog(path, title, code, owner, true, folder);
}

StatusCode UiOpenFileForReading(FILE** outFile, char* path, int32_t code, UiWindow owner, char* folder)
{
    if (outFile == nullptr) {
        return kStatusIllegalArgument;
    }
    *outFile = nullptr;
    return DialogAndOpen(path, nullptr, code, owner, folder, false,
                         [&](const char* chosen) { return FileOpen(chosen, kFileModeRead, outFile); });
}

StatusCode UiCreateFileForWriting(AtomicFile* file, char* path, const char* title, int32_t code, UiWindow owner,
                                  char* folder)
{
    if (file == nullptr) {
        return kStatusIllegalArgument;
    }
    return DialogAndOpen(path, title, code, owner, folder, true,
                         [&](const char* chosen) { return file->Open(chosen); });
}

// ---- TSelectFileBase

namespace {

// A path buffer's worth of text.
std::string Bounded(const char* text)
{
    return text != nullptr ? std::string(text, strnlen(text, kPathMaxLength)) : std::string();
}

// Runs a dialog on a path and a folder kept as strings.
template <typename Dialog>
StatusCode OnBuffers(std::string* path, std::string* folder, Dialog dialog)
{
    char pathBuffer[kPathBufferSize];
    char folderBuffer[kPathBufferSize];
    std::memcpy(pathBuffer, path->c_str(), path->size() + 1);
    std::memcpy(folderBuffer, folder->c_str(), folder->size() + 1);
    StatusCode status = dialog(pathBuffer, folderBuffer);
    if (status == kStatusOk) {
        *path = pathBuffer;
        *folder = folderBuffer;
    }
    return status;
}

} // namespace

StatusCode TSelectFileBase::Commit(StatusCode status)
{
    if (status != kStatusOk) {
        workingPath_ = currentPath_;
        workingFolder_ = currentFolder_;
        return status;
    }
    savedPath_ = currentPath_;
    savedFolder_ = currentFolder_;
    currentPath_ = workingPath_;
    currentFolder_ = workingFolder_;
    if (prefs_ != nullptr && !prefsKey_.empty()) {
        SavePrefs();
    }
    return status;
}

StatusCode TSelectFileBase::Choose()
{
    UiWindow owner = owner_;
    const char* title = title_.c_str();
    return Commit(OnBuffers(&workingPath_, &workingFolder_, [owner, title](char* path, char* folder) {
        return UiGetOpenFileName(path, -1, owner, title, folder);
    }));
}

void TSelectFileBase::Revert()
{
    currentPath_ = workingPath_ = savedPath_;
    currentFolder_ = workingFolder_ = savedFolder_;
}

void TSelectFileBase::SetPath(const char* path) { currentPath_ = workingPath_ = Bounded(path); }

void TSelectFileBase::SetTitle(const char* title)
{
    title_ = title != nullptr ? std::string(title, strnlen(title, 255)) : std::string();
}

void TSelectFileBase::SetFolder(const char* folder)
{
    currentFolder_ = workingFolder_ = Bounded(folder != nullptr && folder[0] != '\0' ? folder : UiGetCurrentFolder());
}

void TSelectFileBase::SetPrefs(const char* key, PropertyList* list)
{
    prefsKey_ = key != nullptr ? std::string(key, strnlen(key, 255)) : std::string();
    prefs_ = list;
    if (key != nullptr && list != nullptr) {
        LoadPrefs();
    }
}

void TSelectFileBase::LoadPrefs()
{
    if (prefs_ == nullptr) {
        return;
    }
    currentPath_ = workingPath_ = Bounded(PListGetString(prefs_, (prefsKey_ + "File").c_str(), currentPath_.c_str()));
    currentFolder_ = workingFolder_ =
        Bounded(PListGetString(prefs_, (prefsKey_ + "Folder").c_str(), currentFolder_.c_str()));
}

void TSelectFileBase::SavePrefs()
{
    if (prefs_ == nullptr) {
        return;
    }
    PListSetString(prefs_, (prefsKey_ + "File").c_str(), currentPath_.c_str());
    PListSetString(prefs_, (prefsKey_ + "Folder").c_str(), currentFolder_.c_str());
}

void TSelectFileBase::Setup(const char* path, const char* title, UiWindow owner, const char* folder, const char* key,
                            PropertyList* list)
{
    SetPath(path);
    SetTitle(title);
    owner_ = owner;
    SetFolder(folder);
    SetPrefs(key, list);
}

void TSelectFileBase::CopyPath(char* buffer) const
{
    if (buffer != nullptr) {
        std::memcpy(buffer, currentPath_.c_str(), currentPath_.size() + 1);
    }
}

const char* TSelectFileBase::GetFileName() const
{
    size_t slash = currentPath_.rfind('/');
    return currentPath_.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

// ---- TSelectDstSrcFileDialog

void TSelectDstSrcFileDialog::Setup(const char* path, const char* title, int32_t filterIndex, int32_t type,
                                    UiWindow owner, const char* folder, const char* key, PropertyList* list)
{
    TSelectFileBase::Setup(path, title, owner, folder, key, list);
    fileType_ = type;
    filterIndex_ = filterIndex;
}

StatusCode TSelectDstSrcFileDialog::ChooseOpenFile(UiWindow owner)
{
    UiWindow chosenOwner = owner != nullptr ? owner : owner_;
    return Commit(OnBuffers(&workingPath_, &workingFolder_, [&](char* path, char* folder) {
        return UiGetOpenFileNameWithTitle(path, title_.c_str(), fileType_, chosenOwner, folder);
    }));
}

StatusCode TSelectDstSrcFileDialog::ChooseSaveFile(UiWindow owner)
{
    UiWindow chosenOwner = owner != nullptr ? owner : owner_;
    return Commit(OnBuffers(&workingPath_, &workingFolder_, [&](char* path, char* folder) {
        return UiGetSaveFileName(path, title_.c_str(), fileType_, chosenOwner, folder);
    }));
}

StatusCode TSelectDstSrcFileDialog::ChooseSaveFileAs(const char* name)
{
    if (name != nullptr) {
        workingPath_ = Bounded(name);
    }
    return ChooseSaveFile(owner_);
}

StatusCode TSelectDstSrcFileDialog::ChooseAndCreateFile(AtomicFile* file)
{
    return Commit(OnBuffers(&workingPath_, &workingFolder_, [&](char* path, char* folder) {
        return UiCreateFileForWriting(file, path, title_.c_str(), fileType_, owner_, folder);
    }));
}

// ---- TSelectSaveAsDialog

StatusCode TSelectSaveAsDialog::Commit(StatusCode status)
{
    StatusCode answer = TSelectFileBase::Commit(status);
    if (status != kStatusOk) {
        workingType_ = currentType_;
    } else {
        savedType_ = currentType_;
        currentType_ = workingType_;
    }
    return answer;
}

namespace {

// Whether the name ends in an extension that the type's filter lists (any
// case); a type that lists all files takes every extension.
bool NameHasExtensionOf(const std::string& name, int32_t type)
{
    std::string display, patterns;
    if (FilterEntry(type, &display, &patterns) != kStatusOk) return false;
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos) end = patterns.size();
        const std::string pattern = patterns.substr(start, end - start);
        if (pattern == "*.*") return true;
        if (pattern.size() > 1 && pattern[0] == '*' && name.size() > pattern.size() - 1 &&
            strcasecmp(name.c_str() + name.size() - (pattern.size() - 1), pattern.c_str() + 1) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

StatusCode TSelectSaveAsDialog::Choose() { return Run(NameRule::TypeExtension); }

StatusCode TSelectSaveAsDialog::ChooseKeepingExtension() { return Run(NameRule::OwnExtension); }

StatusCode TSelectSaveAsDialog::ChooseKeepingName() { return Run(NameRule::AsItIs); }

StatusCode TSelectSaveAsDialog::Run(NameRule rule)
{
    // The name loses its extension; the chosen type gives the new one. Kept
    // on request when it is one of the type the dialog opens with (the first),
    // or whatever it is when the name is that of a file to write over.
    size_t slash = workingPath_.rfind('/');
    size_t dot = workingPath_.rfind('.');
    const std::string name = slash == std::string::npos ? workingPath_ : workingPath_.substr(slash + 1);
    const bool kept = rule == NameRule::AsItIs ||
                      (rule == NameRule::OwnExtension && !types_.empty() && NameHasExtensionOf(name, types_[0]));
    if (!kept && dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        workingPath_.resize(dot);
    }
    int32_t chosenType = workingType_;
    // A name kept as it is names its file also without an extension: the
    // type's own is not added to it.
    const bool suffix = rule != NameRule::AsItIs;
    StatusCode status = OnBuffers(&workingPath_, &workingFolder_, [&](char* path, char* folder) {
        return RunFileDialog(path, title_.c_str(), static_cast<int32_t>(types_.size()), types_.data(), &chosenType,
                             owner_, true, folder, suffix);
    });
    if (status == kStatusOk) {
        workingType_ = chosenType;
    }
    return Commit(status);
}

void TSelectSaveAsDialog::Revert()
{
    TSelectFileBase::Revert();
    currentType_ = workingType_ = savedType_;
}

void TSelectSaveAsDialog::Setup(const char* path, const char* title, int32_t count, const int32_t* types,
                                int32_t defaultType, UiWindow owner, const char* folder, const char* key,
                                PropertyList* list)
{
    TSelectFileBase::Setup(path, title, owner, folder, key, list);
    SetTypeList(count, types, defaultType, false);
}

void TSelectSaveAsDialog::SetTypeList(int32_t count, const int32_t* types, int32_t defaultType, bool force)
{
    // Each type once: the dialog lists one entry per type.
    types_.clear();
    for (int32_t i = 0; types != nullptr && i < std::min(count, kSaveAsMaxTypes); ++i) {
        if (std::find(types_.begin(), types_.end(), types[i]) == types_.end()) types_.push_back(types[i]);
    }
    bool known = false;
    for (int32_t type : types_) {
        known = known || type == workingType_;
    }
    if (force || !known) {
        currentType_ = workingType_ = defaultType;
    }
}
