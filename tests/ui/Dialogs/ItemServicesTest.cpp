// Item values, texts, colours, GUI settings and placement; the log of texts
// too long for their items.
#include "tests/ui/UiTestSupport.h"

#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/System/SysUtils.h"
#include "support/TempFolder.h"
#include "ui/Dialogs/GuiSettings.h"
#include "ui/Windows/MainObj.h"

#include <QPalette>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <tuple>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each test gets a dialog of its own, as the test framework builds a new fixture every time. It is
// closed in TearDown and its events are processed while the object still exists. In these tests
// item 4 is the text field, 11 a combo box and 14 a vertical trackbar.
class Items : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk); }
    void TearDown() override
    {
        dialog.Close();
        ProcessEvents();
    }
    RecordingDialog dialog;
};

// The callback for GuiSettingsForEachItem. The user pointer comes back untyped, so it must be the
// address of a vector of int32_t.
void Collect(void* user, int32_t item) { static_cast<std::vector<int32_t>*>(user)->push_back(item); }

} // namespace

TEST_F(Items, ValuesOfCombosAndVerticalTrackbars)
{
    dialog.AddListItem(11, "one", false);
    dialog.AddListItem(11, "two", false);
    // Values of a combo count from 0, and the first entry is the current one without having been
    // chosen.
    EXPECT_EQ(dialog.GetItemValue(11), 0);
    dialog.SetItemValue(11, 1);
    EXPECT_EQ(dialog.GetItemValue(11), 1);
    dialog.SetItemValue(14, 0);
    // The maximum has to be known before the value 70 is set, because a vertical trackbar counts
    // from its far end: 100 - 70 gives position 30.
    dialog.SetTrackbarMax(14, 100);
    EXPECT_EQ(dialog.GetTrackbarMax(14), 100);
    // Position 30 of a vertical trackbar reports 70.
    dialog.SetItemValue(14, 70);
    EXPECT_EQ(dialog.GetItemValue(14), 70);
    EXPECT_EQ(dialog.GetItemKind(14), kItemKindTrackbar);
    EXPECT_EQ(dialog.GetItemKind(15), kItemKindOther);
    // A text field has no value, which is reported as -1.
    EXPECT_EQ(dialog.GetItemValue(4), -1);
}

TEST_F(Items, TextsCopyAtMostTheSizeAndKeepTheirBytes)
{
    // The last two bytes are no complete UTF-8 sequence, and 0x80 differs between Windows-1252 and
    // Latin-1, so a wrong conversion on the way in or out would change them.
    const std::string long1252 = std::string(1500, 'a') + "\xE4\x80";
    dialog.SetItemText(4, long1252.c_str());
    char small[8];
    dialog.GetItemText(4, small, sizeof small);
    // Seven characters and the terminator fill the eight bytes.
    EXPECT_STREQ(small, "aaaaaaa");
    std::string whole(1024, '\xff');
    // A negative size stands for a buffer of 1024 bytes, so a caller passing it must own that
    // many. The 0xff filling makes sure that the terminator found at index 1023 was written by the
    // call.
    dialog.GetItemText(4, whole.data(), -1);
    EXPECT_EQ(std::strlen(whole.c_str()), 1023u);
    std::string all(2000, '\0');
    dialog.GetItemText(4, all.data(), static_cast<int32_t>(all.size()));
    EXPECT_EQ(std::string(all.c_str()), long1252); // bytes of a 1252 text come back unchanged
    // The formatted text has 602 characters and must arrive uncut.
    dialog.SetItemTextF(4, "%s-%d", std::string(600, 'b').c_str(), 7);
    dialog.GetItemText(4, all.data(), static_cast<int32_t>(all.size()));
    EXPECT_EQ(std::string(all.c_str()), std::string(600, 'b') + "-7");
    dialog.SetTitle("T\xE9tel");
    char title[4];
    dialog.GetTitle(title, sizeof title);
    // The accented letter is a single byte here too, so three characters and the terminator fit
    // the four bytes.
    EXPECT_STREQ(title, "T\xE9t");
}

