// Recent files: the list, its stored form, the File menu's submenu and the
// choice dialog.
#include "app/RecentFiles.h"

#include "foundation/Files/FileUtils.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/Files/PathTail.h"
#include "ui/Windows/MainObj.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

TOpenRecentMenu* g_recentMenu = nullptr;

constexpr int32_t kRecentMenuNumber = 247;
constexpr int32_t kRecentMenuCapacity = 10;
constexpr int16_t kItemOk = 1;
constexpr int16_t kItemCancel = 2;
constexpr int16_t kItemList = 3;

// True for a key written by Save: decimal digits only.
bool IsEntryKey(const char* key, long* value)
{
    if (key == nullptr || key[0] == '\0' || std::strlen(key) > 9) return false;
    for (const char* c = key; *c != '\0'; ++c)
        if (*c < '0' || *c > '9') return false;
    *value = std::strtol(key, nullptr, 10);
    return true;
}

} // namespace

TRecentFiles::TRecentFiles(int32_t capacity) : capacity_(std::max<int32_t>(capacity, 0)) {}

StatusCode TRecentFiles::Add(const char* path)
{
    if (path == nullptr) return kStatusIllegalArgument;
    if (std::strlen(path) > kPathBufferSize - 1) return kStatusBufferTooSmall;
    if (capacity_ == 0) return kStatusOk;
    const std::string entry = path;
    entries_.erase(std::remove(entries_.begin(), entries_.end(), entry), entries_.end());
    if (static_cast<int32_t>(entries_.size()) >= capacity_) entries_.erase(entries_.begin());
    entries_.push_back(entry);
    return kStatusOk;
}

StatusCode TRecentFiles::Load(const PropertyList* list)
{
    entries_.clear();
    if (list == nullptr) return kStatusOk;
    for (int32_t i = 0; i < capacity_; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%d", static_cast<int>(i));
        const char* path = PListGetString(list, key, nullptr);
        if (path == nullptr) break;
        if (std::strlen(path) > kPathBufferSize - 1 || !FileExists(path)) continue;
        if (std::find(entries_.begin(), entries_.end(), path) != entries_.end()) continue;
        entries_.emplace_back(path);
    }
    return kStatusOk;
}

StatusCode TRecentFiles::Save(PropertyList* list)
{
    if (list == nullptr) return kStatusIllegalArgument;
    for (int32_t i = 0; i < Count(); ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%d", static_cast<int>(i));
        const StatusCode status = PListSetString(list, key, entries_[static_cast<size_t>(i)].c_str());
        if (status != kStatusOk) return status;
    }
    for (int32_t index = list->count - 1; index >= 0; --index) {
        long value = 0;
        if (IsEntryKey(PListGetNameAt(list, index), &value) && value >= Count()) PListRemoveAt(list, index, true);
    }
    return kStatusOk;
}

int32_t TRecentFiles::Count() { return static_cast<int32_t>(entries_.size()); }

const char* TRecentFiles::Get(int32_t i)
{
    if (i < 0 || i >= Count()) return nullptr;
    return entries_[static_cast<size_t>(i)].c_str();
}

// ---- TOpenRecentMenu -------------------------------------------------------

TOpenRecentMenu::TOpenRecentMenu() : files_(kRecentMenuCapacity)
{
    SetMenuNumber(kRecentMenuNumber);
    SetMenuFlags(2);
}

StatusCode TOpenRecentMenu::Build()
{
    const StatusCode status = CreateHandle("Open Recent");
    if (status != kStatusOk) return status;
    return Fill();
}

StatusCode TOpenRecentMenu::Fill()
{
    if (record_ == nullptr) return kStatusOk;
    for (int32_t n = CountItems(); n >= 1; --n) DeleteItem(n);
    for (int32_t i = files_.Count() - 1; i >= 0; --i) {
        // A '&' of a file name is shown, not taken for the mnemonic mark.
        std::string name;
        for (const char* c = PathGetFileName(files_.Get(i)); *c != '\0'; ++c) {
            if (*c == '&') name += '&';
            name += *c;
        }
        const StatusCode status = AppendItem(name.c_str(), nullptr, nullptr);
        if (status != kStatusOk) break;
    }
    return kStatusOk;
}

bool TOpenRecentMenu::IsItemEnabled(int32_t) { return true; }

StatusCode TOpenRecentMenu::InvokeItem(TKelEvent*, int32_t item)
{
    const char* entry = files_.Get(files_.Count() - item);
    if (entry == nullptr) return kStatusOk;
    // Opening moves the entry, so the command gets a copy of the path.
    const std::string path = entry;
    return KelDispatchCommand(UiGetMainObject(), 201, reinterpret_cast<std::intptr_t>(path.c_str()));
}

StatusCode TOpenRecentMenu::AddFile(const char* path)
{
    const StatusCode status = files_.Add(path);
    Fill();
    return status;
}

StatusCode TOpenRecentMenu::Load(const PropertyList* list) { return files_.Load(list); }
StatusCode TOpenRecentMenu::Save(PropertyList* list) { return files_.Save(list); }

TOpenRecentMenu* AppGetRecentMenu() { return g_recentMenu; }
void AppSetRecentMenu(TOpenRecentMenu* menu) { g_recentMenu = menu; }

// ---- TRecentFilesDialog ----------------------------------------------------

TRecentFilesDialog::TRecentFilesDialog(TRecentFiles* files)
    : files_(files), selected_(files != nullptr ? files->Count() - 1 : -1)
{
    SetDialogNumber(kRecentFilesDialog);
}

StatusCode TRecentFilesDialog::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    SetItemFocus(kItemOk);
    const int32_t count = files_ != nullptr ? files_->Count() : 0;
    for (int32_t i = count - 1; i >= 0; --i) AddListItem(kItemList, PathGetFileName(files_->Get(i)), false);
    if (count > 0 && selected_ >= 0 && selected_ < count) SetItemValue(kItemList, count - selected_ - 1);
    return status;
}

StatusCode TRecentFilesDialog::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemList: {
        const int32_t row = GetItemValue(kItemList);
        const int32_t count = files_ != nullptr ? files_->Count() : 0;
        if (row >= 0 && row < count) selected_ = count - row - 1;
        if (event != nullptr && event->IsDoubleClick()) return ItemHit(event, kItemOk);
        return kStatusOk;
    }
    case kItemOk:
        result_ = kStatusOk;
        Close();
        return kStatusOk;
    case kItemCancel:
        Close();
        return kStatusCancelled;
    default:
        return TDialog::ItemHit(event, item);
    }
}
