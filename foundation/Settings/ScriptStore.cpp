#include "foundation/Settings/ScriptStore.h"

#include "foundation/Files/AtomicFile.h"
#include "foundation/Files/DirScan.h"
#include "foundation/Files/FileUtils.h"
#include "foundation/System/Memory.h"
#include "foundation/Files/PathTail.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Every entry of a folder by name and path; a missing folder lists nothing.
StatusCode ListFolder(const std::string& folder, std::vector<std::pair<std::string, std::string>>* out)
{
    if (folder.empty() || !FileExists(folder.c_str())) return kStatusOk;
    DirScan* scan = nullptr;
    const StatusCode opened = DirOpen(folder.c_str(), &scan);
    if (opened != kStatusOk) return opened;
    char path[kPathBufferSize];
    StatusCode status;
    while ((status = DirNext(scan, path)) != kStatusDirEnd) {
        if (status != kStatusOk) continue;  // a path too long to keep is skipped
        // Scripts are regular files; a leading '.' marks hidden files and
        // the temporary files of a save that was cut short.
        const char* name = PathGetFileName(path);
        std::error_code error;
        static_assert(kAtomicTemporaryPrefix[0] == '.');
        if (name[0] == '.' || !std::filesystem::is_regular_file(path, error)) continue;
        out->emplace_back(name, path);
    }
    DirClose(scan);
    return kStatusOk;
}

} // namespace

StatusCode TScriptStore::SetFolder(const char* userFolder, const char* shippedFolder)
{
    items_.clear();
    shippedFolder_ = shippedFolder != nullptr ? shippedFolder : "";
    userFolder_.clear();
    // A relative folder would be taken in the current folder, the program's.
    if (userFolder == nullptr || userFolder[0] != '/') return kStatusIllegalArgument;
    userFolder_ = userFolder;
    return kStatusOk;
}

StatusCode TScriptStore::Scan()
{
    items_.clear();
    std::vector<std::pair<std::string, std::string>> user;
    std::vector<std::pair<std::string, std::string>> shipped;
    StatusCode status = ListFolder(userFolder_, &user);
    if (status == kStatusOk) status = ListFolder(shippedFolder_, &shipped);
    for (auto& [name, path] : user) items_.push_back(Item{name, path, true, std::nullopt});
    for (auto& [name, path] : shipped) {
        if (FindByName(name.c_str()) < 0) items_.push_back(Item{name, path, false, std::nullopt});
    }
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
    return status;
}

const char* TScriptStore::GetName(int32_t index) const
{
    if (index < 0 || index >= GetCount()) return nullptr;
    return items_[static_cast<size_t>(index)].name.c_str();
}

const char* TScriptStore::GetPath(int32_t index) const
{
    if (index < 0 || index >= GetCount()) return nullptr;
    return items_[static_cast<size_t>(index)].path.c_str();
}

bool TScriptStore::IsUnsaved(int32_t index) const
{
    return index >= 0 && index < GetCount() && items_[static_cast<size_t>(index)].unsaved;
}

int32_t TScriptStore::FindByName(const char* name) const
{
    if (name == nullptr) return -1;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].name == name) return static_cast<int32_t>(i);
    }
    return -1;
}

const char* TScriptStore::GetText(int32_t index)
{
    if (index < 0 || index >= GetCount()) return nullptr;
    Item& item = items_[static_cast<size_t>(index)];
    if (!item.text) {
        if (item.inUser && (item.path.empty() || !FileExists(item.path.c_str()))) {
            item.text = std::string();  // added, not yet written
        } else {
            MemHandle block = nullptr;
            uint32_t length = 0;
            if (FileLoad(item.path.c_str(), &block, &length) != kStatusOk) return nullptr;
            item.text = std::string(static_cast<const char*>(MemLock(block)), length);
            MemDispose(block);
        }
    }
    return item.text->c_str();
}

StatusCode TScriptStore::SetText(int32_t index, const char* text)
{
    if (index < 0 || index >= GetCount() || text == nullptr) return kStatusIllegalArgument;
    Item& item = items_[static_cast<size_t>(index)];
    // Only a text whose write succeeded counts as saved: after a failure the
    // same text is written again.
    if (item.text && !item.unsaved && *item.text == text) return kStatusOk;
    item.text = std::string(text);
    item.unsaved = true;
    if (userFolder_.empty()) return kStatusFileCannotCreate;
    const std::string target = userFolder_ + "/" + item.name;
    std::error_code error;
    std::filesystem::create_directories(userFolder_, error);
    if (error) {
        // The folder refuses the file: noted with the file, so that the user
        // is told which text could not be written and why.
        AtomicNoteSaveFailure(target.c_str(), error.value());
        return kStatusFileCannotCreate;
    }
    const StatusCode status = AtomicSaveBytes(target.c_str(), item.text->data(), item.text->size());
    if (status == kStatusOk) {
        item.path = target;
        item.inUser = true;
        item.unsaved = false;
    }
    return status;
}

StatusCode TScriptStore::AddScript(const char* name)
{
    if (name == nullptr || name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
        std::strchr(name, '/') != nullptr)
        return kStatusIllegalArgument;
    if (FindByName(name) >= 0) return kStatusOk;
    items_.push_back(Item{name, userFolder_.empty() ? std::string() : userFolder_ + "/" + name, true, std::string()});
    return kStatusOk;
}
