// Menu records and their functions, mnemonics and shortcuts, and the menu
// classes TMenu, TEditMenu and TWindowMenu.
#include "ui/Windows/Menus.h"

#include "foundation/Objects/KelEvent.h"
#include "foundation/Resources/Languages.h"
#include "foundation/Text/StrUtils.h"
#include "ui/Dialogs/Dialog.h"
#include "ui/Windows/UiWindows.h"

#include <cctype>
#include <cstring>
#include <map>

namespace {

// The map is built on first use and holds plain pointers, so it does not own the records.
// MenuDispose must take a record out of it before freeing it.
std::map<UiWindow, MenuRecord*>& Bars()
{
    static std::map<UiWindow, MenuRecord*> bars;
    return bars;
}

// While no hook is set, MenuDrawBar does nothing, so menu records can be built and changed before
// anything is able to draw them.
MenuBarRedrawHook g_barRedraw = nullptr;

// The menu update under way (0: none) and the last one begun: in one update
// each menu brings its items up to date once.
uint64_t g_menuUpdate = 0;
// This number only rises, so a nested update gets a number no earlier one had. Menus already
// brought up to date in the outer update are then asked again.
uint64_t g_lastMenuUpdate = 0;

// The item of a command number, searched through submenus.
MenuItemRecord* FindCommand(MenuRecord* record, int32_t command)
{
    if (record == nullptr) return nullptr;
    for (MenuItemRecord& item : record->items) {
        // A separator or a submenu title never matches, whatever its command field holds. The
        // pointer returned points into the items vector, so it must not be kept across an append
        // or a delete.
        if (!item.separator && item.submenu == nullptr && item.command == command) return &item;
        if (item.submenu != nullptr)
            if (MenuItemRecord* found = FindCommand(item.submenu, command)) return found;
    }
    return nullptr;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for non-ASCII letters.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Cuts the text to fit and always ends it with a zero: "Paste" into a buffer of 4 gives "Pas".
// Without a buffer, or with size 0, nothing is written.
void CopyOut(const std::string& text, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0) return;
    const size_t length = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

} // namespace

// Returns null when memory runs out. The title is a copy owned by the record and freed in
// MenuDispose; a record made without one takes its title from the caller when it is attached as a
// submenu.
MenuRecord* MenuCreate(int16_t number, const char* title, bool popup)
{
    auto* record = new (std::nothrow) MenuRecord;
    if (record == nullptr) return nullptr;
    record->number = number;
    record->popup = popup;
    if (title != nullptr) record->title = StrDuplicate(title);
    return record;
}

MenuRecord* MenuCreateBar() { return MenuCreate(0, nullptr, false); }

void MenuDispose(MenuRecord* record)
{
    if (record == nullptr) return;
    // One record may be the bar of several windows, so the whole map is searched. An entry left
    // behind would make MenuGetBar return a freed record.
    for (auto it = Bars().begin(); it != Bars().end();)
        it = it->second == record ? Bars().erase(it) : std::next(it);
    MemDispose(record->title);
    delete record;
}

// A null window stands for the one UiGetMenuWindow answers. A null record may be stored too, and
// MenuGetBar then answers null just as for a window with no entry.
void MenuSetBar(UiWindow window, MenuRecord* record)
{
    Bars()[window != nullptr ? window : UiGetMenuWindow()] = record;
}

MenuRecord* MenuGetBar(UiWindow window)
{
    auto found = Bars().find(window != nullptr ? window : UiGetMenuWindow());
    return found == Bars().end() ? nullptr : found->second;
}

void MenuDrawBar(UiWindow window)
{
    if (g_barRedraw == nullptr) return;
    const UiWindow target = window != nullptr ? window : UiGetMenuWindow();
    g_barRedraw(target, MenuGetBar(target));
}

// Returns the hook that was set before, so that a caller can put it back later.
MenuBarRedrawHook MenuSetBarRedrawHook(MenuBarRedrawHook hook)
{
    MenuBarRedrawHook previous = g_barRedraw;
    g_barRedraw = hook;
    return previous;
}

int32_t MenuCountItems(const MenuRecord* record)
{
    return record != nullptr ? static_cast<int32_t>(record->items.size()) : 0;
}

// Returns the item's position counted from 1, or -1. The letter must be passed in lower case,
// since only the letter in the item's text is lowered. Items inside submenus are not searched:
// mnemonics need to be unique only within one menu.
int32_t MenuFindMnemonic(const MenuRecord* record, char letter)
{
    if (record == nullptr || LangIsLoaded("Japanese")) return -1;
    for (size_t i = 0; i < record->items.size(); ++i) {
        const std::string& text = record->items[i].text;
        for (size_t k = 0; k + 1 < text.size(); ++k) {
            if (text[k] != '&') continue;
            if (text[k + 1] == '&') {  // "&&" is a literal '&'
                ++k;
                continue;
            }
            if (Lower(text[k + 1]) == letter) return static_cast<int32_t>(i + 1);
        }
    }
    return -1;
}

// Puts '&' before the first letter that no item of the record uses yet. The first pass tries only
// letters that begin a word, the second any letter. With "&Cut" in the menu, "Copy" fails the
// first pass because 'c' is taken, and the second makes it "C&opy". A lower-case 'g' is never
// chosen. When no letter is free the text stays unchanged and an error is returned, which the
// append functions ignore.
StatusCode MenuAddMnemonic(const MenuRecord* record, std::string* text)
{
    if (text == nullptr) return kStatusIllegalArgument;
    if (LangIsLoaded("Japanese")) return kStatusOk;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < text->size(); ++i) {
            const char c = (*text)[i];
            if (pass == 0 && i > 0 && (*text)[i - 1] != ' ') continue;
            const char lower = Lower(c);
            if (lower < 'a' || lower > 'z' || c == 'g') continue;
            if (MenuFindMnemonic(record, lower) != -1) continue;
            text->insert(i, 1, '&');
            return kStatusOk;
        }
    }
    return kStatusGeneralError;
}

