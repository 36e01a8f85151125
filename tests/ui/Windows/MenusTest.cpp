// Menu records: mnemonics, shortcut texts, command numbers, enable passes and
// the shortcut search.
#include <gtest/gtest.h>

#include "foundation/Objects/KelEvent.h"
#include "ui/Windows/Menus.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::string Text(const MenuRecord* record, int32_t item)
{
    char buffer[64];
    MenuGetItemTextRaw(record, item, buffer, sizeof buffer);
    return buffer;
}

// A menu whose items map to commands nobody enables.
class DeadMenu : public TMenu {
public:
    DeadMenu()
    {
        SetMenuNumber(77);
        CreateHandle("Dead");
        AppendItem("First", nullptr, nullptr);
        AppendItem("Second", nullptr, nullptr);
    }
    StatusCode MakeItemEvent(int32_t item, TKelEvent* event) override
    {
        event->InitCommand(nullptr, static_cast<int16_t>(7700 + item), 0);
        return kStatusOk;
    }
};

// A menu that counts how often it brings its items up to date. Its last
// item is a plain item enabled while on is true; before it, optionally, the
// submenu of another menu.
class CountingMenu : public TMenu {
public:
    explicit CountingMenu(int32_t number)
    {
        SetMenuNumber(number);
        CreateHandle("Counting");
    }
    StatusCode UpdateItems() override
    {
        ++updates;
        return TMenu::UpdateItems();
    }
    bool IsItemEnabled(int32_t item) override
    {
        return record_->items[size_t(item) - 1].submenu != nullptr || on;
    }
    int updates = 0;
    bool on = false;
};

} // namespace

TEST(Menus, MnemonicsGoToTheFirstFreeLetter)
{
    MenuRecord* menu = MenuCreate(305, "File", true);
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Open", "&Open"}, {"Options", "O&ptions"}, {"Quit", "&Quit"}, {"gG", "g&G"}, {"gz", "g&z"},
        {"123", "123"},
    };
    int32_t item = 0;
    for (const auto& c : cases) {
        ASSERT_EQ(MenuAppendItem(menu, c.text, nullptr, nullptr), kStatusOk);
        EXPECT_EQ(Text(menu, ++item), c.expected) << c.text;
    }
    std::string noLetter = "12";
    EXPECT_EQ(MenuAddMnemonic(menu, &noLetter), kStatusGeneralError);
    EXPECT_EQ(MenuFindMnemonic(menu, 'p'), 2);
    EXPECT_EQ(MenuFindMnemonic(menu, 'x'), -1);
    MenuDispose(menu);
}

TEST(Menus, CommandNumbersAndShortcutTexts)
{
    MenuRecord* menu = MenuCreate(305, "File", false);
    MenuAppendItem(menu, "New", nullptr, nullptr);
    MenuAppendItem(menu, nullptr, nullptr, nullptr); // separator
    int32_t count = 0;
    ASSERT_EQ(MenuAppendItem(menu, "Open...", "O", &count), kStatusOk);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(menu->items[2].command, 30503);
    EXPECT_EQ(menu->items[2].text, "&Open...\tCtrl+O");
    char plain[64];
    MenuGetItemText(menu, 3, plain, sizeof plain);
    EXPECT_STREQ(plain, "Open...\tCtrl+O");

    TMenu popup;
    popup.SetMenuNumber(306);
    popup.SetMenuFlags(2);
    popup.CreateHandle("Popup");
    popup.AppendItem("Open", "O", nullptr);
    EXPECT_EQ(popup.GetRecord()->items[0].text, "&Open");
    MenuDispose(menu);
}

TEST(Menus, ShortcutsAreFoundInSubmenus)
{
    MenuRecord* bar = MenuCreateBar();
    MenuRecord* file = MenuCreate(305, "File", true);
    MenuAppendItem(file, "Open", "O", nullptr);
    MenuAppendItem(file, "Save", "S", nullptr);
    MenuAppendItem(file, "Quit\tAlt", nullptr, nullptr);
    MenuAppendSubmenu(bar, file, nullptr);
    int32_t command = 0;
    EXPECT_EQ(MenuFindShortcut(bar, 'S', &command), 1);
    EXPECT_EQ(command, 30502);
    EXPECT_EQ(MenuFindShortcut(bar, 's', &command), 0);
    EXPECT_EQ(MenuFindShortcut(bar, 'Q', &command), 0);
    MenuDispose(bar);
    MenuDispose(file);
}

