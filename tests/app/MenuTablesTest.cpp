// Every menu of the menu bar against the published tables: texts, shown
// accelerators, commands, targets, arguments, the Alt variants and which
// items are enabled, and the way from a menu command number to a command.
#include "AppTestSupport.h"

#include "app/AppReceivers.h"
#include "app/KVSMainObj.h"
#include "app/KVSMenus.h"
#include "app/RecentFiles.h"
#include "app/shell/MainFrame.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/Objects/KelEvent.h"
#include "ui/Dialogs/Dialog.h"
#include "ui/Windows/MainObj.h"
#include "ui/Windows/Menus.h"

#include <string>
#include <vector>

namespace {

// 'f' front window, 'a' application object, '*' every object, '-' none.
struct Row {
    const char* text = nullptr; // null: separator
    // Letter expected after "Ctrl+"; null when the item has none. The rows with "+" or "-" name a
    // key too, but Check expects the item to show no Ctrl text for them.
    const char* key = nullptr;
    int32_t command = 0;
    // With '-' only the command code is checked, and it must be 0. The other letters select the
    // pointer that the event's target must equal.
    char target = '-';
    intptr_t argument = 0;
};

// Packs a four-letter code into the event argument. The parameter type accepts only a literal of
// four characters and its terminator, so a short name needs its blank: "RGB " compiles, "RGB" does
// not.
intptr_t T(const char (&code)[5]) { return static_cast<intptr_t>(ColorMakeTag(code[0], code[1], code[2], code[3])); }

// Gives the label without accelerator and mnemonic marks: "&Open...\tCtrl+O" becomes "Open...".
// Without a tab, find returns npos and the whole text is kept.
std::string Shown(const MenuItemRecord& item)
{
    std::string text;
    for (char c : item.text.substr(0, item.text.find('\t')))
        if (c != '&') text += c;
    return text;
}

std::string ShownKey(const MenuItemRecord& item)
{
    // The match is one tab and the five characters "Ctrl+", so the key starts six places later:
    // "\tCtrl+N" gives "N". Text after a tab that starts otherwise counts as no accelerator.
    const size_t tab = item.text.find("\tCtrl+");
    return tab == std::string::npos ? std::string() : item.text.substr(tab + 6);
}

// A dialog in front, so that "front window" and "every object" differ.
class FrontDialog : public TDialog {
public:
    FrontDialog() { SetDialogNumber(898); }
};

// Runs each table against freshly built menus with a known dialog in front. Check holds the common
// comparison; the tests supply menu numbers and expected rows.
class MenuTables : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        BuildMenus();
        front_ = new FrontDialog;
        ASSERT_EQ(front_->Create(0, nullptr, 0), kStatusOk);
        front_->Activate();
        // Check compares the target of every 'f' row with this window, so the tables mean nothing
        // unless the dialog really came to the front.
        ASSERT_EQ(UiGetFrontWindow(), front_->GetWindow());
    }
    void TearDown() override
    {
        // Create got no kDlgDeleteWhenClosed, so closing leaves the object to the fixture. It has
        // to be closed and deleted before the base class takes the application down.
        front_->Close();
        delete front_;
        AppFixture::TearDown();
    }

    void Check(int32_t number, bool topLevel, const std::vector<Row>& rows)
    {
        // An ASSERT in this helper ends only the helper. A calling test goes on with its next
        // Check after a missing menu or a wrong item count.
        TMenu* menu = FindMenu(number);
        ASSERT_NE(menu, nullptr) << number;
        const MenuRecord* record = menu->GetRecord();
        ASSERT_NE(record, nullptr);
        // The loop uses the row index on the items as well, so unequal sizes have to stop here.
        ASSERT_EQ(record->items.size(), rows.size()) << "menu " << number;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            const MenuItemRecord& item = record->items[i];
            // Positions count from 1 and include separators. In the File table "Info" is the ninth
            // row, so it is item 9.
            const int32_t position = static_cast<int32_t>(i + 1);
            SCOPED_TRACE("menu " + std::to_string(number) + " item " + std::to_string(position));
            if (row.text == nullptr) {
                EXPECT_TRUE(item.separator);
                // A separator row has no text, and comparing a string with its null pointer would
                // be undefined.
                continue;
            }
            EXPECT_EQ(Shown(item), row.text);
            // Accelerators show in the menus of the bar; pop-ups show none.
            const std::string key = row.key != nullptr && topLevel ? row.key : "";
            EXPECT_EQ(ShownKey(item), key == "+" || key == "-" ? "" : key);
            // An item's own number is its menu number times 100 plus its position: item 9 of menu
            // 305 is 30509, item 19 of menu 3 is 319. An item that opens a submenu is left out of
            // this rule.
            if (item.submenu == nullptr) {
                EXPECT_EQ(item.command, number * 100 + position);
            }
            TKelEvent event;
            menu->MakeItemEvent(position, &event);
            // These items either head a submenu or open their tool themselves. Kind, argument and
            // target of the event are left unchecked for them.
            if (row.target == '-') {
                EXPECT_EQ(event.GetCommandCode(), 0);
                continue;
            }
            EXPECT_EQ(event.kind, kKelEventCommand);
            EXPECT_EQ(event.GetCommandCode(), row.command);
            EXPECT_EQ(event.GetParameter(), row.argument);
            // A '*' row expects a null target, which means every object. The casts give the three
            // branches one common pointer type.
            const void* target = row.target == 'f' ? static_cast<const void*>(front_->GetWindow())
                                 : row.target == 'a' ? static_cast<const void*>(UiGetMainObject())
                                                     : nullptr;
            EXPECT_EQ(event.target, target);
        }
    }

    // Owned by the fixture from SetUp to TearDown. Its window is the expected target of the 'f'
    // rows.
    FrontDialog* front_ = nullptr;
};

