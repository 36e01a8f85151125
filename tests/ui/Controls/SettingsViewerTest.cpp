// The property-list viewer: its rows, the dropped file and saving as text
// and XML.
#include "tests/ui/UiTestSupport.h"

#include "foundation/Objects/KelEvent.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Controls/SettingsViewer.h"
#include "ui/Dialogs/WinMessages.h"
#include "ui/qt/DialogWindow.h"

#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Checks how a property list is flattened into key and value rows, how a dropped file becomes the
// list on show, and how that list is saved again as text or XML. The tests build a small nested
// list and either hand it to the dialog or write it to a temporary folder and drop the file, then
// read the rows back from the Qt tree. A list passed to SetValues stays with the test, which frees
// it after the dialog is closed; a list loaded by a drop is left to the dialog. Saving asks for
// its path through the file dialog hook, so a test that saves installs its own answer first.
struct SettingsTempFolder {
    std::string path;
    SettingsTempFolder()
    {
        // mkdtemp overwrites the six X's in place, so the pattern must be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/vt-values-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~SettingsTempFolder() { std::filesystem::remove_all(path); }
    std::string File(const char* name) const { return path + "/" + name; }
};

// Reads what is displayed rather than the list behind it. Only top-level items are visited, so an
// entry of a nested list is found here because it has a top-level row of its own, its depth shown
// by spaces before the key.
std::vector<std::pair<std::string, std::string>> Rows(TKelValuesDialog& dialog)
{
    std::vector<std::pair<std::string, std::string>> rows;
    auto* view = static_cast<QTreeWidget*>(ItemWidgetOf(&dialog, 1));
    for (int row = 0; row < view->topLevelItemCount(); ++row)
        rows.emplace_back(view->topLevelItem(row)->text(0).toStdString(), view->topLevelItem(row)->text(1).toStdString());
    return rows;
}

// A list with a key A holding x and a key B holding a list with C = 5.
PropertyList* NestedList()
{
    // The caller owns the result and frees the outer list alone; the list under B hangs from it.
    PropertyList* list = PListCreate();
    PListSetString(list, "A", "x");
    PListSetInt(PListGetOrAddList(list, "B"), "C", 5);
    return list;
}

// Asks whether the command is available without sending it, so no file dialog is opened.
bool SaveAsEnabled(TKelValuesDialog& dialog)
{
    TKelEvent event;
    event.InitCommand(&dialog, kCmdSaveAs, 0);
    return dialog.IsCommandEnabled(&event);
}

// Drops files onto the dialog as the window system does.
void Drop(TKelValuesDialog& dialog, const std::string& path)
{
    // The pointer travels as an integer in the message's first parameter, and this function does
    // not touch it again after Send.
    auto* drop = new KelFileDrop;
    drop->paths.push_back(path);
    UiDialogWindowOf(dialog.GetWindow())->Send(kWmDropFiles, reinterpret_cast<uintptr_t>(drop), 0);
}

} // namespace

TEST(SettingsViewer, ValueTexts)
{
    // The cut comes before the carriage return, so neither line-end character is left in front of
    // the dots.
    const std::string twoLines = "first line\r\nsecond";
    const std::string longText(1500, 'q');
    // The first line alone exceeds the 1020 characters shown: it is cut there and gets no dots,
    // although a second line follows.
    const std::string longLine = std::string(1100, 'r') + "\nmore";
    struct Case {
        int32_t kind;
        // Holds the number itself or the address of a text, depending on the kind. The long texts
        // are named locals so that their addresses stay valid while the cases run.
        PListValue value;
        std::string text;
    } cases[] = {
        {kPListString, reinterpret_cast<PListValue>(twoLines.c_str()), "first line..."},
        {kPListString, reinterpret_cast<PListValue>("plain"), "plain"},
        {kPListString, reinterpret_cast<PListValue>(longText.c_str()), std::string(1020, 'q')},
        {kPListString, reinterpret_cast<PListValue>(longLine.c_str()), std::string(1020, 'r')},
        {kPListBool, 1, "true"},
        {kPListBool, 0, "false"},
        {kPListInt, -42, "-42"},
        {kPListList, 0, ""},
        {kPListPointer, 0, "<internal>"},
        {kPListBlock, 0, "<binary>"},
        {77, 0, "<?>"},
    };
    for (const Case& c : cases) EXPECT_EQ(UiKelValueText(c.kind, c.value), c.text) << c.kind;
}

TEST(SettingsViewer, NestedListsShowIndentedUnderTheirKey)
{
    PropertyList* list = NestedList();
    TKelValuesDialog dialog;
    dialog.SetValues(list);
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    using Rows_ = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(Rows(dialog), (Rows_{{"A", "x"}, {"B", ""}, {"  C", "5"}}));
    // Row 2 is C. Its record names the nested list and the position inside that list, hence index
    // 0 and not 2.
    const TKelValuesControl::RowRecord record = dialog.Control()->GetRowRecord(2);
    EXPECT_EQ(record.list, PListGetList(list, "B"));
    EXPECT_EQ(record.index, 0);
    auto* view = static_cast<QTreeWidget*>(ItemWidgetOf(&dialog, 1));
    EXPECT_EQ(view->headerItem()->text(0), "Key");
    EXPECT_EQ(view->headerItem()->text(1), "Value");

    // A new list replaces the rows.
    PropertyList* other = PListCreate();
    PListSetBool(other, "Flag", true);
    dialog.SetValues(other);
    EXPECT_EQ(Rows(dialog), (Rows_{{"Flag", "true"}}));
    dialog.Close();
    ProcessEvents();
    // Replacing the list did not free the first one, so both are freed here, once the dialog is
    // gone.
    PListFree(other, true);
    PListFree(list, true);
}