TEST_F(Items, NumbersReadAndWritten)
{
    // Both values are exact in binary and with two decimals, so writing them as text loses
    // nothing.
    const double values[2] = {1.5, -2.25};
    dialog.SetItemNumber(4, 2, values, "%.2f");
    double back[2] = {0, 0};
    EXPECT_EQ(dialog.GetItemNumber(4, 2, back), kStatusOk);
    EXPECT_DOUBLE_EQ(back[1], -2.25);
    dialog.SetItemText(4, "2.2 0.1");
    EXPECT_EQ(dialog.GetItemNumber(4, 2, back), kStatusOk);
    EXPECT_EQ(back[0], 2.2) << "typed values keep double precision";
    EXPECT_EQ(back[1], 0.1);
    dialog.SetItemText(4, "1.5 x");
    // One word that is no number refuses the whole field, although the first number was readable.
    EXPECT_EQ(dialog.GetItemNumber(4, 2, back), kStatusCancelled);
}

// The one reader of a numeric field: the text read whole, limited to the
// field's range (and to whole numbers where the field holds them); a text
// that is no number leaves the value held. A field of several numbers takes
// exactly that many.
TEST_F(Items, TypedTextsAreReadWholeAndLimitedToTheFieldsRange)
{
    // Serves both as the value before each read and as the mark of a refusal in the table. It lies
    // inside the range, but no text in the table reads as 42, so the two uses cannot be confused.
    const double kHeld = 42;
    // Numbers outside the range are limited, not refused: 1e300 becomes 100 and -5 becomes 0. A
    // comma is a decimal sign, so "50,5" is 50.5, or 51 as a whole number. "12ab" is refused and
    // not read as 12.
    const struct {
        const char* text;
        double real, whole;  // in 0..100; kHeld: refused
    } cases[] = {{"60", 60, 60},       {"1e300", 100, 100}, {"-5", 0, 0},   {"150", 100, 100},
                 {"abc", kHeld, kHeld}, {"50,5", 50.5, 51},  {"12ab", kHeld, kHeld}, {"1e-300", 1e-300, 0}};
    for (const auto& c : cases) {
        dialog.SetItemText(4, c.text);
        double real = kHeld, whole = kHeld;
        EXPECT_EQ(dialog.ReadItemNumber(4, UiNumberRange{0, 100, false}, &real),
                  c.real == kHeld ? kStatusCancelled : kStatusOk) << c.text;
        // The same text is read again with the whole-number flag set, which rounds the result as
        // well as limiting it.
        dialog.ReadItemNumber(4, UiNumberRange{0, 100, true}, &whole);
        EXPECT_EQ(real, c.real) << c.text;
        EXPECT_EQ(whole, c.whole) << c.text;
    }
    // Whether a field shows what its record holds, so that one that does not
    // is written again.
    for (const auto& [text, value, shows] : {std::tuple{"50,5", 50.5, true}, {"1e2", 100.0, true},
                                             {"150", 100.0, false}, {"abc", 42.0, false}}) {
        dialog.SetItemText(4, text);
        // The number is compared, not its spelling, so "1e2" shows 100. "150" does not show 100,
        // although reading it with the limit would give 100, and "abc" shows no number at all.
        EXPECT_EQ(dialog.ItemShowsNumber(4, value), shows) << text;
    }
    double three[3] = {-1, -1, -1};
    // Blanks separate the numbers and the comma belongs to the first one, so this text holds three
    // numbers and not four.
    dialog.SetItemText(4, "50,5 1e2 -5");
    EXPECT_EQ(dialog.GetItemNumber(4, 3, three), kStatusOk);
    EXPECT_EQ(three[0], 50.5);
    EXPECT_EQ(three[1], 100);
    dialog.SetItemText(4, "1 2 3 4");
    // Set back to the marker, so that the last check shows that a refused field stores nothing,
    // not even the first number it could read.
    three[0] = -1;
    EXPECT_EQ(dialog.GetItemNumber(4, 3, three), kStatusCancelled);
    EXPECT_EQ(three[0], -1);
}

