// The settings store over property-list text files: locating an application's
// file from a key, reading it into an image, changing the image and writing it
// back atomically, and the registry typing of values (texts, 32-bit numbers,
// subkeys).
#include "foundation/Settings/SettingsStore.h"

#include "foundation/Files/AtomicFile.h"
#include "foundation/System/LogChannels.h"
#include "foundation/System/SysUtils.h"
#include "foundation/Text/StrUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kKeyPathSize = 512; // the key path with its NUL
constexpr const char* kStoreFileName = "Settings.txt";
constexpr const char* kMachineFolder = "Machine";
// A settings file that did not read completely is kept under its name and this.
constexpr const char* kDamagedSuffix = ".damaged";

StatusCode ErrnoStatus(int error)
{
    return static_cast<StatusCode>(-error);
}

// Where a key lives: the application's file and the subkey names inside it.
struct StoreLocation {
    std::string folder;
    std::string file;
    std::vector<std::string> subkeys;
};

std::vector<std::string> SplitKeyPath(const std::string& path)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('\\', start), path.size());
        if (end > start) names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

bool IsFolderName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The home folder of the effective user as the user database knows it.
std::string OwnHome()
{
    const passwd* user = getpwuid(geteuid());
    return user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/' ? std::string(user->pw_dir)
                                                                                : std::string();
}

// True when the folder, or the nearest of its parents that exists, belongs to
// the effective user.
bool OwnedByEffectiveUser(std::string folder)
{
    for (;;) {
        struct stat info {};
        if (stat(folder.c_str(), &info) == 0) return info.st_uid == geteuid();
        const size_t slash = folder.rfind('/');
        if (slash == std::string::npos || slash == 0) return false;
        folder.resize(slash);
    }
}

// $XDG_CONFIG_HOME when it is an absolute path, else .config in the home
// folder ($HOME when it is an absolute path, else the user database's);
// empty when there is no home folder. A configuration home that belongs to
// another user (root whose HOME still names the user who called sudo) is
// never written into: the effective user's own home stands in for it.
std::string ConfigHome()
{
    const std::string config = SysGetUserFolder("XDG_CONFIG_HOME", ".config");
    if (!config.empty() && OwnedByEffectiveUser(config)) return config;
    const std::string own = OwnHome();
    return own.empty() ? std::string() : own + "/.config";
}

StatusCode Locate(const RegKey& parent, const char* name, StoreLocation* location)
{
    std::string path = parent.path;
    if (name != nullptr) path += (path.empty() ? "" : "\\") + std::string(name);
    const std::vector<std::string> names = SplitKeyPath(path);
    if ((parent.root != kRegCurrentUser && parent.root != kRegLocalMachine) || names.size() < 3 ||
        StrCompareNoCase(names[0].c_str(), "Software") != 0 || StrCompareNoCase(names[1].c_str(), "Kelo") != 0 ||
        !IsFolderName(names[2]))
        return kStatusIllegalArgument;
    const std::string home = ConfigHome();
    if (home.empty()) return kStatusPrefsCannotOpen;
    location->folder = home + "/Kelo/" + names[2];
    if (parent.root == kRegLocalMachine) location->folder += std::string("/") + kMachineFolder;
    location->file = location->folder + "/" + kStoreFileName;
    location->subkeys.assign(names.begin() + 3, names.end());
    return kStatusOk;
}

// Creates the folder and its missing parents (owner-only, as for any new
// configuration folder).
StatusCode EnsureFolder(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return ErrnoStatus(errno);
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) return ErrnoStatus(errno);
    return S_ISDIR(info.st_mode) ? StatusCode{kStatusOk} : ErrnoStatus(ENOTDIR);
}

// The folder of a file about to be saved: one that cannot be made refuses the
// file, and the failure is noted with the file as a refused save is, so that
// the user is told which file could not be written and why.
StatusCode EnsureFolderToSave(const std::string& folder, const std::string& file)
{
    const StatusCode status = EnsureFolder(folder);
    if (status < 0) AtomicNoteSaveFailure(file.c_str(), -status);
    return status;
}

