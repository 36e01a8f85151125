// The settings store over property-list text files: locating an application's
// file from a key, reading it into an image, changing the image and writing it
// back atomically, and the registry typing of values (texts, 32-bit numbers,
// subkeys).
#include "foundation/SettingsStore.h"

#include "foundation/Memory.h"
#include "foundation/StrUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Each public call stands alone: it turns a root and a backslash path into a file and a list of
// subkey names, and nothing is kept in memory for the next call. Locate does that translation,
// StoreImage holds the file's tree while it is searched or changed, and Save writes the whole tree
// back. The Reg functions work on arbitrary keys, while the Prefs functions build a key from an
// application and a section, make the folder and hand over to them. New content passes through
// RegWriteItem first, so an item that cannot be stored is found before the file is touched.
constexpr size_t kKeyPathSize = 512; // the key path with its NUL
constexpr const char* kStoreFileName = "Settings.txt";
constexpr const char* kMachineFolder = "Machine";

StatusCode ErrnoStatus(int error)
{
    // System errors become negative, so ENOENT (2) is returned as -2, and callers can tell a
    // missing key by comparing with ErrnoStatus(ENOENT).
    return static_cast<StatusCode>(-error);
}

// Where a key lives: the application's file and the subkey names inside it.
struct StoreLocation {
    std::string folder;
    std::string file;
    // Empty when the key is the application itself, which is the root of the file's tree.
    std::vector<std::string> subkeys;
};

// Empty names are dropped, so leading, doubled and trailing backslashes make no difference.
std::vector<std::string> SplitKeyPath(const std::string& path)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= path.size()) {
        // After the last backslash find gives npos, which min cuts to the path's size. For "A\B"
        // the rounds take 0..1 and 2..3, then start becomes 4, past the size of 3, and the loop
        // ends.
        const size_t end = std::min(path.find('\\', start), path.size());
        if (end > start) names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// The application's name becomes a real folder, so it must be a single path component. Subkey
// names need no such test because they are only keys inside the file.
bool IsFolderName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config; empty when
// there is no home folder.
std::string ConfigHome()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        // The user database is asked only when HOME is unset or empty. Its record is in storage a
        // later call may overwrite, so the path is copied into a string before returning.
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    return home != nullptr && home[0] != '\0' ? std::string(home) + "/.config" : std::string();
}

// Only computes names and touches no file. With the machine root, "Software\Kelo\App\Window" gives
// the folder <home>/Kelo/App/Machine, its Settings.txt and the one subkey "Window". The first two
// names match in any case, while the application's name is used as written.
StatusCode Locate(const RegKey& parent, const char* name, StoreLocation* location)
{
    std::string path = parent.path;
    // Joining before splitting lets name hold several levels. An empty name adds just a backslash,
    // which the split drops, so it means the parent itself.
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
    // The search starts at 1 to step over the root slash. For "/a/b" it makes "/a" first, then
    // finds no further slash, and substr with npos yields the whole path for the last round.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        // EEXIST is also the answer when a plain file has that name, which is why the finished
        // path is checked to be a folder below.
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return ErrnoStatus(errno);
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) return ErrnoStatus(errno);
    return S_ISDIR(info.st_mode) ? StatusCode{kStatusOk} : ErrnoStatus(ENOTDIR);
}

// Takes an item out of a list, freeing what it owns.
void RemoveItemAt(PropertyList* list, int32_t index)
{
    // This refers to the slot itself, so what it owns must be freed before the later items are
    // moved over it. The index must be valid, as nothing here checks it.
    PListItem& item = list->items[index];
    MemDispose(item.key);
    if (item.kind == kPListString || item.kind == kPListBlock) MemDispose(reinterpret_cast<void*>(item.value));
    if (item.kind == kPListList) PListFree(reinterpret_cast<PropertyList*>(item.value), true);
    // With 5 items and index 1, three items follow: slots 2 to 4 move to 1 to 3 and the count
    // becomes 4.
    const int32_t after = list->count - index - 1;
    if (after > 0) MemMoveBlock(&list->items[index + 1], &list->items[index], sizeof(PListItem) * static_cast<size_t>(after));
    --list->count;
}

// Stores a nested list that the image owns under the key, freeing the
// nested list it replaces; the new list is freed when it cannot be stored.
StatusCode ReplaceSubkey(PropertyList* list, const char* key, PropertyList* subkey)
{
    // Fetched before the set, since afterwards the key leads to the new list and the old one could
    // no longer be found.
    PropertyList* old = PListGetList(list, key);
    const StatusCode status = PListSet(list, key, kPListList, reinterpret_cast<PListValue>(subkey));
    if (status != kStatusOk) {
        // The new list is taken over on failure as well as success, so the caller must not free it
        // after this call.
        PListFree(subkey, true);
        return status;
    }
    if (old != subkey) PListFree(old, true);
    return kStatusOk;
}