TEST_F(Items, SeveralNumbersInOneFieldAreWrittenApartAndReadBack)
{
    // Without a format each number is padded to seven characters with two decimals. A blank is
    // added only where the next number fills that width, as 2000.50 and -100.00 do; otherwise the
    // padding already separates them. Very large numbers change to exponent form, such as
    // 2.50e+06.
    const struct {
        const char* format;
        std::vector<double> values;
        const char* text;
    } cases[] = {
        {"%g", {100, 128, 128}, "100 128 128"},
        {"%g", {0, -128, -128}, "0 -128 -128"},
        {"%g", {42}, "42"},
        {"%.2f", {1.5, -2.25}, "1.50 -2.25"},
        {nullptr, {1.5, -2.25}, "   1.50  -2.25"}, // the width keeps them apart
        {nullptr, {1000, 2000.5, -100}, "1000.00 2000.50 -100.00"},
        {nullptr, {2500000, 3}, "2.50e+06   3.00"},
    };
    for (const auto& c : cases) {
        const int32_t n = static_cast<int32_t>(c.values.size());
        EXPECT_EQ(dialog.SetItemNumber(4, n, c.values.data(), c.format), kStatusOk);
        char text[256] = "";
        dialog.GetItemText(4, text, sizeof text);
        EXPECT_STREQ(text, c.text);
        std::vector<double> back(c.values.size(), -1);
        ASSERT_EQ(dialog.GetItemNumber(4, n, back.data()), kStatusOk) << c.text;
        // The values are chosen to survive their format, so reading back must give exactly what
        // was written.
        EXPECT_EQ(back, c.values) << c.text;
    }
}

TEST_F(Items, BackColoursOfItemsWithAndWithoutTheirOwn)
{
    // Before any colour is set, an item reports the default colour of dialogs.
    EXPECT_EQ(dialog.GetItemBackColor(3), kUiDefaultDialogColor);
    const GfxColor dialogColor{10, 20, 30};
    dialog.SetBackColor(&dialogColor);
    // An item without its own colour follows the dialog's, also when that changes later.
    EXPECT_EQ(dialog.GetItemBackColor(3), dialogColor);
    const GfxColor own{200, 100, 0};
    dialog.SetItemBackColor(3, &own);
    EXPECT_EQ(dialog.GetItemBackColor(3), own);
    // The colour must reach the widget's palette as well as the dialog's record of it.
    EXPECT_EQ(ItemWidgetOf(&dialog, 3)->palette().color(QPalette::Window), QColor(200, 100, 0));
    // Items outside 0 to 99 have no colours of their own.
    dialog.SetItemBackColor(120, &own);
    EXPECT_EQ(dialog.GetItemBackColor(120), dialogColor);
}

TEST(GuiSettingsKeys, ItemKeysNameRangesAndStopAtBadTokens)
{
    // Item numbers start at 1. Reading stops at the first bad token and keeps what came before it,
    // so "7,0,9" gives 7 alone. A range is taken whole or not at all: "0-4" gives nothing because
    // of its 0, and "5-" because it has no end.
    const struct {
        const char* key;
        std::vector<int32_t> items;
    } cases[] = {
        {"3-5,8", {3, 4, 5, 8}},
        {"0-4", {}},
        {"7,0,9", {7}},
        {"2,x,3", {2}},
        {"12", {12}},
        {"", {}},
        {"5-", {}},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> items;
        GuiSettingsForEachItem(c.key, Collect, &items);
        EXPECT_EQ(items, c.items) << c.key;
    }
    GfxColor color{1, 2, 3};
    EXPECT_FALSE(GuiSettingsParseColor("12 13", &color));
    // Two numbers make no colour, and the caller's colour must stay as it was.
    EXPECT_EQ(color, (GfxColor{1, 2, 3}));
    EXPECT_TRUE(GuiSettingsParseColor("12 13 14", &color));
    EXPECT_EQ(color, (GfxColor{12, 13, 14}));
}