// Stores a nested list that the image owns under the key, freeing the
// nested list it replaces; the new list is freed when it cannot be stored.
StatusCode ReplaceSubkey(PropertyList* list, const char* key, PropertyList* subkey)
{
    PropertyList* old = PListGetList(list, key);
    const StatusCode status = PListSet(list, key, kPListList, reinterpret_cast<PListValue>(subkey));
    if (status != kStatusOk) {
        PListFree(subkey, true);
        return status;
    }
    if (old != subkey) PListFree(old, true);
    return kStatusOk;
}

// The whole bytes of a file; minus errno when it cannot be read (-ENOENT when
// it is missing).
StatusCode ReadWholeFile(const std::string& file, std::string* bytes)
{
    const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return ErrnoStatus(errno);
    struct stat info {};
    StatusCode status = fstat(descriptor, &info) != 0 ? ErrnoStatus(errno)
                        : S_ISDIR(info.st_mode)       ? ErrnoStatus(EISDIR)
                        : !S_ISREG(info.st_mode)      ? StatusCode{kStatusFileFormat}
                                                      : StatusCode{kStatusOk};
    char buffer[65536];
    while (status == kStatusOk) {
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) status = ErrnoStatus(errno);
        if (got <= 0) break;
        bytes->append(buffer, static_cast<size_t>(got));
    }
    close(descriptor);
    return status;
}

// The whole tree of one application's file in memory.
class StoreImage {
public:
    StoreImage() : root_(PListCreate()) {}
    ~StoreImage() { PListFree(root_, true); }
    StoreImage(const StoreImage&) = delete;
    StoreImage& operator=(const StoreImage&) = delete;

    PropertyList* Root() const { return root_; }

    // Reads the file; a missing file is an empty tree. A damaged item is
    // passed over and the rest read (20214 afterwards); any other failure is
    // returned with what could be read.
    StatusCode Load(const std::string& file, bool* exists)
    {
        if (root_ == nullptr) return kStatusOutOfMemory;
        bytes_.clear();
        damaged_ = false;
        StatusCode status = ReadWholeFile(file, &bytes_);
        *exists = status != ErrnoStatus(ENOENT);
        if (!*exists) return kStatusOk;
        if (status != kStatusOk) return status;
        if (bytes_.size() > UINT32_MAX) return kStatusFileLengthFailed;
        PListMemoryRange range{bytes_.data(), static_cast<uint32_t>(bytes_.size()), 0};
        status = PListReadSkippingDamage(root_, PListMemoryReader, &range);
        damaged_ = status == kStatusFileParse;
        return status;
    }

    // Puts a new tree in place of the whole image.
    void Replace(PropertyList* root)
    {
        PListFree(root_, true);
        root_ = root;
    }

    // Writes the tree. A file that did not read completely is kept beside the
    // new one first, so that what could not be read is not lost with it.
    StatusCode Save(const StoreLocation& location) const
    {
        StatusCode status = EnsureFolderToSave(location.folder, location.file);
        if (status != kStatusOk) return status;
        if (damaged_) {
            const std::string kept = location.file + kDamagedSuffix;
            status = AtomicSaveBytes(kept.c_str(), bytes_.data(), bytes_.size());
            if (status != kStatusOk) return status;
            LogPrintf(0, "The settings file %s is damaged; what could be read is saved, the original is kept as %s",
                      location.file.c_str(), kept.c_str());
        }
        return PListWriteToFile(root_, location.file.c_str());
    }

    // The key at the first count subkeys; null when one of them is missing.
    PropertyList* Find(const std::vector<std::string>& subkeys, size_t count) const
    {
        PropertyList* key = root_;
        for (size_t i = 0; i < count && key != nullptr; ++i) key = PListGetList(key, subkeys[i].c_str());
        return key;
    }

    // The same, creating missing keys on the way; null without memory.
    PropertyList* FindOrAdd(const std::vector<std::string>& subkeys, size_t count)
    {
        PropertyList* key = root_;
        for (size_t i = 0; i < count && key != nullptr; ++i) key = PListGetOrAddList(key, subkeys[i].c_str());
        return key;
    }

private:
    PropertyList* root_;
    std::string bytes_;    // the file as it was read
    bool damaged_ = false; // an item of it was passed over
};