// The whole tree of one application's file in memory.
class StoreImage {
public:
    StoreImage() : root_(PListCreate()) {}
    ~StoreImage() { PListFree(root_, true); }
    StoreImage(const StoreImage&) = delete;
    StoreImage& operator=(const StoreImage&) = delete;

    PropertyList* Root() const { return root_; }

    // Reads the file; a missing file is an empty tree. The status of reading
    // (the items read before a failure stay).
    StatusCode Load(const std::string& file, bool* exists)
    {
        // Returns before exists is written, so callers set it to false beforehand.
        if (root_ == nullptr) return kStatusOutOfMemory;
        struct stat info {};
        *exists = stat(file.c_str(), &info) == 0;
        // exists is false both for a missing file and for one that stat cannot reach; only the
        // status tells them apart.
        if (!*exists) return errno == ENOENT ? StatusCode{kStatusOk} : ErrnoStatus(errno);
        return PListReadFromFile(root_, file.c_str());
    }

    // Puts a new tree in place of the whole image.
    void Replace(PropertyList* root)
    {
        // The image owns the new tree from here on, and pointers into the old one are no longer
        // valid.
        PListFree(root_, true);
        root_ = root;
    }

    StatusCode Save(const StoreLocation& location) const
    {
        // The Reg functions can be called without a Prefs call before them, so the folder may not
        // be there yet.
        const StatusCode status = EnsureFolder(location.folder);
        return status != kStatusOk ? status : PListWriteToFile(root_, location.file.c_str());
    }

    // The key at the first count subkeys; null when one of them is missing.
    PropertyList* Find(const std::vector<std::string>& subkeys, size_t count) const
    {
        // A count of 0 gives the root. Callers that need the parent of the last subkey pass the
        // size less one.
        PropertyList* key = root_;
        for (size_t i = 0; i < count && key != nullptr; ++i) key = PListGetList(key, subkeys[i].c_str());
        return key;
    }

    // The same, creating missing keys on the way; null without memory.
    PropertyList* FindOrAdd(const std::vector<std::string>& subkeys, size_t count)
    {
        // Keys are added to the tree in memory alone; the file changes when the image is saved.
        PropertyList* key = root_;
        for (size_t i = 0; i < count && key != nullptr; ++i) key = PListGetOrAddList(key, subkeys[i].c_str());
        return key;
    }

private:
    PropertyList* root_;
};

// The list in the store's typing, as a new list; null with the status set
// when an item cannot be stored.
PropertyList* TypedCopy(const PropertyList* list, StatusCode* status)
{
    // Converting into a separate list means a failure halfway discards just this copy, and neither
    // the caller's list nor the stored tree is changed.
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
    // Adds to the caller's list without emptying it first. Booleans arrive as integers, and kinds
    // other than strings, numbers and lists are passed over.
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
        // The nested list is attached before it is filled, so if the recursion fails it already
        // belongs to the caller's list, along with what was read so far.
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
    // Goes backwards because a removal moves the later items down. Going forwards, removing item 0
    // would put item 1 in its place and the next step would miss it.
    for (int32_t i = key->count - 1; i >= 0; --i)
        if (key->items[i].kind == kPListList) RemoveItemAt(key, i);
}

StatusCode PrefsKey(int32_t root, const char* application, const char* section, RegKey* key,
                    StoreLocation* location)
{
    if (application == nullptr) return kStatusIllegalArgument;
    key->root = root;
    key->path = std::string("Software\\Kelo\\") + application;
    if (section != nullptr) key->path += std::string("\\") + section;
    // The limit counts the NUL, so 511 characters pass and 512 do not. "Software\Kelo\" takes 14
    // of them; a three-letter application and the next backslash bring that to 18, leaving 493 for
    // the section.
    if (key->path.size() >= kKeyPathSize) return kStatusIllegalArgument;
    return Locate(*key, nullptr, location);
}

StatusCode PrefsLoad(int32_t root, PropertyList* list, const char* application, const char* section)
{
    RegKey key;
    StoreLocation location;
    StatusCode status = PrefsKey(root, application, section, &key, &location);
    // Reading makes the folder too, so a folder that cannot be made fails the load before any key
    // is looked up.
    if (status == kStatusOk) status = EnsureFolder(location.folder);
    if (status != kStatusOk) return status;
    RegLoadPList(list, key, nullptr);
    return kStatusOk;
}