// Titles and menu numbers are collected in bar order and compared as whole lists, so a swapped
// pair fails just as a missing menu does. The numbers are those the other tests pass to FindMenu.
TEST_F(MenuTables, TheBarHoldsTheMenusInOrder)
{
    const MenuRecord* bar = MenuGetBar(nullptr);
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> titles;
    std::vector<int16_t> numbers;
    for (const MenuItemRecord& item : bar->items) {
        titles.push_back(Shown(item));
        // The -1 keeps both lists equally long when a bar item has no submenu, and it can match no
        // expected number.
        numbers.push_back(item.submenu != nullptr ? item.submenu->number : -1);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit", "Filter", "Tools", "Special", "Window", "Help"}));
    EXPECT_EQ(numbers, (std::vector<int16_t>{305, 3, 306, 309, 310, 131, 301}));
}

TEST_F(MenuTables, FileMenu)
{
    // "Quit" is the one row in these tables with '*': its event must carry no target so that every
    // object gets it. The two "Open ..." rows without a key carry no command.
    Check(305, true, {{"New", "N", 211, 'a', 0}, {"Open...", "O", 200, 'a', 0}, {"Open special", nullptr, 0, '-', 0},
                      {"Open recent", nullptr, 0, '-', 0}, {"Close", "W", 404, 'f', 0},
                      {"Save as...", "S", 205, 'f', 0}, {"Export...", nullptr, 213, 'f', 0}, {nullptr},
                      {"Info", "I", 308, 'a', 0}, {"Revert", nullptr, 207, 'f', 0},
                      {"Duplicate", "D", 208, 'f', 0}, {"Switch to reference", nullptr, 1140, 'f', 0}, {nullptr},
                      {"Quit", "Q", 210, '*', 0}});
    EXPECT_STREQ(FindMenu(142)->GetRecord()->title, "Testcharts");
    EXPECT_STREQ(FindMenu(247)->GetRecord()->title, "Open Recent");
}

TEST_F(MenuTables, EditMenu)
{
    // Other tests address this menu by position, separators counted: 7 is "Select All", 19
    // "Instrument Configuration..." and 20 "Settings...". Inserting a row here moves those numbers
    // and the command numbers 319 and 320.
    Check(3, true, {{"Undo", "Z", 300, 'f', 0}, {nullptr}, {"Cut", "X", 301, 'f', 0}, {"Copy", "C", 302, 'f', 0},
                    {"Paste", "V", 303, 'f', 0}, {"Clear", nullptr, 304, 'f', 0},
                    {"Select All", nullptr, 305, 'f', 0}, {nullptr}, {"Copy Selection", nullptr, 1526, 'f', 0},
                    {"Paste Selection", nullptr, 1527, 'f', 0}, {"Rotate Selection", "T", 1528, 'f', 0}, {nullptr},
                    {"New Patches...", nullptr, 1507, 'f', 0}, {"Add One Patch", "+", 1510, 'f', 1},
                    {"Delete", "-", 306, 'f', 0}, {"Rename...", nullptr, 313, 'f', 0},
                    {"Add Gradient...", nullptr, 1525, 'f', 0}, {nullptr},
                    {"Instrument Configuration...", nullptr, 0, '-', 0}, {"Settings...", "Y", 212, 'a', 0}});
}

TEST_F(MenuTables, FilterMenuAndItsSubmenus)
{
    // The five rows from "Mode" to "Layout and Format" have no command. The five menus checked
    // below are passed with topLevel false, so the keys their rows name, such as "R" or "G", must
    // not be shown.
    Check(306, true, {{"Switch to Filter", "E", 1304, 'f', 0}, {"Save Filter...", nullptr, 1142, 'f', 0},
                      {"Measure...", nullptr, 1025, 'f', 0}, {"ICC Profile Conversion...", "M", 1127, 'f', 0},
                      {"Mode", nullptr, 0, '-', 0}, {"Colorimetry", nullptr, 0, '-', 0},
                      {"Others", nullptr, 0, '-', 0}, {"Conversion", nullptr, 0, '-', 0},
                      {"Layout and Format", nullptr, 0, '-', 0}, {"Test...", nullptr, 43, 'f', 0}});
    // All colour modes share command 1116 and differ only in the space tag given as argument.
    // "KelLab" carries the tag of "Lab", so items 17 and 24 make equal events.
    Check(174, false,
          {{"RGB", nullptr, 1116, 'f', T("RGB ")},   {"HSV", nullptr, 1116, 'f', T("HSV ")},
           {"HLS", nullptr, 1116, 'f', T("HLS ")},   {"CMY", nullptr, 1116, 'f', T("CMY ")},
           {"CMYK", nullptr, 1116, 'f', T("CMYK")},  {"Gray", nullptr, 1116, 'f', T("GRAY")},
           {"2CLR", nullptr, 1116, 'f', T("2CLR")},  {"3CLR", nullptr, 1116, 'f', T("3CLR")},
           {"4CLR", nullptr, 1116, 'f', T("4CLR")},  {"5CLR", nullptr, 1116, 'f', T("5CLR")},
           {"6CLR", nullptr, 1116, 'f', T("6CLR")},  {"7CLR", nullptr, 1116, 'f', T("7CLR")},
           {"8CLR", nullptr, 1116, 'f', T("8CLR")},  {nullptr},
           {"Yxy", nullptr, 1116, 'f', T("Yxy ")},   {"XYZ", nullptr, 1116, 'f', T("XYZ ")},
           {"Lab", nullptr, 1116, 'f', T("Lab ")},   {"LCh", nullptr, 1116, 'f', T("LCh ")},
           {"Luv", nullptr, 1116, 'f', T("Luv ")},   {"LChuv", nullptr, 1116, 'f', T("LChu")},
           {"LMS Judd", nullptr, 1116, 'f', T("LMSj")}, {"LMS Hunt", nullptr, 1116, 'f', T("LMSh")},
           {"KelXYZ", nullptr, 1116, 'f', T("Kelx")}, {"KelLab", nullptr, 1116, 'f', T("Lab ")},
           {"TestCIE", nullptr, 1116, 'f', T("cie1")}, {"CIECAM Jab", nullptr, 1116, 'f', T("Jab2")},
           {"CIECAM JMh", nullptr, 1116, 'f', T("JMh2")}, {"CIECAM RGB", nullptr, 1116, 'f', T("RGB2")},
           {nullptr}, {"Density", nullptr, 1116, 'f', T("dens")}, {"LabK", nullptr, 1116, 'f', T("LabK")}});
    Check(170, false, {{"Colorimetric Interpretation...", "R", 1401, 'f', 0}, {nullptr},
                       {"CIE Black White...", nullptr, 1405, 'f', 0}, {"CIE Matrix...", nullptr, 1424, 'f', 0},
                       {"Gamut Distance...", nullptr, 1428, 'f', 0}, {"Real Colors...", nullptr, 1409, 'f', 0},
                       {nullptr}, {"CIE Correction...", nullptr, 1403, 'f', 0},
                       {"Transform RescanCIE...", nullptr, 1430, 'f', 0}, {"Change Color...", nullptr, 1404, 'f', 0},
                       {"Gamut Mapping...", "G", 1406, 'f', 0}, {"Color Appearance...", nullptr, 1407, 'f', 0},
                       {"CIECAM 97...", nullptr, 1408, 'f', 0},
                       {"More Colorimetric Interpretation...", nullptr, 1402, 'f', 0}});
    Check(172, false, {{"Find Region...", "F", 1413, 'f', 0}, {"UPN Calculation...", nullptr, 1414, 'f', 0},
                       {"Edit Colors...", nullptr, 1416, 'f', 0}, {"Ink Coverage", nullptr, 1452, 'f', 0}, {nullptr},
                       {"Matrix Conversion...", nullptr, 1431, 'f', 0}, {"Linearization...", nullptr, 1425, 'f', 0},
                       {"Normalize Spectral Emission...", nullptr, 1443, 'f', 0},
                       {"Monitor Simulator...", nullptr, 1448, 'f', 0}, {"Optimizer...", nullptr, 1411, 'f', 0},
                       {"Reduce CMYK...", nullptr, 1421, 'f', 0}, {"Compensation...", nullptr, 1423, 'f', 0},
                       {"DC Compensation...", nullptr, 1439, 'f', 0}, {"Interpolation Test...", nullptr, 1440, 'f', 0},
                       {"Transformation...", "J", 1422, 'f', 0}, {"Camera...", "K", 1438, 'f', 0},
                       {"Brightener", nullptr, 1444, 'f', 0}, {"Fluorescence", nullptr, 1445, 'f', 0},
                       {"LUA", nullptr, 1447, 'f', 0}, {"Check Smoothness...", nullptr, 1450, 'f', 0},
                       {"Check Sensitivity...", nullptr, 1451, 'f', 0}});
    Check(173, false, {{"CIE Colors...", nullptr, 1418, 'f', 0}, {"Spectrals...", nullptr, 1437, 'f', 0}, {nullptr},
                       {"Separation...", nullptr, 1415, 'f', 0}, {"MultiColorSeparation...", nullptr, 1435, 'f', 0},
                       {"MultiColor2CIE...", nullptr, 1436, 'f', 0}});
    // Some neighbours share a command and differ only by argument: 1420 adds with 0 and removes
    // with 1, 1419 takes 0 for the standard chart and 1 for strips, 1417 takes 1 for spot colours
    // and 2 for an image.
    Check(184, false, {{"Swap Rows/Columns", nullptr, 1432, 'f', 0}, {"Mirror", nullptr, 1433, 'f', 0},
                       {"Delete Near Patches...", nullptr, 1434, 'f', 0}, {"Select Patches...", nullptr, 1412, 'f', 0},
                       {"Add Calibration Colors...", nullptr, 1420, 'f', 0},
                       {"Remove Calibration Colors...", nullptr, 1420, 'f', 1}, {"Chaotify...", nullptr, 1441, 'f', 0},
                       {"Testchart Standard", nullptr, 1419, 'f', 0}, {"Testchart Strips", nullptr, 1419, 'f', 1},
                       {"Testchart Define", nullptr, 1442, 'f', 0}, {"Spot Colors...", nullptr, 1417, 'f', 1},
                       {"Image...", nullptr, 1417, 'f', 2}});
    EXPECT_STREQ(FindMenu(170)->GetRecord()->title, "CIE-Filter");
    EXPECT_STREQ(FindMenu(172)->GetRecord()->title, "Other Filter");
    EXPECT_STREQ(FindMenu(173)->GetRecord()->title, "Convert to");
}

TEST_F(MenuTables, ToolsSpecialAndHelp)
{
    Check(309, true, {{"IT8 to Rect Format", nullptr, 1121, 'f', 0}, {"3D View", "3", 1122, 'f', 0}, {nullptr},
                      {"Sort", nullptr, 1113, 'f', 0}, {"Show Gamut", nullptr, 1130, 'f', 0},
                      {"Show Histogram", "H", 1131, 'f', 0}, {"Show Redundance", nullptr, 1120, 'f', 0},
                      {"Calc Neigbour Distance", nullptr, 1137, 'f', 0}, {"Dot Gains...", nullptr, 1141, 'f', 0},
                      {nullptr}, {"Find Colorants", nullptr, 1139, 'f', 0},
                      {"Calculate Scope", nullptr, 1115, 'f', 0}, {"Calculate 2D Scope", nullptr, 1115, 'f', 1},
                      {"ICC-profile Statistics...", nullptr, 1126, 'f', 0}, {"Test...", nullptr, 44, 'f', 0}});
    // The Special items open tools themselves: no command of their own.
    const char* special[] = {"Color Calculator...", "Handy Measure Tool...", "UPN Calculator...", "Gamma Tester...",
                             "Color Dependancy...", "Averaging...", "Comparing...", nullptr, "New Graphic Window",
                             "Function Plotter...", "Dot Gain...", "Testcharts2Curves...", "Generate ICC-Profile...",
                             "Create Device Link Profile...", "Monitor Calibration...", "Monitor Simulator...",
                             "Script...", "Test Item", nullptr, "Plugins"};
    std::vector<Row> rows;
    // Every row gets target '-', and the null entries of the list become separators because a null
    // text marks one.
    for (const char* text : special) rows.push_back({text, nullptr, 0, '-', 0});
    // Vector indexes count from 0, so these two lines give keys to items 3 and 7, "UPN
    // Calculator..." and "Comparing...".
    rows[2].key = "U";
    rows[6].key = "P";
    Check(310, true, rows);
    Check(301, true, {{"Manual...", nullptr, 0, '-', 0}, {"About...", nullptr, 307, 'a', 0}});
}

// Alt can change the command, the argument or the target of an item. The table holds one line for
// each change, and two scope items whose events must stay as they are.
TEST_F(MenuTables, AltChangesFileModeAndSortCommands)
{
    AltKeyServices keys;
    // Items are positions with separators counted: in menu 174 item 17 is "Lab" and item 24
    // "KelLab". Both switch from command 1116 to 1114 and keep the same tag.
    const struct {
        int32_t menu, item;
        int32_t command;
        intptr_t argument;
        bool broadcast;
    } cases[] = {
        {305, 1, 211, 1, false},        // New with Alt
        {305, 5, 404, 0, true},         // Close with Alt: every window
        {174, 17, 1114, T("Lab "), false},
        {174, 24, 1114, T("Lab "), false}, // KelLab is Lab
        {309, 4, 1113, 1, false},       // Sort
        {309, 13, 1115, 1, false},      // Calculate 2D Scope keeps its argument
        {309, 12, 1115, 0, false},
    };
    keys.alt = true;
    for (const auto& c : cases) {
        TKelEvent event;
        FindMenu(c.menu)->MakeItemEvent(c.item, &event);
        EXPECT_EQ(event.GetCommandCode(), c.command) << c.menu << "/" << c.item;
        EXPECT_EQ(event.GetParameter(), c.argument) << c.menu << "/" << c.item;
        // A null target is what makes Close reach every window. The targets of the remaining cases
        // are not compared here.
        if (c.broadcast) {
            EXPECT_EQ(event.target, nullptr);
        }
    }
    // With Alt up again, "Sort" must return to argument 0, which shows that the key is looked at
    // for each event and not remembered.
    keys.alt = false;
    TKelEvent event;
    FindMenu(309)->MakeItemEvent(4, &event);
    EXPECT_EQ(event.GetParameter(), 0);
}

TEST_F(MenuTables, ItemsWithoutReceiverOrLibraryAreGrey)
{
    AppSetMeasuringLibAttached(false);
    // The receiver is set although the library is detached, so item 19 can be grey only because of
    // the library.
    AppSetToolReceiver(AppTool::InstrumentConfiguration, [] { return StatusCode{kStatusOk}; });
    UiUpdateMenus(true);
    TMenu* edit = FindMenu(3);
    TMenu* filter = FindMenu(306);
    TMenu* special = FindMenu(310);
    EXPECT_FALSE(edit->IsItemEnabled(19));
    EXPECT_FALSE(filter->IsItemEnabled(3));
    EXPECT_TRUE(edit->IsItemEnabled(20));    // Settings
    EXPECT_TRUE(FindMenu(305)->IsItemEnabled(2)); // Open...
    EXPECT_FALSE(FindMenu(305)->IsItemEnabled(1)); // New: no document receiver yet
    // "Select All" has no receiver anywhere.
    EXPECT_FALSE(edit->IsItemEnabled(7));
    AppSetMeasuringLibAttached(true);
    // No UiUpdateMenus call comes between attaching the library and this check, so IsItemEnabled
    // must reflect the new state without one.
    EXPECT_TRUE(edit->IsItemEnabled(19));

    // Tools of the Special menu follow their receivers.
    EXPECT_FALSE(special->IsItemEnabled(1));
    AppSetToolReceiver(AppTool::ColorCalculator, [] { return StatusCode{kStatusOk}; });
    EXPECT_TRUE(special->IsItemEnabled(1));
    // A receiver for one tool must not enable another: "Averaging..." has none and stays grey.
    EXPECT_FALSE(special->IsItemEnabled(6)); // Averaging
    AppSetToolReceiver(AppTool::Comparing, [] { return StatusCode{kStatusOk}; });
    // "Comparing..." needs two things. The receiver alone leaves it grey; it becomes enabled once
    // the document query answers true as well.
    EXPECT_FALSE(special->IsItemEnabled(7));
    AppSetColorDocumentQuery([] { return true; });
    EXPECT_TRUE(special->IsItemEnabled(7));
    // Item 15, "Monitor Calibration...", is enabled though this test gave it no receiver. Being
    // enabled does not promise success: invoking it in the last test of this fixture returns
    // kStatusComponentMissing.
    EXPECT_TRUE(special->IsItemEnabled(15));
    EXPECT_TRUE(special->IsItemEnabled(18));
    EXPECT_TRUE(FindMenu(301)->IsItemEnabled(1));
    // The Plugins submenu is empty without plug-in components.
    EXPECT_EQ(FindMenu(175)->CountItems(), 0);
}

TEST_F(MenuTables, CommandNumbersRouteThroughTheMenusToTheirReceivers)
{
    // The lambdas below capture nothing and can only reach static counters. Statics outlive the
    // test body, so they are set to 0 by hand for repeated runs in one process.
    static int settingsRuns = 0;
    static int infoRuns = 0;
    static int instrumentRuns = 0;
    settingsRuns = infoRuns = instrumentRuns = 0;
    // Stands in for the modal loop, so no dialog waits for input. The status it returns must come
    // back unchanged from RouteMenuCommand.
    UiSetRunModalHook([](TDialog*) {
        ++settingsRuns;
        return static_cast<int32_t>(kStatusCancelled);
    });
    AppSetToolReceiver(AppTool::DocumentInfo, [] {
        ++infoRuns;
        return StatusCode{kStatusOk};
    });
    AppSetToolReceiver(AppTool::InstrumentConfiguration, [] {
        ++instrumentRuns;
        return StatusCode{kStatusOk};
    });
    // The number splits into menu and position: 320 is menu 3, item 20, and 30509 is menu 305,
    // item 9.
    EXPECT_EQ(RouteMenuCommand(320), kStatusCancelled); // Edit > Settings...
    EXPECT_EQ(settingsRuns, 1);
    EXPECT_EQ(RouteMenuCommand(30509), kStatusOk);      // File > Info
    EXPECT_EQ(infoRuns, 1);
    EXPECT_EQ(RouteMenuCommand(319), kStatusOk);        // Edit > Instrument Configuration...
    EXPECT_EQ(instrumentRuns, 1);
    AppSetMeasuringLibAttached(false);
    EXPECT_EQ(RouteMenuCommand(319), kStatusOk);        // grey: nothing happens
    // The status of a grey item is also kStatusOk, so only the unchanged counter proves that the
    // receiver was not called.
    EXPECT_EQ(instrumentRuns, 1);
    // Toolbar buttons use the same numbers and follow the same enabled state. 99901 would be item
    // 1 of menu 999, which must read as off and not fail.
    EXPECT_TRUE(GetToolbarButtonState(30509));
    EXPECT_FALSE(GetToolbarButtonState(319));
    EXPECT_FALSE(GetToolbarButtonState(99901));
    // The hook is global and would otherwise stay installed for later tests.
    UiSetRunModalHook(nullptr);
}

TEST_F(MenuTables, SpecialToolsFailCleanlyWithoutTheirComponents)
{
    MessageBoxes boxes;
    // The monitor calibration comes only from a plug-in module.
    EXPECT_EQ(FindMenu(310)->InvokeItem(nullptr, 15), kStatusComponentMissing);
    // Item 18 is "Test Item"; position 8 of this menu is a separator and counts.
    EXPECT_EQ(FindMenu(310)->InvokeItem(nullptr, 18), kStatusOk);
    // The manual is looked for in the current folder.
    EXPECT_EQ(FindMenu(301)->InvokeItem(nullptr, 1), kStatusFileNotFound);
}

} // namespace