TEST_F(Items, GuiSettingsApplyPlacesAndColoursItems)
{
    const char text[] =
        "unitx = 4\n"
        "accent = \"1 2 3\"\n"
        "900 = {\n"
        "  bgcolor = accent\n"
        "  \"3-5,8\" = { fgcolor = \"9 9 9\" }\n"
        "  \"0-4\" = { bgcolor = \"7 7 7\" }\n"
        "  17 = { x = 10\n w = 20 }\n"
        "}\n";
    PropertyList* tree = PListCreate();
    // The size leaves out the terminating zero of the array, which is not part of the text.
    ASSERT_EQ(PListReadFromMemory(tree, text, sizeof text - 1), kStatusOk);
    GuiSettingsSetTree(tree);
    // Taken before the settings are applied, to compare the side that they do not mention.
    GfxRect before{};
    dialog.GetItemRect(17, &before);
    ASSERT_EQ(GuiSettingsApply(&dialog, 900), kStatusOk);
    // The block names accent and not a colour, so the name has to be looked up among the entries
    // at the top of the tree.
    EXPECT_EQ(dialog.GetBackColor(), (GfxColor{1, 2, 3}));
    for (int16_t item : {3, 4, 5, 8}) {
        EXPECT_TRUE(dialog.ItemHasTextColor(item)) << item;
        EXPECT_EQ(dialog.ItemTextColor(item), (GfxColor{9, 9, 9}));
    }
    EXPECT_FALSE(dialog.ItemHasTextColor(6));
    EXPECT_FALSE(dialog.ItemHasBackColor(1)); // "0-4" is ignored as a whole
    GfxRect after{};
    dialog.GetItemRect(17, &after);
    // unitx 4 with base units 8: x 10 and w 20 place the item from 20 to 60.
    EXPECT_EQ(after.left, 20);
    EXPECT_EQ(after.right, 60);
    // Item 17 is given only x and w, so its vertical position must not move.
    EXPECT_EQ(after.top, before.top);
    GuiSettingsFree();
}

TEST(BrushCache, The101stDistinctColourGetsNoBrush)
{
    // The cache is shared by the whole process, so brushes left by earlier tests would use up some
    // of the 100 places.
    UiBrushCacheReset();
    for (int i = 0; i < 100; ++i) {
        const GfxColor color{static_cast<uint8_t>(i), 1, 2};
        ASSERT_TRUE(UiBrushCache(&color)) << i;
    }
    const GfxColor again{5, 1, 2};
    // The cache is full, but this colour is already in it, so it is found and needs no new place.
    EXPECT_TRUE(UiBrushCache(&again));
    const GfxColor extra{250, 250, 250};
    EXPECT_FALSE(UiBrushCache(&extra));
    // Leaves the places free again for the tests that follow.
    UiBrushCacheReset();
}