StatusCode PrefsSave(int32_t root, const PropertyList* list, const char* application, const char* section)
{
    RegKey key;
    StoreLocation location;
    StatusCode status = PrefsKey(root, application, section, &key, &location);
    // Saving the image checks the folder again, which does no harm as existing folders are
    // accepted.
    if (status == kStatusOk) status = EnsureFolder(location.folder);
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
    // The same callback runs over the nested list with the subkey as its target, so any depth is
    // converted by recursion.
    case kPListList: {
        PropertyList* subkey = PListGetOrAddList(image, itemKey);
        if (subkey == nullptr) return kStatusOutOfMemory;
        return PListForEach(reinterpret_cast<const PropertyList*>(value), RegWriteItem, subkey);
    }
    case kPListPointer:
        // An address has no meaning outside the running process, so the item is left out and the
        // rest of the list is still stored.
        return kStatusOk;
    default:
        // Kinds without a form in the store, kPListBlock among them, end up here and make
        // TypedCopy give up the whole list.
        return kStatusGeneralError;
    }
}

StatusCode RegSavePList(const PropertyList* list, const RegKey& parent, const char* name)
{
    StoreLocation location;
    StatusCode status = Locate(parent, name, &location);
    if (status != kStatusOk) return status;
    // From here typed must be freed on each early return until the image takes it over, in Replace
    // or ReplaceSubkey.
    PropertyList* typed = TypedCopy(list, &status);
    if (typed == nullptr) return status;
    StoreImage image;
    if (location.subkeys.empty()) {
        // The whole application key is replaced: what the file held is not needed.
        image.Replace(typed);
        return image.Save(location);
    }
    bool exists = false;
    status = image.Load(location.file, &exists);
    // Saving a partly read tree would drop the application's other keys. A missing file is no
    // failure here: it loads as an empty tree, so a first save goes through.
    if (status != kStatusOk) {
        PListFree(typed, true);
        return status;
    }
    // Stops one level short: for the subkeys "Window" and "Main" it finds or adds "Window", and
    // "Main" is then replaced in it.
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
    // After an incomplete read the key may be in the part that was not reached, so the read
    // failure is reported rather than a missing key.
    if (key == nullptr) return readStatus != kStatusOk ? readStatus : ErrnoStatus(ENOENT);
    status = LoadKey(key, list);
    // A failed read can still have filled the list with the items that came before it, so a status
    // other than 0 does not mean an empty list.
    return status != kStatusOk ? status : readStatus;
}

StatusCode RegDeleteTree(const RegKey& parent, const char* name)
{
    StoreLocation location;
    StatusCode status = Locate(parent, name, &location);
    if (status != kStatusOk) return status;
    // With a null name the application key stays: the code goes on to remove its subkeys and keep
    // its values.
    if (location.subkeys.empty() && name != nullptr) {
        // The application key itself: its file goes.
        return unlink(location.file.c_str()) == 0 ? StatusCode{kStatusOk} : ErrnoStatus(errno);
    }
    StoreImage image;
    bool exists = false;
    status = image.Load(location.file, &exists);
    // As when saving, a tree that was not read completely is not written back.
    if (status != kStatusOk) return status;
    if (!exists) return ErrnoStatus(ENOENT);
    if (name == nullptr) {
        PropertyList* key = image.Find(location.subkeys, location.subkeys.size());
        if (key == nullptr) return ErrnoStatus(ENOENT);
        DeleteSubkeys(key);
    } else {
        // There is at least one subkey here, since a given name without subkeys has returned
        // above, so the size less one cannot wrap around.
        PropertyList* key = image.Find(location.subkeys, location.subkeys.size() - 1);
        const int32_t index = PListFindKey(key, location.subkeys.back().c_str());
        // A plain value of that name is not a subkey; it is left in place and the key is reported
        // as missing.
        if (index < 0 || PListGetKindAt(key, index) != kPListList) return ErrnoStatus(ENOENT);
        RemoveItemAt(key, index);
    }
    return image.Save(location);
}

StatusCode PrefsLoadUser(PropertyList* list, const char* application, const char* section)
{
    return PrefsLoad(kRegCurrentUser, list, application, section);
}

// Machine settings are in the Machine folder under the same configuration home as the user's, not
// in a system-wide place.
StatusCode PrefsLoadMachine(PropertyList* list, const char* application, const char* section)
{
    return PrefsLoad(kRegLocalMachine, list, application, section);
}

// A section replaces just its own subkey. A null section replaces the application's whole tree,
// including sections saved earlier.
StatusCode PrefsSaveUser(const PropertyList* list, const char* application, const char* section)
{
    return PrefsSave(kRegCurrentUser, list, application, section);
}

StatusCode PrefsSaveMachine(const PropertyList* list, const char* application, const char* section)
{
    return PrefsSave(kRegLocalMachine, list, application, section);
}
