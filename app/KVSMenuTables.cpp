// The item tables of the menus: text, command, target, argument and key of
// every item, in menu order. Separators have no text.
#include "app/KVSMenus.h"

#include "colorimetry/Spaces/ColorTypes.h"

namespace {

// Holds the contents of the menus as constant rows and hands each table out with its row count. A
// row pairs a title with a command code, a target, an argument and a key. The arrays are private
// to this file, and the ten functions at the end are the way to them. Rows stand in menu order
// with the separators among them, so a new row shifts the position of those after it. No key
// stands twice in these tables, which a new key should keep up.
constexpr int32_t kFront = kMenuTargetFront;
// Four rows use this target: 211, 200 and 308 in the File menu and 212 in the Edit menu.
// TKVSMainObj has a case for each in both DoCommand and IsCommandEnabled, so a new command with
// this target needs the same there unless the base class handles it.
constexpr int32_t kApp = kMenuTargetApp;
// Goes with command 0 in separators, submenu titles, the tool rows and the instrument
// configuration. Quit is the one row that combines it with a real command, 210.
constexpr int32_t kAll = kMenuTargetAll;

// The parameter is a reference to exactly five characters, four and the terminator, so a literal
// of another length does not compile. Shorter names are therefore padded with a blank: "RGB " is
// accepted, "RGB" is not.
constexpr int32_t Tag(const char (&code)[5])
{
    return static_cast<int32_t>(ColorMakeTag(code[0], code[1], code[2], code[3]));
}

// N is deduced from the array, so a row added to a table is counted without a second edit.
// Separators count as well, which gives 14 for kFileItems.
template <size_t N>
KVSMenuTable TableOf(const KVSMenuItem (&items)[N])
{
    return KVSMenuTable{items, static_cast<int32_t>(N)};
}

// Items 3 and 4 are the submenus "Open special" and "Open recent".
const KVSMenuItem kFileItems[] = {
    {"New", 211, kApp, 0, "N"},
    {"Open...", 200, kApp, 0, "O"},
    {"Open special", 0, kAll, 0, nullptr},
    {"Open recent", 0, kAll, 0, nullptr},
    {"Close", 404, kFront, 0, "W"},
    {"Save as...", 205, kFront, 0, "S"},
    {"Export...", 213, kFront, 0, nullptr},
    {nullptr, 0, kAll, 0, nullptr},
    {"Info", 308, kApp, 0, "I"},
    {"Revert", 207, kFront, 0, nullptr},
    {"Duplicate", 208, kFront, 0, "D"},
    {"Switch to reference", 1140, kFront, 0, nullptr},
    {nullptr, 0, kAll, 0, nullptr},
    {"Quit", 210, kAll, 0, "Q"},
};

// After the seven standard Edit items. Item 19 opens the instrument
// configuration itself; "+" and "-" are shown keys without accelerator.
const KVSMenuItem kEditItems[] = {
    {nullptr, 0, kAll, 0, nullptr},
    {"Copy Selection", 1526, kFront, 0, nullptr},
    {"Paste Selection", 1527, kFront, 0, nullptr},
    {"Rotate Selection", 1528, kFront, 0, "T"},
    {nullptr, 0, kAll, 0, nullptr},
    {"New Patches...", 1507, kFront, 0, nullptr},
    {"Add One Patch", 1510, kFront, 1, "+"},
    {"Delete", 306, kFront, 0, "-"},
    {"Rename...", 313, kFront, 0, nullptr},
    {"Add Gradient...", 1525, kFront, 0, nullptr},
    {nullptr, 0, kAll, 0, nullptr},
    {"Instrument Configuration...", 0, kAll, 0, nullptr},
    {"Settings...", 212, kApp, 0, "Y"},
};

// Rows 5 to 9, from Mode to Layout and Format, have a title but command 0, the same form as the
// submenu rows of the File menu. The title does not identify a row: "Test..." sends 43 here and 44
// in kToolsItems.
const KVSMenuItem kFilterItems[] = {
    {"Switch to Filter", 1304, kFront, 0, "E"},
    {"Save Filter...", 1142, kFront, 0, nullptr},
    {"Measure...", 1025, kFront, 0, nullptr},
    {"ICC Profile Conversion...", 1127, kFront, 0, "M"},
    {"Mode", 0, kAll, 0, nullptr},
    {"Colorimetry", 0, kAll, 0, nullptr},
    {"Others", 0, kAll, 0, nullptr},
    {"Conversion", 0, kAll, 0, nullptr},
    {"Layout and Format", 0, kAll, 0, nullptr},
    {"Test...", 43, kFront, 0, nullptr},
};

// Command 1116 (1114 while Alt is held) with the colour data type.
const KVSMenuItem kModeItems[] = {
    {"RGB", 1116, kFront, Tag("RGB "), nullptr},
    {"HSV", 1116, kFront, Tag("HSV "), nullptr},
    {"HLS", 1116, kFront, Tag("HLS "), nullptr},
    {"CMY", 1116, kFront, Tag("CMY "), nullptr},
    {"CMYK", 1116, kFront, Tag("CMYK"), nullptr},
    {"Gray", 1116, kFront, Tag("GRAY"), nullptr},
    {"2CLR", 1116, kFront, Tag("2CLR"), nullptr},
    {"3CLR", 1116, kFront, Tag("3CLR"), nullptr},
    {"4CLR", 1116, kFront, Tag("4CLR"), nullptr},
    {"5CLR", 1116, kFront, Tag("5CLR"), nullptr},
    {"6CLR", 1116, kFront, Tag("6CLR"), nullptr},
    {"7CLR", 1116, kFront, Tag("7CLR"), nullptr},
    {"8CLR", 1116, kFront, Tag("8CLR"), nullptr},
    {nullptr, 0, kAll, 0, nullptr},
    {"Yxy", 1116, kFront, Tag("Yxy "), nullptr},
    {"XYZ", 1116, kFront, Tag("XYZ "), nullptr},
    {"Lab", 1116, kFront, Tag("Lab "), nullptr},
    {"LCh", 1116, kFront, Tag("LCh "), nullptr},
    {"Luv", 1116, kFront, Tag("Luv "), nullptr},
    {"LChuv", 1116, kFront, Tag("LChu"), nullptr},
    {"LMS Judd", 1116, kFront, Tag("LMSj"), nullptr},
    {"LMS Hunt", 1116, kFront, Tag("LMSh"), nullptr},
    {"KelXYZ", 1116, kFront, Tag("Kelx"), nullptr},
    {"KelLab", 1116, kFront, Tag("Lab "), nullptr},
    {"TestCIE", 1116, kFront, Tag("cie1"), nullptr},
    {"CIECAM Jab", 1116, kFront, Tag("Jab2"), nullptr},
    {"CIECAM JMh", 1116, kFront, Tag("JMh2"), nullptr},
    {"CIECAM RGB", 1116, kFront, Tag("RGB2"), nullptr},
    {nullptr, 0, kAll, 0, nullptr},
    {"Density", 1116, kFront, Tag("dens"), nullptr},
    {"LabK", 1116, kFront, Tag("LabK"), nullptr},
};

// The order is that of the menu, not of the codes: 1401 comes first and 1402 last. The argument is
// 0 throughout, so the code alone tells these filters apart and must not be repeated.
const KVSMenuItem kCIEFilterItems[] = {
    {"Colorimetric Interpretation...", 1401, kFront, 0, "R"},
    {nullptr, 0, kAll, 0, nullptr},
    {"CIE Black White...", 1405, kFront, 0, nullptr},
    {"CIE Matrix...", 1424, kFront, 0, nullptr},
    {"Gamut Distance...", 1428, kFront, 0, nullptr},
    {"Real Colors...", 1409, kFront, 0, nullptr},
    {nullptr, 0, kAll, 0, nullptr},
    {"CIE Correction...", 1403, kFront, 0, nullptr},
    {"Transform RescanCIE...", 1430, kFront, 0, nullptr},
    {"Change Color...", 1404, kFront, 0, nullptr},
    {"Gamut Mapping...", 1406, kFront, 0, "G"},
    {"Color Appearance...", 1407, kFront, 0, nullptr},
    {"CIECAM 97...", 1408, kFront, 0, nullptr},
    {"More Colorimetric Interpretation...", 1402, kFront, 0, nullptr},
};

// "Monitor Simulator..." sends 1448 to the front target here, while the row of the same title in
// kSpecialItems has command 0 and argument 16. A change to one does not reach the other.
const KVSMenuItem kOtherFilterItems[] = {
    {"Find Region...", 1413, kFront, 0, "F"},
    {"UPN Calculation...", 1414, kFront, 0, nullptr},
    {"Edit Colors...", 1416, kFront, 0, nullptr},
    {"Ink Coverage", 1452, kFront, 0, nullptr},
    {nullptr, 0, kAll, 0, nullptr},
    {"Matrix Conversion...", 1431, kFront, 0, nullptr},
    {"Linearization...", 1425, kFront, 0, nullptr},
    {"Normalize Spectral Emission...", 1443, kFront, 0, nullptr},
    {"Monitor Simulator...", 1448, kFront, 0, nullptr},
    {"Optimizer...", 1411, kFront, 0, nullptr},
    {"Reduce CMYK...", 1421, kFront, 0, nullptr},
    {"Compensation...", 1423, kFront, 0, nullptr},
    {"DC Compensation...", 1439, kFront, 0, nullptr},
    {"Interpolation Test...", 1440, kFront, 0, nullptr},
    {"Transformation...", 1422, kFront, 0, "J"},
    {"Camera...", 1438, kFront, 0, "K"},
    {"Brightener", 1444, kFront, 0, nullptr},
    {"Fluorescence", 1445, kFront, 0, nullptr},
    {"LUA", 1447, kFront, 0, nullptr},
    {"Check Smoothness...", 1450, kFront, 0, nullptr},
    {"Check Sensitivity...", 1451, kFront, 0, nullptr},
};

// Unlike kModeItems, whose rows share command 1116 and carry a colour type as argument, each row
// here has a code of its own and argument 0.
const KVSMenuItem kModeFilterItems[] = {
    {"CIE Colors...", 1418, kFront, 0, nullptr},
    {"Spectrals...", 1437, kFront, 0, nullptr},
    {nullptr, 0, kAll, 0, nullptr},
    {"Separation...", 1415, kFront, 0, nullptr},
    {"MultiColorSeparation...", 1435, kFront, 0, nullptr},
    {"MultiColor2CIE...", 1436, kFront, 0, nullptr},
};

// Three codes serve two rows each, and only the argument tells the pair apart: 1420 has 0 to add
// calibration colours and 1 to remove them, 1419 has 0 for Standard and 1 for Strips, 1417 has 1
// for spot colours and 2 for an image. Code and argument have to be changed together.
const KVSMenuItem kLayoutFilterItems[] = {
    {"Swap Rows/Columns", 1432, kFront, 0, nullptr},
    {"Mirror", 1433, kFront, 0, nullptr},
    {"Delete Near Patches...", 1434, kFront, 0, nullptr},
    {"Select Patches...", 1412, kFront, 0, nullptr},
    {"Add Calibration Colors...", 1420, kFront, 0, nullptr},
    {"Remove Calibration Colors...", 1420, kFront, 1, nullptr},
    {"Chaotify...", 1441, kFront, 0, nullptr},
    {"Testchart Standard", 1419, kFront, 0, nullptr},
    {"Testchart Strips", 1419, kFront, 1, nullptr},
    {"Testchart Define", 1442, kFront, 0, nullptr},
    {"Spot Colors...", 1417, kFront, 1, nullptr},
    {"Image...", 1417, kFront, 2, nullptr},
};

// Command 1115 stands twice, with argument 0 for the scope and 1 for the 2D scope, so the code by
// itself does not name one item.
const KVSMenuItem kToolsItems[] = {
    {"IT8 to Rect Format", 1121, kFront, 0, nullptr},
    {"3D View", 1122, kFront, 0, "3"},
    {nullptr, 0, kAll, 0, nullptr},
    {"Sort", 1113, kFront, 0, nullptr},
    {"Show Gamut", 1130, kFront, 0, nullptr},
    {"Show Histogram", 1131, kFront, 0, "H"},
    {"Show Redundance", 1120, kFront, 0, nullptr},
    {"Calc Neigbour Distance", 1137, kFront, 0, nullptr},
    {"Dot Gains...", 1141, kFront, 0, nullptr},
    {nullptr, 0, kAll, 0, nullptr},
    {"Find Colorants", 1139, kFront, 0, nullptr},
    {"Calculate Scope", 1115, kFront, 0, nullptr},
    {"Calculate 2D Scope", 1115, kFront, 1, nullptr},
    {"ICC-profile Statistics...", 1126, kFront, 0, nullptr},
    {"Test...", 44, kFront, 0, nullptr},
};

// The argument is the tool; item 20 is the "Plugins" submenu.
const KVSMenuItem kSpecialItems[] = {
    {"Color Calculator...", 0, kAll, 1, nullptr},
    {"Handy Measure Tool...", 0, kAll, 2, nullptr},
    {"UPN Calculator...", 0, kAll, 3, "U"},
    {"Gamma Tester...", 0, kAll, 4, nullptr},
    {"Color Dependancy...", 0, kAll, 5, nullptr},
    {"Averaging...", 0, kAll, 6, nullptr},
    {"Comparing...", 0, kAll, 7, "P"},
    {nullptr, 0, kAll, 0, nullptr},
    {"New Graphic Window", 0, kAll, 9, nullptr},
    {"Function Plotter...", 0, kAll, 10, nullptr},
    {"Dot Gain...", 0, kAll, 11, nullptr},
    {"Testcharts2Curves...", 0, kAll, 12, nullptr},
    {"Generate ICC-Profile...", 0, kAll, 13, nullptr},
    {"Create Device Link Profile...", 0, kAll, 14, nullptr},
    {"Monitor Calibration...", 0, kAll, 15, nullptr},
    {"Monitor Simulator...", 0, kAll, 16, nullptr},
    {"Script...", 0, kAll, 17, nullptr},
    {"Test Item", 0, kAll, 18, nullptr},
    {nullptr, 0, kAll, 0, nullptr},
    {"Plugins", 0, kAll, 0, nullptr},
};

} // namespace