TEST(GammaRamps, EntriesAndCurves)
{
    GammaRamp* ramp = GammaRampNew(256);
    ASSERT_NE(ramp, nullptr);
    for (int i = 0; i < 256; ++i) {
        // The channels lie one after the other, so entry i of a channel is at channel * 256 + i.
        // The factor 257 takes 255 to exactly 65535.
        ramp->entries[i] = static_cast<uint16_t>(i * 257);           // identity
        ramp->entries[256 + i] = static_cast<uint16_t>(65535 - i * 257); // inverted
        ramp->entries[512 + i] = 0;
    }
    EXPECT_EQ(GammaRampGetEntry(ramp, 1, 0), 65535);
    EXPECT_EQ(GammaRampGetEntry(ramp, 3, 0), 0);
    EXPECT_EQ(GammaRampGetEntry(ramp, 0, 256), 0);
    EXPECT_EQ(GammaRampGetEntry(ramp, 0, -1), 0);
    EXPECT_EQ(GammaRampGetEntry(nullptr, 0, 0), 0);
    // The curves work on values from 0 to 255. 99.6 rounds to entry 100, whose 25700 divided by
    // 257 is 100 again. 300 is limited to entry 255, which is 0 in the inverted curve. The third
    // curve is 0 throughout.
    const double in[3] = {99.6, 300.0, 10.0};
    double out[3] = {0, 0, 0};
    ASSERT_EQ(ApplyRgbCurves(out, ramp, in), kStatusOk);
    EXPECT_NEAR(out[0], 100.0, 1e-9);
    EXPECT_NEAR(out[1], 0.0, 1e-9);
    EXPECT_NEAR(out[2], 0.0, 1e-9);
    GammaRampFree(ramp);
}

TEST_F(Items, PlacementBesideAReferenceKeepsTheHeight)
{
    RecordingDialog reference;
    ASSERT_EQ(reference.Create(0, nullptr, 0), kStatusOk);
    GfxRect refRect{100, 200, 300, 400};
    reference.MoveTo(&refRect);
    // Read back after the move, so that the checks use the place the window really has, should it
    // differ from the one asked for.
    reference.GetWindowRect(&refRect);
    GfxRect mine{};
    dialog.GetWindowRect(&mine);
    dialog.SetPlacement(2, 1, &reference);
    // SetPlacement only says where the window belongs. The test expects it there after this call,
    // with its left edge at the reference's right edge and the tops level.
    dialog.RestorePosition(false);
    GfxRect placed{};
    dialog.GetWindowRect(&placed);
    EXPECT_EQ(placed.left, refRect.right);
    EXPECT_EQ(placed.top, refRect.top);
    EXPECT_EQ(placed.bottom - placed.top, mine.bottom - mine.top);
    // TearDown closes only the fixture's dialog, so this one is closed here.
    reference.Close();
}

// The translators' log of texts too long for their items (a preference of
// the program) goes into the user's data folder, never into the current
// folder, which is the program's.
TEST_F(Items, TheLogOfTooLongTextsIsKeptWithTheUsersData)
{
    TempFolder data;
    TempFolder current;
    const char* oldData = std::getenv("XDG_DATA_HOME");
    // Copied, because the pointer from getenv need not stay valid once setenv changes the
    // variable.
    const std::string savedData = oldData != nullptr ? oldData : "";
    setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
    char before[4096] = "";
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir(current.Path().c_str()), 0);
    {
        // The head of the object chain is noted before the application object exists. The restorer
        // is declared after that object, so it is destroyed first and puts the head back before
        // the application goes.
        TKelObject* head = KelGetFirstObject();
        TMainObj app;
        ChainHeadRestore restore(head);
        app.LoadPrefs();
        PListSetInt(app.GetPrefs(), "LogTextLengthWarning", 1);
        // 1500 characters are too long for the item, which is what makes an entry in the log once
        // the preference is on.
        dialog.SetItemText(4, std::string(1500, 'w').c_str());
    }
    // Going back comes before the checks, and before the temporary folder that was the current one
    // is removed.
    EXPECT_EQ(chdir(before), 0);
    // A variable that was not set is removed again and not left empty, since the two are different
    // states of the environment.
    if (oldData != nullptr) setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");

    EXPECT_EQ(current.EntryCount(), 0u);
    const std::string folder = data.File(std::string("Kelo/") + SysGetProductName());
    size_t logs = 0;
    std::error_code error;
    // With the error code a folder that does not exist throws nothing. The loop then has no
    // entries, and the count below reports the missing log.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name.find("900StringLength.log"), std::string::npos) << name;
        ++logs;
    }
    EXPECT_EQ(logs, 1u);
}
