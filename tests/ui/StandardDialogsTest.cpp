// The text entry dialog and the log window.
#include "UiTestSupport.h"

#include "foundation/ObjectChain.h"
#include "ui/Alerts.h"
#include "ui/StandardDialogs.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <cstring>

namespace {

// What the entry dialog showed, and how the user answers it.
struct EntryScript {
    // The hook is a plain function that carries no object, so the script and its results are
    // static and shared by every EntryScript.
    static inline std::string shownText, selectedText, title, typed;
    static inline int16_t button = 1;

    // Stands in for the user while the dialog runs modally: it records the text, selection and
    // title first, then types and clicks. If item 4 is not a line edit, it returns without
    // clicking.
    static int32_t Answer(TDialog* dialog)
    {
        auto* edit = qobject_cast<QLineEdit*>(ItemWidgetOf(dialog, 4));
        if (edit == nullptr) {
            return 0;
        }
        shownText = edit->text().toStdString();
        selectedText = edit->selectedText().toStdString();
        char buffer[256];
        dialog->GetTitle(buffer, sizeof buffer);
        title = buffer;
        // An empty script text means "leave the entry alone", so the shown text is what gets
        // confirmed.
        if (!typed.empty()) {
            edit->setText(QString::fromStdString(typed));
        }
        QTest::mouseClick(ItemWidgetOf(dialog, button), Qt::LeftButton);
        return 0;
    }

    // Installs the hook and resets the script, since static values would otherwise carry over from
    // an earlier test.
    EntryScript() : previous(UiSetRunModalHook(&Answer))
    {
        shownText.clear();
        selectedText.clear();
        typed.clear();
        button = 1;
    }
    ~EntryScript() { UiSetRunModalHook(previous); }
    UiRunModalHook previous;
};

// Reads the finished lines from item 1. The result is also empty when that item is not a list
// widget.
std::vector<std::string> Rows(TDialog* dialog)
{
    std::vector<std::string> rows;
    if (auto* list = qobject_cast<QListWidget*>(ItemWidgetOf(dialog, 1))) {
        for (int i = 0; i < list->count(); ++i) {
            rows.push_back(list->item(i)->text().toStdString());
        }
    }
    return rows;
}

} // namespace

TEST(StandardDialogs, EnterStringOkAndCancel)
{
    EntryScript script;
    UiSetAppTitle("Lab");
    char buffer[1024] = "old name";
    script.typed = "new name";
    EXPECT_EQ(UiEnterString(buffer, nullptr), kStatusOk);
    EXPECT_EQ(script.shownText, "old name");
    EXPECT_EQ(script.selectedText, "old name");
    EXPECT_EQ(script.title, "Lab");
    EXPECT_STREQ(buffer, "new name");

    // The new text is in the edit field before button 2 is clicked, so the unchanged buffer shows
    // that cancelling discards it.
    script.typed = "dropped";
    script.button = 2;
    EXPECT_EQ(UiEnterString(buffer, nullptr), kStatusCancelled);
    EXPECT_STREQ(buffer, "new name");
    UiSetAppTitle(nullptr);

    // The entry is cut to the caller's buffer.
    char small[6] = "abc";
    // Six bytes hold five characters and the terminator, so "longer text" comes back as "longe".
    script.typed = "longer text";
    script.button = 1;
    EXPECT_EQ(UiEnterString(small, nullptr, sizeof small), kStatusOk);
    EXPECT_STREQ(small, "longe");
    EXPECT_EQ(UiEnterString(nullptr, nullptr), kStatusIllegalArgument);
    ProcessEvents();
}

TEST(StandardDialogs, LogLines)
{
    TLogDialog log;
    ASSERT_EQ(log.Create(0, nullptr, 0), kStatusOk);
    // CR LF ends the line and then adds an empty one.
    log.WriteText("first\r\nsecond");
    // "second" has no line end yet, so it gets its row only after the PutChar below.
    EXPECT_EQ(Rows(&log), (std::vector<std::string>{"first", ""}));
    log.PutChar('\n');
    EXPECT_EQ(Rows(&log), (std::vector<std::string>{"first", "", "second"}));
    log.WriteText(nullptr);
    log.WriteText("");
    EXPECT_EQ(Rows(&log).size(), 3u);

    // Lines keep their first 255 characters; formatting has no length limit.
    const std::string longText(600, 'x');
    // The line is 602 characters before its newline. The row keeps 255 of them, so "|7" is lost,
    // yet the newline still ends the line and "after" gets a row of its own.
    log.Print("%s|%d\n", longText.c_str(), 7);
    EXPECT_EQ(Rows(&log).back(), std::string(255, 'x'));
    log.Print("%s", "after\n");
    EXPECT_EQ(Rows(&log).back(), "after");

    // The commands carry their text in the parameter.
    const char* status = "Reading";
    const char* line = "by command\n";
    EXPECT_EQ(KelSendCommandTo(&log, kCmdLogStatusText, reinterpret_cast<intptr_t>(status)), kStatusOk);
    EXPECT_EQ(KelSendCommandTo(&log, kCmdLogWriteText, reinterpret_cast<intptr_t>(line)), kStatusOk);
    char shown[64];
    log.GetItemText(2, shown, sizeof shown);
    EXPECT_STREQ(shown, "Reading");
    EXPECT_EQ(Rows(&log).back(), "by command");

    // Item 3 empties the list.
    QTest::mouseClick(ItemWidgetOf(&log, 3), Qt::LeftButton);
    EXPECT_TRUE(Rows(&log).empty());
    log.Close();
    ProcessEvents();
}
