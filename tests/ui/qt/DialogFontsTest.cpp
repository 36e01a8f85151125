// Item fonts through the dialog's font cache, the template font rewrite, and
// the default role that framework buttons take with the focus.
#include "tests/ui/UiTestSupport.h"

#include "ui/Dialogs/DialogTemplate.h"
#include "ui/Dialogs/WinStyles.h"
#include "ui/qt/DialogWindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <cstring>

namespace {

// Opens a fresh dialog for each font test and closes it afterwards, so the cache and item fonts
// one test fills or changes don't carry over to the next. A fatal failure in SetUp keeps the test
// body from running against a dialog that did not open.
class Fonts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk); }
    void TearDown() override
    {
        dialog.Close();
        ProcessEvents();
    }
    // strncpy fills the face up to its second-last byte with zeros after the name, so two requests
    // with equal arguments agree in those bytes too.
    UiLogFont Request(int32_t height, const char* face = "DejaVu Sans")
    {
        UiLogFont font;
        font.height = height;
        std::strncpy(font.face, face, sizeof font.face - 1);
        return font;
    }
    RecordingDialog dialog;
};

} // namespace

// Counts the cache up to its limit of 100 fonts, then checks that being full refuses new fonts
// only.
TEST_F(Fonts, CacheKeepsOneEntryPerFontAndRefusesTheHundredAndFirst)
{
    UiLogFont first = Request(-11);
    const UiLogFont* cached = dialog.GetCachedFont(&first);
    ASSERT_NE(cached, nullptr);
    // Bytes after the face's NUL do not make another font.
    UiLogFont again = Request(-11);
    // "DejaVu Sans" takes bytes 0 to 10 and its NUL byte 11, so the junk starts at 12; it stops
    // one byte short of the end of the array.
    std::memset(again.face + 12, 'x', sizeof again.face - 13);
    EXPECT_EQ(dialog.GetCachedFont(&again), cached);
    // Heights -12 to -110 are 99 fonts, which with the -11 above make 100; the request for -200 is
    // then the 101st.
    for (int32_t height = -12; height > -111; --height) {
        UiLogFont other = Request(height);
        ASSERT_NE(dialog.GetCachedFont(&other), nullptr) << height;
    }
    UiLogFont full = Request(-200);
    EXPECT_EQ(dialog.GetCachedFont(&full), nullptr);
    // A font already cached is still found when the cache is full, at the same address.
    EXPECT_EQ(dialog.GetCachedFont(&first), cached);
    EXPECT_EQ(dialog.GetCachedFont(nullptr), nullptr);

    // With the cache full a new style falls back to the system font.
    QWidget* label = ItemWidgetOf(&dialog, 3);
    EXPECT_EQ(dialog.SetItemFontStyle(3, 2, 100), kStatusOk);
    // The call still reports success, but the label shows neither the 100 points asked for nor the
    // plain weight that style 2 gives elsewhere: 10 points and bold come from the fallback.
    EXPECT_EQ(label->font().pointSize(), 10);
    EXPECT_TRUE(label->font().bold());
}

TEST_F(Fonts, StylesBoldAndSizeKeepTheDialogFace)
{
    QWidget* window = WindowWidgetOf(&dialog);
    QWidget* label = ItemWidgetOf(&dialog, 3);
    ASSERT_EQ(dialog.SetItemFontStyle(3, 1, 0), kStatusOk);
    EXPECT_TRUE(label->font().bold());
    // A size of 0 keeps the dialog's own point size.
    EXPECT_EQ(label->font().pointSize(), window->font().pointSize());
    ASSERT_EQ(dialog.SetItemFontStyle(3, 2, 14), kStatusOk);
    // A style replaces the one before it: the bold of style 1 is gone under style 2.
    EXPECT_FALSE(label->font().bold());
    EXPECT_EQ(label->font().pointSize(), 14);
    EXPECT_EQ(label->font().family(), window->font().family());
    // Style 0 with size 0 gives the item the window's font again, as does turning bold off below.
    ASSERT_EQ(dialog.SetItemFontStyle(3, 0, 0), kStatusOk);
    EXPECT_EQ(label->font(), window->font());
    ASSERT_EQ(dialog.SetItemBold(3, true), kStatusOk);
    EXPECT_TRUE(label->font().bold());
    ASSERT_EQ(dialog.SetItemBold(3, false), kStatusOk);
    EXPECT_EQ(label->font(), window->font());
}

TEST(TemplateFont, RewriteReplacesFaceAndPositiveSizesOnly)
{
    DialogTemplate source;
    ASSERT_EQ(DialogTemplateLoad(900, &source), kStatusOk);
    struct Case {
        int16_t points;
        int16_t expected;
    };
    // 12 points replace the template's size; 0 leaves the size of the source.
    for (const Case& c : {Case{12, 12}, Case{0, source.pointSize}}) {
        DialogTemplate copy;
        ASSERT_EQ(RewriteTemplateFont(&source, "DejaVu Serif", c.points, &copy), kStatusOk);
        EXPECT_EQ(copy.face, "DejaVu Serif");
        EXPECT_EQ(copy.pointSize, c.expected);
        EXPECT_EQ(copy.items.size(), source.items.size());
    }
    DialogTemplate plain = source;
    // Without the font style bit the rewrite is refused, and the caption set beforehand shows that
    // the target was not written.
    plain.style &= ~kDsSetFont;
    DialogTemplate untouched;
    untouched.caption = "untouched";
    EXPECT_EQ(RewriteTemplateFont(&plain, "DejaVu Serif", 12, &untouched), kStatusNotDefined);
    EXPECT_EQ(untouched.caption, "untouched");
    std::string face;
    int32_t points = 0;
    GetDefaultGuiFont(&face, &points);
    EXPECT_EQ(face, "DejaVu Sans");
    EXPECT_EQ(points, 8);
}

TEST(DefaultButton, AFocusedFrameworkButtonIsTheDefaultUntilItLosesTheFocus)
{
    RecordingDialog dialog(903);
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    QWidget* window = WindowWidgetOf(&dialog);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* ok = static_cast<QPushButton*>(ItemWidgetOf(&dialog, 1));
    // The owner-drawn button is the framework's own widget, not a push button.
    QWidget* own = ItemWidgetOf(&dialog, 3);
    // The focus starts on another control, so that moving it to the owner-drawn button is a real
    // change; Qt sends no focus event to a widget that already has the focus.
    ItemWidgetOf(&dialog, 4)->setFocus();
    ProcessEvents();

    own->setFocus();
    ProcessEvents();
    EXPECT_EQ(UiDialogWindowOf(dialog.GetWindow())->DefaultId(), 3);
    EXPECT_FALSE(ok->isDefault());
    dialog.hits.clear();
    // The key goes to the window rather than the button, so the hit of item 3 comes from the
    // default role and not from the button's own key handling.
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_EQ(dialog.hits.size(), 1u);
    EXPECT_EQ(dialog.hits[0].item, 3);

    ItemWidgetOf(&dialog, 4)->setFocus();
    ProcessEvents();
    // When the focus leaves, the role goes back to button 1, in the window's id and in the push
    // button's own state.
    EXPECT_EQ(UiDialogWindowOf(dialog.GetWindow())->DefaultId(), 1);
    EXPECT_TRUE(ok->isDefault());
    // Ordinary push buttons take no default role with the focus.
    ItemWidgetOf(&dialog, 2)->setFocus();
    ProcessEvents();
    EXPECT_EQ(UiDialogWindowOf(dialog.GetWindow())->DefaultId(), 1);
    dialog.Close();
    ProcessEvents();
}
