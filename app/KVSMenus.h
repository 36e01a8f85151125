// The program's menus: the menu bar File, Edit, Filter, Tools, Special,
// Window and Help with their submenus. A chosen item reaches its menu as a
// menu event and becomes a numbered command for the front window, the
// application object or the whole chain. Table-driven menus keep command,
// target and argument per item; the others map items with a switch.
#pragma once
#include "foundation/System/StatusCode.h"
#include "ui/Windows/Menus.h"

#include <cstdint>

// Menu numbers.
enum : int32_t {
    kMenuFile = 305,
    kMenuEdit = 3,
    kMenuFilter = 306,
    kMenuTools = 309,
    kMenuSpecial = 310,
    kMenuWindow = 131,
    kMenuHelp = 301,
    kMenuOpenSpecial = 142,
    kMenuOpenRecent = 247,
    kMenuMode = 174,
    kMenuCIEFilter = 170,
    kMenuOtherFilter = 172,
    kMenuModeFilter = 173,
    kMenuLayoutFilter = 184,
    kMenuPlugins = 175,
};

// Targets of a table-driven item.
enum : int32_t {
    kMenuTargetAll = 0,
    kMenuTargetFront = 1,
    kMenuTargetApp = 2,
};

// The object a command for a target kind goes to: the front window (a value
// no object accepts while there is none), the application object, or null
// for every object.
const void* KVSCommandTarget(int32_t kind);

// One item of a menu table; a null text is a separator.
struct KVSMenuItem {
    const char* text;
    int32_t command;
    int32_t target;
    int32_t argument;
    const char* key;
};

// The item tables, in the order of the items.
struct KVSMenuTable {
    const KVSMenuItem* items;
    int32_t count;
};
KVSMenuTable KVSFileMenuTable();
KVSMenuTable KVSEditMenuTable();   // the program's items 8 to 20
KVSMenuTable KVSFilterMenuTable(); // items 1 to 10; 5 to 9 are submenus
KVSMenuTable KVSModeMenuTable();   // the argument is the colour data type
KVSMenuTable KVSCIEFilterMenuTable();
KVSMenuTable KVSOtherFilterMenuTable();
KVSMenuTable KVSModeFilterMenuTable();
KVSMenuTable KVSLayoutFilterMenuTable();
KVSMenuTable KVSToolsMenuTable();
KVSMenuTable KVSSpecialMenuTable(); // the argument is the tool number

// A table-driven menu: command, target and argument per item (1 to 99).
class TKVSMenu : public TMenu {
public:
    StatusCode MakeItemEvent(int32_t item, TKelEvent* event) override;
    // The item's stored command and argument, whatever key is held.
    StatusCode MakeEnablingEvent(int32_t item, TKelEvent* event) override;
    // Stores the item at the next number and appends it; nothing when the
    // table is full.
    StatusCode AddItem(const char* text, int32_t command, int32_t target, int32_t argument, const char* key);

protected:
    StatusCode BuildFromTable(const char* title, const KVSMenuTable& table);
    // The argument an item sends (Alt may change it).
    virtual int32_t ItemArgument(int32_t item) { return arguments_[item]; }
    StatusCode MakeEventWithArgument(int32_t item, int32_t argument, TKelEvent* event);

    static constexpr int32_t kSlots = 100;
    int32_t commands_[kSlots] = {};
    int32_t targets_[kSlots] = {};
    int32_t arguments_[kSlots] = {};
    int32_t next_ = 1;
};

class TKVSCIEFilterMenu : public TKVSMenu {
public:
    TKVSCIEFilterMenu();
    StatusCode Build() override;
};

class TKVSOtherFilterMenu : public TKVSMenu {
public:
    TKVSOtherFilterMenu();
    StatusCode Build() override;
};

class TKVSModeFilterMenu : public TKVSMenu {
public:
    TKVSModeFilterMenu();
    StatusCode Build() override;
};

class TKVSLayoutFilterMenu : public TKVSMenu {
public:
    TKVSLayoutFilterMenu();
    StatusCode Build() override;
};

class TKVSToolsMenu : public TKVSMenu {
public:
    TKVSToolsMenu();
    StatusCode Build() override;

protected:
    int32_t ItemArgument(int32_t item) override;
};

class TKVSPluginsMenu : public TMenu {
public:
    TKVSPluginsMenu();
    StatusCode Build() override;
    bool IsItemEnabled(int32_t item) override;
    StatusCode InvokeItem(TKelEvent* event, int32_t item) override;
};

class TKVSSpecialMenu : public TKVSMenu {
public:
    TKVSSpecialMenu();
    ~TKVSSpecialMenu() override;
    StatusCode Build() override;
    bool IsItemEnabled(int32_t item) override;
    StatusCode InvokeItem(TKelEvent* event, int32_t item) override;

private:
    TKVSPluginsMenu* plugins_ = nullptr;
};

class TKVSModeMenu : public TMenu {
public:
    TKVSModeMenu();
    StatusCode Build() override;
    StatusCode MakeItemEvent(int32_t item, TKelEvent* event) override;
    // Command 1116 with the item's type, also while Alt is held.
    StatusCode MakeEnablingEvent(int32_t item, TKelEvent* event) override;
};

class TKVSOpenSpecialMenu : public TMenu {
public:
    TKVSOpenSpecialMenu();
    StatusCode Build() override;
    bool IsItemEnabled(int32_t item) override;
    StatusCode InvokeItem(TKelEvent* event, int32_t item) override;
};

class TOpenRecentMenu;

class TKVSFileMenu : public TMenu {
public:
    TKVSFileMenu();
    ~TKVSFileMenu() override;
    StatusCode Build() override;
    StatusCode MakeItemEvent(int32_t item, TKelEvent* event) override;
    // The table's command for the front window, also while Alt is held.
    StatusCode MakeEnablingEvent(int32_t item, TKelEvent* event) override;

private:
    TKVSOpenSpecialMenu* openSpecial_ = nullptr;
    TOpenRecentMenu* openRecent_ = nullptr;
};

class TKVSEditMenu : public TEditMenu {
public:
    TKVSEditMenu();
    StatusCode Build() override;
    StatusCode MakeItemEvent(int32_t item, TKelEvent* event) override;
    bool IsItemEnabled(int32_t item) override;
    StatusCode InvokeItem(TKelEvent* event, int32_t item) override;
};

class TKVSFilterMenu : public TMenu {
public:
    TKVSFilterMenu();
    ~TKVSFilterMenu() override;
    StatusCode Build() override;
    StatusCode MakeItemEvent(int32_t item, TKelEvent* event) override;
    bool IsItemEnabled(int32_t item) override;

private:
    TMenu* submenus_[5] = {};
};

class TKVSHelpMenu : public TMenu {
public:
    TKVSHelpMenu();
    StatusCode Build() override;
    StatusCode MakeItemEvent(int32_t item, TKelEvent* event) override;
    bool IsItemEnabled(int32_t item) override;
    StatusCode InvokeItem(TKelEvent* event, int32_t item) override;
};

// Whether the instrument library is attached (set at start-up).
bool AppIsMeasuringLibAttached();
void AppSetMeasuringLibAttached(bool attached);

// The menus of the menu bar in their order, built and attached to a new bar
// that becomes the main window's menu. The menus stay in the object chain
// until AppDisposeMenuBar.
StatusCode AppBuildMenuBar();
void AppDisposeMenuBar();
