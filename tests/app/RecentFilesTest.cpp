// Recent files: the list's order and capacity, its stored form (missing
// files and repeated names dropped, stale keys removed), the "Open Recent"
// submenu and dialog 898.
#include "AppTestSupport.h"

#include "app/AppReceivers.h"
#include "app/KVSMainObj.h"
#include "app/RecentFiles.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "support/TempFolder.h"
#include "ui/Windows/Menus.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> Entries(TRecentFiles& files)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < files.Count(); ++i) out.emplace_back(files.Get(i));
    return out;
}

std::vector<std::string> MenuTexts(TMenu* menu)
{
    std::vector<std::string> out;
    for (int32_t item = 1; item <= menu->CountItems(); ++item) {
        char text[256];
        menu->GetItemText(item, text, sizeof text);
        out.emplace_back(text);
    }
    return out;
}

struct PListDeleter {
    void operator()(PropertyList* list) const { PListFree(list, true); }
};
using ListPtr = std::unique_ptr<PropertyList, PListDeleter>;

TEST(RecentFiles, NewestLastWithoutRepeatsUpToTheCapacity)
{
    TRecentFiles files(3);
    EXPECT_EQ(files.Get(0), nullptr);
    EXPECT_EQ(files.Get(-1), nullptr);
    for (const char* path : {"/a/one", "/a/two", "/a/three"}) EXPECT_EQ(files.Add(path), kStatusOk);
    // Adding a listed name moves it to the newest place.
    files.Add("/a/one");
    EXPECT_EQ(Entries(files), (std::vector<std::string>{"/a/two", "/a/three", "/a/one"}));
    // Names differing in case are different files here.
    files.Add("/a/ONE");
    EXPECT_EQ(Entries(files), (std::vector<std::string>{"/a/three", "/a/one", "/a/ONE"}));
    // A path longer than 1023 characters is refused whole, never cut.
    EXPECT_EQ(files.Add(std::string(1024, 'x').c_str()), kStatusBufferTooSmall);
    EXPECT_EQ(files.Add(std::string(1023, 'x').c_str()), kStatusOk);
    EXPECT_EQ(files.Count(), 3);
    EXPECT_EQ(files.Add(nullptr), kStatusIllegalArgument);
    EXPECT_EQ(files.Get(3), nullptr);
}

TEST(RecentFiles, TheEleventhFileDropsTheOldest)
{
    TOpenRecentMenu menu;
    ASSERT_EQ(menu.Build(), kStatusOk);
    for (int i = 0; i < 11; ++i) menu.AddFile(("/docs/file" + std::to_string(i) + ".txt").c_str());
    EXPECT_EQ(menu.GetList()->Count(), 10);
    EXPECT_STREQ(menu.GetList()->Get(0), "/docs/file1.txt");
    const std::vector<std::string> texts = MenuTexts(&menu);
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts.front(), "file10.txt"); // item 1 is the newest
    EXPECT_EQ(texts.back(), "file1.txt");
}

TEST(RecentFiles, LoadDropsMissingFilesAndRepeatsAndSaveRemovesStaleKeys)
{
    TempFolder folder;
    const std::string a = folder.Write("a.txt", "a");
    const std::string b = folder.Write("b.txt", "b");
    ListPtr stored(PListCreate());
    PListSetString(stored.get(), "0", a.c_str());
    PListSetString(stored.get(), "1", folder.File("gone.txt").c_str());
    PListSetString(stored.get(), "2", a.c_str());
    PListSetString(stored.get(), "3", b.c_str());
    PListSetString(stored.get(), "5", b.c_str()); // after a gap: never read
    PListSetString(stored.get(), "name", "kept");

    TRecentFiles files(10);
    ASSERT_EQ(files.Load(stored.get()), kStatusOk);
    EXPECT_EQ(Entries(files), (std::vector<std::string>{a, b}));

    ASSERT_EQ(files.Save(stored.get()), kStatusOk);
    EXPECT_STREQ(PListGetString(stored.get(), "0", nullptr), a.c_str());
    EXPECT_STREQ(PListGetString(stored.get(), "1", nullptr), b.c_str());
    for (const char* stale : {"2", "3", "5"}) EXPECT_FALSE(PListHasKey(stored.get(), stale)) << stale;
    EXPECT_STREQ(PListGetString(stored.get(), "name", nullptr), "kept");

    // Reading it again gives the same list: nothing returns twice.
    TRecentFiles again(10);
    again.Load(stored.get());
    EXPECT_EQ(Entries(again), Entries(files));
}

class RecentMenu : public AppFixture {};