// The list in the store's typing, as a new list; null with the status set
// when an item cannot be stored.
PropertyList* TypedCopy(const PropertyList* list, StatusCode* status)
{
    PropertyList* typed = PListCreate();
    *status = typed == nullptr ? StatusCode{kStatusOutOfMemory} : PListForEach(list, RegWriteItem, typed);
    if (*status != kStatusOk) {
        PListFree(typed, true);
        return nullptr;
    }
    return typed;
}

// Copies a key of the image into a list: values first, then the subkeys.
StatusCode LoadKey(const PropertyList* key, PropertyList* list)
{
    StatusCode status = kStatusOk;
    for (int32_t i = 0; i < key->count && status == kStatusOk; ++i) {
        const PListItem& item = key->items[i];
        if (item.kind == kPListString)
            status = PListSetString(list, item.key, reinterpret_cast<const char*>(item.value));
        else if (item.kind == kPListBool || item.kind == kPListInt)
            status = PListSetInt(list, item.key, static_cast<int32_t>(item.value));
    }
    for (int32_t i = 0; i < key->count && status == kStatusOk; ++i) {
        const PListItem& item = key->items[i];
        if (item.kind != kPListList) continue;
        PropertyList* nested = PListCreate();
        if (nested == nullptr) return kStatusOutOfMemory;
        status = PListSet(list, item.key, kPListList, reinterpret_cast<PListValue>(nested));
        if (status != kStatusOk) {
            PListFree(nested, true);
            return status;
        }
        status = LoadKey(reinterpret_cast<const PropertyList*>(item.value), nested);
    }
    return status;
}

void DeleteSubkeys(PropertyList* key)
{
    for (int32_t i = key->count - 1; i >= 0; --i)
        if (key->items[i].kind == kPListList) PListRemoveAt(key, i, true);
}

StatusCode PrefsKey(int32_t root, const char* application, const char* section, RegKey* key,
                    StoreLocation* location)
{
    if (application == nullptr) return kStatusIllegalArgument;
    key->root = root;
    key->path = std::string("Software\\Kelo\\") + application;
    if (section != nullptr) key->path += std::string("\\") + section;
    if (key->path.size() >= kKeyPathSize) return kStatusIllegalArgument;
    return Locate(*key, nullptr, location);
}

StatusCode PrefsLoad(int32_t root, PropertyList* list, const char* application, const char* section)
{
    RegKey key;
    StoreLocation location;
    StatusCode status = PrefsKey(root, application, section, &key, &location);
    if (status == kStatusOk) status = EnsureFolder(location.folder);
    if (status != kStatusOk) return status;
    // A key that is not there yet is no failure; one that cannot be read is.
    status = RegLoadPList(list, key, nullptr);
    return status == ErrnoStatus(ENOENT) ? StatusCode{kStatusOk} : status;
}

StatusCode PrefsSave(int32_t root, const PropertyList* list, const char* application, const char* section)
{
    RegKey key;
    StoreLocation location;
    StatusCode status = PrefsKey(root, application, section, &key, &location);
    if (status == kStatusOk) status = EnsureFolderToSave(location.folder, location.file);
    return status != kStatusOk ? status : RegSavePList(list, key, nullptr);
}

} // namespace

StatusCode RegWriteItem(void* key, const char* itemKey, int32_t kind, PListValue value)
{
    auto* image = static_cast<PropertyList*>(key);
    if (image == nullptr) return kStatusOk;
    switch (kind) {
    case kPListString: {
        const char* text = reinterpret_cast<const char*>(value);
        return PListSetString(image, itemKey, text != nullptr ? text : "");
    }
    case kPListBool:
    case kPListInt:
        return PListSetInt(image, itemKey, static_cast<int32_t>(value));
    case kPListList: {
        PropertyList* subkey = PListGetOrAddList(image, itemKey);
        if (subkey == nullptr) return kStatusOutOfMemory;
        return PListForEach(reinterpret_cast<const PropertyList*>(value), RegWriteItem, subkey);
    }
    case kPListPointer:
        return kStatusOk;
    default:
        return kStatusGeneralError;
    }
}

