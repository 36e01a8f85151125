// The dialog template parser: a full template, style arithmetic and the
// malformed texts that must fail as a whole.
#include <gtest/gtest.h>

#include "ui/Dialogs/DialogTemplate.h"
#include "ui/Dialogs/WinStyles.h"

#include <cstring>
#include <string>

namespace {

// The pointer and the length come from the same string, so the empty text of the failure table
// reaches the parser as a non-null pointer with length 0.
StatusCode Parse(const std::string& text, DialogTemplate* out)
{
    return DialogTemplateParse(text.data(), text.size(), out);
}

} // namespace

TEST(DialogTemplate, ReadsEveryStatementAndControl)
{
    // Two layers of escapes meet in CAPTION. After the C++ compiler has read the literal, the
    // template still holds doubled quotes and a doubled backslash, and the parser has to reduce
    // each pair to one character.
    const std::string text =
        "// comment\n"
        "120 DIALOGEX 5, 6, 200, 100\n"
        "STYLE WS_POPUP | WS_CAPTION | 0x10\n"
        "EXSTYLE WS_EX_TOOLWINDOW\n"
        "CAPTION \"Say \"\"hi\"\" \\\\ there\"\n"
        "FONT 9, \"DejaVu Sans\", 400, 0, 1\n"
        "BEGIN\n"
        "  CONTROL \"&OK\", 1, \"button\", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 20, 50, 14\n"
        "  CONTROL \"\", -1, \"Static\", SS_LEFT | NOT WS_VISIBLE, 0, 0, 5, 5, WS_EX_CLIENTEDGE\n"
        "  CONTROL \"\\xe4\", 65535, \"msctls_updown32\", 0, -3, 0, 1, 1\n"
        "END\n";
    DialogTemplate t;
    ASSERT_EQ(Parse(text, &t), kStatusOk);
    EXPECT_EQ(t.number, 120);
    EXPECT_EQ(t.x, 5);
    EXPECT_EQ(t.cy, 100);
    // STYLE names only the popup, the caption and 0x10. The set-font bit is expected on top of
    // them, in a template that has a FONT statement.
    EXPECT_EQ(t.style, kWsPopup | kWsCaption | 0x10u | kDsSetFont);
    EXPECT_EQ(t.exStyle, kWsExToolWindow);
    EXPECT_EQ(t.caption, "Say \"hi\" \\ there");
    EXPECT_EQ(t.pointSize, 9);
    EXPECT_EQ(t.face, "DejaVu Sans");
    ASSERT_EQ(t.items.size(), 3u);
    // The template writes this class in lower case and the next one as "Static", so class names
    // must match whatever their case.
    EXPECT_EQ(t.items[0].itemClass, DialogItemClass::Button);
    EXPECT_EQ(t.items[0].style, kWsChild | kWsVisible | kBsDefPushButton | kWsTabStop);
    EXPECT_EQ(t.items[0].text, "&OK");
    EXPECT_EQ(t.items[1].id, -1);
    // A control starts out as child and visible. NOT WS_VISIBLE takes the visible bit away again,
    // which leaves the child bit and SS_LEFT.
    EXPECT_EQ(t.items[1].style, kWsChild | kSsLeft);
    EXPECT_EQ(t.items[1].exStyle, kWsExClientEdge);
    // -1 and 65535 have the same low 16 bits, but each must come back as it was written, so an id
    // cannot be held in 16 bits.
    EXPECT_EQ(t.items[2].id, 65535);
    EXPECT_EQ(t.items[2].x, -3);
    EXPECT_EQ(t.items[2].itemClass, DialogItemClass::UpDown);
}

TEST(DialogTemplate, MalformedTextsFailAsAWhole)
{
    // A correct beginning, so that a case built on it fails only for what is appended.
    const std::string head = "1 DIALOGEX 0, 0, 10, 10\nBEGIN\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"unknown style", head + "CONTROL \"a\", 1, \"Button\", BS_FANCY, 0, 0, 1, 1\nEND\n"},
        {"unknown class", head + "CONTROL \"a\", 1, \"SysTreeView32\", 0, 0, 0, 1, 1\nEND\n"},
        {"missing END", head + "CONTROL \"a\", 1, \"Button\", 0, 0, 0, 1, 1\n"},
        {"geometry past 16 bits", head + "CONTROL \"a\", 1, \"Button\", 0, 40000, 0, 1, 1\nEND\n"},
        {"negative size", head + "CONTROL \"a\", 1, \"Button\", 0, 0, 0, -1, 1\nEND\n"},
        {"item number past 16 bits", head + "CONTROL \"a\", 70000, \"Button\", 0, 0, 0, 1, 1\nEND\n"},
        {"text running over a line end", head + "CONTROL \"a\n\", 1, \"Button\", 0, 0, 0, 1, 1\nEND\n"},
        {"missing comma", head + "CONTROL \"a\" 1, \"Button\", 0, 0, 0, 1, 1\nEND\n"},
        {"text after END", head + "END\nBEGIN\n"},
        {"number run into letters", "1 DIALOGEX 0, 0, 10px, 10\nBEGIN\nEND\n"},
        {"unknown statement", "1 DIALOGEX 0, 0, 10, 10\nMENU 5\nBEGIN\nEND\n"},
        {"no number", "DIALOGEX 0, 0, 10, 10\nBEGIN\nEND\n"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        DialogTemplate t;
        // A marker set before the call. It has to survive a failed parse, so a parser that fills
        // the caller's template while it is still reading would be caught here.
        t.caption = "untouched";
        EXPECT_EQ(Parse(c.text, &t), kStatusFileFormat) << c.what;
        EXPECT_EQ(t.caption, "untouched") << c.what;
    }
}

TEST(DialogTemplate, TooManyItemsIsAFormatError)
{
    std::string text = "1 DIALOGEX 0, 0, 10, 10\nBEGIN\n";
    // The loop runs up to and including the maximum, so the text holds exactly one control more
    // than is allowed.
    for (size_t i = 0; i <= kDialogTemplateMaxItems; ++i) text += "CONTROL \"\", 1, \"Static\", 0, 0, 0, 1, 1\n";
    text += "END\n";
    DialogTemplate t;
    EXPECT_EQ(Parse(text, &t), kStatusFileFormat);
}

TEST(DialogTemplate, LoadsFromTheResourceFolderAndReportsMissingOnes)
{
    DialogTemplate t;
    ASSERT_EQ(DialogTemplateLoad(900, &t), kStatusOk);
    EXPECT_EQ(t.caption, "Every control");
    EXPECT_EQ(t.items.size(), 19u);
    // A number without a template gives its own status, distinct from the format error of a text
    // that cannot be parsed.
    EXPECT_EQ(DialogTemplateLoad(31999, &t), kStatusFileNotFound);
}
