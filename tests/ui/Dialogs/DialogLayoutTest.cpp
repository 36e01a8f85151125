// The framework's layout of a plain dialog: the size it opens at is its
// minimum, and its bottom row follows the edges when it is enlarged.
#include "tests/ui/UiTestSupport.h"

#include <QWidget>

#include <map>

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

namespace {

// A window with its own layout: the edit stretches, the group box keeps to
// the right edge, OK to the bottom right corner. It notes where the template
// put them, before the window is shown.
class OwnLayoutDialog : public RecordingDialog {
public:
    OwnLayoutDialog() { LaysOutItsItems(); }
    StatusCode OnInitDialog() override
    {
        const StatusCode status = RecordingDialog::OnInitDialog();
        for (const int16_t item : {1, 4, 16}) laidOut[item] = ItemWidgetOf(this, item)->geometry();
        return status;
    }
    StatusCode OnResize() override
    {
        StretchItem(4, 1);
        MoveItem(16, 1);
        MoveItem(1, 3);
        return TDialog::OnResize();
    }
    std::map<int16_t, QRect> laidOut;
};

} // namespace

// Items follow the growth of the window's inside, whatever its frame does:
// the frame round a window is there only once the window is shown (under a
// window manager, later still), and showing a window does not move its items.
TEST(DialogOwnLayout, ItemsMoveByTheGrowthOfTheInsideWhateverTheFrame)
{
    OwnLayoutDialog dialog;
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    QWidget* window = WindowWidgetOf(&dialog);
    ASSERT_NE(window, nullptr);
    ProcessEvents();
    const QRect edit = dialog.laidOut[4], group = dialog.laidOut[16], ok = dialog.laidOut[1];
    EXPECT_EQ(ItemWidgetOf(&dialog, 4)->geometry(), edit);
    EXPECT_EQ(ItemWidgetOf(&dialog, 16)->geometry(), group);
    EXPECT_EQ(ItemWidgetOf(&dialog, 1)->geometry(), ok);
    window->resize(window->size() + QSize(120, 80));
    ProcessEvents();
    EXPECT_EQ(ItemWidgetOf(&dialog, 4)->geometry(), edit.adjusted(0, 0, 120, 0));
    EXPECT_EQ(ItemWidgetOf(&dialog, 16)->geometry(), group.translated(120, 0));
    EXPECT_EQ(ItemWidgetOf(&dialog, 1)->geometry(), ok.translated(120, 80));
    dialog.Close();
    ProcessEvents();
}
