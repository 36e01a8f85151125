// The framework's layout of a plain dialog: the size it opens at is its
// minimum, and its bottom row follows the edges when it is enlarged.
#include "tests/ui/UiTestSupport.h"

#include <QWidget>

namespace {

class DialogLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
        ProcessEvents();
        window = WindowWidgetOf(&dialog);
        ASSERT_NE(window, nullptr);
        opened = window->size();
        for (int16_t item = 1; item <= 19; ++item)
            if (QWidget* widget = ItemWidgetOf(&dialog, item)) at[item] = widget->geometry();
    }
    void TearDown() override
    {
        dialog.Close();
        ProcessEvents();
    }
    QRect Now(int16_t item) { return ItemWidgetOf(&dialog, item)->geometry(); }

    RecordingDialog dialog;
    QWidget* window = nullptr;
    QSize opened;
    QRect at[20];
};

} // namespace

TEST_F(DialogLayout, EnlargingMovesTheBottomRowWithTheEdges)
{
    window->resize(opened + QSize(120, 80));
    ProcessEvents();
    // OK and Cancel sit in the bottom row, right of the middle.
    for (int16_t item : {1, 2}) EXPECT_EQ(Now(item), at[item].translated(120, 80)) << item;
    // The rest stays where the template put it.
    for (int16_t item : {3, 4, 10, 12, 14, 16}) EXPECT_EQ(Now(item), at[item]) << item;

    // Back to the opening size, back to the opening layout.
    window->resize(opened);
    ProcessEvents();
    for (int16_t item : {1, 2}) EXPECT_EQ(Now(item), at[item]) << item;
}

TEST_F(DialogLayout, ShrinkingStopsAtTheOpeningSizeSoNothingIsCutOff)
{
    EXPECT_EQ(window->minimumSize(), opened);
    window->resize(opened - QSize(100, 100));
    ProcessEvents();
    EXPECT_EQ(window->size(), opened);
    const QRect client = window->rect();
    for (int16_t item : {1, 2}) EXPECT_TRUE(client.contains(Now(item))) << item;
}

// A size the dialog sets itself becomes its new opening layout.
TEST_F(DialogLayout, ASizeTheDialogSetsItselfIsItsNewLayout)
{
    ASSERT_EQ(dialog.Resize(GfxMakePoint(opened.width() + 40, opened.height() + 20)), kStatusOk);
    ProcessEvents();
    EXPECT_EQ(window->minimumSize(), opened + QSize(40, 20));
    window->resize(opened + QSize(100, 50));
    ProcessEvents();
    EXPECT_EQ(Now(1), at[1].translated(60, 30));
}
