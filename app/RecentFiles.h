// The File menu's "Open Recent" submenu over the recent-files list.
#pragma once
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/System/StatusCode.h"
#include "ui/Files/RecentFiles.h"
#include "ui/Windows/Menus.h"

#include <cstdint>
#include <string>
#include <vector>

// The "Open Recent" submenu (247): item 1 is the newest file.
class TOpenRecentMenu : public TMenu {
public:
    TOpenRecentMenu();
    StatusCode Build() override;
    bool IsItemEnabled(int32_t item) override;
    StatusCode InvokeItem(TKelEvent* event, int32_t item) override;

    virtual StatusCode AddFile(const char* path);
    virtual StatusCode Load(const PropertyList* list);
    virtual StatusCode Save(PropertyList* list);
    // Rebuilds the items from the list, newest first.
    StatusCode Fill();
    TRecentFiles* GetList() { return &files_; }

private:
    TRecentFiles files_;
};

// The one recent-files menu of the File menu; null before it is built.
TOpenRecentMenu* AppGetRecentMenu();
void AppSetRecentMenu(TOpenRecentMenu* menu);