TEST_F(RecentMenu, ChoosingAnItemOpensItsFileAndMovesItUp)
{
    static std::vector<std::string> opened;
    opened.clear();
    AppSetDocumentOpener([](const char* path) {
        opened.emplace_back(path);
        return StatusCode{kStatusOk};
    });
    BuildMenus();
    TOpenRecentMenu* menu = AppGetRecentMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->CountItems(), 0);
    for (const char* path : {"/x/first.icc", "/x/second.txt", "/x/third.tif"})
        ASSERT_EQ(main_->OpenFile(path), kStatusOk);
    EXPECT_EQ(MenuTexts(menu), (std::vector<std::string>{"third.tif", "second.txt", "first.icc"}));
    // Item 3 is the oldest entry; opening it makes it the newest.
    EXPECT_EQ(menu->InvokeItem(nullptr, 3), kStatusOk);
    EXPECT_EQ(opened.back(), "/x/first.icc");
    EXPECT_EQ(MenuTexts(menu), (std::vector<std::string>{"first.icc", "third.tif", "second.txt"}));
    EXPECT_TRUE(menu->IsItemEnabled(1));
    // A '&' in a name is shown as it is and marks no mnemonic.
    ASSERT_EQ(main_->OpenFile("/x/R&D & Co.icc"), kStatusOk);
    char raw[64];
    ASSERT_EQ(MenuGetItemTextRaw(menu->GetRecord(), 1, raw, sizeof raw), kStatusOk);
    EXPECT_STREQ(raw, "&R&&D && Co.icc");  // the menu's own mnemonic on R
    EXPECT_EQ(MenuTexts(menu)[0], "R&D & Co.icc");
    EXPECT_EQ(MenuFindMnemonic(menu->GetRecord(), 'd'), -1);
    // A failed open joins no list.
    AppSetDocumentOpener([](const char*) { return StatusCode{kStatusFileFormat}; });
    EXPECT_EQ(main_->OpenFile("/x/bad.bin"), kStatusFileFormat);
    EXPECT_EQ(menu->CountItems(), 4);
}

// Dialog 898 run with a hook that acts as the user.
struct DialogRun {
    static int32_t (*act)(TRecentFilesDialog* dialog);
    static std::vector<std::string> rows;
    static int32_t selectedRow;
};
int32_t (*DialogRun::act)(TRecentFilesDialog*) = nullptr;
std::vector<std::string> DialogRun::rows;
int32_t DialogRun::selectedRow = -2;

int32_t RunDialog(TDialog* dialog)
{
    auto* recent = static_cast<TRecentFilesDialog*>(dialog);
    DialogRun::rows.clear();
    DialogRun::selectedRow = recent->GetItemValue(3);
    return DialogRun::act(recent);
}

TEST(RecentFilesDialog, ListsNewestFirstAndKeepsTheChosenIndex)
{
    TRecentFiles files(10);
    for (const char* path : {"/p/old.icc", "/p/mid.icc", "/p/new.icc"}) files.Add(path);
    UiSetRunModalHook(RunDialog);

    DialogRun::act = [](TRecentFilesDialog*) { return static_cast<int32_t>(kStatusOk); };
    TRecentFilesDialog untouched(&files);
    EXPECT_EQ(untouched.RunModal(0, nullptr), kStatusOk);
    EXPECT_EQ(DialogRun::selectedRow, 0); // the newest, shown first
    EXPECT_EQ(untouched.GetSelectedIndex(), 2);

    // The user picks the last row (the oldest) and presses OK.
    DialogRun::act = [](TRecentFilesDialog* dialog) {
        dialog->SetItemValue(3, 2);
        dialog->ItemHit(nullptr, 3);
        dialog->ItemHit(nullptr, 1);
        return static_cast<int32_t>(dialog->GetResult());
    };
    TRecentFilesDialog chosen(&files);
    EXPECT_EQ(chosen.RunModal(0, nullptr), kStatusOk);
    EXPECT_EQ(chosen.GetSelectedIndex(), 0);

    DialogRun::act = [](TRecentFilesDialog* dialog) {
        return static_cast<int32_t>(dialog->ItemHit(nullptr, 2));
    };
    TRecentFilesDialog cancelled(&files);
    EXPECT_EQ(cancelled.RunModal(0, nullptr), kStatusCancelled);

    // An empty list: no rows, no selection.
    TRecentFiles empty(10);
    DialogRun::act = [](TRecentFilesDialog*) { return static_cast<int32_t>(kStatusOk); };
    TRecentFilesDialog none(&empty);
    EXPECT_EQ(none.RunModal(0, nullptr), kStatusOk);
    EXPECT_EQ(DialogRun::selectedRow, -1);
    UiSetRunModalHook(nullptr);
}

} // namespace
