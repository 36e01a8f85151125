// The information window of the front colour document: what it shows, and
// the height it sends to the document window.
#include "tests/ui/UiTestSupport.h"

#include "colordata/Documents/ColorDocument.h"
#include "ui/Displays/ColorDialogs.h"
#include "ui/Displays/ColorInfoDialog.h"
#include "ui/Windows/UiHooks.h"

#include <QWidget>

#include <string>

namespace {

// A document window that takes the height command and records it.
class HeightWindow : public TBasicColorDlg {
public:
    bool IsCommandEnabled(TKelEvent* event) override
    {
        // Answers from a switch the test can flip, so one window can stand for both a document
        // whose height may be set and one whose height may not.
        if (event->GetCommandCode() == kCmdSetDocumentHeight) return settable;
        return TBasicColorDlg::IsCommandEnabled(event);
    }
    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override
    {
        if (commandCode != kCmdSetDocumentHeight) return TBasicColorDlg::DoCommand(event, commandCode);
        // The height travels as the event's parameter; keeping each one in order lets the test
        // prove that refused input sent nothing.
        heights.push_back(event->GetParameter());
        return kStatusOk;
    }
    bool settable = true;
    std::vector<intptr_t> heights;
};

// The hook is a plain function without a context argument, so the window it returns has to live at
// file scope.
HeightWindow* g_front = nullptr;
TBasicColorDlg* Front() { return g_front; }

std::string Text(TDialog& dialog, int16_t item)
{
    // Zeroed first, so an item that writes nothing reads as an empty string.
    char text[256] = {};
    dialog.GetItemText(item, text, sizeof text);
    return text;
}

} // namespace

TEST(ColorInfoDialog, ShowsTheFrontDocumentAndSetsItsHeight)
{
    const UiFrontColorDialogHook previous = UiSetFrontColorDialogHook(Front);
    auto* window = new HeightWindow;
    auto* document = new THandleTC;
    ASSERT_EQ(document->Create(0, 6, 24, kColorCMYK), kStatusOk);
    window->SetDocument(document);
    g_front = window;

    THandleColorInfoDlg info;
    ASSERT_EQ(info.Create(0, nullptr, 0), kStatusOk);
    EXPECT_EQ(Text(info, 2), "-");  // "Untitled" is no file
    EXPECT_EQ(Text(info, 12), "Spot Colors");
    EXPECT_EQ(Text(info, 4), "CMYK");
    EXPECT_EQ(Text(info, 6), "24");
    // The document's own layout: rows of 6 run down, so 4 wide and 6 high.
    EXPECT_EQ(Text(info, 8), std::to_string(document->GetWidth()));
    EXPECT_EQ(Text(info, 10), std::to_string(document->GetHeight()));
    EXPECT_EQ(document->GetWidth() * document->GetHeight(), 24);
    EXPECT_TRUE(info.IsItemWindowEnabled(13));

    struct Case {
        const char* text;
        StatusCode status;
    } cases[] = {{"7.9", kStatusOk},
                 {"0.5", kStatusCancelled},
                 {"-3", kStatusCancelled},
                 {"1e300", kStatusCancelled},
                 {"x", kStatusCancelled}};
    // Only 7.9 is accepted. 0.5 is refused although it is above 0, as its whole part is 0.
    for (const Case& c : cases) {
        info.SetItemText(10, c.text);
        EXPECT_EQ(info.ItemHit(nullptr, 13), c.status) << c.text;
    }
    // One entry for five hits: 7.9 arrived cut to 7, not rounded to 8, and the four cancelled
    // texts never reached the window.
    EXPECT_EQ(window->heights, std::vector<intptr_t>{7});

    window->settable = false;
    // The flag alone changes nothing on screen; the refresh brings the items in line with it.
    info.Refresh();
    EXPECT_FALSE(info.IsItemWindowEnabled(13));
    EXPECT_FALSE(info.IsItemWindowEnabled(10));

    // A window that closed in between gets nothing.
    delete window;
    // Must be cleared before the next hit, or Front would hand the dialog a deleted window.
    g_front = nullptr;
    info.SetItemText(10, "5");
    EXPECT_EQ(info.ItemHit(nullptr, 13), kStatusCancelled);
    info.Refresh();
    for (const int16_t item : {2, 4, 6, 8, 10, 12}) EXPECT_EQ(Text(info, item), "") << item;
    info.Close();
    ProcessEvents();
    // Put back last, so later tests don't get this file's Front.
    UiSetFrontColorDialogHook(previous);
}