namespace {

// A fixture of its own, because MenuTables brings a dialog to the front before each test.
class NoFrontWindow : public AppFixture {};

// Without a front window, a command for it reaches no window at all (never
// every window, as a broadcast would).
TEST_F(NoFrontWindow, FrontCommandsAreNotBroadcast)
{
    BuildMenus();
    ASSERT_EQ(UiGetFrontWindow(), nullptr);
    // Created but never activated, so it is an open window that is not in front. It would be hit
    // if the command went to every window.
    auto* open = new TRecentFilesDialog(nullptr);
    ASSERT_EQ(open->Create(kDlgDeleteWhenClosed, nullptr, 0), kStatusOk);
    TKelEvent event;
    FindMenu(305)->MakeItemEvent(5, &event);
    EXPECT_EQ(event.GetCommandCode(), 404);
    // Null would mean every object, so an event for a missing front window still needs some target
    // that is not null.
    EXPECT_NE(event.target, nullptr);
    EXPECT_FALSE(FindMenu(305)->IsItemEnabled(5));
    // Routing reports success although nobody acts on the command. The dialog being open
    // afterwards is the proof that Close was not broadcast.
    EXPECT_EQ(RouteMenuCommand(30505), kStatusOk);
    EXPECT_TRUE(open->IsOpen());
    // kDlgDeleteWhenClosed hands deletion to closing, so the test must not delete or use the
    // dialog after this.
    open->Close();
}

} // namespace