StatusCode RegSavePList(const PropertyList* list, const RegKey& parent, const char* name)
{
    StoreLocation location;
    StatusCode status = Locate(parent, name, &location);
    if (status != kStatusOk) return status;
    PropertyList* typed = TypedCopy(list, &status);
    if (typed == nullptr) return status;
    StoreImage image;
    bool exists = false;
    status = image.Load(location.file, &exists);
    if (location.subkeys.empty()) {
        // The whole application key is replaced: what the file held is not
        // needed, but a damaged file is kept aside by the save.
        image.Replace(typed);
        return image.Save(location);
    }
    if (status != kStatusOk && status != kStatusFileParse) {
        // The file whose other keys cannot be read cannot be written either.
        if (status < 0) AtomicNoteSaveFailure(location.file.c_str(), -status);
        PListFree(typed, true);
        return status;
    }
    PropertyList* key = image.FindOrAdd(location.subkeys, location.subkeys.size() - 1);
    if (key == nullptr) {
        PListFree(typed, true);
        return kStatusOutOfMemory;
    }
    status = ReplaceSubkey(key, location.subkeys.back().c_str(), typed);
    return status != kStatusOk ? status : image.Save(location);
}

StatusCode RegLoadPList(PropertyList* list, const RegKey& parent, const char* name)
{
    if (list == nullptr) return kStatusIllegalArgument;
    StoreLocation location;
    StatusCode status = Locate(parent, name, &location);
    if (status != kStatusOk) return status;
    StoreImage image;
    bool exists = false;
    const StatusCode readStatus = image.Load(location.file, &exists);
    if (!exists) return readStatus != kStatusOk ? readStatus : ErrnoStatus(ENOENT);
    const PropertyList* key = image.Find(location.subkeys, location.subkeys.size());
    if (key == nullptr) return readStatus != kStatusOk ? readStatus : ErrnoStatus(ENOENT);
    status = LoadKey(key, list);
    return status != kStatusOk ? status : readStatus;
}

StatusCode RegDeleteTree(const RegKey& parent, const char* name)
{
    StoreLocation location;
    StatusCode status = Locate(parent, name, &location);
    if (status != kStatusOk) return status;
    if (location.subkeys.empty() && name != nullptr) {
        // The application key itself: its file goes.
        return unlink(location.file.c_str()) == 0 ? StatusCode{kStatusOk} : ErrnoStatus(errno);
    }
    StoreImage image;
    bool exists = false;
    status = image.Load(location.file, &exists);
    if (status != kStatusOk && status != kStatusFileParse) return status;
    if (!exists) return ErrnoStatus(ENOENT);
    if (name == nullptr) {
        PropertyList* key = image.Find(location.subkeys, location.subkeys.size());
        if (key == nullptr) return ErrnoStatus(ENOENT);
        DeleteSubkeys(key);
    } else {
        PropertyList* key = image.Find(location.subkeys, location.subkeys.size() - 1);
        const int32_t index = PListFindKey(key, location.subkeys.back().c_str());
        if (index < 0 || PListGetKindAt(key, index) != kPListList) return ErrnoStatus(ENOENT);
        PListRemoveAt(key, index, true);
    }
    return image.Save(location);
}

StatusCode PrefsLoadUser(PropertyList* list, const char* application, const char* section)
{
    return PrefsLoad(kRegCurrentUser, list, application, section);
}

StatusCode PrefsLoadMachine(PropertyList* list, const char* application, const char* section)
{
    return PrefsLoad(kRegLocalMachine, list, application, section);
}

StatusCode PrefsSaveUser(const PropertyList* list, const char* application, const char* section)
{
    return PrefsSave(kRegCurrentUser, list, application, section);
}

StatusCode PrefsSaveMachine(const PropertyList* list, const char* application, const char* section)
{
    return PrefsSave(kRegLocalMachine, list, application, section);
}
