// Numbered menus: a menu with number m gives its items the command numbers
// m x 100 + position (separators counted). Menu records hold the items
// themselves; the Qt side shows them (popups here, the menu bar in the
// shell). TMenu maps a chosen item to an event and dispatches it; command 400
// makes every menu ask the chain which items are enabled.
#pragma once
#include "foundation/Objects/ObjectChain.h"
#include "foundation/System/StatusCode.h"
#include "ui/Windows/UiTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct MenuRecord;

struct MenuItemRecord {
    std::string text;          // with '&' mnemonics and "\tCtrl+X" shortcut text
    bool separator = false;
    bool enabled = true;
    bool checked = false;
    int32_t command = 0;       // 0 for separators and submenus
    MenuRecord* submenu = nullptr; // not owned
    std::string data;          // application data (MenuSetItemData)
    bool hasData = false;
};

struct MenuRecord {
    std::vector<MenuItemRecord> items;
    char* title = nullptr;     // owned copy, null when none
    int16_t number = 0;
    bool popup = false;
    bool enabled = true;       // item 0: the menu itself
};

MenuRecord* MenuCreate(int16_t number, const char* title, bool popup);
MenuRecord* MenuCreateBar();
// Frees the record and its title; null is ignored.
void MenuDispose(MenuRecord* record);
// The menu bar of a window (null: the menu window).
void MenuSetBar(UiWindow window, MenuRecord* record);
MenuRecord* MenuGetBar(UiWindow window);
// Tells the shell that the bar changed (null: the menu window).
void MenuDrawBar(UiWindow window);
using MenuBarRedrawHook = void (*)(UiWindow window, MenuRecord* bar);
MenuBarRedrawHook MenuSetBarRedrawHook(MenuBarRedrawHook hook);
int32_t MenuCountItems(const MenuRecord* record);
StatusCode MenuAppendItem(MenuRecord* record, const char* text, const char* key, int32_t* countOut);
StatusCode MenuAppendSubmenu(MenuRecord* parent, MenuRecord* menu, const char* title);
StatusCode MenuDeleteItem(MenuRecord* record, int32_t n);
StatusCode MenuEnableItem(MenuRecord* record, int32_t item, bool on);
StatusCode MenuCheckItem(MenuRecord* record, int32_t item, bool on);
StatusCode MenuSetItemData(MenuRecord* record, int32_t item, const char* text);
// The item's text and its NUL, at most size bytes; 20001 for a missing item.
StatusCode MenuGetItemTextRaw(const MenuRecord* record, int32_t item, char* buffer, size_t size);
// The same without '&'.
StatusCode MenuGetItemText(const MenuRecord* record, int32_t item, char* buffer, size_t size);
// The position (from 1) of the item that uses the letter as mnemonic; -1.
int32_t MenuFindMnemonic(const MenuRecord* record, char letter);
// Puts '&' before the first free letter of the text (word starts first);
// 20001 when no letter is free.
StatusCode MenuAddMnemonic(const MenuRecord* record, std::string* text);
// The command of the item whose shortcut text is Ctrl+key (searching
// submenus); 1 when found, else 0.
int32_t MenuFindShortcut(const MenuRecord* record, char key, int32_t* commandOut);
// Shows the menu as a popup at a screen point (the mouse without one); the
// choice reaches the window as a menu command, queued.
StatusCode MenuTrackPopup(MenuRecord* record, const GfxPoint* point, UiWindow window);
// Refreshes the enable state of every menu when forced or dirty.
void UiUpdateMenus(bool force);

class TMenu : public TKelObject {
public:
    TMenu() = default;
    ~TMenu() override;

    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override;
    bool IsTarget(const void* target) override;
    StatusCode OnMenuCommand(TKelEvent* event) override;

    virtual StatusCode CreateHandle(const char* title);
    virtual StatusCode Build();
    virtual StatusCode CreateItems(int32_t menuNumber, uint32_t flags);
    virtual StatusCode DestroyHandle();
    virtual int32_t CountItems();
    virtual bool IsItemEnabled(int32_t item);
    virtual StatusCode UpdateItems();
    virtual StatusCode MakeItemEvent(int32_t item, TKelEvent* event);
    // The event whose enabling decides whether the item is enabled: by
    // default the one the item sends. A menu whose items send a variant
    // while a key is held asks for the item's own command, so that a key
    // held while the menu opens never greys the item.
    virtual StatusCode MakeEnablingEvent(int32_t item, TKelEvent* event);
    virtual StatusCode InvokeItem(TKelEvent* event, int32_t item);
    virtual StatusCode EnableItem(int32_t item, bool on);
    virtual StatusCode AppendItem(const char* text, const char* key, int32_t* countOut);
    virtual StatusCode InsertSubmenu(const char* title, TMenu* menu);
    virtual StatusCode DeleteItem(int32_t n);
    virtual StatusCode SetItemData(int32_t item, const char* text);
    virtual StatusCode GetItemText(int32_t item, char* buffer, size_t size);
    virtual StatusCode CheckItem(int32_t item, bool on);
    virtual StatusCode AttachToRecord(MenuRecord* parent);
    virtual StatusCode AttachTo(TMenu* parent);
    virtual StatusCode TrackPopup(const GfxPoint* point, UiWindow window);
    virtual int32_t GetMenuNumber();

    // UpdateItems, unless the menu did so in the menu update under way
    // (UiUpdateMenus): each menu is brought up to date once in an update,
    // by its own command 400 or by a menu that holds it as a submenu,
    // whichever comes first. Outside an update it always updates.
    StatusCode UpdateItemsOnce();

    MenuRecord* GetRecord() const { return record_; }
    void SetMenuNumber(int32_t number) { menuNumber_ = number; }
    void SetMenuFlags(uint32_t flags) { flags_ = flags; }

protected:
    // Whether a submenu of this menu has an enabled item, its own menu
    // brought up to date first.
    bool SubmenuHasEnabledItem(MenuRecord* submenu);

    MenuRecord* record_ = nullptr;
    int32_t menuNumber_ = 0;
    uint32_t flags_ = 0; // 2 popup, 4 handle not owned

private:
    uint64_t updatedIn_ = 0; // the menu update that last brought the items up to date
};

// The standard Edit menu (130).
class TEditMenu : public TMenu {
public:
    TEditMenu();
    StatusCode Build() override;
    StatusCode MakeItemEvent(int32_t item, TKelEvent* event) override;
};

// The window menu (131): fixed items, then one entry per open dialog.
class TWindowMenu : public TMenu {
public:
    TWindowMenu();
    StatusCode Build() override;
    StatusCode AppendItem(const char* text, const char* key, int32_t* countOut) override;
    bool IsCommandEnabled(TKelEvent* event) override;
    StatusCode UpdateItems() override;
    StatusCode InvokeItem(TKelEvent* event, int32_t item) override;

private:
    int32_t fixedCount_ = 0;
};