// Adds a separator when the text is null or empty, otherwise an item. countOut receives the new
// number of items, which is also the new item's number, or 0 on failure.
StatusCode MenuAppendItem(MenuRecord* record, const char* text, const char* key, int32_t* countOut)
{
    if (countOut != nullptr) *countOut = 0;
    if (record == nullptr) return kStatusIllegalArgument;
    MenuItemRecord item;
    if (text == nullptr || text[0] == '\0') {
        item.separator = true;
    } else {
        item.text = text;
        // The mnemonic is chosen before the shortcut is added, so it cannot land on a letter of
        // "Ctrl".
        MenuAddMnemonic(record, &item.text);
        // Only an upper-case letter or a digit makes a shortcut; any other key is dropped without
        // an error. The part after the tab is what MenuFindShortcut reads back.
        if (key != nullptr && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9')))
            item.text += std::string("\tCtrl+") + key;
        // The command number is the menu number times 100 plus the position: the third item of
        // menu 130 gets 13000 + 2 + 1 = 13003. Separators take up a position but get no command
        // here. The functions that take an item number rebuild the same value to find the item.
        item.command = record->number * 100 + static_cast<int32_t>(record->items.size()) + 1;
    }
    record->items.push_back(std::move(item));
    if (countOut != nullptr) *countOut = MenuCountItems(record);
    return kStatusOk;
}

// Without a title the submenu's own title is used. The parent stores only the pointer, which
// searches for commands and shortcuts follow, so the submenu's record must live as long as the
// item that points to it.
StatusCode MenuAppendSubmenu(MenuRecord* parent, MenuRecord* menu, const char* title)
{
    if (parent == nullptr || menu == nullptr) return kStatusIllegalArgument;
    MenuItemRecord item;
    item.text = title != nullptr ? title : menu->title != nullptr ? menu->title : "";
    MenuAddMnemonic(parent, &item.text);
    item.submenu = menu;
    parent->items.push_back(std::move(item));
    return kStatusOk;
}

StatusCode MenuDeleteItem(MenuRecord* record, int32_t n)
{
    if (record == nullptr || n < 1 || n > MenuCountItems(record)) return kStatusGeneralError;
    // The items behind the deleted one move up but keep their command numbers. Position and item
    // number therefore go on agreeing only when items are deleted from the end, as TWindowMenu
    // does.
    record->items.erase(record->items.begin() + (n - 1));
    return kStatusOk;
}

StatusCode MenuEnableItem(MenuRecord* record, int32_t item, bool on)
{
    if (record == nullptr) return kStatusIllegalArgument;
    // Item 0 stands for the menu as a whole: its flag is the state of the title, which a parent
    // menu reads through SubmenuHasEnabledItem.
    if (item == 0) {
        record->enabled = on;
        return kStatusOk;
    }
    // A submenu title is not found by this search and gives an error, which is why
    // TMenu::UpdateItems sets the state of such entries directly.
    MenuItemRecord* entry = FindCommand(record, record->number * 100 + item);
    if (entry == nullptr) return kStatusGeneralError;
    entry->enabled = on;
    return kStatusOk;
}

StatusCode MenuCheckItem(MenuRecord* record, int32_t item, bool on)
{
    MenuItemRecord* entry = record != nullptr ? FindCommand(record, record->number * 100 + item) : nullptr;
    if (entry == nullptr) return kStatusGeneralError;
    entry->checked = on;
    return kStatusOk;
}

StatusCode MenuSetItemData(MenuRecord* record, int32_t item, const char* text)
{
    MenuItemRecord* entry = record != nullptr ? FindCommand(record, record->number * 100 + item) : nullptr;
    if (entry == nullptr) return kStatusGeneralError;
    entry->data = text != nullptr ? text : "";
    // hasData tells an empty text from none: null clears the data, while "" is stored as data.
    entry->hasData = text != nullptr;
    return kStatusOk;
}

// Gives the text as stored, with the '&' marks and the shortcut behind the tab. For an unknown
// item the buffer is emptied and an error returned.
StatusCode MenuGetItemTextRaw(const MenuRecord* record, int32_t item, char* buffer, size_t size)
{
    const MenuItemRecord* entry =
        record != nullptr ? FindCommand(const_cast<MenuRecord*>(record), record->number * 100 + item) : nullptr;
    if (entry == nullptr) {
        CopyOut(std::string(), buffer, size);
        return kStatusGeneralError;
    }
    CopyOut(entry->text, buffer, size);
    return kStatusOk;
}

// Removes the mnemonic marks but keeps the shortcut part: "C&opy\tCtrl+C" becomes "Copy\tCtrl+C".
StatusCode MenuGetItemText(const MenuRecord* record, int32_t item, char* buffer, size_t size)
{
    const MenuItemRecord* entry =
        record != nullptr ? FindCommand(const_cast<MenuRecord*>(record), record->number * 100 + item) : nullptr;
    std::string text;
    if (entry != nullptr)
        for (size_t k = 0; k < entry->text.size(); ++k) {
            // '&' marks the mnemonic; "&&" stands for one '&'.
            if (entry->text[k] != '&') text += entry->text[k];
            else if (k + 1 < entry->text.size() && entry->text[k + 1] == '&') text += entry->text[++k];
        }
    CopyOut(text, buffer, size);
    return entry != nullptr ? kStatusOk : kStatusGeneralError;
}

// Returns 1 and the command of the first item with this shortcut, going down into submenus in item
// order, else 0. Whether the item is enabled is not looked at here.
int32_t MenuFindShortcut(const MenuRecord* record, char key, int32_t* commandOut)
{
    if (record == nullptr || !((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) return 0;
    for (const MenuItemRecord& item : record->items) {
        if (item.submenu != nullptr) {
            if (MenuFindShortcut(item.submenu, key, commandOut) != 0) return 1;
            continue;
        }
        if (item.separator) continue;
        const size_t tab = item.text.find('\t');
        if (tab == std::string::npos) continue;
        // The '+' is searched from the tab on, so one in the label itself does not count. In
        // "&Undo\tCtrl+Z" the tab is at 5 and the '+' at 10, and the key is compared with the
        // character at 11.
        const size_t plus = item.text.find('+', tab);
        if (plus == std::string::npos || plus + 1 >= item.text.size()) continue;
        if (item.text[plus + 1] == key) {
            if (commandOut != nullptr) *commandOut = item.command;
            return 1;
        }
    }
    return 0;
}

void UiUpdateMenus(bool force)
{
    if (!force && !UiMenusDirty()) return;
    // The mark is cleared before the menus are asked, so that a change marked during the update is
    // kept for the next call instead of being wiped out at the end.
    UiClearMenusDirty();
    // An update begun while another runs is one of its own: what it asks may
    // have changed since the other asked.
    struct Update {
        // The member initializer runs before the constructor body, so it saves the number of the
        // enclosing update before that is replaced. The destructor puts it back, 0 at the
        // outermost level.
        uint64_t outer = g_menuUpdate;
        Update() { g_menuUpdate = ++g_lastMenuUpdate; }
        ~Update() { g_menuUpdate = outer; }
    };
    {
        const Update update;
        TKelEvent event;
        // Command 400 without a target reaches the menus, whose DoCommand brings their items up to
        // date.
        event.InitCommand(nullptr, 400, 0);
        KelDispatchEvent(&event);
    }
    MenuDrawBar(nullptr);
}

// ---- TMenu -----------------------------------------------------------------

TMenu::~TMenu()
{
    // With flag bit 4 set the menu does not own its record and leaves it alone, here as in
    // DestroyHandle.
    if (!(flags_ & 4)) MenuDispose(record_);
}

StatusCode TMenu::DoCommand(TKelEvent* event, int32_t commandCode)
{
    if (commandCode == 400) {
        UpdateItemsOnce();
        return kStatusOk;
    }
    return TKelObject::DoCommand(event, commandCode);
}

// A menu answers to its record's address as well as its own, and to events that name no target.
bool TMenu::IsTarget(const void* target)
{
    return target == nullptr || target == static_cast<const void*>(this) ||
           (record_ != nullptr && target == static_cast<const void*>(record_));
}

StatusCode TMenu::OnMenuCommand(TKelEvent* event)
{
    // Events for another menu number end here without an error. The item is asked again whether it
    // is enabled, since that may have changed since the last update.
    if (event == nullptr || event->GetMenu() != menuNumber_ || !IsItemEnabled(event->GetItem())) return kStatusOk;
    return InvokeItem(event, event->GetItem());
}

StatusCode TMenu::CreateHandle(const char* title)
{
    // An earlier record goes first, with its items, so a second call starts from an empty menu.
    DestroyHandle();
    record_ = MenuCreate(static_cast<int16_t>(menuNumber_), title, (flags_ & 2) != 0);
    return record_ != nullptr ? kStatusOk : kStatusOutOfMemory;
}

StatusCode TMenu::Build()
{
    if (record_ == nullptr) return CreateItems(menuNumber_, flags_);
    return kStatusOk;
}

StatusCode TMenu::CreateItems(int32_t, uint32_t) { return kStatusNotDefined; }

StatusCode TMenu::DestroyHandle()
{
    if (!(flags_ & 4)) MenuDispose(record_);
    record_ = nullptr;
    return kStatusOk;
}

int32_t TMenu::CountItems() { return MenuCountItems(record_); }

// Builds the event the item would send and asks whether it is enabled. A command event with code 0
// does nothing, and its item counts as enabled.
bool TMenu::IsItemEnabled(int32_t item)
{
    TKelEvent event;
    MakeEnablingEvent(item, &event);
    if (event.kind == kKelEventCommand && event.GetCommandCode() == 0) return true;
    return KelIsEventEnabled(&event);
}

StatusCode TMenu::UpdateItems()
{
    EnableItem(0, true);
    bool any = false;
    for (int32_t item = 1; item <= CountItems(); ++item) {
        const bool on = IsItemEnabled(item);
        EnableItem(item, on);
        MenuItemRecord* entry =
            record_ != nullptr && item <= MenuCountItems(record_) ? &record_->items[size_t(item) - 1] : nullptr;
        // A separator is nothing to choose; a submenu title offers something
        // only while one of its own items is enabled.
        if (entry == nullptr || entry->separator) continue;
        if (entry->submenu != nullptr) {
            // EnableItem cannot reach a submenu title, so the entry is set here, and only when
            // both the item itself and something inside the submenu can be chosen.
            entry->enabled = on && SubmenuHasEnabledItem(entry->submenu);
            any = any || entry->enabled;
        } else {
            any = any || on;
        }
    }
    // The title is enabled while one of the items offers something to choose.
    if (!any) EnableItem(0, false);
    return kStatusOk;
}

StatusCode TMenu::UpdateItemsOnce()
{
    if (g_menuUpdate != 0) {
        if (updatedIn_ == g_menuUpdate) return kStatusOk;
        // The number is noted before the items are updated, so a call that comes back to this menu
        // during the work returns at once. If update 8 runs inside update 7, a menu done in 7 is
        // done again in 8. Outside an update the number is 0 and the items are updated on each
        // call.
        updatedIn_ = g_menuUpdate;
    }
    return UpdateItems();
}

bool TMenu::SubmenuHasEnabledItem(MenuRecord* submenu)
{
    // The submenu's own menu brings its items up to date first, unless it
    // did so in this update already: the menus are updated in chain order,
    // which may reach the parent before it or after it.
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        auto* menu = dynamic_cast<TMenu*>(object);
        if (menu != nullptr && menu != this && menu->GetRecord() == submenu) {
            menu->UpdateItemsOnce();
            break;
        }
    }
    // This is the flag of item 0, which the submenu's own UpdateItems sets from its items. When no
    // menu object holds the record, the flag is taken as it stands.
    return submenu->enabled;
}

StatusCode TMenu::MakeItemEvent(int32_t, TKelEvent* event)
{
    if (event != nullptr) event->Reset();
    return kStatusOk;
}

// By default the event that is tested is the one that will be sent. A menu overrides this when the
// question must differ from the action.
StatusCode TMenu::MakeEnablingEvent(int32_t item, TKelEvent* event) { return MakeItemEvent(item, event); }

// The event received is not passed on: the item's own event is made and sent, and its status is
// the answer.
StatusCode TMenu::InvokeItem(TKelEvent*, int32_t item)
{
    TKelEvent event;
    MakeItemEvent(item, &event);
    return KelDispatchEvent(&event);
}

StatusCode TMenu::EnableItem(int32_t item, bool on) { return MenuEnableItem(record_, item, on); }

StatusCode TMenu::AppendItem(const char* text, const char* key, int32_t* countOut)
{
    // A popup menu (flag bit 2) gets its items without shortcuts.
    return MenuAppendItem(record_, text, (flags_ & 2) ? nullptr : key, countOut);
}

StatusCode TMenu::InsertSubmenu(const char* title, TMenu* menu)
{
    if (menu == nullptr) return kStatusIllegalArgument;
    // Unlike AttachToRecord, this does not build the submenu: one without a record yet gives
    // kStatusIllegalArgument.
    return MenuAppendSubmenu(record_, menu->record_, title);
}

StatusCode TMenu::DeleteItem(int32_t n) { return MenuDeleteItem(record_, n); }
StatusCode TMenu::SetItemData(int32_t item, const char* text) { return MenuSetItemData(record_, item, text); }

StatusCode TMenu::GetItemText(int32_t item, char* buffer, size_t size)
{
    return MenuGetItemText(record_, item, buffer, size);
}

StatusCode TMenu::CheckItem(int32_t item, bool on) { return MenuCheckItem(record_, item, on); }

StatusCode TMenu::AttachToRecord(MenuRecord* parent)
{
    if (record_ == nullptr) {
        const StatusCode status = Build();
        if (status != kStatusOk) return status;
    }
    return MenuAppendSubmenu(parent, record_, nullptr);
}

StatusCode TMenu::AttachTo(TMenu* parent)
{
    if (parent == nullptr) return kStatusIllegalArgument;
    return AttachToRecord(parent->record_);
}

StatusCode TMenu::TrackPopup(const GfxPoint* point, UiWindow window)
{
    // Updated directly and not through UpdateItemsOnce, so the popup shows the present state even
    // if it was already updated in a running menu update.
    UpdateItems();
    return MenuTrackPopup(record_, point, window);
}

int32_t TMenu::GetMenuNumber() { return menuNumber_; }

// ---- TEditMenu -------------------------------------------------------------

namespace {

std::string LanguageText(int32_t number, const char* english)
{
    const char* text = LangGetString(number);
    // A language text of "-" counts as missing, and the English text is used in its place.
    return text != nullptr && std::strcmp(text, "-") != 0 ? text : english;
}

} // namespace

TEditMenu::TEditMenu() { menuNumber_ = 130; }

StatusCode TEditMenu::Build()
{
    StatusCode status = CreateHandle(LanguageText(14620, "Edit").c_str());
    if (status != kStatusOk) return status;
    // The order must match kCommands in MakeItemEvent, which is indexed by item number. Message 0
    // gives an empty text and so the separator at position 2.
    static const struct {
        int32_t message;
        const char* english;
        const char* key;
    } kItems[] = {
        {14621, "Undo", "Z"}, {0, nullptr, nullptr}, {14623, "Cut", "X"}, {14624, "Copy", "C"},
        {14625, "Paste", "V"}, {14626, "Clear", nullptr}, {14627, "Select All", nullptr},
    };
    for (const auto& item : kItems) {
        const std::string text = item.message != 0 ? LanguageText(item.message, item.english) : std::string();
        status = AppendItem(text.c_str(), item.key, nullptr);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

StatusCode TEditMenu::MakeItemEvent(int32_t item, TKelEvent* event)
{
    if (event == nullptr) return kStatusIllegalArgument;
    event->Reset();
    // Indexed from 1, with entry 0 unused and a 0 for the separator: Undo is item 1 and sends 300,
    // Cut is item 3 and sends 301, Select All is item 7 and sends 305. Each command goes to the
    // front window.
    static const int16_t kCommands[] = {0, 300, 0, 301, 302, 303, 304, 305};
    if (item >= 1 && item <= 7 && kCommands[item] != 0)
        event->InitCommand(UiGetFrontWindow(), kCommands[item], 0);
    return kStatusOk;
}

// ---- TWindowMenu -----------------------------------------------------------

TWindowMenu::TWindowMenu() { menuNumber_ = 131; }

StatusCode TWindowMenu::Build()
{
    return CreateHandle(LanguageText(1108, "Window").c_str());
}

StatusCode TWindowMenu::AppendItem(const char* text, const char* key, int32_t* countOut)
{
    const StatusCode status = TMenu::AppendItem(text, key, countOut);
    // Items added through this method are the fixed ones, kept when the window list is rebuilt.
    // They must be added before the first UpdateItems, or listed windows would be counted as
    // fixed.
    fixedCount_ = CountItems();
    return status;
}

bool TWindowMenu::IsCommandEnabled(TKelEvent* event)
{
    return event != nullptr && event->kind == kKelEventIdle;
}

StatusCode TWindowMenu::UpdateItems()
{
    if (record_ == nullptr) return kStatusOk;
    // Removes the old window list, its separator and a "No Windows" entry, from the end backwards
    // so that the fixed items keep their numbers.
    for (int32_t n = CountItems(); n > fixedCount_; --n) DeleteItem(n);
    // Runs while only the fixed items are present, so the window entries added below are not
    // tested. With no fixed items it also leaves the title disabled.
    TMenu::UpdateItems();
    int32_t front = 0;
    bool first = true;
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        auto* dialog = dynamic_cast<TDialog*>(object);
        if (dialog == nullptr || !dialog->IsOpen() || (dialog->GetFlags() & (kDlgNotInWindowMenu | kDlgAnchored)))
            continue;
        char title[256];
        dialog->GetTitle(title, sizeof title);
        if (title[0] == '\0') continue;
        // With two fixed items and two open windows, the separator becomes item 3 and the windows
        // items 4 and 5. The list is added with MenuAppendItem and not with this class's
        // AppendItem, which would raise fixedCount_.
        if (first && fixedCount_ > 0) MenuAppendItem(record_, nullptr, nullptr, nullptr);
        first = false;
        int32_t count = 0;
        MenuAppendItem(record_, title, nullptr, &count);
        // The count after an append is the new item's number, which CheckItem needs below; 0 means
        // that no listed window is in front.
        if (dialog->GetWindow() == UiGetFrontWindow()) front = count;
    }
    if (CountItems() > 0)
        EnableItem(0, true);
    else
        MenuAppendItem(record_, LanguageText(1109, "No Windows").c_str(), nullptr, nullptr);
    if (front > 0) CheckItem(front, true);
    return kStatusOk;
}

StatusCode TWindowMenu::InvokeItem(TKelEvent* event, int32_t item)
{
    if (item <= fixedCount_) return TMenu::InvokeItem(event, item);
    char text[1024];
    // The separator before the list has no command, so its text is not found and nothing happens.
    if (GetItemText(item, text, sizeof text) != kStatusOk) return kStatusOk;
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        auto* dialog = dynamic_cast<TDialog*>(object);
        if (dialog == nullptr || (dialog->GetFlags() & kDlgNotInWindowMenu)) continue;
        char title[1024];
        dialog->GetTitle(title, sizeof title);
        // The window is found by its title, as entries hold no pointer to their dialog. Of several
        // with the same title, the first in the object chain is taken.
        if (std::strcmp(title, text) != 0) continue;
        if (dialog == UiGetFrontDialog()) return kStatusOk;
        return KelSendCommandTo(dialog, 405, 0);
    }
    return kStatusOk;
}