TEST(SettingsViewer, DroppedFileIsShownAndEnablesSaving)
{
    SettingsTempFolder temp;
    PropertyList* list = NestedList();
    ASSERT_EQ(PListWriteToFile(list, temp.File("values.txt").c_str()), kStatusOk);
    // Freed before the dialog exists, so the rows checked below can only come from the file.
    PListFree(list, true);

    MessageBoxRecorder boxes;
    TKelValuesDialog dialog;
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    EXPECT_FALSE(SaveAsEnabled(dialog));
    EXPECT_EQ(dialog.SaveAs(), kStatusIllegalArgument);
    // A file that cannot be read leaves the dialog without values, keeps saving disabled and
    // raises one message box, which the recorder catches.
    Drop(dialog, temp.File("missing.txt"));
    EXPECT_EQ(dialog.GetValues(), nullptr);
    EXPECT_FALSE(SaveAsEnabled(dialog));
    EXPECT_EQ(boxes.shown.size(), 1u);
    Drop(dialog, temp.File("values.txt"));
    ASSERT_NE(dialog.GetValues(), nullptr);
    EXPECT_TRUE(SaveAsEnabled(dialog));
    EXPECT_EQ(Rows(dialog).size(), 3u);
    // A second drop replaces (and frees) the first list.
    Drop(dialog, temp.File("values.txt"));
    EXPECT_EQ(Rows(dialog).size(), 3u);
    dialog.Close();
    ProcessEvents();
}

TEST(SettingsViewer, SavesAsTextAndXml)
{
    SettingsTempFolder temp;
    PropertyList* list = NestedList();
    PListSetString(list, "Markup", "a < b & c");
    TKelValuesDialog dialog;
    dialog.SetValues(list);
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);

    // Static, so that the hook below can use them without capturing anything. They outlive the
    // test, which is why the requests are cleared first.
    static std::string chosen;
    static int32_t filter = 0;
    static std::vector<UiFileDialogRequest> requests;
    requests.clear();
    UiFileDialogHook previous = UiSetFileDialogHook([](const UiFileDialogRequest& request, UiFileDialogAnswer* answer) {
        requests.push_back(request);
        answer->path = chosen;
        answer->filterIndex = filter;
        // An empty path counts as a cancelled dialog.
        return !chosen.empty();
    });

    chosen = temp.File("values.txt");
    // Filter 0 saves as text, filter 1 as XML.
    filter = 0;
    TKelEvent event;
    event.InitCommand(&dialog, kCmdSaveAs, 0);
    EXPECT_EQ(KelSendCommandTo(&dialog, kCmdSaveAs, 0), kStatusOk);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].title, "Save As...");
    EXPECT_EQ(requests[0].filters.size(), 2u);
    // The dialog's title is the name offered.
    EXPECT_EQ(requests[0].fileName, "Values");
    PropertyList* back = PListCreate();
    // Reading the file back checks the values without fixing the layout of the text.
    ASSERT_EQ(PListReadFromFile(back, chosen.c_str()), kStatusOk);
    EXPECT_STREQ(PListGetString(back, "A", ""), "x");
    EXPECT_STREQ(PListGetString(back, "Markup", ""), "a < b & c");
    EXPECT_EQ(PListGetInt(PListGetList(back, "B"), "C", 0), 5);
    PListFree(back, true);

    chosen = temp.File("values.xml");
    filter = 1;
    EXPECT_EQ(dialog.SaveAs(), kStatusOk);
    std::ifstream xml(chosen);
    const std::string text((std::istreambuf_iterator<char>(xml)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<gradation>"), std::string::npos);
    EXPECT_NE(text.find("a &lt; b &amp; c"), std::string::npos);
    // The check for well-formed XML runs only where xmllint is installed.
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("xmllint --noout '" + chosen + "'").c_str()), 0);
    }

    chosen.clear();
    EXPECT_EQ(dialog.SaveAs(), kStatusCancelled);
    UiSetFileDialogHook(previous);
    dialog.Close();
    ProcessEvents();
    PListFree(list, true);
}

TEST(SettingsViewer, LooksAsStored)
{
    PropertyList* list = NestedList();
    PListSetString(list, "Note", "two\nlines");
    PListSetBool(PListGetOrAddList(PListGetList(list, "B"), "D"), "Deep", true);
    TKelValuesDialog dialog;
    dialog.SetValues(list);
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    QWidget* window = WindowWidgetOf(&dialog);
    if (window->devicePixelRatioF() != 1.0) {
        // GTEST_SKIP returns from the test at once, so the dialog and the list are released before
        // it.
        dialog.Close();
        PListFree(list, true);
        GTEST_SKIP() << "the stored screenshot is at scale 1";
    }
    ProcessEvents();
    EXPECT_EQ(DifferingPixelsFromStored(window, VANTARIS_SOURCE_DIR "/tests/ui/data/894.png"), 0);
    dialog.Close();
    ProcessEvents();
    PListFree(list, true);
}