// The rows are constants that last for the whole run, so the caller has nothing to free.
KVSMenuTable KVSFileMenuTable() { return TableOf(kFileItems); }
// These rows follow the seven standard items, so the position in the menu is the row number plus
// 7: the instrument configuration is row 12 and thus item 19. A row added above it moves it to 20.
KVSMenuTable KVSEditMenuTable() { return TableOf(kEditItems); }
KVSMenuTable KVSFilterMenuTable() { return TableOf(kFilterItems); }
// The count includes the two separators, 13 + 1 + 14 + 1 + 2 = 31, so a row number is not the
// number of a colour type.
KVSMenuTable KVSModeMenuTable() { return TableOf(kModeItems); }
KVSMenuTable KVSCIEFilterMenuTable() { return TableOf(kCIEFilterItems); }
KVSMenuTable KVSOtherFilterMenuTable() { return TableOf(kOtherFilterItems); }
KVSMenuTable KVSModeFilterMenuTable() { return TableOf(kModeFilterItems); }
KVSMenuTable KVSLayoutFilterMenuTable() { return TableOf(kLayoutFilterItems); }
KVSMenuTable KVSToolsMenuTable() { return TableOf(kToolsItems); }
// In rows 1 to 18, apart from the separator in row 8, the argument equals the row number, and
// AppTool uses the same numbers: Comparing is row 7, argument 7 and AppTool value 7. When a row is
// inserted or moved, the arguments of the others must stay as they are, because the argument
// selects the tool.
KVSMenuTable KVSSpecialMenuTable() { return TableOf(kSpecialItems); }
