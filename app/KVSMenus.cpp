// The menus of the menu bar: building them from their tables, mapping items
// to command events, enabling, and the items that act themselves (the
// instrument configuration, the tools, the plug-ins, the manual, the files
// of "Open special").
#include "app/KVSMenus.h"

#include "app/AppReceivers.h"
#include "app/PluginComponents.h"
#include "app/RecentFiles.h"
#include "app/scripting/ScriptRuns.h"
#include "foundation/Objects/ComponentManager.h"
#include "foundation/Files/DirScan.h"
#include "foundation/Files/FileUtils.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/System/Memory.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/Files/PathTail.h"
#include "foundation/Files/Shortcuts.h"
#include "foundation/System/SysUtils.h"
#include "ui/Dialogs/Dialog.h"
#include "ui/Windows/MainObj.h"
#include "ui/Windows/UiWindows.h"

#include <string>
#include <vector>

namespace {

// Each chosen item ends in one of two ways: MakeItemEvent turns its number into a command event
// with a target, or InvokeItem does the work at once. Item numbers count from one, while table
// rows count from zero, so the order in which Build appends items has to match the rows that are
// looked up later. MakeEnablingEvent gives the event without the effect of the Alt key, and
// MakeItemEvent adds that effect. AppBuildMenuBar creates the top menus and attaches them to a new
// bar; those menus own their submenus, and AppDisposeMenuBar takes everything down again.
bool g_measuringAttached = true;
// The bar and the menus in the list below belong together: AppBuildMenuBar fills both and
// AppDisposeMenuBar frees both.
MenuRecord* g_bar = nullptr;
std::vector<TMenu*> g_barMenus;

// Set on the menus here that are inserted into another menu instead of being attached to the bar.
constexpr int32_t kPopup = 2;

// Stands for the front window while there is none: no object accepts it, so
// a command meant for the front window never reaches every window instead.
const char kNoFrontWindow = 0;

// A null result addresses every object, so an unknown kind is treated like kMenuTargetAll.
const void* TargetOf(int32_t kind)
{
    switch (kind) {
    case kMenuTargetFront: {
        // A script's commands mean the front document, not the script window.
        const UiWindow front = ScriptCommandFrontWindow(UiGetFrontWindow());
        return front != nullptr ? static_cast<const void*>(front) : &kNoFrontWindow;
    }
    case kMenuTargetApp: return UiGetMainObject();
    default: return nullptr;
    }
}

// The event of a table item: a command event, with command 0 for separators,
// submenus and items that act themselves.
void TableItemEvent(const KVSMenuTable& table, int32_t item, int32_t argument, TKelEvent* event)
{
    // Resetting before the range check means a number outside the table yields an empty event, not
    // the caller's previous one.
    event->Reset();
    if (item < 1 || item > table.count) return;
    // Item 1 is row 0, and item table.count is the last row.
    const KVSMenuItem& entry = table.items[item - 1];
    event->InitCommand(TargetOf(entry.target), static_cast<int16_t>(entry.command), argument);
}

// Appends behind whatever the menu already holds, so in the Edit menu row 0 becomes item 8. The
// first failure ends the loop and leaves the earlier items in place.
StatusCode AppendTable(TMenu* menu, const KVSMenuTable& table)
{
    for (int32_t i = 0; i < table.count; ++i) {
        const StatusCode status = menu->AppendItem(table.items[i].text, table.items[i].key, nullptr);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

// The file names of the "OpenSpecial" folder of the current folder, or of
// the folder its link "OpenSpecial.lnk" points to.
std::vector<std::string> OpenSpecialFiles()
{
    std::string folder = "OpenSpecial";
    char target[kPathBufferSize];
    // When the link cannot be resolved, the plain folder name stays in use. Both names are
    // relative, so the result depends on the current folder.
    if (ShortcutResolve("OpenSpecial.lnk", target, sizeof target) == kStatusOk) folder = target;
    std::vector<std::string> files;
    int16_t count = 0;
    char* block = nullptr;
    if (DirList(folder.c_str(), &count, &block) != kStatusOk) return files;
    // The block holds one record of kPathBufferSize bytes per file, so entry 2 starts at 2 *
    // kPathBufferSize. Widening the index first keeps the product out of narrower arithmetic.
    for (int16_t i = 0; i < count; ++i) files.emplace_back(block + static_cast<size_t>(i) * kPathBufferSize);
    // The strings hold copies by now, so the block can go.
    MemDispose(block);
    return files;
}

} // namespace

const void* KVSCommandTarget(int32_t kind) { return TargetOf(kind); }

bool AppIsMeasuringLibAttached() { return g_measuringAttached; }
void AppSetMeasuringLibAttached(bool attached) { g_measuringAttached = attached; }

// ---- TKVSMenu ----------------------------------------------------------------

StatusCode TKVSMenu::AddItem(const char* text, int32_t command, int32_t target, int32_t argument, const char* key)
{
    // Numbers 1 to 99 can be used: after 99 items next_ is 100 and a further call does nothing. It
    // still answers kStatusOk, so a table that is too long does not make Build fail.
    if (next_ >= kSlots) return kStatusOk;
    // A separator takes a number like any other item, but with zeros stored, so the numbers after
    // it still match their slots.
    commands_[next_] = text != nullptr ? command : 0;
    targets_[next_] = text != nullptr ? target : 0;
    arguments_[next_] = text != nullptr ? argument : 0;
    ++next_;
    return AppendItem(text, key, nullptr);
}

StatusCode TKVSMenu::BuildFromTable(const char* title, const KVSMenuTable& table)
{
    StatusCode status = CreateHandle(title);
    if (status != kStatusOk) return status;
    // Starting again at 1 lets a rebuild overwrite the old slots. Slot 0 stays unused because item
    // numbers start at 1, and slots left from a longer build lie beyond next_, where the range
    // checks do not reach.
    next_ = 1;
    for (int32_t i = 0; i < table.count && status == kStatusOk; ++i) {
        const KVSMenuItem& entry = table.items[i];
        status = AddItem(entry.text, entry.command, entry.target, entry.argument, entry.key);
    }
    return status;
}

// The range test uses next_, not kSlots, so only filled slots are read. An item outside it gives
// kStatusOk with a reset event.
StatusCode TKVSMenu::MakeEventWithArgument(int32_t item, int32_t argument, TKelEvent* event)
{
    if (event == nullptr) return kStatusIllegalArgument;
    event->Reset();
    if (item < 1 || item >= next_) return kStatusOk;
    event->InitCommand(TargetOf(targets_[item]), static_cast<int16_t>(commands_[item]), argument);
    return kStatusOk;
}

StatusCode TKVSMenu::MakeItemEvent(int32_t item, TKelEvent* event)
{
    // The range is tested here as well because ItemArgument indexes the array without a check. The
    // 0 passed for a bad item is not used: MakeEventWithArgument returns before it builds a
    // command.
    return MakeEventWithArgument(item, item >= 1 && item < next_ ? ItemArgument(item) : 0, event);
}

StatusCode TKVSMenu::MakeEnablingEvent(int32_t item, TKelEvent* event)
{
    // Reads the array directly instead of calling ItemArgument, so holding Alt does not change the
    // event used for enabling.
    return MakeEventWithArgument(item, item >= 1 && item < next_ ? arguments_[item] : 0, event);
}

TKVSCIEFilterMenu::TKVSCIEFilterMenu()
{
    SetMenuNumber(kMenuCIEFilter);
    SetMenuFlags(kPopup);
}
StatusCode TKVSCIEFilterMenu::Build() { return BuildFromTable("CIE-Filter", KVSCIEFilterMenuTable()); }

TKVSOtherFilterMenu::TKVSOtherFilterMenu()
{
    SetMenuNumber(kMenuOtherFilter);
    SetMenuFlags(kPopup);
}
StatusCode TKVSOtherFilterMenu::Build() { return BuildFromTable("Other Filter", KVSOtherFilterMenuTable()); }

TKVSModeFilterMenu::TKVSModeFilterMenu()
{
    SetMenuNumber(kMenuModeFilter);
    SetMenuFlags(kPopup);
}
StatusCode TKVSModeFilterMenu::Build() { return BuildFromTable("Convert to", KVSModeFilterMenuTable()); }

TKVSLayoutFilterMenu::TKVSLayoutFilterMenu()
{
    SetMenuNumber(kMenuLayoutFilter);
    SetMenuFlags(kPopup);
}
StatusCode TKVSLayoutFilterMenu::Build()
{
    return BuildFromTable("Layout and Format", KVSLayoutFilterMenuTable());
}

TKVSToolsMenu::TKVSToolsMenu() { SetMenuNumber(kMenuTools); }
StatusCode TKVSToolsMenu::Build() { return BuildFromTable("Tools", KVSToolsMenuTable()); }

// Relies on MakeItemEvent to have checked the item number. The value stored in the table is
// ignored for the two commands that take Alt.
int32_t TKVSToolsMenu::ItemArgument(int32_t item)
{
    // Sorting (and the reordering command 1110) take Alt as their argument.
    if (commands_[item] == 1110 || commands_[item] == 1113) return SysIsAltKeyDown() ? 1 : 0;
    return arguments_[item];
}

// ---- Special and Plugins -------------------------------------------------------

TKVSPluginsMenu::TKVSPluginsMenu()
{
    SetMenuNumber(kMenuPlugins);
    SetMenuFlags(kPopup);
}

// Item n stands for component n - 1 of the category. InvokeItem looks the name up again by that
// position, so the order of the category must not change while the menu is in use.
StatusCode TKVSPluginsMenu::Build()
{
    StatusCode status = CreateHandle("Plugins");
    const int32_t count = ComponentCount(kVantarisPluginCategory);
    for (int32_t i = 0; i < count && status == kStatusOk; ++i)
        status = AppendItem(ComponentGetAt(kVantarisPluginCategory, i), nullptr, nullptr);
    return status;
}

bool TKVSPluginsMenu::IsItemEnabled(int32_t) { return true; }

StatusCode TKVSPluginsMenu::InvokeItem(TKelEvent*, int32_t item)
{
    const char* name = ComponentGetAt(kVantarisPluginCategory, item - 1);
    // The cast holds only if every component registered in this category is a TDialog.
    auto* dialog = name != nullptr ? static_cast<TDialog*>(ComponentCreate(name)) : nullptr;
    // A component that cannot be made is reported, not silently ignored.
    if (dialog == nullptr) return kStatusComponentMissing;
    // No pointer to the dialog is kept here; the flag leaves its deletion to its closing.
    return dialog->Create(kDlgDeleteWhenClosed, nullptr, 0);
}

TKVSSpecialMenu::TKVSSpecialMenu() { SetMenuNumber(kMenuSpecial); }

TKVSSpecialMenu::~TKVSSpecialMenu() { delete plugins_; }

// Must run in this order: the table fills the slots, the placeholder item goes, and the popup
// takes its place. next_ still counts the placeholder, so the popup's number keeps a valid slot
// for IsItemEnabled.
StatusCode TKVSSpecialMenu::Build()
{
    StatusCode status = BuildFromTable("Special", KVSSpecialMenuTable());
    if (status != kStatusOk) return status;
    // The table's last item stands for the submenu: it becomes the popup.
    DeleteItem(CountItems());
    // The submenu object is made once and kept for later builds; only its contents are built
    // again.
    if (plugins_ == nullptr) plugins_ = new TKVSPluginsMenu;
    status = plugins_->Build();
    if (status != kStatusOk) return status;
    return InsertSubmenu("Plugins", plugins_);
}

// The stored argument is the tool number, and it decides the state without sending an enabling
// event.
bool TKVSSpecialMenu::IsItemEnabled(int32_t item)
{
    if (item < 1 || item >= next_) return false;
    const int32_t tool = arguments_[item];
    switch (tool) {
    case 0:   // separator or submenu
    case 15:  // the component is looked for when chosen
    case 18:
        return true;
    case 6:
        return false;
    case 7:
        // Comparing needs an open colour document in addition to its receiver.
        return AppGetToolReceiver(AppTool::Comparing) != nullptr && AppAnyColorDocument();
    default:
        // Other tools are available as soon as an object is there to receive them.
        return AppGetToolReceiver(static_cast<AppTool>(tool)) != nullptr;
    }
}

StatusCode TKVSSpecialMenu::InvokeItem(TKelEvent*, int32_t item)
{
    if (item < 1 || item >= next_) return kStatusOk;
    const int32_t tool = arguments_[item];
    switch (tool) {
    case 0:
    case 6:
    case 18:
        return kStatusOk;
    case 15: {
        auto* calibration =
            static_cast<TMonitorCalibrationComponent*>(ComponentCreate(kMonitorCalibrationComponent));
        if (calibration == nullptr) return kStatusComponentMissing;
        // The status is held in a variable so that the component is closed after a failed run too
        // and the caller still learns the result of Run.
        const StatusCode status = calibration->Run(0, 0, 0);
        calibration->Close();
        return status;
    }
    default:
        return AppRunTool(static_cast<AppTool>(tool));
    }
}

// ---- Mode --------------------------------------------------------------------

TKVSModeMenu::TKVSModeMenu()
{
    SetMenuNumber(kMenuMode);
    SetMenuFlags(kPopup);
}

StatusCode TKVSModeMenu::Build()
{
    const StatusCode status = CreateHandle("Mode");
    return status != kStatusOk ? status : AppendTable(this, KVSModeMenuTable());
}

StatusCode TKVSModeMenu::MakeEnablingEvent(int32_t item, TKelEvent* event)
{
    if (event == nullptr) return kStatusIllegalArgument;
    const KVSMenuTable table = KVSModeMenuTable();
    // The argument is read from the row only after the range test; for any other number
    // TableItemEvent leaves the event reset.
    TableItemEvent(table, item, item >= 1 && item <= table.count ? table.items[item - 1].argument : 0, event);
    return kStatusOk;
}

// Starts from the enabling event and replaces only the command. With Alt held, command 1116 with
// argument 3 becomes command 1114 with the same target and argument 3.
StatusCode TKVSModeMenu::MakeItemEvent(int32_t item, TKelEvent* event)
{
    const StatusCode status = MakeEnablingEvent(item, event);
    if (status != kStatusOk) return status;
    // Alt asks for the change of type that keeps the values.
    if (event->GetCommandCode() == 1116 && SysIsAltKeyDown()) event->InitCommand(event->target, 1114,
                                                                                   event->GetParameter());
    return kStatusOk;
}

// ---- Open special ------------------------------------------------------------

TKVSOpenSpecialMenu::TKVSOpenSpecialMenu()
{
    SetMenuNumber(kMenuOpenSpecial);
    SetMenuFlags(kPopup);
}

StatusCode TKVSOpenSpecialMenu::Build()
{
    // An existing record means the menu was built before, so its list of files stays as first
    // read.
    if (record_ != nullptr) return kStatusOk;
    StatusCode status = CreateHandle("Testcharts");
    if (status != kStatusOk) return status;
    // A failed append only shortens the list; the menu itself is still reported as built.
    for (const std::string& path : OpenSpecialFiles())
        if (AppendItem(PathGetFileName(path.c_str()), nullptr, nullptr) != kStatusOk) break;
    return kStatusOk;
}

bool TKVSOpenSpecialMenu::IsItemEnabled(int32_t) { return true; }

StatusCode TKVSOpenSpecialMenu::InvokeItem(TKelEvent*, int32_t item)
{
    // The folder is read again and the file is found by position, so this depends on the listing
    // having the same order as when the menu was built. A number past the end does nothing.
    const std::vector<std::string> files = OpenSpecialFiles();
    if (item < 1 || static_cast<size_t>(item) > files.size()) return kStatusOk;
    // These files do not join the recent files.
    return OpenDocumentFile(files[static_cast<size_t>(item) - 1].c_str());
}

// ---- File --------------------------------------------------------------------

TKVSFileMenu::TKVSFileMenu() { SetMenuNumber(kMenuFile); }

TKVSFileMenu::~TKVSFileMenu()
{
    // The registration is cleared before the menu is deleted, so no pointer to a deleted menu
    // stays behind. The comparison leaves the registration of another menu alone.
    if (AppGetRecentMenu() == openRecent_) AppSetRecentMenu(nullptr);
    delete openRecent_;
    delete openSpecial_;
}

StatusCode TKVSFileMenu::Build()
{
    StatusCode status = CreateHandle("File");
    if (status != kStatusOk) return status;
    const KVSMenuTable table = KVSFileMenuTable();
    for (int32_t item = 1; item <= table.count && status == kStatusOk; ++item) {
        const KVSMenuItem& entry = table.items[item - 1];
        // Rows 3 and 4 supply only the title of a submenu. Inserting it at this point of the loop
        // keeps the later items at the numbers of their rows.
        if (item == 3) {
            if (openSpecial_ == nullptr) openSpecial_ = new TKVSOpenSpecialMenu;
            status = openSpecial_->Build();
            if (status == kStatusOk) status = InsertSubmenu(entry.text, openSpecial_);
        } else if (item == 4) {
            if (openRecent_ == nullptr) openRecent_ = new TOpenRecentMenu;
            // The saved list has to be loaded before Build, which makes the items from it.
            openRecent_->Load(PListGetOrAddList(UiMainPrefs(), "RecentFiles"));
            status = openRecent_->Build();
            if (status == kStatusOk) status = InsertSubmenu(entry.text, openRecent_);
            AppSetRecentMenu(openRecent_);
        } else {
            status = AppendItem(entry.text, entry.key, nullptr);
        }
    }
    return status;
}

StatusCode TKVSFileMenu::MakeEnablingEvent(int32_t item, TKelEvent* event)
{
    if (event == nullptr) return kStatusIllegalArgument;
    // Passes 0 as the argument and does not use the one in the row.
    TableItemEvent(KVSFileMenuTable(), item, 0, event);
    return kStatusOk;
}

StatusCode TKVSFileMenu::MakeItemEvent(int32_t item, TKelEvent* event)
{
    const StatusCode status = MakeEnablingEvent(item, event);
    if (status != kStatusOk) return status;
    const bool alt = SysIsAltKeyDown();
    // The command stays the same; only its parameter tells that Alt was held.
    if (item == 1 && alt) event->SetParameter(1);
    // Close with Alt closes every window (each may refuse).
    if (item == 5 && alt) event->InitCommand(nullptr, 404, 0);
    return kStatusOk;
}

// ---- Edit --------------------------------------------------------------------

TKVSEditMenu::TKVSEditMenu() { SetMenuNumber(kMenuEdit); }

// The base menu's items come first and take numbers 1 to 7, so the program's table begins at item
// 8. MakeItemEvent subtracts the same 7.
StatusCode TKVSEditMenu::Build()
{
    const StatusCode status = TEditMenu::Build();
    return status != kStatusOk ? status : AppendTable(this, KVSEditMenuTable());
}

StatusCode TKVSEditMenu::MakeItemEvent(int32_t item, TKelEvent* event)
{
    if (event == nullptr) return kStatusIllegalArgument;
    if (item <= 7) {
        const StatusCode status = TEditMenu::MakeItemEvent(item, event);
        // Invoked by a script, the items act where its other commands for
        // the front window do.
        const UiWindow front = UiGetFrontWindow();
        // Only an event aimed at the front window is redirected, and only when script commands
        // would go to a different window. Events with another target or none stay as the base
        // class made them.
        if (event->target != nullptr && event->target == front && ScriptCommandFrontWindow(front) != front)
            event->target = TargetOf(kMenuTargetFront);
        return status;
    }
    const KVSMenuTable table = KVSEditMenuTable();
    // Item 8 becomes index 1, which is row 0; item 19 becomes index 12, which is row 11.
    const int32_t index = item - 7;
    TableItemEvent(table, index, index >= 1 && index <= table.count ? table.items[index - 1].argument : 0, event);
    return kStatusOk;
}

bool TKVSEditMenu::IsItemEnabled(int32_t item)
{
    // Item 19 runs the instrument configuration in InvokeItem. The number is fixed here and there,
    // so both places must follow if rows are added or removed before it in the table.
    if (item == 19)
        return AppIsMeasuringLibAttached() && AppGetToolReceiver(AppTool::InstrumentConfiguration) != nullptr;
    return TEditMenu::IsItemEnabled(item);
}

StatusCode TKVSEditMenu::InvokeItem(TKelEvent* event, int32_t item)
{
    if (item == 19) return AppRunTool(AppTool::InstrumentConfiguration);
    return TEditMenu::InvokeItem(event, item);
}

// ---- Filter ------------------------------------------------------------------

TKVSFilterMenu::TKVSFilterMenu() { SetMenuNumber(kMenuFilter); }

TKVSFilterMenu::~TKVSFilterMenu()
{
    // The entries are null until the first Build, and deleting null does nothing, so a menu that
    // was never built can be destroyed too.
    for (TMenu* menu : submenus_) delete menu;
}

StatusCode TKVSFilterMenu::Build()
{
    StatusCode status = CreateHandle("Filter");
    if (status != kStatusOk) return status;
    // The five submenus are created together, so the first entry answers for all of them. Their
    // order must match items 5 to 9 of the table.
    if (submenus_[0] == nullptr) {
        submenus_[0] = new TKVSModeMenu;
        submenus_[1] = new TKVSCIEFilterMenu;
        submenus_[2] = new TKVSOtherFilterMenu;
        submenus_[3] = new TKVSModeFilterMenu;
        submenus_[4] = new TKVSLayoutFilterMenu;
    }
    const KVSMenuTable table = KVSFilterMenuTable();
    for (int32_t item = 1; item <= table.count && status == kStatusOk; ++item) {
        const KVSMenuItem& entry = table.items[item - 1];
        if (item >= 5 && item <= 9) {
            // Item 5 takes entry 0, the Mode menu, and item 9 takes entry 4, the layout menu.
            TMenu* submenu = submenus_[item - 5];
            status = submenu->Build();
            if (status == kStatusOk) status = InsertSubmenu(entry.text, submenu);
        } else {
            status = AppendItem(entry.text, entry.key, nullptr);
        }
    }
    return status;
}

StatusCode TKVSFilterMenu::MakeItemEvent(int32_t item, TKelEvent* event)
{
    if (event == nullptr) return kStatusIllegalArgument;
    TableItemEvent(KVSFilterMenuTable(), item, 0, event);
    return kStatusOk;
}

bool TKVSFilterMenu::IsItemEnabled(int32_t item)
{
    // Item 3 needs the instrument library; if that is attached, the base class decides as for the
    // other items.
    if (item == 3 && !AppIsMeasuringLibAttached()) return false;
    return TMenu::IsItemEnabled(item);
}

// ---- Help --------------------------------------------------------------------

TKVSHelpMenu::TKVSHelpMenu() { SetMenuNumber(kMenuHelp); }

StatusCode TKVSHelpMenu::Build()
{
    StatusCode status = CreateHandle("Help");
    if (status == kStatusOk) status = AppendItem("Manual...", nullptr, nullptr);
    if (status == kStatusOk) status = AppendItem("About...", nullptr, nullptr);
    return status;
}

StatusCode TKVSHelpMenu::MakeItemEvent(int32_t item, TKelEvent* event)
{
    if (event == nullptr) return kStatusIllegalArgument;
    event->Reset();
    // Only item 2 sends a command, 307 to the application object. The manual gets command 0
    // because InvokeItem opens it directly.
    event->InitCommand(item == 2 ? UiGetMainObject() : nullptr, static_cast<int16_t>(item == 2 ? 307 : 0), 0);
    return kStatusOk;
}

bool TKVSHelpMenu::IsItemEnabled(int32_t) { return true; }

StatusCode TKVSHelpMenu::InvokeItem(TKelEvent* event, int32_t item)
{
    if (item != 1) return TMenu::InvokeItem(event, item);
    // The name is joined without a separator, so the folder string has to end with one.
    std::string manual = std::string(UiGetCurrentFolder()) + "Vantaris.pdf";
    // A missing manual is reported as such, not as the desktop's failure.
    if (!FileExists(manual.c_str())) return kStatusFileNotFound;
    return SysOpenDocument(manual.c_str());
}

// ---- the menu bar ------------------------------------------------------------

StatusCode AppBuildMenuBar()
{
    // Taking down the old bar first makes it possible to call this again to rebuild the menus.
    AppDisposeMenuBar();
    g_bar = MenuCreateBar();
    if (g_bar == nullptr) return kStatusOutOfMemory;
    // The order of this list is the order in which the menus are attached to the bar. From here on
    // the list owns them.
    g_barMenus = {new TKVSFileMenu, new TKVSEditMenu, new TKVSFilterMenu, new TKVSToolsMenu,
                  new TKVSSpecialMenu, new TWindowMenu,  new TKVSHelpMenu};
    StatusCode status = kStatusOk;
    for (TMenu* menu : g_barMenus) {
        status = menu->AttachToRecord(g_bar);
        // A failure ends the loop, but the bar is still installed with the menus attached so far,
        // and the caller gets the failing status.
        if (status != kStatusOk) break;
    }
    MenuSetBar(nullptr, g_bar);
    MenuDrawBar(nullptr);
    return status;
}

void AppDisposeMenuBar()
{
    // The bar is taken off the window before anything is freed, so the window does not keep a
    // disposed bar. A different bar that was set meanwhile is left in place.
    if (g_bar != nullptr && MenuGetBar(nullptr) == g_bar) MenuSetBar(nullptr, nullptr);
    for (TMenu* menu : g_barMenus) delete menu;
    g_barMenus.clear();
    MenuDispose(g_bar);
    // With the list empty and the bar null, a later call finds no menus to delete a second time.
    g_bar = nullptr;
}