TEST(Menus, AMenuWithoutEnabledItemsDisablesItself)
{
    DeadMenu menu;
    EXPECT_EQ(menu.UpdateItems(), kStatusOk);
    EXPECT_FALSE(menu.GetRecord()->enabled);
    EXPECT_FALSE(menu.GetRecord()->items[0].enabled);
    EXPECT_EQ(MenuCheckItem(menu.GetRecord(), 9, true), kStatusGeneralError);
}

TEST(Menus, EditMenuItemsBecomeCommandsOfTheFrontWindow)
{
    TEditMenu menu;
    ASSERT_EQ(menu.Build(), kStatusOk);
    EXPECT_EQ(menu.CountItems(), 7);
    EXPECT_STREQ(menu.GetRecord()->title, "Edit");
    EXPECT_EQ(menu.GetRecord()->items[0].text, "&Undo\tCtrl+Z");
    EXPECT_TRUE(menu.GetRecord()->items[1].separator);
    const int16_t expected[] = {0, 300, 0, 301, 302, 303, 304, 305};
    for (int32_t item = 1; item <= 7; ++item) {
        TKelEvent event;
        menu.MakeItemEvent(item, &event);
        if (expected[item] == 0) {
            EXPECT_EQ(event.kind, kKelEventIdle) << item;
        } else {
            EXPECT_EQ(event.kind, kKelEventCommand) << item;
            EXPECT_EQ(event.GetCommandCode(), expected[item]) << item;
        }
    }
}

TEST(Menus, WindowMenuWithoutWindowsSaysSo)
{
    TWindowMenu menu;
    ASSERT_EQ(menu.Build(), kStatusOk);
    menu.UpdateItems();
    ASSERT_EQ(menu.CountItems(), 1);
    EXPECT_EQ(menu.GetRecord()->items[0].text, "&No Windows");
}

// A menu bar of three levels (a bar menu, its submenu, that one's submenu)
// whose plain items are all grey except, in some cases, the innermost one:
// every title shows whether something below it can be chosen, in whatever
// order the menus stand in the object chain, and one update brings each
// menu up to date once, the next one once again.
TEST(Menus, OneUpdateBringsEachMenuUpToDateOnceInAnyChainOrder)
{
    std::array<int, 3> order = {0, 1, 2}; // construction order: 0 bar menu, 1 its submenu, 2 innermost
    do {
        SCOPED_TRACE("chain order " + std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
        std::array<std::unique_ptr<CountingMenu>, 3> menus;
        for (const int level : order) menus[size_t(level)] = std::make_unique<CountingMenu>(80 + level);
        ASSERT_EQ(menus[0]->InsertSubmenu("Sub", menus[1].get()), kStatusOk);
        ASSERT_EQ(menus[0]->AppendItem("Plain", nullptr, nullptr), kStatusOk);
        ASSERT_EQ(menus[1]->InsertSubmenu("Inner", menus[2].get()), kStatusOk);
        ASSERT_EQ(menus[1]->AppendItem("Plain", nullptr, nullptr), kStatusOk);
        ASSERT_EQ(menus[2]->AppendItem("Plain", nullptr, nullptr), kStatusOk);
        for (int pass = 1; pass <= 3; ++pass) {
            const bool innerOn = pass != 2;
            menus[2]->on = innerOn;
            UiUpdateMenus(true);
            for (int level = 0; level < 3; ++level) {
                SCOPED_TRACE("menu " + std::to_string(level) + ", update " + std::to_string(pass));
                EXPECT_EQ(menus[size_t(level)]->updates, pass);
                EXPECT_EQ(menus[size_t(level)]->GetRecord()->enabled, innerOn);
                if (level < 2) {
                    EXPECT_EQ(menus[size_t(level)]->GetRecord()->items[0].enabled, innerOn);
                }
            }
        }
    } while (std::next_permutation(order.begin(), order.end()));
}
