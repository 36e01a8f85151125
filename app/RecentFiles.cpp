// The File menu's recent-files submenu.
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

// Keeps the Open Recent submenu in step with a list of recent paths. The list runs from oldest to
// newest and Fill appends it backwards, so item numbers and list indexes run in opposite
// directions and InvokeItem converts between them. AddFile refills the menu itself; Load changes
// the list alone, so Build or Fill has to follow it.
TOpenRecentMenu* g_recentMenu = nullptr;

constexpr int32_t kRecentMenuNumber = 247;
constexpr int32_t kRecentMenuCapacity = 10;
} // namespace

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
    // Files may be added before the menu exists; Build fills in the items later.
    if (record_ == nullptr) return kStatusOk;
    // Deleting from the last item down keeps the numbers of the remaining ones valid.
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
    // With four files, item 1 reads index 3, the newest, and item 4 reads index 0.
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
